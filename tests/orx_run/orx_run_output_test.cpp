// What the headless host leaves behind on a display (xvfb-run): the AVI file a script records, the
// snapshot of the view's last frame in each image type, and the exported VRML world.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image/image_decoder.h"
#include "tests/platform/avi/riff_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vrml_syntax.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct Outcome {
  int status = -1;
  std::string err;
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OrxRunOutputTest : public ::testing::Test {
protected:
  // Runs orx-run with the arguments and then the script; standard output is dropped.
  Outcome Run(std::vector<std::string> args, const std::string& script) {
    const std::string scriptPath = platform::WideToUtf8(folder_.Write("run.orx", script));
    const std::string errPath = (folder_.Path() / "stderr.txt").string();
    args.insert(args.begin(), ORX_RUN_PATH);
    args.push_back(scriptPath);
    const pid_t child = fork();
    if (child == 0) {
      // Mesa's shader compiler leaves a few blocks from code it has unloaded when a view draws a
      // lit solid: a leak report with no frame of ours, which would fail the run under the leak
      // checker. Runs with a view are checked without it.
      if (std::find(args.begin(), args.end(), "--view") != args.end()) {
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string withoutLeaks = std::string(options ? options : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", withoutLeaks.c_str(), 1);
      }
      std::freopen("/dev/null", "w", stdout);
      std::freopen(errPath.c_str(), "w", stderr);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(ORX_RUN_PATH, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errPath)};
    if (outcome.err.find("No suitable output device") != std::string::npos) noDevice_ = true;
    return outcome;
  }
  std::string PathOf(const std::string& name) const { return (folder_.Path() / name).string(); }

  CTempFolder folder_;
  bool noDevice_ = false;
};

// A red view: the background is the whole picture.
const std::string kRedScene = "scene.backColor = RGB(255, 0, 0);\n";

TEST_F(OrxRunOutputTest, ARecordedRunHoldsEveryWaitedFrameAsAKeyFrameOfTheView) {
  const std::string avi = PathOf("red.avi");
  const Outcome run = Run({"--view", "64x48"}, kRedScene + "scene.record(\"" + avi + "\", 15);\n" +
                                                   "for (var i = 0; i < 10; i++) WaitFrame();\n");
  if (noDevice_) GTEST_SKIP() << "no display";
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  const auto riff = platform::test::ReadRiff(platform::test::ReadFileBytes(avi), &error);
  ASSERT_TRUE(riff) << error;
  // The stream: video, uncompressed, 15 frames per second, the view's rectangle.
  const platform::test::RiffChunk* strl = riff->Find("hdrl")->Find("strl");
  ASSERT_NE(strl, nullptr);
  const platform::test::RiffChunk& strh = *strl->Find("strh");
  EXPECT_EQ(std::string(strh.data.begin(), strh.data.begin() + 8), "vidsDIB ");
  EXPECT_EQ(strh.U32(20), 1u);   // scale
  EXPECT_EQ(strh.U32(24), 15u);  // rate
  EXPECT_EQ(strh.U32(40), 0xFFFFFFFFu);  // quality -1
  EXPECT_EQ(strh.U16(52), kWidth);
  EXPECT_EQ(strh.U16(54), kHeight);
  const platform::test::RiffChunk& strf = *strl->Find("strf");
  EXPECT_EQ(strf.U32(4), static_cast<std::uint32_t>(kWidth));
  EXPECT_EQ(strf.U32(8), static_cast<std::uint32_t>(kHeight));
  EXPECT_EQ(strf.U16(14), 32);
  // Ten frames, each a key frame of pure red BGRX pixels. A frame that comes while the previous one
  // is still being written is dropped, which a loaded machine may make happen: the header and the
  // index then count the frames written.
  const platform::test::RiffChunk* movi = riff->Find("movi");
  ASSERT_NE(movi, nullptr);
  const std::size_t frames = movi->children.size();
  ASSERT_GE(frames, 1u);
  ASSERT_LE(frames, 10u);
  EXPECT_EQ(strh.U32(32), frames);  // length
  for (const platform::test::RiffChunk& frame : movi->children) {
    ASSERT_EQ(frame.id, "00db");
    ASSERT_EQ(frame.data.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    for (std::size_t at = 0; at < frame.data.size(); at += 4) {
      ASSERT_EQ(frame.data[at], 0) << "blue at " << at;
      ASSERT_EQ(frame.data[at + 1], 0) << "green at " << at;
      ASSERT_EQ(frame.data[at + 2], 255) << "red at " << at;
    }
  }
  const platform::test::RiffChunk* index = riff->Find("idx1");
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->data.size(), frames * 16);
  for (std::size_t entry = 0; entry < frames; ++entry) EXPECT_EQ(index->U32(entry * 16 + 4), 0x10u) << entry;

  // A player's reading of it.
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
  const std::string probeOut = PathOf("probe.txt");
  const std::string probeErr = PathOf("probe-err.txt");
  ASSERT_EQ(std::system(("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                         "-of csv=p=0 '" + avi + "' > '" + probeOut + "' 2> '" + probeErr + "'").c_str()),
            0);
  EXPECT_EQ(ReadText(probeErr), "");
  EXPECT_EQ(ReadText(probeOut), std::to_string(frames) + "\n");
}

// The start runs on the main thread while the script counts on line 2: the box still names the
// record call.
TEST_F(OrxRunOutputTest, ARecordingThatCannotCreateItsFileShowsE202AndTheRunGoesOn) {
  const Outcome run = Run({"--view", "64x48"}, "scene.record(\"" + PathOf("missing/x.avi") + "\", 15);\n" +
                                                   "var i = 0; while (i < 1000000) i = i + 1;\n" +
                                                   "WaitFrame();\nprint(\"after\");\n");
  if (noDevice_) GTEST_SKIP() << "no display";
  EXPECT_EQ(run.status, 0);
  // No such folder: errno 2, at the record call's place as an error it raised itself would be (its
  // last argument), not where the script has got to when the render thread reports.
  const std::string call = "scene.record(\"" + PathOf("missing/x.avi") + "\", ";
  const std::string position = "(1, " + std::to_string(call.size() + 1) + ")";
  EXPECT_NE(run.err.find("Capture error: " + PathOf("run.orx") + " " + position +
                         ": E202: Failed to create file: error code = 2\n"),
            std::string::npos)
      << run.err;
}

// The snapshot of the red view in each type, decoded back.
TEST_F(OrxRunOutputTest, SnapshotsDecodeBackToTheView) {
  const struct {
    const char* name;
    int tolerance;  // per channel
  } cases[] = {{"shot.bmp", 0}, {"shot.PNG", 0}, {"shot.JPEG", 8}, {"shot.jpg", 8}};
  for (const auto& c : cases) {
    const Outcome run = Run({"--view", "64x48", "--snapshot", PathOf(c.name)}, kRedScene);
    if (noDevice_) GTEST_SKIP() << "no display";
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    const auto image = platform::LoadImageFile(PathOf(c.name));
    ASSERT_TRUE(image) << c.name;
    ASSERT_EQ(image->width, kWidth);
    ASSERT_EQ(image->height, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* p = image->Pixel(x, y);
        ASSERT_NEAR(p[0], 255, c.tolerance) << c.name << " at " << x << "," << y;
        ASSERT_NEAR(p[1], 0, c.tolerance) << c.name << " at " << x << "," << y;
        ASSERT_NEAR(p[2], 0, c.tolerance) << c.name << " at " << x << "," << y;
      }
    }
  }
}

// Pure red is a colour of the 6x6x6 cube: the GIF holds it exactly.
TEST_F(OrxRunOutputTest, AGifSnapshotHoldsAPaletteColourExactly) {
  const std::string gif = PathOf("shot.gif");
  const Outcome run = Run({"--view", "64x48", "--snapshot", gif}, kRedScene);
  if (noDevice_) GTEST_SKIP() << "no display";
  ASSERT_EQ(run.status, 0) << run.err;
  int error = 0;
  GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(DGifSlurp(file), GIF_OK);
  ASSERT_EQ(file->ImageCount, 1);
  const SavedImage& image = file->SavedImages[0];
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(image.ImageDesc.Width, kWidth);
  EXPECT_EQ(image.ImageDesc.Height, kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const GifColorType& colour = map->Colors[image.RasterBits[i]];
    ASSERT_EQ(colour.Red, 255) << i;
    ASSERT_EQ(colour.Green, 0) << i;
    ASSERT_EQ(colour.Blue, 0) << i;
  }
  DGifCloseFile(file, &error);
}

TEST_F(OrxRunOutputTest, ASnapshotOfAnUnknownTypeIsRefused) {
  for (const char* name : {"shot.tif", "shot"}) {
    const Outcome run = Run({"--view", "64x48", "--snapshot", PathOf(name)}, kRedScene);
    if (noDevice_) GTEST_SKIP() << "no display";
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.err.find("Snapshot error: Unknown file type"), std::string::npos) << name << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(PathOf(name))) << name;
  }
}

// The world that `name`.orx of the golden folder exports matches `name`.wrl and passes the check.
void ExpectGoldenWorld(const std::string& name, const std::string& scriptPath, const Outcome& run,
                       const std::string& world) {
  ASSERT_EQ(run.status, 0) << run.err;
  std::string written = ReadText(world);
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  // The title is the script's path, which differs from run to run.
  const std::string title = " title \"" + scriptPath + "\"\n";
  const std::size_t at = written.find(title);
  ASSERT_NE(at, std::string::npos);
  written.replace(at, title.size(), " title \"" + name + ".orx\"\n");
  EXPECT_EQ(written, ReadText(ORX_VRML_GOLDEN_DIR "/" + name + ".wrl"));
}

// The drawn objects a script can make today: a class instance around a light, a light that moves
// (a bare node: no interpolator), an arrow (not exported), the scene's background and lights.
TEST_F(OrxRunOutputTest, TheExportedWorldMatchesTheGoldenFile) {
  const std::string world = PathOf("world.wrl");
  const Outcome run = Run({"--vrml", world}, ReadText(ORX_VRML_GOLDEN_DIR "/lamp_post.orx"));
  ExpectGoldenWorld("lamp_post", PathOf("run.orx"), run, world);
}

// A box that moves and turns over three frames, and a box textured on two faces with the
// texture beside the script.
TEST_F(OrxRunOutputTest, TheExportedWorldOfMovingBoxesMatchesTheGoldenFile) {
  folder_.Write("t.png", ReadText(ORX_VRML_GOLDEN_DIR "/../../scripts/scene/t.png"));
  const std::string world = PathOf("world.wrl");
  const Outcome run = Run({"--vrml", world}, ReadText(ORX_VRML_GOLDEN_DIR "/moving_box.orx"));
  ExpectGoldenWorld("moving_box", PathOf("run.orx"), run, world);
}

// A finite-element box of type 7 run and recorded twice: its world passes the strict check, whose
// coordinate interpolator has one point per key and per node of the Coordinate it moves.
TEST_F(OrxRunOutputTest, AFiniteElementBoxsWorldMovesTheNodesItDefines) {
  const std::string world = PathOf("world.wrl");
  const Outcome run = Run({"--vrml", world},
                          "var m = Material(1);\n"
                          "m.type = 7;\n"
                          "var b = Box({1, 1, 1}, {0, 2, 0});\n"
                          "b.material = m;\n"
                          "simulator.run(0.01);\n"
                          "WaitFrame();\n"
                          "simulator.run(0.01);\n"
                          "WaitFrame();\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string written = ReadText(world);
  EXPECT_EQ(CheckVrmlSyntax(written), "");
  EXPECT_EQ(written.find("keyValue [, ]"), std::string::npos);
  EXPECT_NE(written.find("\t\t\t\tcoord DEF CP"), std::string::npos) << written;
  EXPECT_NE(written.find(" CoordinateInterpolator {\n\tkey [0.5, 1]\n"), std::string::npos) << written;
}

// Lit only by the scene's ambient colour, a box's face shows exactly that colour.
TEST_F(OrxRunOutputTest, AnAmbientLitBoxIsExactlyTheAmbientColourAtTheCentre) {
  const std::string shot = PathOf("box.png");
  const Outcome run = Run({"--view", "64x48", "--snapshot", shot},
                          "scene.defaultLights(0);\n"
                          "scene.ambient = RGB(51, 102, 153);\n"
                          "scene.backColor = RGB(0, 0, 0);\n"
                          "var b = Box({20, 20, 20});\n"
                          "WaitFrame();\n");
  if (noDevice_) GTEST_SKIP() << "no display";
  ASSERT_EQ(run.status, 0) << run.err;
  const auto image = platform::LoadImageFile(shot);
  ASSERT_TRUE(image);
  const std::uint8_t* centre = image->Pixel(kWidth / 2, kHeight / 2);
  EXPECT_EQ(centre[0], 51);
  EXPECT_EQ(centre[1], 102);
  EXPECT_EQ(centre[2], 153);
  const std::uint8_t* corner = image->Pixel(0, 0);
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << "the background around the box";
}

// A red box at +x, seen from -z, is reflected on the right-hand half of a sphere that carries an
// environment texture, and nowhere on its left.
TEST_F(OrxRunOutputTest, ARedBoxIsReflectedOnTheRightOfASphereWithAnEnvironmentTexture) {
  const std::string shot = PathOf("reflection.png");
  const Outcome run = Run({"--view", "256x192", "--snapshot", shot},
                          "scene.camera = {0, 0, -60};\n"
                          "scene.ambient = RGB(255, 255, 255);\n"
                          "scene.backColor = RGB(0, 0, 0);\n"
                          "var env = EnvTexture();\n"
                          "var ball = Sphere(10);\n"
                          "ball.useTexture(env);\n"
                          "var red = Box({20, 20, 20}, {30, 0, 0});\n"
                          "red.diffuse = RGB(255, 0, 0);\n"
                          "red.ambient = RGB(255, 0, 0);\n"
                          "WaitFrame();\n"
                          "WaitFrame();\n");
  if (noDevice_) GTEST_SKIP() << "no display";
  ASSERT_EQ(run.status, 0) << run.err;
  const auto image = platform::LoadImageFile(shot);
  ASSERT_TRUE(image);
  // Only the pixels of the ball's disc (the box itself is seen further right).
  int right = 0;
  int left = 0;
  for (int y = 96 - 40; y <= 96 + 40; ++y) {
    for (int x = 128 - 40; x <= 128 + 40; ++x) {
      if ((x - 128) * (x - 128) + (y - 96) * (y - 96) > 40 * 40) continue;
      const std::uint8_t* p = image->Pixel(x, y);
      if (p[0] < 150 || p[1] > 90 || p[2] > 90) continue;
      (x > 128 ? right : left) += 1;
    }
  }
  EXPECT_GT(right, 5);
  EXPECT_EQ(left, 0);
}

// With the default lights off and one point light above, the floor in a sphere's shadow is exactly
// the ambient colour, and the floor elsewhere is lit: without the shadow box no pixel has that colour.
TEST_F(OrxRunOutputTest, TheShadowOfASphereLeavesOnlyTheAmbientColourOnTheFloorBeneath) {
  const std::string script =
      "scene.defaultLights(0);\n"
      "scene.ambient = RGB(40, 40, 40);\n"
      "scene.backColor = RGB(0, 0, 0);\n"
      "scene.camera = {0, 30, -60};\n"
      "var lamp = Light({0, 50, 0});\n"
      "var ground = Box({60, 2, 60}, {0, -11, 0});\n"
      "ground.diffuse = RGB(255, 255, 255);\n"
      "ground.ambient = RGB(255, 255, 255);\n"
      "var ball = Sphere(5);\n"
      "ball.diffuse = RGB(0, 255, 0);\n"
      "ball.ambient = RGB(0, 255, 0);\n"
      "WaitFrame();\n"
      "WaitFrame();\n";
  const auto count = [this](const std::string& shot, int& ambient, int& lit) {
    const auto image = platform::LoadImageFile(shot);
    ASSERT_TRUE(image);
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 128; ++x) {
        const std::uint8_t* p = image->Pixel(x, y);
        if (p[0] == 40 && p[1] == 40 && p[2] == 40) ++ambient;
        if (p[0] > 80 && p[0] == p[1] && p[1] == p[2]) ++lit;  // grey floor well above the ambient
      }
    }
  };
  const std::string shadowed = PathOf("shadow.png");
  const Outcome withShadows = Run({"--view", "128x96", "--shadows", "--snapshot", shadowed}, script);
  if (noDevice_) GTEST_SKIP() << "no display";
  ASSERT_EQ(withShadows.status, 0) << withShadows.err;
  const std::string plain = PathOf("plain.png");
  const Outcome without = Run({"--view", "128x96", "--snapshot", plain}, script);
  ASSERT_EQ(without.status, 0) << without.err;
  int ambient = 0, lit = 0;
  count(shadowed, ambient, lit);
  EXPECT_GT(ambient, 20) << "the shadow beneath the sphere";
  EXPECT_GT(lit, 1000) << "the open floor";
  ambient = 0;
  lit = 0;
  count(plain, ambient, lit);
  EXPECT_EQ(ambient, 0) << "no shadow without the shadow box";
}

TEST_F(OrxRunOutputTest, AWorldThatCannotBeCreatedFailsTheRun) {
  const Outcome run = Run({"--vrml", PathOf("missing/world.wrl")}, "var a = 1;\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Could not open or create VRML file"), std::string::npos) << run.err;
}

TEST_F(OrxRunOutputTest, ASnapshotNeedsAView) {
  EXPECT_EQ(Run({"--snapshot", PathOf("shot.png")}, kRedScene).status, 2);
}

}  // namespace
