#include "script/object_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/script/probe_object.h"

namespace {

std::vector<CScriptObject*> Listed(const CObjectRegistry& registry) {
  std::vector<CScriptObject*> listed;
  registry.ForEach([&listed](CScriptObject* object) { listed.push_back(object); });
  return listed;
}

// Identifiers registered out of order (one reserved earlier and used late) are kept in identifier
// order; removals leave holes that neither lookups nor the count see, and an identifier can be
// registered again.
TEST(ObjectRegistry, KeepsIdentifierOrderThroughLateRegistrationsAndRemovals) {
  CProbeObject a, b, c, d;
  CObjectRegistry registry;
  registry.Put(4, &a);
  registry.Put(9, &c);
  registry.Put(6, &b);  // reserved before 9, registered after it
  registry.Put(2, &d);
  EXPECT_EQ(Listed(registry), (std::vector<CScriptObject*>{&d, &a, &b, &c}));
  EXPECT_EQ(registry.Find(6), &b);
  EXPECT_EQ(registry.Find(5), nullptr);
  EXPECT_EQ(registry.Find(10), nullptr);

  registry.RemoveAt(2);  // b, by position
  registry.RemoveAt(2);  // twice changes nothing
  EXPECT_EQ(registry.Find(6), nullptr);
  EXPECT_EQ(registry.Size(), 3u);
  EXPECT_EQ(registry.At(3), &c);  // positions stay until Compact
  registry.Put(6, &d);
  EXPECT_EQ(registry.Size(), 4u);
  registry.Put(6, &b);  // replaces
  registry.RemoveAt(0);
  registry.Compact();
  EXPECT_EQ(registry.End(), 3u);
  EXPECT_EQ(Listed(registry), (std::vector<CScriptObject*>{&a, &b, &c}));
  EXPECT_EQ(registry.Find(2), nullptr);
}

}  // namespace
