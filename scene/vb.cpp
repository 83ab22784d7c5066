// The visual-body base: construction, recording and replay, the draw set-up and the inspect lines.
#include "scene/vb.h"

#include "platform/gfx/device.h"
#include "scene/state_records.h"
#include "script/context.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/vector_builtins.h"

namespace gfx = platform::gfx;

namespace {

// Images of the inspect pane's groups.
constexpr int kInspectImageColor = 9;
constexpr int kInspectImageDimension = 12;
// 180 / pi, so 1.5708 radians show as about 90 degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

CVB::CVB() {
  material_.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material_.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
}

CVB::CVB(const ValueList& args) : CVB() {
  Vector3 size;
  Vector3 position;
  // The result is a bit mask: 1 for the first vector, 2 for the second. A result of 3 sets both, 1
  // sets the size alone, 0 keeps the defaults, and exactly 2 means a position came without a
  // readable size.
  const int read = ValuesToTwoVec3(args, size, position);
  // The message names the base class whatever the object is.
  if (read == 2) throw CError(kMsgNot3ElementVector, L"CVB", 1);
  // Written straight to the field, so the starting size raises no change bit of its own.
  if (read & 1) size_ = size;
  if (read & 2) Translate(position, true);
}

// --- Shared fields ---------------------------------------------------------------------------------

gfx::Material CVB::MaterialCopy() const {
  DrawStateLock lock(DrawStateMutex());
  return material_;
}

Vector3 CVB::SizeCopy() const {
  DrawStateLock lock(DrawStateMutex());
  return size_;
}

bool CVB::TakeGeometryDirty() {
  DrawStateLock lock(DrawStateMutex());
  // Reading and clearing happen under one lock. An invalidation that arrives later sets the flag
  // again and is kept for the next draw.
  const bool dirty = geometryDirty_;
  geometryDirty_ = false;
  return dirty;
}

void CVB::InvalidateGeometry() {
  DrawStateLock lock(DrawStateMutex());
  geometryDirty_ = true;
}

void CVB::SetSizeVector(const Vector3& size) {
  {
    // The size and the dirty flag change under one lock, so the render thread cannot take the flag
    // and then build from the old size. The mutex is free again before the mass properties are
    // invalidated.
    DrawStateLock lock(DrawStateMutex());
    size_ = size;
    geometryDirty_ = true;
  }
  // RecordChanges turns this bit into a size record and then clears it.
  changeBits |= kChangedSize;
  InvalidateMassProperties(true);
}

// --- Drawing ---------------------------------------------------------------------------------------

void CVB::PrepareDraw(gfx::Device* device) {
  // Rebuilt in place: the storage stays what it was.
  if (TakeGeometryDirty()) {
    // The mutex is not held here, since builders such as the trace's take it themselves. The flag
    // is already down, so a size set during the build raises it again and causes another rebuild.
    DrawnVertex* vertices = nullptr;
    LockVertexBuffer(&vertices);
    if (vertices) BuildGeometry(vertices);
    UnlockVertexBuffer();
  }
  CRenderObject::PrepareDraw(device);
  // The material is sent at every draw, which is why a colour change needs no geometry rebuild.
  device->SetMaterial(MaterialCopy());
}

// --- Recording and replay --------------------------------------------------------------------------

void CVB::RecordChanges(RecordedFrame& frame) {
  // The material bit stands apart from the other three because its record carries no placement.
  if (changeBits & kChangedMaterial) {
    frame.records.push_back(std::make_unique<CMaterialRecord>(frame.time, id, MaterialCopy()));
    changeBits &= static_cast<std::uint8_t>(~kChangedMaterial);
  }
  if (changeBits & kChangedSize) {
    // The size record carries the placement and visibility too.
    frame.records.push_back(std::make_unique<CSizeRecord>(frame.time, id, *GetPlacement(),
                                                          static_cast<std::uint8_t>(IsVisible()), SizeCopy()));
    // All three bits go, or the base call below would record the same placement again. Bits 13
    // (material, size, placement) become 5 after the material record and 0 here.
    changeBits &= static_cast<std::uint8_t>(~(kChangedSize | kChangedVisibility | kChangedPlacement));
  }
  // What is left for the base is a visibility or placement change that came without a size change.
  CRenderObject::RecordChanges(frame);
}

void CVB::ApplyRecord(const CStateRecord& record) {
  CRenderObject::ApplyRecord(record);
  Vector3 size;
  // Going through the setter also marks the vertices and mass properties as out of date, and
  // raises the size change bit again.
  if (record.ReadSize(size)) SetSizeVector(size);
  gfx::Material material;
  if (record.ReadMaterial(material)) {
    // Stored directly, so unlike a replayed size it raises no change bit here.
    DrawStateLock lock(DrawStateMutex());
    material_ = material;
  }
}

// --- Inspection ------------------------------------------------------------------------------------

InspectItem CVB::AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                                 std::vector<CScriptObject*>& expanding, int category, bool display) {
  if (category != 0 && category != 3) return parent;
  const InspectItem item = CRenderObject::AddInspectItems(tree, parent, name, expanding, category, display);
  // The colours are shown as the packed number GetColor yields, not as the material's float
  // components, to suit the eight hex digits of %08X.
  const auto colorOf = [this](ColorField field) {
    value v;
    return static_cast<std::uint32_t>(GetColor(field, v).ToInt());
  };
  const gfx::Material material = MaterialCopy();
  const InspectItem color = tree.InsertItem(L"color", kInspectImageColor, kInspectImageColor, 0, item);
  InsertFormattedItem(kInspectImageValue, tree, color, L"ambient = %08X", {colorOf(&gfx::Material::ambient)});
  InsertFormattedItem(kInspectImageValue, tree, color, L"diffuse = %08X", {colorOf(&gfx::Material::diffuse)});
  InsertFormattedItem(kInspectImageValue, tree, color, L"emissive = %08X", {colorOf(&gfx::Material::emissive)});
  InsertFormattedItem(kInspectImageValue, tree, color, L"specular = %08X", {colorOf(&gfx::Material::specular)});
  InsertFormattedItem(kInspectImageValue, tree, color, L"sharpness = %.3g", {material.power});
  InsertFormattedItem(kInspectImageValue, tree, color, L"visible = %s", {IsVisible() ? L"true" : L"false"});

  // The size comes as a locked copy, while the placement is read directly by reference.
  const Vector3 s = SizeCopy();
  const Vector3& p = Position();
  double angle = 0.0;
  Vector3 axis;
  QuaternionToAxisAngle(Orientation(), &angle, &axis);
  // Only the displayed angle is converted; the stored orientation is untouched.
  if (g_useDegrees) angle *= kDegreesPerRadian;
  const InspectItem dimension =
      tree.InsertItem(L"dimension", kInspectImageDimension, kInspectImageDimension, 0, item);
  // %.3g keeps three significant digits, so 12.3456 shows as 12.3.
  InsertFormattedItem(kInspectImageValue, tree, dimension, L"size = {%.3g, %.3g, %.3g}", {s.x, s.y, s.z});
  InsertFormattedItem(kInspectImageValue, tree, dimension, L"position = {%.3g, %.3g, %.3g}", {p.x, p.y, p.z});
  InsertFormattedItem(kInspectImageValue, tree, dimension, L"orientation = {%.3g, %.3g, %.3g}@ %.3g",
                      {axis.x, axis.y, axis.z, angle});
  // The object's own item is returned, not a group, so that a derived class can hang further lines
  // beside "color" and "dimension".
  return item;
}
