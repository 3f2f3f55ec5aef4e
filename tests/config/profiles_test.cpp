/*
 * Checks the profile registry: how display names become ids, how the active profile is read and
 * switched, and what happens to the JSON file on disk. The tests go through create_profile,
 * set_active_profile and the listing functions, and compare file contents where a call must leave
 * the file alone. Some write profiles.json by hand first, to start from a state that the setters
 * wouldn't produce.
 */
#include "config/profiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "data_home.h"
#include "test_paths.h"

namespace quillrake::config {
namespace {

using quillrake::test::DataHomeTest;

namespace fs = std::filesystem;
using quillrake::test::read_file;
using Pairs = std::vector<std::pair<std::string, std::string>>;

class ProfilesTest : public DataHomeTest {
 protected:
  fs::path registry() const { return data() / "profiles.json"; }
  void write_registry(const std::string& text) {
    // The data folder may not exist yet, as a fresh test home is empty, and opening the stream
    // wouldn't create it.
    fs::create_directories(data());
    std::ofstream(registry(), std::ios::binary) << text;
  }
};

TEST_F(ProfilesTest, FreshInstallationReadsTheBuiltInRegistryWithoutWriting) {
  EXPECT_EQ(list_profiles(), (Pairs{{"default", "Default"}}));
  EXPECT_EQ(get_active_profile_id(), "default");
  EXPECT_EQ(get_active_display_name(), "Default");
  EXPECT_FALSE(fs::exists(registry()));
}

TEST_F(ProfilesTest, WrittenFileMatchesGolden) {
  EXPECT_EQ(create_profile("  My Main!  "), "my_main");
  EXPECT_EQ(create_profile("Zo\xc3\xab's"), "zo_s");
  EXPECT_EQ(create_profile("Default"), "default_2");
  set_active_profile("zo_s");
  // The comparison is byte for byte, so member order, indentation and the encoding of the
  // non-ASCII name all count.
  EXPECT_EQ(read_file(registry()),
            read_file(quillrake::test::data_dir() / "config" / "profiles_golden.json"));
  EXPECT_FALSE(fs::exists(data() / "profiles.json.tmp"));
  EXPECT_EQ(get_active_display_name(), "Zo\xc3\xab's");
}

struct SlugCase {
  const char* name;
  const char* id;
};
void PrintTo(const SlugCase& c, std::ostream* os) { *os << c.name; }

// Takes the registry fixture along with the parameter, so each name starts from an empty data home
// and no earlier case can use up its id.
class SlugTest : public ProfilesTest, public ::testing::WithParamInterface<SlugCase> {};

TEST_P(SlugTest, IdFromDisplayName) { EXPECT_EQ(create_profile(GetParam().name), GetParam().id); }

// ASCII letters are lowered, each run of other characters except digits becomes one underscore,
// and underscores at the ends are dropped. In "Café Crème 2" the accented e and the space form one
// run, giving "caf_cr_me_2". If nothing is left the id is "profile", and "Default" gets a suffix
// because that id is taken.
INSTANTIATE_TEST_SUITE_P(Profiles, SlugTest,
                         ::testing::Values(SlugCase{"  My Main!  ", "my_main"},
                                           SlugCase{"Default", "default_2"},
                                           SlugCase{"!!!", "profile"}, SlugCase{"--a--b--", "a_b"},
                                           SlugCase{"Caf\xc3\xa9 Cr\xc3\xa8me 2", "caf_cr_me_2"},
                                           SlugCase{"\xc3\x89\xc3\xa9", "profile"},
                                           SlugCase{"__Under_Score__", "under_score"},
                                           SlugCase{"\xe2\x80\x83 padded \xc2\xa0", "padded"}));

TEST_F(ProfilesTest, TakenIdsGetTheFirstFreeSuffix) {
  EXPECT_EQ(create_profile("!!!"), "profile");
  EXPECT_EQ(create_profile("???"), "profile_2");
  // The three names differ in case and punctuation but reduce to the same id, so the suffix counts
  // up from 2.
  EXPECT_EQ(create_profile("My Main"), "my_main");
  EXPECT_EQ(create_profile("my-main"), "my_main_2");
  EXPECT_EQ(create_profile("MY MAIN"), "my_main_3");
  EXPECT_EQ(get_active_profile_id(), "default");  // creating never switches
}

TEST_F(ProfilesTest, ListsDefaultFirstThenByIdNotByCreation) {
  create_profile("Zed");
  create_profile("Alpha");
  EXPECT_EQ(list_profiles(), (Pairs{{"default", "Default"}, {"alpha", "Alpha"}, {"zed", "Zed"}}));
}

TEST_F(ProfilesTest, Errors) {
  try {
    create_profile(" \t ");
    FAIL() << "blank name accepted";
  } catch (const base::ValueError& e) {
    EXPECT_STREQ(e.what(), "Profile name can't be empty.");
  }
  // The name is rejected before anything is saved, so not even a default registry appears.
  EXPECT_FALSE(fs::exists(registry()));

  create_profile("Alpha");
  const std::string before = read_file(registry());
  try {
    set_active_profile("nobody");
    FAIL() << "unknown id accepted";
  } catch (const base::ValueError& e) {
    EXPECT_STREQ(e.what(), "Unknown profile: nobody");
  }
  EXPECT_EQ(read_file(registry()), before);
}

TEST_F(ProfilesTest, ActiveIdThatIsNotRegisteredIsReturnedAsIs) {
  write_registry(R"({"active": "ghost", "profiles": {"default": {"display_name": "Default"}, )"
                 R"("bare": {}}})");
  // The id isn't checked against the registered profiles. Without a stored display name the id
  // itself is shown, for "ghost" as well as for "bare".
  EXPECT_EQ(get_active_profile_id(), "ghost");
  EXPECT_EQ(get_active_display_name(), "ghost");
  EXPECT_EQ(list_profiles(), (Pairs{{"default", "Default"}, {"bare", "bare"}}));
}

TEST_F(ProfilesTest, UnknownMembersAreCarriedAlong) {
  write_registry(R"({"active": "default", "profiles": {"default": {"display_name": "Default"}}, )"
                 R"("note": [1, 2]})");
  create_profile("Alpha");
  // Saving must keep members it doesn't know; the array is merely laid out again with two spaces
  // per level.
  EXPECT_NE(read_file(registry()).find("\"note\": [\n    1,\n    2\n  ]"), std::string::npos);
}

TEST_F(ProfilesTest, DamagedRegistryIsKeptAsideBeforeTheFirstSave) {
  // The samples are broken JSON, valid JSON without the default profile, and an array where an
  // object is expected. All three read as the built-in registry, so "alpha" isn't listed.
  for (const std::string& damaged :
       {std::string("{\"active\": \"alpha\", \"profiles\": {\"alpha\": {}"),    // cut short
        std::string("{\"active\": \"alpha\", \"profiles\": {\"alpha\": {}}}"),  // no default
        std::string("[\"default\"]")}) {
    SCOPED_TRACE(damaged);
    write_registry(damaged);
    // Clears the copy left by the previous round, so that the check below proves this round made
    // its own.
    fs::remove(data() / "profiles.json.bad");
    EXPECT_EQ(list_profiles(), (Pairs{{"default", "Default"}}));
    EXPECT_EQ(read_file(registry()), damaged);  // reading repairs nothing
    EXPECT_EQ(create_profile("New"), "new");
    // The copy holds the damaged text unchanged, so its entries can still be recovered by hand
    // after the new registry has replaced it.
    EXPECT_EQ(read_file(data() / "profiles.json.bad"), damaged);
    EXPECT_EQ(list_profiles(), (Pairs{{"default", "Default"}, {"new", "New"}}));
    // A healthy registry is saved over in place, with nothing more put aside.
    fs::remove(data() / "profiles.json.bad");
    create_profile("Newer");
    EXPECT_FALSE(fs::exists(data() / "profiles.json.bad"));
  }
}

}  // namespace
}  // namespace quillrake::config
