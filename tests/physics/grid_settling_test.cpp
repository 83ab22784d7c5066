// Grids of balls and of boxes dropped onto a static floor inside four static
// walls (nothing else slows a rolling ball), in rows of 10 x 10 per layer 0.3 m
// apart, the bench's material and h = 1 ms: after 3 s every body is at rest on
// the floor or on the body below, under Euler and RK4. Before stiff contacts
// were taken in stable parts such grids of balls ended at mean heights of 23 m,
// 111 m or -120 m; before the contact's damper and friction were shared over a
// face contact's points, boxes kept rocking on their faces (up to 1.4 rad/s)
// and ten layers toppled; before a thin band of a side stopped steering a
// contact's normal, ten layers of boxes still swayed after 3 s, the fastest
// at 1.6e-2 m/s and turning at 0.046 rad/s. Measured now: ten layers of boxes
// below 2e-12 m/s and not turning after 3 s, under Euler and RK4.
//
// Tolerances: every body moves slower than 1e-2 m/s; no centre is below the
// half height 0.1 m less 5 mm (the contacts give under the load of the column
// above, 2.2 mm at the bottom of ten balls) and none above its column's stacked
// height 0.1 + 0.2 (layers - 1) m by more than 1 mm. Boxes also turn slower
// than 0.05 rad/s, so no point of one moves faster than 1e-2 m/s.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Grid {
  const char *name;
  const char *body; // the constructor call up to the centre
  int layers;
  double turnLimit; // rad/s; negative: not checked
};

// Balls spin on about the vertical where nothing slows them; boxes must not
// turn.
const Grid kBalls{"Balls", "Sphere(0.1, ", ORX_GRID_LAYERS, -1.0};
const Grid kBoxes{"Boxes", "Box({0.2, 0.2, 0.2}, ", ORX_BOX_GRID_LAYERS, 0.05};

void PrintTo(const Grid &grid, std::ostream *out) {
  *out << grid.name << " in " << grid.layers << " layers";
}

std::string GridScript(const Grid &grid, const std::string &method) {
  const int count = 100 * grid.layers;
  return R"(var m = Material(1000, 2e8, 0.5, 0.5);
var ground = Box({200, 1, 200}, {0, -0.5, 0});
ground.static = 1;
ground.material = m;
var walls = {Box({0.2, 20, 3.4}, {-0.35, 10, 1.35}), Box({0.2, 20, 3.4}, {3.05, 10, 1.35}),
             Box({3.4, 20, 0.2}, {1.35, 10, -0.35}), Box({3.4, 20, 0.2}, {1.35, 10, 3.05})};
for (var w = 0; w < 4; w++) { walls[w].static = 1; walls[w].material = m; }
var n = )" +
         std::to_string(count) + R"(;
var bodies = {};
for (var i = 0; i < n; i++) {
  var b = )" +
         grid.body +
         R"({(i % 10) * 0.3, 0.5 + floor(i / 100) * 0.3, (floor(i / 10) % 10) * 0.3});
  b.material = m;
  bodies.append(b);
}
simulator.method = )" +
         method + R"(;
simulator.run(3);
var fastest = 0; var lowest = 1e9; var highest = -1e9; var turning = 0;
for (var j = 0; j < n; j++) {
  fastest = max(fastest, norm(bodies[j].velocity));
  lowest = min(lowest, bodies[j].position[1]);
  highest = max(highest, bodies[j].position[1]);
  turning = max(turning, norm(bodies[j].rotVelocity));
}
print(fastest, " ", lowest, " ", highest, " ", turning, newline);
)";
}

struct Outcome {
  double fastest = -1, lowest = 0, highest = 0, turning = -1;
  std::string output;
};

Outcome RunScript(const std::string &script, const std::string &name) {
  // A file of the process's own: suites of several build folders run at once.
  const fs::path file =
      fs::temp_directory_path() /
      ("orx_grid_" + name + "_" + std::to_string(getpid()) + ".orx");
  std::ofstream(file) << script;
  Outcome outcome;
  FILE *pipe =
      popen(("'" + std::string(ORX_RUN_PATH) + "' '" + file.string() + "' 2>&1").c_str(), "r");
  if (!pipe)
    return outcome;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    outcome.output.append(buffer.data(), n);
  pclose(pipe);
  fs::remove(file);
  // The line after the header and its blank line.
  const std::size_t start = outcome.output.find("\n\n");
  if (start != std::string::npos)
    std::sscanf(outcome.output.c_str() + start + 2, "%lf %lf %lf %lf",
                &outcome.fastest, &outcome.lowest, &outcome.highest,
                &outcome.turning);
  return outcome;
}

class GridSettling
    : public ::testing::TestWithParam<std::tuple<Grid, const char *>> {};

TEST_P(GridSettling, EveryBodyComesToRestOnTheFloorOrOnTheBodyBelow) {
  const auto &[grid, method] = GetParam();
  const Outcome outcome =
      RunScript(GridScript(grid, method), std::string(grid.name) + method);
  SCOPED_TRACE(outcome.output);
  ASSERT_GE(outcome.fastest, 0.0);
  EXPECT_LT(outcome.fastest, 1e-2);
  EXPECT_GT(outcome.lowest, 0.1 - 0.005);
  EXPECT_LT(outcome.highest, 0.1 + 0.2 * (grid.layers - 1) + 0.001);
  ASSERT_GE(outcome.turning, 0.0);
  if (grid.turnLimit >= 0) {
    EXPECT_LT(outcome.turning, grid.turnLimit);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, GridSettling,
                         ::testing::Combine(::testing::Values(kBalls, kBoxes),
                                            ::testing::Values("SIM_RK1",
                                                              "SIM_RK4")),
                         [](const auto &row) {
                           return std::string(std::get<0>(row.param).name) +
                                  "_" + std::get<1>(row.param);
                         });

} // namespace
