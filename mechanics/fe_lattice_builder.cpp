#include "mechanics/fe_lattice_builder.h"

#include <algorithm>
#include <cmath>

#include "mechanics/fe_element.h"
#include "scene/mesh_build_context.h"
#include "script/error.h"
#include "script/messages.h"
#include "script/root_context.h"
#include "script/run_services.h"
#include "script/vector3_ops.h"

namespace {

// An offset this far beyond the box (m) counts as outside it.
constexpr double kBoxTolerance = 1e-6;
// Classification answers of the model.
constexpr int kOutside = 0;
constexpr int kOnSurface = 1;
// The spreading looks for a stop request after this many offsets: a cell with tiny steps in a
// large body can take a long time.
constexpr std::size_t kStopCheckInterval = 1000;

bool StopRequested() { return g_rootContext && g_rootContext->GetServices().IsStopRequested(); }

std::int64_t Quantised(double c) { return static_cast<std::int64_t>(std::floor(c / CMeshBuildContext::kWeldCellSize)); }

}  // namespace

void CFELatticeBuilder::Build(const value& elementList) {
  CScriptObject* object = elementList.ToObject();
  const ValueList* list = object ? object->GetArrayValues() : nullptr;
  if (!list) return;
  ReadElements(*list);
  model_.GetBoundingBox(box_);
  // The cell's elements start relative to the minimum corner.
  Spread(box_.min);
  model_.PromoteVertices(surface_, cuts_, pairs_);
  AnchorCuts();
}

void CFELatticeBuilder::ReadElements(const ValueList& list) {
  for (const value& entry : list) {
    CScriptObject* object = entry.ToObject();
    elements_.push_back(object ? object->AsFEElement() : nullptr);
  }
  bool first = true;
  for (CFEElement* e : elements_) {
    if (!e) continue;
    const Vector3& p = e->Position();
    cellMax_ = first ? p : Vector3{std::max(cellMax_.x, p.x), std::max(cellMax_.y, p.y), std::max(cellMax_.z, p.z)};
    first = false;
    for (CFEElement::Connection& c : e->Connections()) {
      const auto found = std::find(elements_.begin(), elements_.end(), c.element);
      c.index = found == elements_.end() ? -1 : static_cast<int>(found - elements_.begin());
    }
  }
}

// The walk keeps its own stack of offsets, in the order a recursive expansion would visit them:
// a lattice of many cells would otherwise nest as deep as it has cells.
void CFELatticeBuilder::Spread(const Vector3& first) {
  if (!Enters(first)) return;
  std::vector<Frame> stack{Frame{first}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.element >= elements_.size()) {
      stack.pop_back();
      continue;
    }
    CFEElement* e = elements_[top.element];
    if (!e || top.connection >= e->Connections().size()) {
      ++top.element;
      top.connection = 0;
      continue;
    }
    const std::size_t ei = top.element;
    const std::size_t ci = top.connection++;
    const Vector3 offset = top.offset;
    const CFEElement::Connection& c = e->Connections()[ci];
    CFEElement* f = c.index >= 0 ? elements_[static_cast<std::size_t>(c.index)] : nullptr;
    if (!f) continue;
    Vector3 h = e->Position() + offset;
    Vector3 p = f->Position() + offset;
    if (c.flags & CFEElement::kSpring) AddSpring(ei, ci, h, p);
    // A clipped spring shortens the step.
    if (!(c.flags & CFEElement::kLatticeStep)) continue;
    const Vector3 next = offset + (p - h);
    if (!Enters(next)) continue;
    if (visited_.size() % kStopCheckInterval == 0 && StopRequested()) throw CError(kMsgUserStop);
    stack.push_back(Frame{next});
  }
}

bool CFELatticeBuilder::Enters(const Vector3& o) {
  for (int axis = 0; axis < 3; ++axis) {
    if (Vec3Component(box_.max, axis) + kBoxTolerance <= Vec3Component(o, axis)) return false;
    // A step towards the minimum would otherwise spread below the body without end.
    if (Vec3Component(o, axis) + Vec3Component(cellMax_, axis) < Vec3Component(box_.min, axis) - kBoxTolerance)
      return false;
  }
  return visited_.insert(PointKey{Quantised(o.x), Quantised(o.y), Quantised(o.z)}).second;
}

void CFELatticeBuilder::AddSpring(std::size_t e, std::size_t c, Vector3& h, Vector3& p) {
  const int ch = model_.ClassifyPoint(h);
  const int cp = model_.ClassifyPoint(p);
  if (ch != kOutside && cp != kOutside) {
    int a = 0, b = 0;
    model_.AddSegment(h, p, a, b, 0);
    if (ch == kOnSurface) surface_.insert(a);
    if (cp == kOnSurface) surface_.insert(b);
  } else if (ch != kOutside) {
    CutSpring(e, c, h, p);
  } else if (cp != kOutside) {
    CutSpring(e, c, p, h);
  }
  // Wholly outside: dropped.
}

void CFELatticeBuilder::CutSpring(std::size_t e, std::size_t c, Vector3& inside, Vector3& outside) {
  Vector3 crossing;
  const int face = model_.FindFaceHitBySegment(inside, outside, crossing);
  // A leaving spring whose crossing cannot be found is dropped.
  if (face <= 0) return;
  int a = 0, w = 0;
  model_.AddSegment(inside, crossing, a, w, face);
  surface_.insert(w);
  cuts_.push_back(MeshCutRecord{w, crossing, static_cast<int>(e), static_cast<int>(c)});
  outside = crossing;
}

void CFELatticeBuilder::AnchorCuts() {
  for (const MeshCutRecord& cut : cuts_) {
    const CFEElement* e = elements_[static_cast<std::size_t>(cut.element)];
    const std::vector<CFEElement::Connection>& connections = e->Connections();
    const CFEElement* f =
        elements_[static_cast<std::size_t>(connections[static_cast<std::size_t>(cut.connection)].index)];
    // Only the differences of the cell's positions matter: no offset is needed.
    for (std::size_t k = 0; k < connections.size(); ++k) {
      const CFEElement::Connection& other = connections[k];
      if (k == static_cast<std::size_t>(cut.connection) || !(other.flags & CFEElement::kSpring) || other.index < 0)
        continue;
      const CFEElement* g = elements_[static_cast<std::size_t>(other.index)];
      if (!g) continue;
      std::set<int> visible;
      model_.FindVisibleVertices(e->Position(), f->Position(), g->Position(), cut.crossing, visible);
      for (const int v : visible) model_.AddEdge(cut.vertex, v, 0);
    }
  }
}
