// What the mechanical elements drawn as one line between points of bodies share (connectors,
// absolute and relative forces): the bodies' world frames as any thread may read them, the line's
// draw call and its VRML node.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "scene/vb.h"

class CMechanicsBody;

// The body's world matrix, copied under the body's own placement lock so that the render thread
// may ask while the script thread moves the body; the identity for a body without a placement.
Matrix4 BodyWorldMatrix(CMechanicsBody& body);
// A point given in the body's local coordinates, in world coordinates.
Vector3 BodyWorldPoint(CMechanicsBody& body, const Vector3& local);

// Draws the element's vertices as a line list. The ends follow bodies that move between frames,
// so the vertices are rebuilt at every draw, also while the element is hidden. A detached element
// writes no vertices, so it draws nothing rather than the line it last had.
void DrawAttachedLines(CVB& element, platform::gfx::Device* device, bool attached);
// The element's Transform holding its lines as one line set, when it belongs to the scope being
// written and is visible; its id joins the written objects.
void WriteAttachedLinesVrml(CVB& element, std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId);
