#!/usr/bin/env python3
"""Writes the gallery's small mesh and picture files into this folder: house.dxf (a box with a
gable roof, 3DFACEs), gem.3ds (an octahedron with a coloured material), and the textures
checker.png, bricks.png and marble.png. Run it again after changing a shape; the files are
checked in, so the examples need nothing but the program."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def signed_volume(vertices, faces):
    """Six times the volume the faces enclose: positive when every face turns its outward normal
    by the right-hand rule, as the importers expect."""
    total = 0.0
    for a, b, c in faces:
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = vertices[a], vertices[b], vertices[c]
        total += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)
    return total / 6.0


def house():
    """A 1 x 1 x 1 m box under a roof 0.5 m high: 1.25 m^3. Drawn with z up, then written with y up,
    the scene's up: the swap of two axes turns each face round."""
    v = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1),
         (0, 0.5, 1.5), (1, 0.5, 1.5)]
    quads = [(0, 3, 2, 1), (0, 1, 5, 4), (2, 3, 7, 6), (1, 2, 6, 5), (3, 0, 4, 7),
             (4, 5, 9, 8), (6, 7, 8, 9)]
    tris = [(4, 8, 7), (5, 6, 9)]
    v = [(x, z, y) for x, y, z in v]
    quads = [tuple(reversed(q)) for q in quads]
    tris = [tuple(reversed(t)) for t in tris]
    faces = [(q[0], q[1], q[2]) for q in quads] + [(q[0], q[2], q[3]) for q in quads] + tris
    assert abs(signed_volume(v, faces) - 1.25) < 1e-12
    return v, quads, tris


def write_dxf(path):
    v, quads, tris = house()
    # The layer table names the mesh's one node; the faces follow.
    out = ["0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "1",
           "0", "LAYER", "2", "House", "70", "0", "62", "1", "0", "ENDTAB", "0", "ENDSEC",
           "0", "SECTION", "2", "ENTITIES"]
    for face in quads + [(a, b, c, c) for a, b, c in tris]:
        out += ["0", "3DFACE", "8", "House"]
        for corner, index in enumerate(face):
            for axis, value in enumerate(v[index]):
                out += [str(10 * (axis + 1) + corner), repr(float(value))]
    out += ["0", "ENDSEC", "0", "EOF"]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def chunk(kind, payload=b"", children=()):
    body = payload + b"".join(children)
    return struct.pack("<HI", kind, 6 + len(body)) + body


def write_3ds(path):
    """An octahedron of half-diagonal 0.4 m, volume 4/3 * 0.4^3, with one red material."""
    r = 0.4
    v = [(r, 0, 0), (-r, 0, 0), (0, r, 0), (0, -r, 0), (0, 0, r), (0, 0, -r)]
    faces = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)]
    assert abs(signed_volume(v, faces) - 4 / 3 * r ** 3) < 1e-12
    name = b"Ruby\0"
    material = chunk(0xAFFF, children=[chunk(0xA000, name),
                                       chunk(0xA020, children=[chunk(0x0011, bytes([200, 30, 60]))])])
    vertices = chunk(0x4110, struct.pack("<H", len(v)) + b"".join(struct.pack("<3f", *p) for p in v))
    uses = chunk(0x4130, name + struct.pack("<H", len(faces)) + b"".join(struct.pack("<H", i) for i in range(len(faces))))
    facelist = chunk(0x4120, struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", a, b, c, 7) for a, b, c in faces), [uses])
    obj = chunk(0x4000, b"Gem\0", [chunk(0x4100, children=[vertices, facelist])])
    with open(path, "wb") as f:
        f.write(chunk(0x4D4D, children=[chunk(0x3D3D, children=[material, obj])]))


def write_png(path, size, colour_at):
    rows = b"".join(b"\0" + bytes(c for x in range(size) for c in colour_at(x, y)) for y in range(size))
    def part(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + part(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
                + part(b"IDAT", zlib.compress(rows, 9)) + part(b"IEND", b""))


def checker(x, y):
    return (235, 235, 225) if (x // 8 + y // 8) % 2 == 0 else (60, 70, 90)


def bricks(x, y):
    row = y // 8
    mortar = y % 8 == 7 or (x + (8 if row % 2 else 0)) % 16 == 15
    shade = 20 * ((x // 16 + row) % 3)
    return (200, 200, 195) if mortar else (170 + shade // 2, 60 + shade, 45)


def marble(x, y):
    t = 0.5 + 0.5 * math.sin(x * 0.2 + 3 * math.sin(y * 0.15) + 2 * math.sin((x + y) * 0.07))
    return (int(90 + 150 * t), int(110 + 130 * t), int(100 + 130 * t))


if __name__ == "__main__":
    write_dxf(os.path.join(HERE, "house.dxf"))
    write_3ds(os.path.join(HERE, "gem.3ds"))
    write_png(os.path.join(HERE, "checker.png"), 64, checker)
    write_png(os.path.join(HERE, "bricks.png"), 64, bricks)
    write_png(os.path.join(HERE, "marble.png"), 64, marble)
