/*
 * Drives the settings getters and setters against settings.json in the test's data folder. A test
 * fills the file through setters or writes raw text with the fixture, then reads it back through
 * getters, load_settings or the bytes themselves. load_settings returns the file's content merged
 * with a table of 21 default keys, which is where the expected sizes come from. Unusable content
 * must read as defaults, and a refused value must leave the file as it was.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/errors.h"
#include "config/logging.h"
#include "data_home.h"
#include "test_paths.h"

namespace quillrake::config {
namespace {

using quillrake::test::DataHomeTest;

namespace fs = std::filesystem;
using quillrake::test::read_file;

class SettingsTest : public DataHomeTest {
 protected:
  fs::path file() const { return data() / "settings.json"; }
  // Replaces the whole file, so a test can call it repeatedly without traces of the text before.
  // Binary mode keeps the bytes exact, which the size and encoding cases need.
  void write_settings_text(const std::string& text) {
    fs::create_directories(data());
    std::ofstream(file(), std::ios::binary) << text;
  }
};

TEST_F(SettingsTest, DefaultsWithoutAFileAndReadingCreatesNone) {
  EXPECT_EQ(get_trend_interval_days(), 14);
  EXPECT_EQ(get_population_exploit_min_sample(), 100);
  EXPECT_DOUBLE_EQ(get_population_exploit_max_ci(), 0.05);
  EXPECT_TRUE(get_auto_update_check());
  EXPECT_FALSE(get_sidebar_collapsed());
  EXPECT_EQ(get_preferred_seat(), "bottom");
  EXPECT_TRUE(get_live_auto_refresh_enabled());
  EXPECT_TRUE(get_replayer_chips_in_bb());
  EXPECT_FALSE(get_hero_name());
  EXPECT_TRUE(get_hero_aliases().empty());
  // No value at all, which differs from a stored empty list: the round trip below expects an empty
  // list to come back as one.
  EXPECT_FALSE(get_overall_stat_ids());
  EXPECT_FALSE(get_auto_backup_dir());
  EXPECT_FALSE(fs::exists(file()));
  // The table does not cover every getter. sidebar_collapsed, for one, has a default but gets its
  // key only when it is set, as the test of unknown keys shows.
  EXPECT_EQ(load_settings().size(), 21u);
}

TEST_F(SettingsTest, WrittenFileMatchesGolden) {
  set_hero_name("Zo\xc3\xab");
  // The names are given unsorted and with "Bob" twice, so the golden file also fixes how the list
  // is normalised. The emoji's literal ends before "fish" because f would be read as another hex
  // digit.
  set_hero_aliases({"Zo\xc3\xab", "Bob",
                    "\xf0\x9f\x98\x80"
                    "fish",
                    "Bob"});
  set_currency_symbol("\xc2\xa3");
  set_rakeback_pct(30.0);
  set_sidebar_collapsed(true);
  EXPECT_EQ(read_file(file()),
            read_file(quillrake::test::data_dir() / "config" / "settings_golden.json"));
  EXPECT_FALSE(fs::exists(data() / "settings.json.tmp"));
}

TEST_F(SettingsTest, RoundTripOfEveryKey) {
  // The setters run before the first getter, so one that spoils another's key is noticed too.
  // Where the test of defaults names a default, the value set here differs from it, so a getter
  // that ignored the file would fail.
  set_position_table_stat_ids(StringList{"vpip", "pfr"});
  set_overall_stat_ids(StringList{});
  set_trend_stat_ids(std::nullopt);
  set_trend_interval_days(7);
  set_hand_history_dirs({"/hands/a", "/hands/b"});
  set_population_exploit_min_sample(250);
  set_population_exploit_max_ci(0.1);
  set_last_seen_version("1.0.0");
  set_live_auto_refresh_enabled(false);
  set_sidebar_collapsed(true);
  set_auto_update_check(false);
  set_last_update_check_date("2024-05-01");
  set_skipped_update_version("1.1.0");
  set_usage_ping_id("0f1e2d3c-0000-4000-8000-000000000000");
  set_usage_ping_enabled(true);
  set_usage_ping_asked(true);
  set_usage_ping_last_sent_at("2024-05-02");
  set_preferred_seat("left");
  set_replayer_hide_names(true);
  set_replayer_show_known_hole_cards(false);
  set_replayer_show_hero_hole_cards(false);
  set_replayer_chips_in_bb(false);
  set_last_auto_backup_date("2024-05-03");
  set_nodes_rebuild_prompted("2");
  set_auto_backup_dir("/backups");

  EXPECT_EQ(get_position_table_stat_ids(), (StringList{"vpip", "pfr"}));
  EXPECT_EQ(get_overall_stat_ids(), StringList{});
  EXPECT_FALSE(get_trend_stat_ids());
  EXPECT_EQ(get_trend_interval_days(), 7);
  EXPECT_EQ(get_hand_history_dirs(), (StringList{"/hands/a", "/hands/b"}));
  EXPECT_EQ(get_population_exploit_min_sample(), 250);
  EXPECT_DOUBLE_EQ(get_population_exploit_max_ci(), 0.1);
  EXPECT_EQ(get_last_seen_version(), "1.0.0");
  EXPECT_FALSE(get_live_auto_refresh_enabled());
  EXPECT_TRUE(get_sidebar_collapsed());
  EXPECT_FALSE(get_auto_update_check());
  EXPECT_EQ(get_last_update_check_date(), "2024-05-01");
  EXPECT_EQ(get_skipped_update_version(), "1.1.0");
  EXPECT_EQ(get_usage_ping_id(), "0f1e2d3c-0000-4000-8000-000000000000");
  EXPECT_TRUE(get_usage_ping_enabled());
  EXPECT_TRUE(get_usage_ping_asked());
  EXPECT_EQ(get_usage_ping_last_sent_at(), "2024-05-02");
  EXPECT_EQ(get_preferred_seat(), "left");
  EXPECT_TRUE(get_replayer_hide_names());
  EXPECT_FALSE(get_replayer_show_known_hole_cards());
  EXPECT_FALSE(get_replayer_show_hero_hole_cards());
  EXPECT_FALSE(get_replayer_chips_in_bb());
  EXPECT_EQ(get_last_auto_backup_date(), "2024-05-03");
  EXPECT_EQ(get_nodes_rebuild_prompted(), "2");
  EXPECT_EQ(get_auto_backup_dir(), "/backups");
  // The 21 keys of the default table and 8 more that these setters added.
  EXPECT_EQ(load_settings().size(), 29u);

  set_skipped_update_version(std::nullopt);
  set_auto_backup_dir(std::nullopt);
  set_rakeback_pct(std::nullopt);
  EXPECT_FALSE(get_skipped_update_version());
  EXPECT_FALSE(get_auto_backup_dir());
  EXPECT_FALSE(get_rakeback_pct());
  // Clearing this value stores null under its key instead of removing the key.
  EXPECT_TRUE(load_settings()["rakeback_pct"].is_null());
}

TEST_F(SettingsTest, DamagedFilesReadAsDefaultsAndTheNextSetterReplacesThem) {
  // Covers a wrong type at the top level, text that is not JSON, an object cut off after a key and
  // bytes that are not UTF-8. Each pass overwrites the sound file the previous pass ended with.
  for (const char* text : {"[]", "not json", "{\"hero_name\": ", "\"text\"", "\xff\xfe{}"}) {
    SCOPED_TRACE(text);
    write_settings_text(text);
    EXPECT_EQ(load_settings().size(), 21u);
    EXPECT_FALSE(get_hero_name());
    set_hero_name("Hero");
    EXPECT_EQ(get_hero_name(), "Hero");
    EXPECT_TRUE(load_settings().is_object());
  }
}

// A file past the cap (here valid JSON, padded) is never loaded: every getter would read it
// whole. It is logged once, reads as the defaults, and the next setter writes a sound file.
TEST_F(SettingsTest, AFileOverTheCapReadsAsDefaultsAndIsLoggedOnce) {
  // Logging has to be set up before the first read, because the warning is looked for in the log
  // file further down.
  configure_logging(LogLevel::info);
  const std::string padded =
      "{\"hero_name\": \"Big\", \"pad\": \"" + std::string(MAX_SETTINGS_FILE_BYTES, 'x') + "\"}";
  write_settings_text(padded);
  EXPECT_FALSE(get_hero_name());
  EXPECT_EQ(load_settings().size(), 21u);
  // Just under the cap it is read.
  write_settings_text("{\"hero_name\": \"Small\", \"pad\": \"" +
                      std::string(MAX_SETTINGS_FILE_BYTES - 40, 'x') + "\"}");
  // The text around the padding takes 33 bytes and the padding is 40 short of the cap, so the file
  // ends 7 bytes under it.
  ASSERT_LE(fs::file_size(file()), MAX_SETTINGS_FILE_BYTES);
  EXPECT_EQ(get_hero_name(), "Small");

  // A good read lies between the two oversized files, and still the warning must not be written a
  // second time.
  write_settings_text(padded);
  EXPECT_FALSE(get_hero_name());
  const std::string log = read_file(data() / "qv_poker.log");
  size_t lines = 0;
  for (size_t at = log.find("is larger than 1 MiB"); at != std::string::npos;
       at = log.find("is larger than 1 MiB", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("WARNING  config.settings: " + file().string()), std::string::npos) << log;

  set_hero_name("Hero");
  // The padding is gone, so the setter started from the defaults and carried nothing over from the
  // oversized file.
  EXPECT_LT(fs::file_size(file()), 4096u);
  EXPECT_EQ(get_hero_name(), "Hero");
}

TEST_F(SettingsTest, MistypedValuesFallBackToTheGettersDefaults) {
  write_settings_text(R"({"trend_interval_days": "seven", "population_exploit_min_sample": null,)"
                      R"( "population_exploit_max_ci": "x", "sidebar_collapsed": 1,)"
                      R"( "hero_name": 5, "hero_aliases": ["a", 3, "b"],)"
                      R"( "hand_history_dirs": {"a": 1}, "rakeback_pct": true})");
  EXPECT_EQ(get_trend_interval_days(), 14);
  EXPECT_EQ(get_population_exploit_min_sample(), 100);
  EXPECT_DOUBLE_EQ(get_population_exploit_max_ci(), 0.05);
  // The stored 1 is not taken for true.
  EXPECT_FALSE(get_sidebar_collapsed());
  EXPECT_FALSE(get_hero_name());
  // In a list the strings are kept and the number is dropped, rather than the whole list being
  // refused.
  EXPECT_EQ(get_hero_aliases(), (StringList{"a", "b"}));
  EXPECT_TRUE(get_hand_history_dirs().empty());
  EXPECT_FALSE(get_rakeback_pct());

  // Zero has the right type but is no usable interval, so the default of 14 applies. Below, 30.0
  // passes as a whole number and the integer 12 as a percentage.
  write_settings_text(R"({"trend_interval_days": 0})");
  EXPECT_EQ(get_trend_interval_days(), 14);
  write_settings_text(R"({"trend_interval_days": 30.0, "rakeback_pct": 12})");
  EXPECT_EQ(get_trend_interval_days(), 30);
  EXPECT_EQ(get_rakeback_pct(), 12.0);
}

TEST_F(SettingsTest, PreferredSeatIsValidated) {
  write_settings_text(R"({"preferred_seat": "middle"})");
  EXPECT_EQ(get_preferred_seat(), "bottom");
  try {
    set_preferred_seat("middle");
    FAIL() << "unknown seat accepted";
  } catch (const base::ValueError& e) {
    EXPECT_STREQ(e.what(),
                 "Unknown preferred seat 'middle', must be one of "
                 "('bottom', 'top', 'left', 'right', 'actual')");
  }
  // The setter threw before writing: the file still holds the unknown seat byte for byte, which
  // the getter reads as "bottom".
  EXPECT_EQ(read_file(file()), R"({"preferred_seat": "middle"})");
  for (auto seat : PREFERRED_SEAT_CHOICES) {
    set_preferred_seat(seat);
    EXPECT_EQ(get_preferred_seat(), seat);
  }
}

TEST_F(SettingsTest, NonFiniteNumbersAreRefusedAndTheFileKept) {
  set_rakeback_pct(10.0);
  const std::string before = read_file(file());
  EXPECT_THROW(set_rakeback_pct(std::numeric_limits<double>::infinity()), base::ValueError);
  EXPECT_THROW(set_rakeback_pct(std::nan("")), base::ValueError);
  EXPECT_THROW(set_population_exploit_max_ci(-std::numeric_limits<double>::infinity()),
               base::ValueError);
  // save_settings makes the same check itself, even for a key no setter knows. JSON has no form
  // for NaN or infinity.
  base::Json settings = load_settings();
  settings["extra"] = std::nan("");
  EXPECT_THROW(save_settings(settings), base::ValueError);
  EXPECT_EQ(read_file(file()), before);
  EXPECT_EQ(get_rakeback_pct(), 10.0);
}

TEST_F(SettingsTest, Aliases) {
  set_hero_aliases({"b", "a", "b"});
  EXPECT_EQ(get_hero_aliases(), (StringList{"a", "b"}));
  add_hero_alias("a");
  EXPECT_EQ(get_hero_aliases(), (StringList{"a", "b"}));
  // The list is sorted by byte value, so the capital B (0x42) goes before a (0x61).
  add_hero_alias("B");
  EXPECT_EQ(get_hero_aliases(), (StringList{"B", "a", "b"}));
}

TEST_F(SettingsTest, UnknownKeysSurviveSettersAndKeepTheirPlace) {
  write_settings_text(R"({"zz_future": {"n": 1}, "hero_name": "Old", "aa_other": [true]})");
  set_hero_name("New");
  set_sidebar_collapsed(true);
  set_trend_interval_days(21);
  const base::Json settings = load_settings();
  EXPECT_EQ(settings["zz_future"], base::Json({{"n", 1}}));
  EXPECT_EQ(settings["aa_other"], base::Json::array({true}));
  std::vector<std::string> keys;
  for (auto it = settings.begin(); it != settings.end(); ++it) keys.push_back(it.key());
  // The 21 table keys come first, then the two unknown ones in file order, then sidebar_collapsed,
  // which the table lacks and the setter appended.
  ASSERT_EQ(keys.size(), 24u);
  EXPECT_EQ(keys[1], "hero_name");  // table position, not file position
  EXPECT_EQ(keys[21], "zz_future");
  EXPECT_EQ(keys[22], "aa_other");
  EXPECT_EQ(keys[23], "sidebar_collapsed");
}

}  // namespace
}  // namespace quillrake::config
