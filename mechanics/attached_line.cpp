/*
 * Supplies the steps that elements attached to bodies have in common: finding a body's placement,
 * taking a parameter, passing bodies to bound functions and output of lines. On screen,
 * DrawAttachedLines marks the geometry as outdated before DrawLineList prepares and draws it. The
 * VRML path instead has the element build its vertices into a local array, so it needs no device.
 */
#include "mechanics/attached_line.h"

#include <vector>

#include "mechanics/mechanics_body.h"
#include "platform/gfx/device.h"
#include "script/callable.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/vector3_ops.h"

namespace gfx = platform::gfx;

Matrix4 BodyWorldMatrix(CMechanicsBody& body) {
  if (CGraphicObject* placed = body.AsGraphicObject()) return placed->WorldMatrixCopy();
  return Matrix4{};
}

Vector3 BodyWorldPoint(CMechanicsBody& body, const Vector3& local) {
  return Vec3TransformPoint(local, BodyWorldMatrix(body));
}

// Null covers both a value without an object and an object that is no body, so callers need one
// test.
CMechanicsBody* BodyOfArgument(const value& argument) {
  CScriptObject* object = argument.ToObject();
  return object ? object->AsMechanicsBody() : nullptr;
}

value& SetBindableParameter(CScriptObject& element, PropertySetter setter, double& parameter, value& result,
                            const value& newValue, bool binding, const wchar_t* nameIfPositive) {
  if (!binding && element.BindProperty(newValue, setter)) {
    parameter = 0.0;
    return result = newValue.Deref();
  }
  const double x = newValue.Deref().ToDouble();
  // Zero passes, and without a name so does a negative number: -5 is then stored as given.
  if (nameIfPositive && x < 0.0) throw CError(kMsgShouldBePositive, nameIfPositive);
  parameter = x;
  return result = newValue.Deref();
}

ValueList BodyPairBindingArguments(const CMemberRef& source, CMechanicsBody* first, CMechanicsBody* second) {
  if (source.kind != CMemberRef::kUserFunction || !source.callable || source.callable->GetParameterCount() != 2)
    return {};
  ValueList args;
  // A missing body is left out, not replaced by a placeholder: with only the second attached, the
  // list holds that one body in first place.
  if (first) args.emplace_back(static_cast<CScriptObject*>(first));
  if (second) args.emplace_back(static_cast<CScriptObject*>(second));
  return args;
}

void AddBodyInspectItem(IInspectTree& tree, InspectItem item, CMechanicsBody* body, const std::wstring& label,
                        std::vector<CScriptObject*>& expanding, bool display) {
  if (body && display)
    body->AddInspectItems(tree, item, label, expanding, 0, false);
  else
    tree.InsertItem(label + (body ? L" = <attached>" : L" = <empty>"), kInspectImageValue, kInspectImageValue, 0,
                    item);
}

void DrawLineList(CVB& element, gfx::Device* device) {
  element.PrepareDraw(device);
  device->SetTexture(0, nullptr);
  // Each line takes two vertices, so a count of 2 draws one line.
  device->DrawPrimitive(gfx::PrimitiveType::LineList, element.BaseVertex(), element.VertexCount() / 2);
}

void DrawAttachedLines(CVB& element, gfx::Device* device, bool attached) {
  element.InvalidateGeometry();
  if (!element.IsVisible() || !attached) return;
  DrawLineList(element, device);
}

void WriteAttachedLinesVrml(CVB& element, std::ostream& out, int indent, ObjectIdSet& written, std::int32_t scopeId) {
  if (element.ownerScopeId != scopeId || !element.IsVisible()) return;
  written.insert(element.id);
  // Opens the Transform that the last call closes at the same outer indent; a return between the
  // two would leave the node open.
  const int inner = element.WriteVrmlTransform(out, indent, true);
  // A detached connector has no ends to write: its vertices stay at the origin.
  std::vector<DrawnVertex> vertices(element.VertexCount());
  element.BuildGeometry(vertices.data());
  element.WriteVrmlLineSet(out, inner, vertices.data(), static_cast<int>(vertices.size() / 2), written);
  element.WriteVrmlTransform(out, indent, false);
}
