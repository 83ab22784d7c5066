// The visual-body base CVB: a drawn object that a script can colour and size. It adds the size
// vector, the device material, the geometry-dirty flag and the script members for the colours,
// sharpness, size and textures to the drawn-object base; shapes, arrows, traces, connectors and
// joints derive from it.
//
// Threads: the script thread sets the size, the material and the dirty flag; the render thread
// reads them while it draws. All three are guarded by the object's draw-state mutex, so a frame
// never draws a colour or a size half-written. The writing thread reads the size without it
// (OwnSize).
#pragma once

#include <ostream>

#include "scene/render_object.h"

class CVB : public CRenderObject {
public:
  // The two ways of a `useTexture` call over the parts.
  static constexpr int kMaxSelectableParts = 6;

  // Size (1, 1, 1) and the default material (white diffuse and ambient).
  CVB();
  // As above, then a first readable vector is the size and a second one moves the object there;
  // E112 when only the second could be read.
  explicit CVB(const ValueList& args);

  // --- Object model ---
  std::wstring AsTypeName() override { return L"CVB"; }
  // The placed line, then "color" and "dimension" with their lines (inspect modes 0 and 3).
  InspectItem AddInspectItems(IInspectTree& tree, InspectItem parent, const std::wstring& name,
                              std::vector<CScriptObject*>& expanding, int category, bool display) override;
  // A material record for a colour change, a size record (with placement and visibility) for a
  // size change, then the placement base's records.
  void RecordChanges(RecordedFrame& frame) override;
  void ApplyRecord(const CStateRecord& record) override;
  // The vertices are rebuilt before the next draw.
  void InvalidateGeometry() override;

  // --- Render table ---
  // Rebuilds the vertices when they are out of date, then the common set-up and the material.
  void PrepareDraw(platform::gfx::Device* device) override;
  std::optional<platform::gfx::Material> GetRenderMaterial() override { return MaterialCopy(); }
  // Stores the size, marks it for recording, the mass properties and the vertices as out of date.
  void SetSizeVector(const Vector3& size) override;
  void GetSizeVector(Vector3& size) override { size = SizeCopy(); }

  // --- Script members ---
  value& GetDiffuse(value& result) override;
  value& SetDiffuse(value& result, const value& newValue, bool binding) override;
  value& GetAmbient(value& result) override;
  value& SetAmbient(value& result, const value& newValue, bool binding) override;
  value& GetSpecular(value& result) override;
  value& SetSpecular(value& result, const value& newValue, bool binding) override;
  value& GetEmissive(value& result) override;
  value& SetEmissive(value& result, const value& newValue, bool binding) override;
  value& GetSharpness(value& result) override;
  value& SetSharpness(value& result, const value& newValue, bool binding) override;
  value& GetSize(value& result) override;
  value& SetSize(value& result, const value& newValue, bool binding) override;
  value& useTexture(value& result, CContext* callingScope, const ValueList& args) override;

  // --- Export ---
  // A VRML Shape of `segments` line segments from 2 x segments vertices, its coordinates named
  // "CP<id>" for the coordinate interpolator (and noted in `written`), drawn in the diffuse colour.
  void WriteVrmlLineSet(std::ostream& out, int indent, const DrawnVertex* vertices, int segments,
                        ObjectIdSet& written);
  // A VRML Shape's opening and IndexedFaceSet of `triangles` triangles from the vertices (the
  // first of them given): as a strip (triangles + 2 vertices) or a list (3 per triangle). The
  // winding flag picks which of the two orders of each triangle VRML sees from outside, once z is
  // negated. The caller writes the appearance and closes the Shape.
  void WriteVrmlFaceSet(std::ostream& out, int indent, const DrawnVertex* vertices, int triangles, bool winding,
                        bool strip);
  // The part's "appearance Appearance {" node at indent: its material and, when the part has
  // one and `textured` asks for it, its texture.
  void WriteVrmlAppearance(std::ostream& out, int indent, int part, bool textured = true);

  // --- For the derived classes, the export and tests (any thread) ---
  platform::gfx::Material MaterialCopy() const;
  Vector3 SizeCopy() const;
  // The size without the lock, for the thread that sets it and the contact searches it runs
  // while no size changes: only that thread writes the size, so its reads race with nothing,
  // and the lock is for the render thread's reads. The searches read it for every point tested.
  const Vector3& OwnSize() const { return size_; }

protected:
  // Takes the dirty flag (clearing it); true when the vertices must be rebuilt.
  bool TakeGeometryDirty();

private:
  using ColorField = platform::gfx::ColorValue platform::gfx::Material::*;
  value& GetColor(ColorField field, value& result);
  value& SetColor(ColorField field, PropertySetter setter, value& result, const value& newValue, bool binding);
  // Sets the texture on parts 0, 1, ... until a part is refused.
  void TextureAllParts(CTexture* texture, int flags, float scaleU, float scaleV);

  // Under the draw-state mutex.
  Vector3 size_{1.0, 1.0, 1.0};
  platform::gfx::Material material_;
  bool geometryDirty_ = false;
};
