/*
 * Checks where the data, profile and resource folders are and what the version constants hold. The
 * folder tests run in the temporary data home of DataHomeTest, which also clears the remembered
 * profile folder before and after each one. Without that reset, fixed_profile_dir could carry a
 * folder over from an earlier test.
 */
#include "config/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "config/profiles.h"
#include "config/version.h"
#include "data_home.h"

namespace quillrake::config {
namespace {

using quillrake::test::DataHomeTest;

namespace fs = std::filesystem;

class PathsTest : public DataHomeTest {};

TEST_F(PathsTest, DataFolderFollowsXdgDataHomeAndIsCreated) {
  ASSERT_FALSE(fs::exists(data()));
  EXPECT_EQ(app_data_dir(), data());
  EXPECT_TRUE(fs::is_directory(data()));
}

TEST_F(PathsTest, WithoutXdgDataHomeTheHomeLocalShareIsUsed) {
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", home().c_str(), 1);
  const fs::path dir = app_data_dir();
  // HOME is put back before the checks, since the fixture restores XDG_DATA_HOME but not this
  // variable.
  setenv("HOME", saved_home.c_str(), 1);
  EXPECT_EQ(dir, home() / ".local" / "share" / "ZUVadiz");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(PathsTest, ProfileFolders) {
  // The default profile uses the data root itself; other ids get a folder below "profiles".
  EXPECT_EQ(profile_data_dir("default"), app_data_dir());
  const fs::path other = profile_data_dir("my_main");
  EXPECT_EQ(other, data() / "profiles" / "my_main");
  EXPECT_TRUE(fs::is_directory(other));
}

TEST_F(PathsTest, ProfileFolderWithoutIdFollowsTheActiveProfileOnEveryCall) {
  EXPECT_EQ(profile_data_dir(), data());
  const std::string id = create_profile("Second");
  set_active_profile(id);
  EXPECT_EQ(profile_data_dir(), data() / "profiles" / "second");
}

// Unlike profile_data_dir without an id, fixed_profile_dir keeps its first answer, so switching
// profiles doesn't move files that are already in use.
TEST_F(PathsTest, ProfileFilesStayInTheFolderFixedAtFirstUse) {
  EXPECT_EQ(fixed_profile_dir(), data());
  set_active_profile(create_profile("Second"));
  EXPECT_EQ(fixed_profile_dir(), data());
}

TEST(Version, Constants) {
  EXPECT_EQ(APP_VERSION, "1.0.0-beta.8.1");
  EXPECT_TRUE(GITHUB_REPO.empty());
  EXPECT_TRUE(UPDATE_MANIFEST_URL.starts_with("https://"));
  EXPECT_TRUE(UPDATE_MANIFEST_URL.ends_with("/downloads/latest.json"));
  // The ping goes only to the product's own hosts, like the update check.
  bool allowed = false;
  for (std::string_view host : ALLOWED_HOSTS) {
    // The whole address has to match, so a host that merely begins with an allowed name doesn't
    // pass.
    allowed = allowed || PING_SERVER_URL == "https://" + std::string(host) + "/ping";
  }
  EXPECT_TRUE(allowed) << PING_SERVER_URL;
}

TEST(ResourceDir, HoldsTheSourceTreeWhenNotInstalled) {
  EXPECT_TRUE(fs::exists(resource_dir() / "CMakeLists.txt") ||
              fs::exists(resource_dir() / "assets"));
}

}  // namespace
}  // namespace quillrake::config
