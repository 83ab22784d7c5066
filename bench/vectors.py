import math
def cross(p, q):
    return [p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]]
def dot(p, q):
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]
def norm(p):
    return math.sqrt(dot(p, p))
a = [1, 2, 3]
b = [4, -5, 6]
s = 0
d = 0
for i in range(50000):
    a[0] = i % 11
    v = cross(a, b)
    d = d + dot(v, a) + dot(a, b)
    s = s + norm(v)
print("%.3g %.3g" % (d, s))
