#include "mechanics/pair_contact.h"

#include "mechanics/poly_solid.h"
#include "mechanics/sphere.h"

ContactShape ContactShapeOf(CMechanicsBody& body) {
  // Neither class's contact functions are overridden further down: the class decides the code.
  if (dynamic_cast<CSphere*>(&body)) return ContactShape::kSphere;
  if (auto* solid = dynamic_cast<CPolySolid*>(&body))
    return solid->ContainmentCastsRays() ? ContactShape::kOther : ContactShape::kPolySolid;
  return ContactShape::kOther;
}

void PrepareForContactSearch(CMechanicsBody& body) {
  // The world box brings the world matrix with it; the world mesh the inverse too, and the
  // face planes.
  body.GetWorldBounds();
  body.UpdateWorldMesh();
}

// The pairs go as first.Collide(&second) sends them: to the second body's code with the first,
// and a ball meets a solid in the ball's code.
void FindPairContact(CMechanicsBody& first, ContactShape firstShape, CMechanicsBody& second, ContactShape secondShape,
                     PairContact& found) {
  found.outcome = PairContact::kApart;
  if (RunsWhole(firstShape, secondShape)) return;
  if (firstShape == ContactShape::kSphere) {
    auto& ball = static_cast<CSphere&>(first);
    if (secondShape == ContactShape::kSphere) return static_cast<CSphere&>(second).FindSphereContact(ball, found);
    auto& solid = static_cast<CPolySolid&>(second);
    return ball.FindMeshContact(solid, solid, found);
  }
  auto& solid = static_cast<CPolySolid&>(first);
  if (secondShape == ContactShape::kSphere) return static_cast<CSphere&>(second).FindMeshContact(solid, solid, found);
  static_cast<CPolySolid&>(second).FindSolidContact(solid, found);
}

int ApplyPairContact(CMechanicsBody& first, ContactShape firstShape, CMechanicsBody& second, ContactShape secondShape,
                     PairContact& found) {
  if (RunsWhole(firstShape, secondShape)) return first.Collide(&second);
  if (firstShape == ContactShape::kSphere) {
    auto& ball = static_cast<CSphere&>(first);
    if (secondShape == ContactShape::kSphere) return static_cast<CSphere&>(second).ApplySphereContact(ball, found);
    return ball.ApplyMeshContact(static_cast<CPolySolid&>(second), found);
  }
  auto& solid = static_cast<CPolySolid&>(first);
  if (secondShape == ContactShape::kSphere) return static_cast<CSphere&>(second).ApplyMeshContact(solid, found);
  return static_cast<CPolySolid&>(second).ApplySolidContact(solid, found);
}
