// The simulation run loop: advances every body of a script by one requested duration with the
// chosen Runge-Kutta method under fixed or adaptive step control, with contacts, force elements
// and gravity, and calls the onCollision handlers of contacts that began in an accepted step.
#pragma once

#include "script/math3d.h"

class CRootContext;
class CSimCollection;
struct SimulationSettings;

// Advances the simulation clock by the settings' duration (never a partial last step).
// Exceptions of script code called inside pass through.
void RunSimulation(CRootContext& root, const SimulationSettings& settings);
// One force evaluation: contacts, force elements, finite-element springs, gravity. A run keeps
// what its evaluations reuse itself; these two gather it afresh for a single evaluation.
void EvaluateForces(CRootContext& root, CSimCollection& collection);
// Tests all pairs that may touch, applies their contact forces and brings the contact map to the
// contacts found, keeping the start time and fired flag of contacts that persist.
void DetectContacts(CRootContext& root, CSimCollection& collection);
// The gravity vector of the root's scene, m/s^2.
Vector3 SceneGravity(CRootContext& root);
