// What takes part in one simulation run, gathered once at its start. Each set is ordered by
// object identifier, like the registry, so a run visits bodies, pairs and handlers in the same
// order every time and its results repeat.
#pragma once

#include <cstdint>
#include <map>

class CScriptObject;
class CMechanicsBody;

class CSimCollection {
public:
  // Objects whose forces are evaluated at every stage (connectors, forces, joints).
  std::map<std::int32_t, CScriptObject*> forceElements;
  // Every body with calcMechanics on.
  std::map<std::int32_t, CMechanicsBody*> bodies;
  // The root body of each of those: only these are stepped.
  std::map<std::int32_t, CMechanicsBody*> integratedBodies;
  // The bodies among them with a finite-element state, whose springs act at every evaluation.
  std::map<std::int32_t, CMechanicsBody*> feBodies;
};
