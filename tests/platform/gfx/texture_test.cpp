// Texture stage 0 and sampler 0: modulation, filters, addressing, the alpha test, file loading
// and lazy uploads of changed texels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gfx_test_support.h"
#include "tests/support/temp_folder.h"

namespace platform::gfx::testing {
namespace {

class TextureTest : public UnlitDeviceTest {
protected:
  // Unlit: the diffuse colour is white, so the picture shows the texels themselves.
  void SetUp() override {
    UnlitDeviceTest::SetUp();
    if (device_) ClearAll(0xFF000000u);
  }

  // Texels are given row by row from the top as 0xAARRGGBB and must number at least width x
  // height. Returns null after recording a failure when the texture cannot be created.
  std::shared_ptr<Texture> MakeTexture(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint32_t>& texels) {
    auto texture = device_->CreateTexture(width, height, 1, 0, Format::A8R8G8B8, Pool::Managed);
    // A non-fatal check with an explicit return, since the fatal gtest macros work only in
    // functions that return void.
    EXPECT_TRUE(texture);
    if (!texture) return nullptr;
    LockedRect rect;
    EXPECT_EQ(texture->LockRect(0, &rect), Result::Ok);
    for (std::uint32_t y = 0; y < height; ++y) {
      // The pitch is in bytes and may be larger than width x 4, so each row's start is found by
      // byte arithmetic before casting to texels.
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(rect.bits) + y * rect.pitch);
      for (std::uint32_t x = 0; x < width; ++x) row[x] = texels[y * width + x];
    }
    EXPECT_EQ(texture->UnlockRect(0), Result::Ok);
    return texture;
  }
};

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

TEST_F(TextureTest, UntexturedDrawsTheMaterialColour) {
  device_->SetRenderState(RenderState::Lighting, true);
  Material material;
  material.emissive = {0.2f, 0.4f, 0.6f, 1};
  device_->SetMaterial(material);
  // A red texture is bound and then removed, so the test also shows that a null texture really
  // empties the stage. The emissive 0.2, 0.4 and 0.6 then come out unchanged as 51, 102 and 153.
  device_->SetTexture(0, MakeTexture(1, 1, {kRed}));
  device_->SetTexture(0, nullptr);
  Draw(ScreenQuad());
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {51, 102, 153}));
}

TEST_F(TextureTest, TextureModulatesTheLitColour) {
  device_->SetRenderState(RenderState::Lighting, true);
  Material material;
  material.emissive = {0.5f, 0.5f, 1.0f, 1};
  device_->SetMaterial(material);
  // Each channel is texel times lit colour: red 128 x 0.5 = 64, green 255 x 0.5 = 128, blue 64 x 1
  // = 64.
  device_->SetTexture(0, MakeTexture(1, 1, {0xFF80FF40u}));
  Draw(ScreenQuad());
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {64, 128, 64}));
}

TEST_F(TextureTest, PointMinificationShowsExactTexels) {
  device_->SetTexture(0, MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite}));
  // The magnification filter is deliberately the other one: if it were chosen for this shrunken
  // texture, mixed colours would appear.
  device_->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Linear);
  device_->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
  // 1.5 texels per pixel: a linear filter would mix neighbours three to one.
  Draw(ScreenQuad(0.5f, 0, 0, 48, 48));
  const Image image = Frame();
  // In the same order as the texels passed to MakeTexture, so that an index here names one texel.
  const Rgb texels[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  int seen[4] = {};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      int match = -1;
      for (int t = 0; t < 4; ++t) {
        if (PixelNear(image, x, y, texels[t])) match = t;
      }
      // Every pixel has to match one of the four texels. The fatal check stops at the first mixed
      // pixel, and the message borrowed from comparing with red describes what was found there.
      ASSERT_GE(match, 0) << PixelNear(image, x, y, texels[0]).message();
      ++seen[match];
    }
  }
  // All four texels must turn up, or a picture in a single colour would pass.
  for (int t = 0; t < 4; ++t) EXPECT_GT(seen[t], 0) << t;
}

TEST_F(TextureTest, TheTopLeftTexelSitsAtCoordinateZero) {
  // Stretched over the view, each texel covers a 32 x 32 pixel quarter, so one sample in each
  // quarter reveals a flipped or mirrored picture.
  device_->SetTexture(0, MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite}));
  device_->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
  Draw(ScreenQuad());
  const Image image = Frame();
  EXPECT_TRUE(PixelNear(image, 10, 10, {255, 0, 0}));
  EXPECT_TRUE(PixelNear(image, 50, 10, {0, 255, 0}));
  EXPECT_TRUE(PixelNear(image, 10, 50, {0, 0, 255}));
  EXPECT_TRUE(PixelNear(image, 50, 50, {255, 255, 255}));
}

TEST_F(TextureTest, AddressingOutsideZeroToOne) {
  // Five texels: u = 1.25 falls on texel 1 when wrapped, 3 when mirrored (u = 0.75), 4 when clamped.
  const std::vector<std::uint32_t> row = {0xFF000000u, 0xFF400000u, 0xFF800000u, 0xFFC00000u, 0xFFFF0000u};
  device_->SetTexture(0, MakeTexture(5, 1, row));
  device_->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
  struct Case {
    TextureAddress mode;
    int red;
  };
  // With texels 0.2 wide, wrapping gives 0.25 x 5 = 1.25, texel 1 (0x40); mirroring gives 0.75 x 5
  // = 3.75, texel 3 (0xC0); clamping gives the last texel (0xFF).
  const Case cases[] = {{TextureAddress::Wrap, 0x40}, {TextureAddress::Mirror, 0xC0}, {TextureAddress::Clamp, 0xFF}};
  for (const Case& c : cases) {
    device_->SetSamplerState(0, SamplerState::AddressU, c.mode);
    // Both corners carry the same coordinates, so the whole quad samples a single point. The cases
    // draw at equal depth without clearing between them, so each draw relies on equal depths
    // passing the depth test.
    Draw(ScreenQuad(0.5f, 1.25f, 0.5f, 1.25f, 0.5f));
    EXPECT_TRUE(PixelNear(Frame(), 32, 32, {c.red, 0, 0})) << static_cast<int>(c.mode);
  }
}

TEST_F(TextureTest, AlphaTestDiscardsTransparentFragmentsWithoutTheirDepth) {
  device_->SetRenderState(RenderState::AlphaTestEnable, true);
  // Fragments with alpha of at least 1 pass, so only alpha 0 is thrown away.
  device_->SetRenderState(RenderState::AlphaRef, 1);
  device_->SetRenderState(RenderState::AlphaFunc, Compare::GreaterEqual);
  device_->SetTexture(0, MakeTexture(1, 1, {0x00FF0000u}));  // red with alpha 0
  Draw(ScreenQuad(0.3f));
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {0, 0, 0}));
  // The discarded quad left no depth behind: a farther one shows.
  device_->SetTexture(0, MakeTexture(1, 1, {kGreen}));
  Draw(ScreenQuad(0.7f));
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {0, 255, 0}));
  // Without the test the transparent quad is drawn and hides it.
  device_->SetRenderState(RenderState::AlphaTestEnable, false);
  device_->SetTexture(0, MakeTexture(1, 1, {0x00FF0000u}));
  // Depth 0.3 is in front of the green quad at 0.7. Blending is not switched on here, so the
  // texel's alpha of 0 does not thin out its red.
  Draw(ScreenQuad(0.3f));
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {255, 0, 0}));
}

TEST_F(TextureTest, ChangedTexelsAndVerticesReachTheNextDraw) {
  auto texture = MakeTexture(1, 1, {kRed});
  device_->SetTexture(0, texture);
  std::vector<Vertex> quad = ScreenQuad();
  auto buffer = Buffer(quad);
  // Texture and buffer are bound once and not again, so the later draws have to notice the changed
  // contents by themselves.
  device_->SetStreamSource(0, buffer, 0, sizeof(Vertex));
  device_->SetFVF(kVertexFvf);
  // Clears first, so a pixel the new draw does not cover shows black and not the previous picture.
  // A failed assertion in here leaves only the lambda, not the test.
  auto drawBuffer = [&] {
    ClearAll(0xFF000000u);
    ASSERT_EQ(device_->BeginScene(), Result::Ok);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    ASSERT_EQ(device_->EndScene(), Result::Ok);
  };
  drawBuffer();
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {255, 0, 0}));

  LockedRect rect;
  ASSERT_EQ(texture->LockRect(0, &rect), Result::Ok);
  *static_cast<std::uint32_t*>(rect.bits) = kBlue;
  ASSERT_EQ(texture->UnlockRect(0), Result::Ok);
  drawBuffer();
  EXPECT_TRUE(PixelNear(Frame(), 32, 32, {0, 0, 255}));

  // Move the two right-hand corners (vertices 2 and 3) to the middle: only that range changes.
  void* data = nullptr;
  // The lock starts two vertices in and spans two, so index 0 of the returned pointer is vertex 2.
  ASSERT_EQ(buffer->Lock(2 * sizeof(Vertex), 2 * sizeof(Vertex), &data), Result::Ok);
  auto* right = static_cast<Vertex*>(data);
  // The right edge moves from x = 1 to 0 and the quad shrinks to the left half: column 16 stays
  // blue, column 48 shows the cleared black.
  right[0].x = 0.0f;
  right[1].x = 0.0f;
  ASSERT_EQ(buffer->Unlock(), Result::Ok);
  drawBuffer();
  const Image image = Frame();
  EXPECT_TRUE(PixelNear(image, 16, 32, {0, 0, 255}));
  EXPECT_TRUE(PixelNear(image, 48, 32, {0, 0, 0}));
}

// A 24-bit BMP of 2 x 2 pixels: rows are stored bottom row first, pixels as blue, green, red.
void WriteBmp(const std::string& path) {
  // Each row holds 2 x 3 = 6 bytes of colour and is padded to a multiple of four, so 8. Two rows
  // make 16 bytes, and with the 54 bytes of headers the file is 70 bytes long.
  const std::uint8_t file[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,        // info header
      16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      255, 0, 0, 255, 255, 255, 0, 0,  // bottom row: blue, white
      0, 0, 255, 0, 255, 0, 0, 0,      // top row: red, green
  };
  // Binary mode keeps the stream from translating bytes that look like line ends.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file), sizeof file);
}

TEST_F(TextureTest, LoadsImageFilesTopRowFirstAndRefusesOthers) {
  // A folder of the test's own: the suites of two builds may run side by side.
  const CTempFolder folder;
  const std::string bmp = (folder.Path() / "texture.bmp").string();
  const std::string text = (folder.Path() / "texture.txt").string();
  WriteBmp(bmp);
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // loader opens it.
  std::ofstream(text) << "not an image";
  auto texture = device_->CreateTextureFromFile(bmp);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 2u);
  EXPECT_EQ(texture->Height(), 2u);
  // A file that is no image and a file that does not exist both yield a null texture.
  EXPECT_FALSE(device_->CreateTextureFromFile(text));
  EXPECT_FALSE(device_->CreateTextureFromFile((folder.Path() / "no_such_file.png").string()));

  device_->SetTexture(0, texture);
  device_->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
  // The file stores blue and white first, yet red and green must appear on top: the loader has to
  // turn the rows round and swap blue with red.
  Draw(ScreenQuad());
  const Image image = Frame();
  EXPECT_TRUE(PixelNear(image, 10, 10, {255, 0, 0}));
  EXPECT_TRUE(PixelNear(image, 50, 10, {0, 255, 0}));
  EXPECT_TRUE(PixelNear(image, 10, 50, {0, 0, 255}));
  EXPECT_TRUE(PixelNear(image, 50, 50, {255, 255, 255}));
}

}  // namespace
}  // namespace platform::gfx::testing
