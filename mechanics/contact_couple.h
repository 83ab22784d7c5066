// The couples of a face contact. A contact's force acts at one point of its
// region, where a body that rocks on its face or spins about the normal meets
// no normal or sliding speed: its damper and its friction would leave that
// motion alone, and its spring would not right a body tipped out of true.
// Spread evenly over the region's points, the spring, the damper and the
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
// energy out. With w a turn (rad) and c a spring's constant (N/m), the couple
// of that spring shared alike.
Vector3 RockingCouple(const ContactSpread &spread, const Vector3 &n,
                      const Vector3 &w, double c);

// The turn (rad) that brings the second body's face in the region true against
// the first's, from the normals of their largest contact polygons: b x a for
// the faces' outward normals a and b, across the contact. Zero where either
// body touches with no face, or the faces do not lie face to face; it fades
// out between 0.05 and 0.1 rad, where a contact stops being one of two faces
// lying on each other and becomes an edge's, whose largest faces need not be
// those that bear.
Vector3 FaceTilt(const ContactSpread &spread);

// The friction constant (N m s) of the spin about n at w against the first
// body: the friction law (static below the transition speed, dynamic above) at
// the points' root mean square distance from the mean, where the spin's speed
// is |n . w| times that distance; fn (N) is the contact's normal force.
double SpinFriction(const ContactSpread &spread, const Vector3 &n,
                    const Vector3 &w, const FrictionTriple &mu, double fn);
