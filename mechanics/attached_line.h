// What the mechanical elements between bodies share (connectors, absolute and relative forces,
// joints): the bodies' world frames as any thread may read them, their number parameters, the
// arguments of bound functions, the body lines of the inspect pane, the line-list draw call and
// the VRML node of their lines.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "scene/vb.h"

class CMechanicsBody;

// The body's world matrix, copied under the body's own placement lock so that the render thread
// may ask while the script thread moves the body; the identity for a body without a placement.
Matrix4 BodyWorldMatrix(CMechanicsBody& body);
// A point given in the body's local coordinates, in world coordinates.
Vector3 BodyWorldPoint(CMechanicsBody& body, const Vector3& local);
// The rigid-body part of the object an argument holds, or null.
CMechanicsBody* BodyOfArgument(const value& argument);

// A number parameter's setter: binds the property to a function or State (the parameter is then
// 0 until the binding is applied), or reads the number, E117 with the name for a negative one
// when a name is given (the parameter is then left as it was). Returns the assigned value.
value& SetBindableParameter(CScriptObject& element, PropertySetter setter, double& parameter, value& result,
                            const value& newValue, bool binding, const wchar_t* nameIfPositive);
// The arguments of a bound function: the attached bodies, first before second, for a user-defined
// function of two parameters; nothing for any other source.
ValueList BodyPairBindingArguments(const CMemberRef& source, CMechanicsBody* first, CMechanicsBody* second);
// A body's line under an element's inspect item: the body's own items under the label when it is
// attached and displayed, else "<label> = <attached>" or "<label> = <empty>".
void AddBodyInspectItem(IInspectTree& tree, InspectItem item, CMechanicsBody* body, const std::wstring& label,
                        std::vector<CScriptObject*>& expanding, bool display);

// The element's vertices as a line list (VertexCount() / 2 lines), without a texture.
void DrawLineList(CVB& element, platform::gfx::Device* device);
// Draws the element's vertices as a line list. The ends follow bodies that move between frames,
// so the vertices are rebuilt at every draw, also while the element is hidden. A detached element
// writes no vertices, so it draws nothing rather than the line it last had.
void DrawAttachedLines(CVB& element, platform::gfx::Device* device, bool attached);
// The element's Transform holding its lines as one line set, when it belongs to the scope being
// written and is visible; its id joins the written objects.
void WriteAttachedLinesVrml(CVB& element, std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId);
