/*
 * Checks the web hand replayer from launch to stored settings: hands become a JSON payload, the
 * payload becomes a page or a child window, and a bridge object changes settings and hands back a
 * fresh payload. Page tests build the HTML as a string and search it, so no browser is needed; the
 * launch test starts a probe program that records its arguments. Tests that write settings share a
 * fixture that points the data folder at a temporary one. Parameterised cases cover start indexes
 * inside and beyond the list, and setting calls that must fail without changing the file.
 */
#include "ui/web/hand_replayer_web.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "config/paths.h"
#include "config/settings.h"
#include "core/replay/replay_payload.h"
#include "models/hand_json.h"
#include "replayer_fixtures.h"
#include "test_paths.h"
#include "ui/web/web_window_launch.h"
#include "web_test_env.h"

namespace quillrake::ui::web::hand_replayer_web {
namespace {

namespace fs = std::filesystem;
using base::Json;

// The settings file of a fresh data folder for each test.
class ReplayerSettingsHome : public ::testing::Test {
 protected:
  // The members are built before SetUp runs, so XDG_DATA_HOME already names the temporary folder
  // when the reset is called. A failed ASSERT here makes gtest skip the test body, which keeps a
  // test from running without its own folder.
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    config::detail::reset_fixed_profile_dir();
  }
  // Runs before the members are destroyed, so the reset happens while the temporary folder still
  // exists.
  void TearDown() override { config::detail::reset_fixed_profile_dir(); }
  fs::path settings_file() const { return config::settings_path(); }
  std::string settings_text() const {
    return fs::exists(settings_file()) ? test::read_file(settings_file()) : std::string("<none>");
  }

  // Must stay declared ahead of data_, whose initialiser reads home_.path(). Destruction goes the
  // other way round, so the folder is deleted last.
  QTemporaryDir home_;
  test::ScopedEnv data_{"XDG_DATA_HOME", home_.path().toStdString()};
};

// Reads each hand back from the JSON and compares it with the original, so a field that takes part
// in the comparison and is lost on the way shows up. The second hand covers the case of a hand
// without steps.
TEST(ReplayerLaunch, PayloadCarriesEveryHandFieldForField) {
  const std::vector<models::Hand> hands = {test::replayer_hand("1"), test::stepless_hand()};
  const Json p = launch_payload(hands, "Hero", 1);
  EXPECT_EQ(p["hero"], "Hero");
  EXPECT_EQ(p["start_index"], 1);
  ASSERT_EQ(p["hands"].size(), 2u);
  EXPECT_EQ(models::hand_from_json(p["hands"][0]), hands[0]);
  EXPECT_EQ(models::hand_from_json(p["hands"][1]), hands[1]);
}

// Restores the program's own executable after a test replaced it.
struct ExecutableGuard {
  explicit ExecutableGuard(fs::path exe) { set_launch_executable(std::move(exe)); }
  // An empty path ends the override. Being in a destructor, this also runs when a failed ASSERT
  // leaves the test early.
  ~ExecutableGuard() { set_launch_executable({}); }
};

// The start index 3 lies outside a list of one hand, and the payload must still say 0. The
// launched probe leaves its arguments in the file named by QUILLRAKE_PROBE_OUT, so that variable
// and the executable are set before the window is opened.
TEST(ReplayerLaunch, OneHandOpensAtIndexZeroWhateverTheStart) {
  test::ScopedTempFolder tmp;
  const fs::path out = tmp.path() / "probe_args.txt";
  test::ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
  ExecutableGuard exe(LAUNCH_PROBE);
  const models::Hand hand = test::replayer_hand("55");
  open_replayer_window(hand, "Hero", {}, 3);
  // The probe is a separate process, so its output appears some time after the call returns. The
  // wait ends as soon as the file exists and gives up after 30 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(out); }, 30000));
  const std::string args = test::read_file(out);
  const std::vector<std::string> payloads = tmp.files("quillrake_hand_replayer_web_");
  ASSERT_EQ(payloads.size(), 1u);
  // The probe's output has one argument per line: the switch, the window name and the full path of
  // the payload file, which is the single file with that prefix in the temporary folder.
  EXPECT_EQ(args, "--webview\nhand_replayer_web\n" + (tmp.path() / payloads[0]).string() + "\n");
  const Json p = base::read_json(test::read_file(tmp.path() / payloads[0]));
  EXPECT_EQ(p["start_index"], 0);
  ASSERT_EQ(p["hands"].size(), 1u);
  EXPECT_EQ(p["hands"][0]["hand_id"], "55");
}

TEST(ReplayerPage, PlaceholdersFilledAndTextsEscaped) {
  models::Hand hand = test::replayer_hand("9", "<img src=x onerror=alert(1)>");
  hand.game_type = "Hold'em & <b>Co</b>";
  const Json payload =
      core::replay::build_payload(std::span(&hand, 1), "Hero", 0, core::replay::ReplayerSettings{});
  const std::string page = build_html(payload);
  // A leftover "{{" would mean that a template placeholder was not replaced.
  EXPECT_EQ(page.find("{{"), std::string::npos);
  // The title is HTML text, so & and < in the game type must arrive as entities.
  EXPECT_NE(page.find("<title>Replayer for PokerStars Hand #9 - £1.00/£2.00 6-max - Hold'em "
                      "&amp; &lt;b&gt;Co&lt;/b&gt;</title>"),
            std::string::npos);
  EXPECT_NE(page.find(core::replay::card_back_data_uri()), std::string::npos);
  EXPECT_NE(page.find("\"♥\":[\"#ff6b6b\",\"#c62828\"]"), std::string::npos);
  EXPECT_NE(page.find("[1e+18,5,\"#d13f3f\"]"), std::string::npos);
  // No text of the hand can open or close an element of the page.
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  EXPECT_NE(page.find("\\u003cimg src=x onerror=alert(1)>"), std::string::npos);
  EXPECT_NE(page.find("\"display_name\":\"Hero\""), std::string::npos);
}

TEST(ReplayerPage, NoHandsGiveTheDefaultTitle) {
  const Json payload = core::replay::build_payload(std::span<const models::Hand>(), "Hero", 0,
                                                   core::replay::ReplayerSettings{});
  EXPECT_NE(build_html(payload).find("<title>Hand Replayer</title>"), std::string::npos);
}

struct StartViewCase {
  const char* name;
  size_t hands;
  // May lie beyond the last hand: with 3 hands, a start of 7 shows index 2.
  size_t start;
  int shown;  // index of the hand in the start view; -1 for none
};

// gtest finds this overload by argument type and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const StartViewCase& c, std::ostream* os) { *os << c.name; }

class ReplayerStartView : public ::testing::TestWithParam<StartViewCase> {};

// The start view carries the hand the page shows first (the start index kept inside the list,
// as the page keeps it), and the page reads it before its scripts and the whole payload after.
TEST_P(ReplayerStartView, CarriesTheShownHandAheadOfTheScripts) {
  const StartViewCase& c = GetParam();
  std::vector<models::Hand> hands;
  for (size_t i = 0; i < c.hands; ++i)
    hands.push_back(test::replayer_hand(std::to_string(i + 1), "Vil" + std::to_string(i + 1)));
  core::replay::ReplayerSettings settings;
  settings.preferred_seat = "top";
  Json payload = core::replay::build_payload(hands, "Hero", 0, settings);
  // Set after the payload is built, so that an index outside the list, such as 7, reaches
  // start_view as it is.
  payload["start_index"] = c.start;

  const Json view = start_view(payload);
  Json expected = Json::object();
  expected["hero"] = "Hero";
  // The view repeats the index unchanged, 7 for three hands; only the choice of start_hand is
  // limited to the list.
  expected["start_index"] = c.start;
  expected["settings"] = payload["settings"];
  expected["preferred_seat_choices"] = {"bottom", "top", "left", "right", "actual"};
  expected["hand_count"] = c.hands;
  expected["start_hand"] = c.shown < 0 ? Json(nullptr) : payload["hands"][size_t(c.shown)];
  EXPECT_EQ(view, expected);
  EXPECT_EQ(view["settings"]["preferred_seat"], "top");
  // Which hand it is, from its title: "... Hand #<id> - ...", ids counted from 1.
  const std::string title = view["start_hand"].is_null()
                                ? std::string("none")
                                : view["start_hand"]["title"].get<std::string>();
  // The space after the number keeps "Hand #1 " from also matching a title with #10. With no
  // hands, both sides are the word "none".
  EXPECT_NE(
      title.find(c.shown < 0 ? std::string("none") : "Hand #" + std::to_string(c.shown + 1) + " "),
      std::string::npos)
      << title;

  const std::string page = build_html(payload);
  const std::string open_start = "<script id=\"replayer-start\" type=\"application/json\">";
  const std::string open_data = "<script id=\"replayer-data\" type=\"application/json\">";
  // Searching for the whole element, closing tag included, checks its exact content as well as its
  // position.
  const size_t start_at = page.find(open_start + page_data(view) + "</script>");
  const size_t script_at = page.find("<script src=\"quillrake:/web/replayer.js\"></script>");
  const size_t data_at = page.find(open_data + page_data(payload) + "</script>");
  const size_t take_at = page.find("<script>replayerTakeWholePayload();</script>");
  // These checks must come before the comparisons: npos is the largest size_t, so a missing last
  // element would otherwise pass as lying after the others.
  ASSERT_NE(start_at, std::string::npos);
  ASSERT_NE(script_at, std::string::npos);
  ASSERT_NE(data_at, std::string::npos);
  ASSERT_NE(take_at, std::string::npos);
  EXPECT_LT(start_at, script_at);
  EXPECT_LT(script_at, data_at);
  EXPECT_LT(data_at, take_at);
  // No script waits for the page to be read: the table is drawn while the payload comes in.
  EXPECT_EQ(page.find("defer"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayerStartView,
                         ::testing::Values(StartViewCase{"one_hand", 1, 0, 0},
                                           StartViewCase{"middle_of_three", 3, 1, 1},
                                           StartViewCase{"last_of_three", 3, 2, 2},
                                           StartViewCase{"start_past_the_end", 3, 7, 2},
                                           StartViewCase{"no_hands", 0, 0, -1}));

// Without a readable logo file the expected text stays empty, so the test holds with or without
// the asset.
TEST(ReplayerPage, LogoIsTheFileOrNothing) {
  const fs::path logo = config::resource_dir() / "assets" / "qk_logo.png";
  std::string expected;
  QFile file(QString::fromStdString(logo.string()));
  if (file.open(QIODevice::ReadOnly))
    expected = "data:image/png;base64," + file.readAll().toBase64().toStdString();
  EXPECT_EQ(logo_data_uri(), expected);
  // Read once: the same text object every time.
  EXPECT_EQ(&logo_data_uri(), &logo_data_uri());
}

TEST(ReplayerDetails, PageCarriesTheDetailsAsText) {
  models::Hand hand = test::replayer_hand("31", "</script><b>x</b>");
  hand.raw_text = "line one\n</textarea><script>window.pwned=1</script>\n";
  const std::string page = build_details_html(hand);
  EXPECT_EQ(page.find("{{"), std::string::npos);
  EXPECT_NE(page.find("<title>Hand Details — #31</title>"), std::string::npos);
  // The raw sequence would end the surrounding script element early and turn the rest of the
  // hand's text into markup.
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
  EXPECT_EQ(page.find("</textarea><script>"), std::string::npos);
  EXPECT_NE(page.find("\\u003c/textarea>\\u003cscript>"), std::string::npos);
}

TEST(ReplayerChild, WindowFromThePayload) {
  const std::vector<models::Hand> hands = {test::replayer_hand("1"), test::replayer_hand("2")};
  const ChildWindow child = child_window(launch_payload(hands, "Hero", 1));
  // Start index 1 selects the second hand, so the window title carries #2.
  EXPECT_EQ(child.title.toStdString(),
            "Replayer for PokerStars Hand #2 - £1.00/£2.00 6-max - Texas Hold'em");
  EXPECT_EQ(child.size, QSize(980, 760));
  ASSERT_TRUE(child.minimum_size.has_value());
  EXPECT_EQ(*child.minimum_size, QSize(688, 617));
  // Checked with ASSERT because the next line dereferences the pointer.
  ASSERT_NE(child.bridge, nullptr);
  EXPECT_EQ(child.bridge->method_names(),
            (QStringList{"set_setting", "set_title", "show_details"}));
  EXPECT_NE(child.page.find("\"start_index\":1"), std::string::npos);
  // The window description holds a plain pointer and nothing in this test takes the bridge over,
  // so the test frees it.
  delete child.bridge;
}

// Covers an object whose hand list is empty and a payload that is not an object at all; both must
// throw rather than give an empty window.
TEST(ReplayerChild, PayloadWithoutHandsFails) {
  EXPECT_THROW(child_window(Json::parse(R"({"hero": "H", "start_index": 0, "hands": []})")),
               std::runtime_error);
  EXPECT_THROW(child_window(Json::array()), std::runtime_error);
}

// gtest uses the class name as the suite name, so this empty class gives the setting tests their
// own suite on the shared fixture.
class ReplayerSetting : public ReplayerSettingsHome {};

TEST_F(ReplayerSetting, StoresThroughTheSetterAndReturnsTheWholePayloadAtTheIndex) {
  ReplayerApi api({test::replayer_hand("1"), test::replayer_hand("2")}, "Hero");
  // The call both stores the flag, checked through the config getter, and returns a payload
  // rebuilt with it, opened at the index passed last.
  const Json native = api.set_setting("chips_in_bb", false, 1);
  EXPECT_FALSE(config::get_replayer_chips_in_bb());
  EXPECT_EQ(native["start_index"], 1);
  EXPECT_EQ(native["hands"].size(), 2u);
  EXPECT_EQ(native["settings"]["chips_in_bb"], false);
  EXPECT_EQ(native["hands"][1]["snapshots"][0]["pot_text"], "Pot: $0.00");

  const Json hidden = api.set_setting("hide_names", true, 0);
  EXPECT_TRUE(config::get_replayer_hide_names());
  EXPECT_EQ(hidden["start_index"], 0);
  EXPECT_EQ(hidden["hands"][0]["seats"][0]["display_name"], "Hidden");
  // The other settings stay as stored before.
  EXPECT_EQ(hidden["settings"]["chips_in_bb"], false);

  api.set_setting("preferred_seat", "top", 0);
  EXPECT_EQ(config::get_preferred_seat(), "top");
  api.set_setting("show_known", false, 0);
  EXPECT_FALSE(config::get_replayer_show_known_hole_cards());
  api.set_setting("show_hero", false, 0);
  EXPECT_FALSE(config::get_replayer_show_hero_hole_cards());
}

struct BadSettingCase {
  std::string name;
  std::string key;
  Json value;
  // Signed, so that a case can pass -1.
  long long index;
};

void PrintTo(const BadSettingCase& c, std::ostream* os) { *os << c.name; }

// Adds only the parameter access. TestWithParam would bring in a second ::testing::Test base
// beside the one from the settings fixture.
class ReplayerBadSetting : public ReplayerSettingsHome,
                           public ::testing::WithParamInterface<BadSettingCase> {};

TEST_P(ReplayerBadSetting, FailsAndLeavesTheFileAlone) {
  // Stores true first, so the file has content to compare. The case with hand index 1 then passes
  // false for a list of one hand: had the flag been written before the index was checked, the text
  // would differ.
  config::set_replayer_chips_in_bb(true);
  const std::string before = settings_text();
  ReplayerApi api({test::replayer_hand("1")}, "Hero");
  const BadSettingCase& c = GetParam();
  EXPECT_ANY_THROW(api.set_setting(c.key, c.value, c.index));
  EXPECT_EQ(settings_text(), before);
}

// Each case breaks one rule and keeps the other arguments valid, so a failure points to a single
// check: the key, the value's range or type, or the hand index.
INSTANTIATE_TEST_SUITE_P(
    Replayer, ReplayerBadSetting,
    ::testing::Values(BadSettingCase{"unknown_key", "replayer_chips_in_bb", false, 0},
                      BadSettingCase{"seat_outside_the_choices", "preferred_seat", "middle", 0},
                      BadSettingCase{"seat_of_wrong_type", "preferred_seat", 1, 0},
                      BadSettingCase{"flag_of_wrong_type", "chips_in_bb", "no", 0},
                      BadSettingCase{"hand_outside_the_list", "chips_in_bb", false, 1},
                      BadSettingCase{"negative_hand", "hide_names", true, -1}),
    test::CaseName{});

TEST_F(ReplayerSetting, SeatErrorNamesTheValueAndTheChoices) {
  ReplayerApi api({test::replayer_hand("1")}, "Hero");
  try {
    api.set_setting("preferred_seat", "middle", 0);
    // Reached only if the call did not throw. An exception of a type other than ValueError passes
    // the handler and fails the test through gtest.
    FAIL() << "no error";
  } catch (const base::ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unknown preferred seat 'middle', must be one of ('bottom', 'top', 'left', 'right', "
              "'actual')");
  }
}

}  // namespace
}  // namespace quillrake::ui::web::hand_replayer_web
