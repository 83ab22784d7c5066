// The couples of a face contact. A contact's force acts at one point of its
// region, where a body that rocks on its face or spins about the normal meets
// no normal or sliding speed: its damper and its friction would leave that
// motion alone. Spread evenly over the region's points, the damper and the
// friction resist it too; taken about the points' mean these spread pushes sum
// to no force, so they are couples and the contact's force stays as it was.
#pragma once

#include "script/math3d.h"

struct ContactSpread;
struct FrictionTriple;

// The lever (m^2) a turn across the unit normal n meets, the largest turn's:
// the largest eigenvalue of [n]x S [n]x^T (S the spread), bounded from above.
double RockingLever(const ContactSpread &spread, const Vector3 &n);

// The row sums of magnitudes of that matrix (m^2), row by row of the world
// axes: RockingLever is the largest.
Vector3 RockingRowSums(const ContactSpread &spread, const Vector3 &n);

// The lever (m^2) of a spin about n: the mean squared distance of the points
// from the mean across n.
double SpinLever(const ContactSpread &spread, const Vector3 &n);

// The couple (N m) on the first body when the second turns at w (rad/s) against
// it: the damper of constant c (N s/m), shared over the points, pushes each
// along n with the normal speed n . (w x r) the turn gives it. It only takes
// energy out.
Vector3 RockingCouple(const ContactSpread &spread, const Vector3 &n,
                      const Vector3 &w, double c);

// The friction constant (N m s) of the spin about n at w against the first
// body: the friction law (static below the transition speed, dynamic above) at
// the points' root mean square distance from the mean, where the spin's speed
// is |n . w| times that distance; fn (N) is the contact's normal force.
double SpinFriction(const ContactSpread &spread, const Vector3 &n,
                    const Vector3 &w, const FrictionTriple &mu, double fn);
