#include <gtest/gtest.h>

#include <filesystem>

// Suites that load ui/ and data/ files find them through TORVEXA_SOURCE_DIR.
TEST(Environment, SourceDirPointsAtTheTree) {
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TORVEXA_SOURCE_DIR) / "CMakeLists.txt"));
}
