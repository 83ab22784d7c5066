/*
 * Keeps a node's position, mass and list of links to other nodes, which script calls to connect
 * fill. Each link holds one counted reference on its target, taken when the record is first added
 * and given back in Reset, which the destructor runs too. Nodes linked in a ring therefore keep
 * one another alive until Reset breaks it.
 */
#include "mechanics/fe_element.h"

#include <algorithm>

#include "script/error.h"
#include "script/messages.h"
#include "script/vector_builtins.h"

namespace {

bool ReadVector(const value& v, Vector3& out) { return ValuesToVec3(ValueList{v}, out); }

}  // namespace

CFEElement::CFEElement(const ValueList& args) {
  if (args.empty()) return;
  if (!ReadVector(args[0], position_)) throw CError(kMsgNot3ElementVector, L"FEElement", 1);
  // With three or more arguments only the position counts.
  if (args.size() != 2) return;
  const double mass = args[1].ToDouble();
  if (mass <= 0.0) throw CError(kMsgArgumentShouldBePositive, L"FENode", 2, L"mass");
  mass_ = mass;
}

CFEElement::~CFEElement() { CFEElement::Reset(); }

void CFEElement::Reset() {
  CScriptObject::Reset();
  std::vector<Connection> dropped;
  // The list is emptied before the releases: one of them can destroy a neighbour whose own Reset
  // releases this node in turn.
  dropped.swap(connections_);
  for (Connection& c : dropped) c.element->Release();
}

value& CFEElement::connect(value& result, CContext* /*callingScope*/, const ValueList& args) {
  if (args.empty()) throw CError(kMsgArgumentCountRange, L"connect", 1, 4);
  CScriptObject* object = args[0].ToObject();
  CFEElement* other = object ? object->AsFEElement() : nullptr;
  if (!other) throw CError(kMsgArgumentNotObject, L"connect", 1);
  // Omitted arguments take the record's defaults even on a repeated call: flags 3, then a call
  // with the element alone, leaves flags 1.
  Connection record;
  record.element = other;
  if (args.size() > 1) record.flags = args[1].ToInt();
  if (args.size() > 2) record.springConstant = args[2].ToDouble();
  if (args.size() > 3) record.damperConstant = args[3].ToDouble();
  auto found = std::find_if(connections_.begin(), connections_.end(),
                            [other](const Connection& c) { return c.element == other; });
  if (found != connections_.end()) {
    // The record keeps its hold and its place; only the values change.
    record.index = found->index;
    *found = record;
  } else {
    other->AddRef();
    connections_.push_back(record);
  }
  return result = value(static_cast<CScriptObject*>(this));
}

value& CFEElement::GetPosition(value& result) { return SetVectorArray(result, position_); }

value& CFEElement::SetPosition(value& result, const value& newValue, bool /*binding*/) {
  // Read into a local first, so a rejected value leaves the old position.
  Vector3 p;
  if (!ReadVector(newValue, p)) throw CError(kMsgVectorExpected, L"position");
  position_ = p;
  return result = newValue.Deref();
}
