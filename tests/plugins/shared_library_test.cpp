// Loading shared libraries by path and finding their functions.
#include <gtest/gtest.h>

#include <utility>

#include "platform/dl/shared_library.h"

namespace {

using platform::SharedLibrary;

TEST(SharedLibraryTest, MissingLibraryIsNotOpenAndSaysWhy) {
  SharedLibrary library("/nonexistent/Meshin_none.so");
  EXPECT_FALSE(library.IsOpen());
  // Only the file name is looked for, since a loader's wording differs between platforms.
  EXPECT_NE(library.Error().find("Meshin_none.so"), std::string::npos) << library.Error();
  EXPECT_EQ(library.FindSymbol("LoadImportFile"), nullptr);
}

TEST(SharedLibraryTest, FindsExportsAndNothingHidden) {
  SharedLibrary library(MESHIN_3DS_PATH);
  ASSERT_TRUE(library.IsOpen()) << library.Error();
  EXPECT_NE(library.FindSymbol("LoadImportFile"), nullptr);
  EXPECT_NE(library.FindSymbol("GetObjMeshIDByName"), nullptr);
  EXPECT_EQ(library.FindSymbol("NoSuchFunction"), nullptr);
  // The library did open, so a failed lookup alone must leave an error text; this check has to
  // follow the one for NoSuchFunction.
  EXPECT_FALSE(library.Error().empty());
  // The framework's own functions stay inside the plug-in.
  EXPECT_EQ(library.FindSymbol("_ZN6meshin16CurrentMeshinAppEv"), nullptr);
}

TEST(SharedLibraryTest, MovingHandsOverTheLibraryAndCloseForgetsIt) {
  SharedLibrary first(MESHIN_3DS_PATH);
  ASSERT_TRUE(first.IsOpen());
  SharedLibrary second = std::move(first);
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_TRUE(second.IsOpen());
  EXPECT_NE(second.FindSymbol("GetMeshIDs"), nullptr);
  second.Close();
  EXPECT_FALSE(second.IsOpen());
  // The same name resolved before Close, so null here comes from the closing.
  EXPECT_EQ(second.FindSymbol("GetMeshIDs"), nullptr);
}

}  // namespace
