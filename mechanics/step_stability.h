// Whether an explicit Runge-Kutta step is small enough for the stiffest element of a scene.
//
// Contacts, springs, dampers and joints couple bodies like springs and dampers. Summed over a root
// body (CMechanicsBody::AddCoupling), they bound its fastest motion by a linear oscillator
// x'' = -w2 x - r x', w2 its squared angular frequency (1/s^2), r its damping rate (1/s). One
// step of the method, with the very formulas the bodies use, maps (x, v) linearly; when that map
// grows, a step of that size feeds the oscillation instead of following it, and the element
// gives back more energy than it took. The run loop then divides the step.
#pragma once

struct RungeKuttaMethod;

// How much one step of size h (s) multiplies the oscillator's state at the most: the spectral
// radius of the step's map.
double StepGrowth(const RungeKuttaMethod& method, double h, double frequencySquared, double dampingRate);

// What couples: contacts must not hand back more energy than they took; springs, dampers and
// joints may drift as the method itself drifts on them.
enum class Coupling { kElement, kContact };

// Whether a step of size h keeps the oscillator from growing. Without damping Euler and the
// midpoint method grow at every step size; there an oscillation of contacts may grow by 2 % of
// its amplitude per period, one of other elements by 5 % (a drift that still ranks Euler below
// the higher methods), and damping that outweighs the drift keeps any step that it makes stable.
bool IsStableStep(const RungeKuttaMethod& method, double h, double frequencySquared, double dampingRate,
                  Coupling coupling);

// The fewest equal parts of h that are each stable steps, at most maxParts.
int StableParts(const RungeKuttaMethod& method, double h, double frequencySquared, double dampingRate,
                Coupling coupling, int maxParts);

// Whether steps of the method, short enough, keep an undamped oscillation from growing: RK4 and
// the third-order result of the adaptive RK2 do, Euler and the midpoint method need damping for
// it. Where they need it, the judge's damping rate, a bound summed over motions that need not
// share it, may credit a motion with damping it lacks: the run then lets their divided steps
// lengthen only cautiously.
bool ConservesOscillations(const RungeKuttaMethod& method);
