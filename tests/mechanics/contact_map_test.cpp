// The contact map that contact detection keeps up to date in place: contacts that begin, last and
// end among several pairs at once, before, between and after each other in the map's order.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "mechanics/run_loop.h"
#include "mechanics/sim_collection.h"
#include "script/root_context.h"
#include "script/simulation_time.h"
#include "tests/mechanics/test_body.h"
#include "tests/support/fake_run_services.h"

namespace {

using Key = std::pair<std::int32_t, std::int32_t>;

// The map as keys and start times (s).
std::map<Key, double> StartTimes(const CRootContext& root) {
  std::map<Key, double> times;
  for (const auto& [key, entry] : root.contacts) times[key] = entry.startTime;
  return times;
}

// Four bodies on one spot, so that every pair is tested; the first body of a pair decides whether
// it touches. a touches at t in [1, 3) and from 5 on, b in [2, 4), c before 5, d never: at each time
// the map holds exactly the pairs touching then, each with the time its contact began and, once
// announced, still announced.
TEST(ContactMapTest, ContactsThatBeginLastAndEndKeepTheirStartTimes) {
  CStartedRoot started;
  CTestBody a{11}, b{12}, c{13}, d{14};
  a.touching = [](double t) { return (t >= 1 && t < 3) || t >= 5; };
  b.touching = [](double t) { return t >= 2 && t < 4; };
  c.touching = [](double t) { return t < 5; };
  d.touching = [](double) { return false; };
  CSimCollection collection;
  for (CTestBody* body : {&a, &b, &c, &d}) collection.bodies[body->id] = body;
  struct Expected {
    double t;
    std::map<Key, double> startTimes;
  };
  const std::vector<Expected> steps{
      {0, {{{13, 14}, 0}}},
      {1, {{{11, 12}, 1}, {{11, 13}, 1}, {{11, 14}, 1}, {{13, 14}, 0}}},
      {2, {{{11, 12}, 1}, {{11, 13}, 1}, {{11, 14}, 1}, {{12, 13}, 2}, {{12, 14}, 2}, {{13, 14}, 0}}},
      {3, {{{12, 13}, 2}, {{12, 14}, 2}, {{13, 14}, 0}}},
      {4, {{{13, 14}, 0}}},
      {5, {{{11, 12}, 5}, {{11, 13}, 5}, {{11, 14}, 5}}},
  };
  for (const Expected& step : steps) {
    SCOPED_TRACE(step.t);
    g_simTime = step.t;
    DetectContacts(started.root, collection);
    EXPECT_EQ(StartTimes(started.root), step.startTimes);
    // Announcing is the run's: a contact that lasts keeps its flag, a new one starts without.
    for (auto& [key, entry] : started.root.contacts) {
      EXPECT_EQ(entry.fired, entry.startTime < step.t);
      entry.fired = true;
    }
  }
  g_simTime = 0.0;
}

}  // namespace
