// The script class `FEElement`: one node of the cell from which a material of type 2 builds its
// element lattice. A node has a position in the bodies' own axes and connections to other nodes;
// a connection is a spring to that node, a lattice step towards it, or both.
#pragma once

#include <cstdint>
#include <vector>

#include "script/script_object.h"

class CFEElement : public CScriptObject {
public:
  // Connection flags.
  static constexpr std::int32_t kSpring = 1;
  static constexpr std::int32_t kLatticeStep = 2;

  // One connection to another node, in the order connections were made.
  struct Connection {
    std::int32_t flags = kSpring;
    int index = -1;                 // the node's place in the material's element list, -1 when absent
    CFEElement* element = nullptr;  // counted
    double springConstant = 1.0;    // kept, not used by the lattice
    double damperConstant = 1.0;    // kept, not used by the lattice
  };

  // [position [, mass]]: E112 when the position is no 3-vector, E116 for a mass of 0 or less
  // (the mass is read only when exactly two arguments are given).
  explicit CFEElement(const ValueList& args);
  // Releases the connected nodes.
  ~CFEElement() override;

  std::wstring AsTypeName() override { return L"FEElement"; }
  CFEElement* AsFEElement() override { return this; }
  // Drops every connection (the position and mass stay): cycles of nodes fall apart here.
  void Reset() override;

  // `connect`(element [, flags [, springConstant [, damperConstant]]]): one record per connected
  // node, the later call's values winning; returns this node so calls can be chained.
  value& connect(value& result, CContext* callingScope, const ValueList& args) override;
  // A new array of the position; set from a 3-vector, else E137.
  value& GetPosition(value& result) override;
  value& SetPosition(value& result, const value& newValue, bool binding) override;

  const Vector3& Position() const { return position_; }
  double Mass() const { return mass_; }
  std::vector<Connection>& Connections() { return connections_; }
  const std::vector<Connection>& Connections() const { return connections_; }

private:
  Vector3 position_{0, 0, 0};  // m, in the axes of the bodies that use the cell
  double mass_ = 1.0;          // kg; checked at construction, no further use
  std::vector<Connection> connections_;
};
