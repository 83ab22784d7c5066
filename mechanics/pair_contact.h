// The contact of two bodies in two halves: the find, which works out the contact's geometry from
// the placements alone and so may run for many pairs at once on several threads, and the apply,
// which reads the bodies' velocities, pushes them apart and records the couplings, one pair after
// the other in the run's order. A pair's find followed at once by its apply is its Collide.
//
// Threads: a find only reads the two bodies, provided their world matrices, world meshes and
// world boxes are current before it starts (PrepareForContactSearch); the point set it fills
// takes its lists from the finding thread's contact scratch pool, so the thread that found a
// record is the one that finds into it again or drops it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scene/contact_point_set.h"
#include "scene/contact_region.h"

class CMechanicsBody;

// What the find of one pair left for its apply.
struct PairContact {
  static constexpr int kApart = 0;     // nothing to apply: Collide's 0
  static constexpr int kTouching = 1;  // nothing to apply: Collide's 1
  static constexpr int kFound = 2;     // regions wait for their forces
  int outcome = kApart;
  // The two solids' or the ball's and the solid's points, which a finite-element body's apply
  // reads; none between two balls.
  std::optional<ContactPointSet> points;
  std::vector<ContactRegion> regions;
  std::vector<ContactSpread> spreads;  // one per region between two solids
};

// Which contact code a body's pairs take: a ball's and a polyhedral solid's split into find and
// apply; any other body's contact runs whole, in its Collide, during the apply, as does a solid's
// whose containment test casts rays (a finite-element body, an imported mesh).
enum class ContactShape : std::uint8_t { kOther, kSphere, kPolySolid };
ContactShape ContactShapeOf(CMechanicsBody& body);

// Brings up to date what a find reads of the body and would otherwise fill on first use: its
// world box, world matrix and inverse, and its world mesh (with its face planes). Call on the
// run's thread for every body of the pairs before their finds start.
void PrepareForContactSearch(CMechanicsBody& body);

// The find of the pair (first, second) as first.Collide(&second) would make it. Pairs with a body
// of another shape find nothing here.
void FindPairContact(CMechanicsBody& first, ContactShape firstShape, CMechanicsBody& second, ContactShape secondShape,
                     PairContact& found);
// Whether the pair's contact runs whole in its apply.
inline bool RunsWhole(ContactShape firstShape, ContactShape secondShape) {
  return firstShape == ContactShape::kOther || secondShape == ContactShape::kOther;
}
// The apply of what the find left, or the whole Collide of a pair that runs whole; Collide's
// result: 0 apart, 1 touching without a force, 2 forces applied.
int ApplyPairContact(CMechanicsBody& first, ContactShape firstShape, CMechanicsBody& second, ContactShape secondShape,
                     PairContact& found);
