// The hand-list window's host side: launch, page payload, grid rule, CSV export and replays, on
// databases in temporary folders.
#include "ui/web/hand_list_web.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/data_home.h"
#include "config/logging.h"
#include "config/settings.h"
#include "core/display/text_metrics.h"
#include "core/parsers/demo_hands.h"
#include "test_paths.h"
#include "ui/kit/queued_asker.h"
#include "ui/web/hand_list_fixtures.h"
#include "ui/web/hand_list_grid.h"
#include "ui/web/web_window_launch.h"
#include "web_test_env.h"

namespace quillrake::ui::web::hand_list_web {
namespace {

namespace fs = std::filesystem;
using database::HandListRow;
using test::HERO;
using test::ReplayRecorder;
using test::showdown_hand;
using test::StoredHands;

const std::string AS_KD[] = {"A\u2660", "K\u2666"};

// Payload of `rows` of Hero read from `path` through the child's handle.
base::Json payload_of(const std::string& path, const std::vector<HandListRow>& rows,
                      const std::string& label = "VPIP") {
  ReadOnlyDb db(path);
  return build_payload(rows, db.conn, HERO, label, "$");
}

std::vector<std::string> row_ids(const base::Json& payload) {
  std::vector<std::string> ids;
  for (const auto& row : payload.at("rows")) ids.push_back(row.at("id").get<std::string>());
  return ids;
}

// ---------------------------------------------------------------------------------------------
// Opening from the main process.

struct ExecutableGuard {
  explicit ExecutableGuard(fs::path exe) { set_launch_executable(std::move(exe)); }
  ~ExecutableGuard() { set_launch_executable({}); }
};

class HandListLaunch : public test::DataHomeTest {};

TEST_F(HandListLaunch, WritesTheSevenKeysWithTheHeroReadAfresh) {
  test::ScopedTempFolder tmp;
  ExecutableGuard exe(LAUNCH_PROBE);
  StoredHands stored;
  database::PokerDatabase db(stored.path());
  const std::vector<HandListRow> rows = {
      {"h1", "2024-03-05T21:07:00", std::string("$0.50/$1.00"), 6.5, -1.25},
      {"t1", "", std::nullopt, std::nullopt, std::nullopt}};

  int launches = 0;
  const auto launch_and_read = [&](const std::string& subject,
                                   const std::optional<database::HandFilterSpec>& filters) {
    const fs::path out = tmp.path() / ("probe_" + std::to_string(++launches) + ".txt");
    test::ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
    open_hand_list_window(rows, db, subject, "VPIP", "\u00a3", filters);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(out); }, 20000));
    const std::string args = test::read_file(out);
    EXPECT_EQ(args.rfind("--webview\nhand_list_web\n", 0), 0u) << args;
    const std::string path = args.substr(std::string("--webview\nhand_list_web\n").size());
    return base::read_json(test::read_file(path.substr(0, path.size() - 1)));
  };

  config::set_hero_name(std::string(HERO));
  const base::Json first = launch_and_read(HERO, std::nullopt);
  std::vector<std::string> keys;
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"rows", "db_path", "subject_name", "stat_label",
                                            "currency", "filters", "subject_is_hero"}));
  EXPECT_EQ(first.at("rows"),
            base::read_json(R"([["h1", "2024-03-05T21:07:00", "$0.50/$1.00", 6.5, -1.25],)"
                            R"( ["t1", null, null, null, null]])"));
  EXPECT_EQ(first.at("db_path"), stored.path());
  EXPECT_EQ(first.at("subject_name"), HERO);
  EXPECT_EQ(first.at("stat_label"), "VPIP");
  EXPECT_EQ(first.at("currency"), "\u00a3");
  EXPECT_EQ(first.at("filters"), base::Json::object());
  EXPECT_EQ(first.at("subject_is_hero"), true);
  EXPECT_EQ(rows_from_launch(first.at("rows")), rows);

  // The stored hero is read at every opening, not remembered.
  config::set_hero_name(std::string("Someone Else"));
  const base::Json second = launch_and_read(HERO, base::Json{{"pos", {"BTN"}}});
  EXPECT_EQ(second.at("subject_is_hero"), false);
  EXPECT_EQ(second.at("filters"), (base::Json{{"pos", {"BTN"}}}));
}

TEST(HandListLaunchRows, RefuseRowsOfTheWrongShape) {
  const char* bad[] = {R"({"h": 1})", R"([["h1", "t"]])", R"([[7, null, null, null, null]])",
                       R"([["h1", 5, null, null, null]])", R"([["h1", null, null, "1", null]])"};
  for (const char* text : bad)
    EXPECT_THROW(rows_from_launch(base::read_json(text)), std::runtime_error) << text;
}

// ---------------------------------------------------------------------------------------------
// The page payload.

TEST(HandListPayload, EmptyList) {
  StoredHands stored;
  stored.store({});
  const base::Json payload = payload_of(stored.path(), {});
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "heading", "heading_label", "columns",
                                            "widths", "all_label", "grids", "range_tooltip", "rows",
                                            "qt_advances", "qt_kerning"}));
  EXPECT_EQ(payload.at("title"), "VPIP \u2014 0 hands");
  EXPECT_EQ(payload.at("heading"), "VPIP  \u00b7  0 hands  \u00b7  double-click to replay");
  EXPECT_TRUE(payload.at("rows").empty());
  EXPECT_EQ(payload.at("columns").size(), 22u);
  EXPECT_EQ(payload.at("widths").at(21), 95);
  EXPECT_EQ(payload.at("all_label"), "All Positions");
  EXPECT_EQ(payload.at("range_tooltip"), std::string(RANGE_TOOLTIP));
  const base::Json& grid = payload.at("grids").at("All Positions");
  EXPECT_EQ(grid.at("caveat").get<std::string>().rfind("0 of 0 hand(s) here had visible cards", 0),
            0u);
  ASSERT_EQ(grid.at("cells").size(), 169u);
  for (const auto& cell : grid.at("cells")) {
    EXPECT_EQ(cell.at("bg"), "#21262d");
    EXPECT_EQ(cell.at("fg"), "#8b949e");
    EXPECT_EQ(cell.at("bold"), false);
    EXPECT_EQ(cell.at("tip"), cell.at("n"));
    EXPECT_TRUE(cell.at("ids").empty());
  }
  EXPECT_EQ(payload.at("qt_advances"), core::display::advances_json());
  EXPECT_EQ(payload.at("qt_kerning"), core::display::kerning_json());
  EXPECT_EQ(payload.at("qt_advances").size(), 332u);
}

TEST(HandListPayload, RowsNewestFirstWithTheirCellsAndGrid) {
  StoredHands stored;
  stored.store({showdown_hand("old", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
                showdown_hand("new", "2024-03-05T21:07:00", {"A\u2663", "K\u2663"}, "Bob", "Bob"),
                showdown_hand("mid", "2024-03-03T12:00:00", {"A\u2665", "K\u2660"})});
  const base::Json payload = payload_of(stored.path(), stored.rows(), "Fold to 3-Bet");
  EXPECT_EQ(row_ids(payload), (std::vector<std::string>{"new", "mid", "old"}));
  EXPECT_EQ(payload.at("title"), "Fold to 3-Bet \u2014 3 hands");
  EXPECT_EQ(payload.at("heading_label"), "FOLD TO 3-BET");

  const base::Json& row = payload.at("rows").at(2);
  EXPECT_EQ(row.at("available"), true);
  EXPECT_EQ(row.at("texts").size(), 22u);
  EXPECT_EQ(row.at("texts").at(0), "PokerStars");
  EXPECT_EQ(row.at("texts").at(1), "2024-03-01 10:00");
  for (int col : {6, 10, 12, 14}) EXPECT_TRUE(row.at("texts").at(col).is_null()) << col;
  EXPECT_EQ(row.at("cards").at("6"), (base::Json{"A\u2660", "K\u2666"}));
  EXPECT_EQ(row.at("cards").at("10"), (base::Json{"Q\u2663", "7\u2666", "2\u2660"}));
  EXPECT_EQ(row.at("cards").at("14"), (base::Json{"3\u2663"}));
  EXPECT_EQ(row.at("hole"), (base::Json{"A\u2660", "K\u2666"}));
  EXPECT_EQ(row.at("position"), "BTN");
  EXPECT_EQ(row.at("colors").at("3"), "#3fb950");
  EXPECT_EQ(payload.at("rows").at(0).at("colors").at("3"), "#f85149");

  // AKs once (the newest), AKo twice: ids of each cell in row order.
  const base::Json& cells = payload.at("grids").at("All Positions").at("cells");
  EXPECT_EQ(cells.at(1).at("n"), "AKs");
  EXPECT_EQ(cells.at(1).at("ids"), (base::Json{"new"}));
  EXPECT_EQ(cells.at(13).at("n"), "AKo");
  EXPECT_EQ(cells.at(13).at("ids"), (base::Json{"mid", "old"}));
  EXPECT_EQ(cells.at(13).at("bg"), "#3fb950");
  EXPECT_EQ(cells.at(13).at("tip"), "AKo \u2014 seen 2x \u2014 click to replay hands");
  EXPECT_EQ(cells.at(1).at("tip"), "AKs \u2014 seen 1x \u2014 click to replay hand");
  EXPECT_EQ(payload.at("grids").at("All Positions").at("caveat"),
            "3 of 3 hand(s) here had visible cards \u2014 not this player's true range, just "
            "what we've actually seen. Hands span every position, not just one \u2014 a range is "
            "normally position-specific. Click a cell to replay its hand(s).");
}

class HandListDamage : public test::DataHomeTest {};

TEST_F(HandListDamage, DamagedAndMissingHandsShowUnavailableAndLogOnce) {
  config::configure_logging();
  StoredHands stored;
  const auto demo = core::parsers::generate_demo_hands(12, 7);
  stored.store(demo, std::string(core::parsers::DEMO_HERO));
  std::vector<HandListRow> rows = stored.rows(std::string(core::parsers::DEMO_HERO));
  ASSERT_GE(rows.size(), 6u);
  const std::string bad_board = rows[1].hand_id;
  const std::string bad_time = rows[3].hand_id;
  stored.damage("UPDATE hands SET board = '[\"A' WHERE hand_id = ?", bad_board);
  stored.damage("UPDATE hands SET played_at = '2024-13-45T99:00:00' WHERE hand_id = ?", bad_time);
  rows.push_back({"gone", "2020-01-01T00:00:00", std::nullopt, std::nullopt, std::nullopt});

  ReadOnlyDb db(stored.path());
  const base::Json payload = build_payload(rows, db.conn, core::parsers::DEMO_HERO, "VPIP", "$");
  ASSERT_EQ(payload.at("rows").size(), rows.size());
  int unavailable = 0;
  for (const auto& row : payload.at("rows")) {
    const std::string id = row.at("id").get<std::string>();
    const bool gone = id == bad_board || id == bad_time || id == "gone";
    EXPECT_EQ(row.at("available"), !gone) << id;
    if (!gone) continue;
    ++unavailable;
    EXPECT_EQ(row.at("texts").at(0), "(hand data unavailable)");
    for (size_t col = 1; col < 22; ++col) EXPECT_TRUE(row.at("texts").at(col).is_null());
    EXPECT_EQ(row.at("position"), "\u2014");
    EXPECT_TRUE(row.at("hole").empty());
    EXPECT_TRUE(row.at("cards").empty());
  }
  EXPECT_EQ(unavailable, 3);

  // One line of the list's own for both damaged hands (the missing one is simply not stored).
  const std::string log = test::read_file(data() / "qv_poker.log");
  const std::string line = "WARNING  " + std::string(LOGGER) +
                           ": Hand list shows 2 stored hand(s) as unavailable: their stored "
                           "data cannot be read\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(std::string(LOGGER)), log.rfind(std::string(LOGGER)));

  // Replaying a damaged or missing hand does nothing; a good one opens.
  ReplayRecorder recorder;
  HandListApi api(payload, stored.path(), std::string(core::parsers::DEMO_HERO));
  api.replay(bad_board);
  api.replay(bad_time);
  api.replay("gone");
  EXPECT_TRUE(recorder.replays().empty());
  api.replay(rows[0].hand_id);
  ASSERT_EQ(recorder.replays().size(), 1u);
  EXPECT_EQ(recorder.replays()[0].hand_ids, (std::vector<std::string>{rows[0].hand_id}));
  EXPECT_EQ(recorder.replays()[0].hero, core::parsers::DEMO_HERO);
}

TEST(HandListPayload, ReadOnlyHandleOpensAnyPathAndWritesNothing) {
  for (const std::string name : {"a?b#c%d.db", "100% sure#1?.db", "plain.db"}) {
    StoredHands stored(name);
    stored.store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"})});
    const base::Json payload = payload_of(stored.path(), stored.rows());
    ASSERT_EQ(payload.at("rows").size(), 1u) << name;
    EXPECT_EQ(payload.at("rows").at(0).at("available"), true) << name;
    ReadOnlyDb db(stored.path());
    EXPECT_THROW(db.conn.execute("DELETE FROM hands"), database::SqliteError) << name;
  }
  EXPECT_THROW(ReadOnlyDb("/no/such/folder/x.db"), database::SqliteError);
}

// ---------------------------------------------------------------------------------------------
// The grid rule.

struct ColorCase {
  const char* name;
  int count;
  int max;
  const char* color;
};
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.name; }

class SeenColor : public ::testing::TestWithParam<ColorCase> {};

// Worked out by hand: channel = base + (target - base) * (0.4 + 0.6 * count / max) from
// #21262d to #3fb950, an exact half going to the even neighbour.
TEST_P(SeenColor, BlendsTowardGreenWithHalvesToEven) {
  EXPECT_EQ(seen_color(GetParam().count, GetParam().max), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeenColor,
                         ::testing::Values(ColorCase{"highest_is_the_target", 5, 5, "#3fb950"},
                                           // t 0.6: 51, 126.2, 66
                                           ColorCase{"one_of_three", 1, 3, "#337e42"},
                                           // t 0.8: 57, 155.6, 73
                                           ColorCase{"two_of_three", 2, 3, "#399c49"},
                                           // t 0.85: 58.5 to 58 (even), 162.95, 74.75
                                           ColorCase{"red_half_goes_down_to_even", 3, 4, "#3aa34b"},
                                           // t 0.7: 54, 140.9, 69.5 to 70 (even)
                                           ColorCase{"blue_half_goes_up_to_even", 1, 2, "#368d46"}),
                         test::CaseName{});

TEST(RangeGridRule, CellsCaveatTipsAndNotations) {
  const std::vector<GridEntry> entries = {
      {"h1", {"A\u2660", "K\u2660"}}, {"h2", {"Q\u2665", "Q\u2666"}},
      {"h3", {"K\u2663", "A\u2663"}}, {"h4", {"10\u2665", "9\u2665"}},
      {"h5", {"t\u2666", "9\u2663"}}, {"h6", {"X\u2666", "9\u2663"}}};
  const RangeGrid grid = range_grid(entries, 6, 9, false);
  ASSERT_EQ(grid.cells.size(), 169u);
  EXPECT_EQ(grid.caveat,
            "6 of 9 hand(s) here had visible cards \u2014 not this player's true range, just what "
            "we've actually seen. Click a cell to replay its hand(s).");
  const auto cell = [&](const std::string& n) {
    for (const auto& c : grid.cells)
      if (c.n == n) return c;
    ADD_FAILURE() << n;
    return RangeGridCell{};
  };
  EXPECT_EQ(cell("AKs").ids, (std::vector<std::string>{"h1", "h3"}));
  EXPECT_EQ(cell("AKs").bg, "#3fb950");
  EXPECT_EQ(cell("AKs").fg, "#05130a");
  EXPECT_TRUE(cell("AKs").bold);
  EXPECT_EQ(cell("QQ").ids, (std::vector<std::string>{"h2"}));
  EXPECT_EQ(cell("QQ").bg, "#368d46");
  EXPECT_EQ(cell("T9s").ids, (std::vector<std::string>{"h4"}));
  EXPECT_EQ(cell("T9o").ids, (std::vector<std::string>{"h5"}));
  EXPECT_EQ(cell("T9o").tip, "T9o \u2014 seen 1x \u2014 click to replay hand");
  EXPECT_EQ(cell("72o").tip, "72o");
  EXPECT_FALSE(cell("72o").bold);
  int seen = 0;
  for (const auto& c : grid.cells) seen += c.ids.empty() ? 0 : 1;
  EXPECT_EQ(seen, 4);  // the unknown rank counts nowhere
  EXPECT_EQ(grid.cells.front().n, "AA");
  EXPECT_EQ(grid.cells[14].n, "KK");
  EXPECT_EQ(grid.cells.back().n, "22");
  EXPECT_EQ(grid_caveat(1, 2, true),
            "1 of 2 hand(s) here had visible cards \u2014 not this player's true range, just what "
            "we've actually seen. Hands span every position, not just one \u2014 a range is "
            "normally position-specific. Click a cell to replay its hand(s).");
}

// ---------------------------------------------------------------------------------------------
// CSV.

// A payload of three rows written by hand: texts with a comma, a quote, a formula-like name, a
// number text, badges, an empty cell and a missing hand's row.
base::Json csv_fixture() {
  base::Json texts = base::Json::array();
  for (int col = 0; col < 22; ++col) texts.push_back("t" + std::to_string(col));
  texts[3] = "$-5.00";
  texts[5] = "One Pair, Queens";
  texts[6] = nullptr;
  texts[9] = "";
  texts[10] = nullptr;
  texts[12] = nullptr;
  texts[14] = nullptr;
  texts[16] = "=cmd";
  texts[17] = "say \"hi\"";
  texts[19] = "-3";
  base::Json first = {
      {"id", "a"},
      {"texts", texts},
      {"colors", base::Json::object()},
      {"cards", {{"6", {"A\u2660", "K\u2666"}}, {"10", {"Q\u2663", "7\u2666", "2\u2660"}}}},
      {"available", true},
      {"position", "BTN"},
      {"hole", {"A\u2660", "K\u2666"}}};
  base::Json missing_texts = base::Json::array({"(hand data unavailable)"});
  for (int col = 1; col < 22; ++col) missing_texts.push_back(nullptr);
  base::Json missing = {{"id", "b"},
                        {"texts", missing_texts},
                        {"colors", base::Json::object()},
                        {"cards", base::Json::object()},
                        {"available", false},
                        {"position", "\u2014"},
                        {"hole", base::Json::array()}};
  base::Json plain = first;
  plain["id"] = "c";
  plain["texts"][16] = "@x+1";
  plain["texts"][17] = "line\nbreak";
  plain["cards"] = base::Json::object();
  return base::Json{{"rows", {first, missing, plain}}};
}

const char* HEADER_LINE =
    "Site,Date,Stake,Won,My C Won,Final Hand,Hole Cards,Position,Facing PF Action,PF Act,Flop,"
    "F Act,Turn,T Act,River,R Act,Winner,Winning Hand,Pot,Pot (BB),Rake,All-In Equity\r\n";

TEST(HandListCsv, LinesFollowTheOrderGiven) {
  const auto lines = csv_rows(csv_fixture(), std::vector<size_t>{2, 0});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].front(), "Site");
  EXPECT_EQ(lines[1][16], "@x+1");
  EXPECT_EQ(lines[2][6], "A\u2660 K\u2666");
  EXPECT_EQ(lines[2][10], "Q\u2663 7\u2666 2\u2660");
  EXPECT_EQ(lines[2][12], "");
  const auto all = csv_rows(csv_fixture(), std::nullopt);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2][0], "(hand data unavailable)");
  EXPECT_EQ(all[2][1], "");
  EXPECT_THROW(csv_rows(csv_fixture(), std::vector<size_t>{3}), std::out_of_range);
}

TEST(HandListCsv, GoldenBytes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("hands.csv").toStdString();
  const ExportMessage message = write_csv_export(csv_fixture(), {0, 1, 2}, path);
  EXPECT_EQ(message.title, "Export Complete");
  EXPECT_EQ(message.text, "Exported 3 row(s) to:\n" + path);
  const std::string first =
      "t0,t1,t2,$-5.00,t4,\"One Pair, Queens\",A\u2660 K\u2666,t7,t8,,Q\u2663 7\u2666 2\u2660,t11,"
      ",t13,,t15,'=cmd,\"say \"\"hi\"\"\",t18,-3,t20,t21\r\n";
  const std::string missing = "(hand data unavailable),,,,,,,,,,,,,,,,,,,,,\r\n";
  const std::string plain =
      "t0,t1,t2,$-5.00,t4,\"One Pair, Queens\",,t7,t8,,,t11,,t13,,t15,'@x+1,\"line\nbreak\",t18,"
      "-3,t20,t21\r\n";
  EXPECT_EQ(test::read_file(path),
            std::string("\xef\xbb\xbf") + HEADER_LINE + first + missing + plain);
}

TEST(HandListCsv, NoRowShownWritesTheTitlesAlone) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("none.csv").toStdString();
  const ExportMessage message = write_csv_export(csv_fixture(), {}, path);
  EXPECT_EQ(message.title, "Export Complete");
  EXPECT_EQ(message.text, "Exported 0 row(s) to:\n" + path);
  EXPECT_EQ(test::read_file(path), std::string("\xef\xbb\xbf") + HEADER_LINE);
}

// Writes beyond a few bytes fail while it lives, as on a full disk (root ignores permissions).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(HandListCsv, AFailedWriteLeavesTheEarlierFile) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("hands.csv").toStdString();
  std::ofstream(path, std::ios::binary) << "earlier";
  ExportMessage message;
  {
    FileSizeLimit limit(64);
    message = write_csv_export(csv_fixture(), {0, 1, 2}, path);
  }
  EXPECT_EQ(message.title, "Export Failed");
  EXPECT_EQ(message.text.rfind("Couldn't write the file:\n", 0), 0u) << message.text;
  EXPECT_GT(message.text.size(), std::string("Couldn't write the file:\n").size());
  EXPECT_EQ(test::read_file(path), "earlier");

  const std::string folder = dir.filePath("no-such-folder/hands.csv").toStdString();
  EXPECT_EQ(write_csv_export(csv_fixture(), {0}, folder).title, "Export Failed");
}

TEST(HandListCsv, ExportAsksForTheFileAndReportsOrCancels) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.csv");
  HandListApi api(csv_fixture(), "unused.db", HERO);
  kit::QueuedAsker asker;
  asker.queue(kit::Answer::close());
  asker.queue(kit::Answer::choose(path));
  EXPECT_FALSE(api.export_csv(std::vector<size_t>{0}).has_value());
  EXPECT_FALSE(fs::exists(path.toStdString()));
  const auto message = api.export_csv(std::vector<size_t>{2});
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->text, "Exported 1 row(s) to:\n" + path.toStdString());
  ASSERT_EQ(asker.asked().size(), 2u);
  EXPECT_EQ(asker.asked()[0].file.kind, kit::FileKind::save_file);
  EXPECT_EQ(asker.asked()[0].file.start, "hands.csv");
  EXPECT_EQ(asker.asked()[0].file.filters, QStringList{"CSV Files (*.csv)"});
  EXPECT_TRUE(asker.problems().isEmpty()) << asker.problems().join("; ").toStdString();
  // An index outside the list fails the call before anything is asked.
  EXPECT_THROW(api.export_csv(std::vector<size_t>{9}), std::out_of_range);
  EXPECT_EQ(asker.asked().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Replays and the page text.

TEST(HandListReplay, ManyKeepsTheGivenOrderAndDropsTheMissing) {
  StoredHands stored;
  stored.store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
                showdown_hand("h2", "2024-03-02T10:00:00", {"A\u2660", "K\u2666"}),
                showdown_hand("h3", "2024-03-03T10:00:00", {"A\u2660", "K\u2666"})});
  ReplayRecorder recorder;
  HandListApi api(base::Json::object(), stored.path(), HERO);
  api.replay_many({"h3", "nope", "h1", "h2", "h1"});
  api.replay_many({"nope", "gone"});
  api.replay_many({});
  const auto replays = recorder.replays();
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_EQ(replays[0].hand_ids, (std::vector<std::string>{"h3", "h1", "h2"}));
  EXPECT_EQ(replays[0].start_index, 0u);
  EXPECT_EQ(replays[0].hero, HERO);
}

TEST(HandListPage, TemplateFillsEveryPlaceInOrder) {
  base::Json payload = {{"title", "<b>A & B</b> {{payload}}"}, {"rows", base::Json::array()}};
  payload["note"] = "</script><script>alert(1)</script>";
  payload["cards"] = "A\u2660 \u00c9";
  const std::string page =
      build_html(payload, {"/*STYLE*/", "<b id=\"fb\"></b>", "<div id=\"fp\"></div>", "//SCRIPT"});
  EXPECT_NE(page.find("<title>&lt;b&gt;A &amp; B&lt;/b&gt; {{payload}}</title>"),
            std::string::npos);
  EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
  EXPECT_NE(page.find("\\u003c/script>\\u003cscript>alert(1)\\u003c/script>"), std::string::npos);
  // Characters outside ASCII go into the page as they are, not as escapes.
  EXPECT_NE(page.find("\"A\u2660 \u00c9\""), std::string::npos);
  EXPECT_EQ(page.find("\\u2660"), std::string::npos);
  const size_t style = page.find("/*STYLE*/");
  const size_t button = page.find("<b id=\"fb\"></b>");
  const size_t range = page.find("id=\"range-btn\"");
  const size_t panel = page.find("<div id=\"fp\"></div>");
  const size_t main = page.find("<div id=\"main\">");
  const size_t page_script = page.find("quillrake:/web/hand_list.js");
  const size_t script = page.find("//SCRIPT");
  EXPECT_LT(style, page.find("</head>"));
  EXPECT_LT(button, range);
  EXPECT_LT(page.find("<div id=\"layout\">"), panel);
  EXPECT_LT(panel, main);
  EXPECT_LT(page_script, script);
  EXPECT_EQ(page.find("{{filter"), std::string::npos);
}

}  // namespace
}  // namespace quillrake::ui::web::hand_list_web
