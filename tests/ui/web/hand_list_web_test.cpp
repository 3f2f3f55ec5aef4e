// The hand-list window's host side: launch, page payload, grid rule, CSV export and replays, on
// databases in temporary folders.
#include "ui/web/hand_list_web.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "config/data_home.h"
#include "config/logging.h"
#include "config/settings.h"
#include "core/display/hand_list_grid.h"
#include "core/display/text_metrics.h"
#include "core/parsers/demo_hands.h"
#include "test_paths.h"
#include "ui/kit/queued_asker.h"
#include "ui/kit/table_export.h"
#include "ui/web/hand_list_fixtures.h"
#include "ui/web/web_window_launch.h"
#include "web_test_env.h"

namespace quillrake::ui::web::hand_list_web {
namespace {

namespace fs = std::filesystem;
using models::HandListRow;
using test::HERO;
using test::ReplayRecorder;
using test::showdown_hand;
using test::StoredHands;
namespace display = core::display;

const std::string AS_KD[] = {"A\u2660", "K\u2666"};

// The launch payload of `rows` of Hero stored at `path`.
base::Json launch_of(const std::string& path, const std::vector<HandListRow>& rows,
                     const std::string& label = "VPIP", const std::string& subject = HERO) {
  // Fills in what the callers don't vary: dollars, no filters, and a subject that counts as the
  // hero. The database is named by its path and isn't opened here.
  return launch_payload(rows, path, subject, label, "$", std::nullopt, true);
}

// Every row of a table as the page reads it, in parts as the host writes them.
std::vector<test::PartRow> page_rows(const core::display::HandListTable& table,
                                     size_t part = PART_ROWS) {
  // The last part is cut at the table's size, so 1000 rows in parts of 400 are read as [0, 400),
  // [400, 800) and [800, 1000). An empty table gives no part at all. `part` must be above zero or
  // the loop would not advance.
  std::vector<test::PartRow> out;
  for (size_t from = 0; from < table.size(); from += part) {
    const auto rows = test::part_rows(
        base::read_json(rows_part(table, from, std::min(table.size(), from + part))));
    out.insert(out.end(), rows.begin(), rows.end());
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Opening from the main process.

struct ExecutableGuard {
  // The launch executable is one setting for the whole process. The destructor sets it back to an
  // empty path, not to an earlier value, so two guards must not be nested.
  explicit ExecutableGuard(fs::path exe) { set_launch_executable(std::move(exe)); }
  ~ExecutableGuard() { set_launch_executable({}); }
};

class HandListLaunch : public test::DataHomeTest {};

// Swaps the program for a probe that writes its arguments to a file, one to a line. The last
// argument is the path of the payload file, which is then read as JSON and checked key by key.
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
    // A new output file for every launch. With one shared name the wait below would end at once on
    // the file of the launch before.
    const fs::path out = tmp.path() / ("probe_" + std::to_string(++launches) + ".txt");
    // Must be set before the window is opened, since the started process takes its environment at
    // launch. It stays in force until the lambda returns, after the wait.
    test::ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
    open_hand_list_window(rows, db, subject, "VPIP", "\u00a3", filters);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(out); }, 20000));
    const std::string args = test::read_file(out);
    // `rfind(text, 0)` can match at position 0 and nowhere later, so this is a test for a prefix.
    EXPECT_EQ(args.rfind("--webview\nhand_list_web\n", 0), 0u) << args;
    const std::string path = args.substr(std::string("--webview\nhand_list_web\n").size());
    // What follows the two fixed arguments is the payload path and its line end; the last
    // character is cut off to leave the bare path.
    return base::read_json(test::read_file(path.substr(0, path.size() - 1)));
  };

  config::set_hero_name(std::string(HERO));
  const base::Json first = launch_and_read(HERO, std::nullopt);
  std::vector<std::string> keys;
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  // The keys are compared as a sequence, so the order in which they are written counts as well as
  // their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"rows", "db_path", "subject_name", "stat_label",
                                            "currency", "filters", "subject_is_hero"}));
  // Five fields to a row, parted by tabs: hand id, time, stakes and two numbers. A missing value
  // leaves its field empty, so "t1" is followed by four tabs and the line end.
  EXPECT_EQ(first.at("rows"), "h1\t2024-03-05T21:07:00\t$0.50/$1.00\t6.5\t-1.25\nt1\t\t\t\t\n");
  EXPECT_EQ(first.at("db_path"), stored.path());
  EXPECT_EQ(first.at("subject_name"), HERO);
  EXPECT_EQ(first.at("stat_label"), "VPIP");
  EXPECT_EQ(first.at("currency"), "\u00a3");
  // No filters travel as an empty object, not as null, so the reader finds an object in both
  // cases.
  EXPECT_EQ(first.at("filters"), base::Json::object());
  EXPECT_EQ(first.at("subject_is_hero"), true);
  EXPECT_EQ(rows_from_launch(first.at("rows")), rows);

  // The stored hero is read at every opening, not remembered.
  config::set_hero_name(std::string("Someone Else"));
  // The subject is the same as at the first opening and the stored name alone has changed, so the
  // flag turning false shows that it comes from comparing with the setting at this moment.
  const base::Json second = launch_and_read(HERO, base::Json{{"pos", {"BTN"}}});
  EXPECT_EQ(second.at("subject_is_hero"), false);
  EXPECT_EQ(second.at("filters"), (base::Json{{"pos", {"BTN"}}}));
}

// The escapes keep the row text splittable: a tab becomes \t, a line break \n and a backslash \\.
// An empty stakes label is written as \e, because a bare empty field already stands for no label.
// A hand id that is itself a backslash and an e becomes \\e and so can't be taken for that mark.
TEST(HandListLaunchRows, EveryValueComesBackWhateverItsText) {
  const std::vector<HandListRow> rows = {
      {"tab\there", "2024-03-05T21:07:00", std::string("line\nbreak \\ back"), 0.1 + 0.2, -0.0},
      {"plain", "", std::string(), std::nullopt, 1e-05},
      {"\\e", "t\\", std::nullopt, -1234567.891, std::nullopt},
      {"h9", "2024-01-01T00:00:00", std::string("$1/$2"), 2.5, std::nullopt}};
  const std::string text = launch_rows_text(rows);
  // The text is checked as well as the round trip because some losses don't show in the values:
  // -0.0 equals 0.0 when compared as doubles, so the sign is seen here. The sum 0.1 + 0.2 needs
  // all 17 digits to come back as the same double.
  EXPECT_EQ(text,
            "tab\\there\t2024-03-05T21:07:00\tline\\nbreak \\\\ back\t0.30000000000000004\t-0.0\n"
            "plain\t\t\\e\t\t1e-05\n"
            "\\\\e\tt\\\\\t\t-1234567.891\t\n"
            "h9\t2024-01-01T00:00:00\t$1/$2\t2.5\t\n");
  EXPECT_EQ(rows_from_launch(base::Json(text)), rows);
  // Empty text is a valid list of no rows, not a malformed one.
  EXPECT_TRUE(rows_from_launch(base::Json("")).empty());
}

TEST(HandListLaunchRows, RefuseRowsOfTheWrongShape) {
  // A good line has exactly five fields, thus four tabs, and a line end. The entries each break
  // one rule of that form or of its escapes, and the reader must throw rather than skip or repair
  // the row.
  const char* bad[] = {"h1\tt\t\t\t",         // no line end
                       "h1\tt\t\t\n",         // four fields
                       "h1\tt\t\t\t\t\n",     // six
                       "\tt\t\t\t\n",         // no hand id
                       "h1\tt\t\t1x\t\n",     // a profit that is no number
                       "h1\tt\t\tinf\t\n",    // nor one that is not finite
                       "h1\\q\tt\t\t\t\n",    // an unknown escape
                       "h1\\",                // a lone backslash
                       "h1\\e\tt\t\t\t\n",    // an empty hand id where none may be
                       "h1\tt\t\\eX\t\t\n"};  // an empty stakes label with more after it
  for (const char* text : bad)
    EXPECT_THROW(rows_from_launch(base::Json(text)), std::runtime_error) << text;
  // The rows must be one string; an array of arrays is refused even though it is valid JSON.
  EXPECT_THROW(rows_from_launch(base::read_json(R"([["h1", null, null, null, null]])")),
               std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// The page: its head, its rows in parts.

TEST(HandListHead, CarriesTheListsFactsButNoRow) {
  const base::Json head = page_head(3, "Fold to 3-Bet");
  std::vector<std::string> keys;
  for (const auto& [key, value] : head.items()) keys.push_back(key);
  // A sequence again, so a key that is moved, added or dropped fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "heading", "heading_label", "count", "columns",
                                            "widths", "card_cols", "amount_cols", "date_col",
                                            "stake_col", "position_col", "position_order",
                                            "all_label", "ranks", "grid", "grid_colors",
                                            "range_tooltip", "qt_advances", "qt_kerning"}));
  EXPECT_EQ(head.at("title"), "Fold to 3-Bet \u2014 3 hands");
  // The heading has the label in capitals, while the title keeps it as it was given.
  EXPECT_EQ(head.at("heading"), "FOLD TO 3-BET  \u00b7  3 hands  \u00b7  double-click to replay");
  EXPECT_EQ(head.at("heading_label"), "FOLD TO 3-BET");
  EXPECT_EQ(head.at("count"), 3);
  EXPECT_EQ(head.at("columns").size(), 22u);
  EXPECT_EQ(head.at("columns").at(7), "Position");
  EXPECT_EQ(head.at("widths").at(21), 95);
  // Column numbers count from 0 in the order of the 22 titles: 6 is Hole Cards, and 10, 12 and 14
  // are Flop, Turn and River. A column put in or moved shifts these lists along with the single
  // column numbers below.
  EXPECT_EQ(head.at("card_cols"), base::read_json("[6, 10, 12, 14]"));
  EXPECT_EQ(head.at("amount_cols"), base::read_json("[3, 4, 18, 19, 20, 21]"));
  EXPECT_EQ(head.at("date_col"), 1);
  EXPECT_EQ(head.at("stake_col"), 2);
  EXPECT_EQ(head.at("position_col"), 7);
  EXPECT_EQ(head.at("position_order"),
            base::read_json(R"(["UTG", "UTG+1", "UTG+2", "EP", "MP", "MP+1", "MP+2", "LJ", "HJ",)"
                            R"( "CO", "BTN", "BTN/SB", "SB", "BB"])"));
  EXPECT_EQ(head.at("all_label"), "All Positions");
  EXPECT_EQ(
      head.at("ranks"),
      base::read_json(R"(["A", "K", "Q", "J", "T", "9", "8", "7", "6", "5", "4", "3", "2"])"));
  // The chart: pairs on the diagonal, suited above it, offsuit below, row by row.
  ASSERT_EQ(head.at("grid").size(), 169u);
  // A cell's index is 13 * row + column, with ranks running from the ace down. Index 13 is row 1,
  // column 0, so AKo; 14 is row 1, column 1, so KK; 168 is 12 * 13 + 12, the last pair. The higher
  // rank is named first on both sides of the diagonal.
  EXPECT_EQ(head.at("grid").at(0), "AA");
  EXPECT_EQ(head.at("grid").at(1), "AKs");
  EXPECT_EQ(head.at("grid").at(13), "AKo");
  EXPECT_EQ(head.at("grid").at(14), "KK");
  EXPECT_EQ(head.at("grid").at(168), "22");
  EXPECT_EQ(head.at("grid_colors"),
            base::read_json(R"({"cell": "#21262d", "seen": "#3fb950", "seen_text": "#05130a", )"
                            R"("unseen_text": "#8b949e"})"));
  EXPECT_EQ(head.at("range_tooltip"), std::string(core::display::RANGE_TOOLTIP));
  EXPECT_EQ(head.at("qt_advances"), core::display::advances_json());
  EXPECT_EQ(head.at("qt_kerning"), core::display::kerning_json());
  EXPECT_EQ(page_head(0, "VPIP").at("title"), "VPIP \u2014 0 hands");
}

TEST(HandListParts, EachTextOnceAndEveryCellReadsBack) {
  core::display::HandListCells shown;
  // Texts are keyed by column and may leave columns out. "PokerStars" stands in two columns so
  // that the shared string list has something to merge, and column 21 is present but empty, which
  // must read back differently from an absent one.
  shown.texts = {{0, "PokerStars"}, {3, "$+1.00"}, {7, "BTN"}, {16, "PokerStars"}, {21, ""}};
  shown.cards = {{6, {"A\u2660", "K\u2666"}}};
  shown.colors = {{3, "#3fb950"}};
  shown.position = "BTN";
  shown.hole_cards = {"A\u2660", "K\u2666"};
  core::display::HandListCells missing;
  missing.texts = {{0, "(hand data unavailable)"}};
  missing.available = false;
  // A position and hole cards unlike their cells travel apart.
  core::display::HandListCells odd = shown;
  // Column 7 still shows "BTN" and column 6 still shows two cards, so a reader that worked out the
  // position and hole cards from the cells would get this row wrong.
  odd.position = "SB";
  odd.hole_cards = {};
  const auto table = test::table_of({shown, missing, odd, shown});
  // The end is exclusive: 1 to 4 means rows 1, 2 and 3. Starting past row 0 also shows that a part
  // stands on its own, with its own strings.
  const std::string text = rows_part(*table, 1, 4);
  const base::Json part = base::read_json(text);
  EXPECT_EQ(part.at("from"), 1);
  EXPECT_EQ(part.at("count"), 3);
  std::set<std::string> strings;
  for (const auto& value : part.at("strings")) strings.insert(value.get<std::string>());
  EXPECT_EQ(strings.size(), part.at("strings").size());  // each once
  // The cells are one flat list of ROW_INTS numbers a row, so the reader finds a row by
  // multiplying and a row can't be shorter or longer than the others.
  EXPECT_EQ(part.at("cells").size(), 3 * ROW_INTS);
  EXPECT_EQ(test::part_rows(part),
            (std::vector<test::PartRow>{{"r1", missing}, {"r2", odd}, {"r3", shown}}));
  // A "<" inside a text would let it close the script element the JSON is placed in, so the writer
  // must escape it.
  EXPECT_EQ(text.find('<'), std::string::npos);  // written as a page's JSON is
  EXPECT_EQ(rows_part(*table, 2, 2), R"({"from": 2, "count": 0, "strings": [], "cells": []})");
  // The table has four rows, so an end of 5 is out of range and throws instead of being cut to 4.
  EXPECT_THROW(rows_part(*table, 3, 5), std::out_of_range);
}

TEST(HandListParts, TheHostAnswersWhatIsReadyAndTheFirstPartIsSmall) {
  std::vector<core::display::HandListCells> cells(FIRST_PART_ROWS + 40);
  // The table begins with the rows' ids and times but no cells; `store` below makes rows ready
  // step by step, with no loader at work.
  auto table = std::make_shared<core::display::HandListTable>([&] {
    std::vector<HandListRow> rows;
    for (size_t i = 0; i < cells.size(); ++i)
      rows.push_back({"r" + std::to_string(i), "2024-01-01T00:00:00", {}, {}, {}});
    return rows;
  }());
  HandListApi host(table, "unused.db", HERO);
  EXPECT_TRUE(host.rows_url().rfind("quillrake:/data/", 0) == 0) << host.rows_url();
  // Nothing ready: the call waits its while and answers with no row.
  EXPECT_EQ(base::read_json(host.rows(0)).at("count"), 0);
  // Makes exactly the first FIRST_PART_ROWS rows ready and leaves the last 40 open.
  table->store(0, std::vector<core::display::HandListCells>(cells.begin(), cells.end() - 40));
  EXPECT_EQ(base::read_json(host.rows(0)).at("count"), static_cast<int>(FIRST_PART_ROWS));
  // Asked from row 10, the answer still ends where the ready rows end, so it is ten rows shorter.
  EXPECT_EQ(base::read_json(host.rows(10)).at("count"), static_cast<int>(FIRST_PART_ROWS - 10));
  table->store(FIRST_PART_ROWS, std::vector<core::display::HandListCells>(40));
  EXPECT_EQ(base::read_json(host.rows(FIRST_PART_ROWS)).at("count"), 40);
  // Starting right at the list's end is allowed and gives no rows; one further throws.
  EXPECT_EQ(base::read_json(host.rows(cells.size())).at("count"), 0);
  EXPECT_THROW(host.rows(cells.size() + 1), std::out_of_range);
  // A failed load fails the call that waits for rows.
  auto failing = std::make_shared<core::display::HandListTable>(std::vector<HandListRow>(3));
  // The failure text is kept in the table and reaches the caller as the exception's message, which
  // is why the text is caught and compared rather than just the type.
  failing->fail("the file is gone");
  HandListApi broken(failing, "unused.db", HERO);
  try {
    broken.rows(0);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the file is gone");
  }
}

// A database of demo hands with the player's hole cards dealt, two of them damaged and one
// missing, in the middle of a list of three batches.
class HandListEquality : public test::DataHomeTest {
 protected:
  void SetUp() override {
    // The base fixture has to be set up before logging is configured, since a test reads the log
    // from the data folder.
    test::DataHomeTest::SetUp();
    config::configure_logging();
    auto hands = core::parsers::generate_demo_hands(1150, 5);
    for (auto& hand : hands) {
      std::vector<std::string> deck;
      for (char rank : std::string("23456789TJQKA"))
        for (const char* suit : {"\u2663", "\u2666", "\u2665", "\u2660"}) {
          // The deck runs from the deuces up in the suit order clubs, diamonds, hearts, spades.
          // Cards on the board are left out so that no card is dealt twice in a hand.
          std::string card = std::string(1, rank) + suit;
          if (std::find(hand.board.begin(), hand.board.end(), card) == hand.board.end())
            deck.push_back(card);
        }
      const size_t n = hand.hand_id.size();  // a deal of its own for each hand
      for (auto& player : hand.players)
        if (player.name == core::parsers::DEMO_HERO)
          player.hole_cards = {deck[n % 7], deck[7 + n % 11]};
    }
    stored_.store(hands, std::string(core::parsers::DEMO_HERO));
    // Read before anything is damaged or removed, so the list still names the hands whose data is
    // about to go.
    rows_ = stored_.rows(std::string(core::parsers::DEMO_HERO));
    // The tests use positions up to 777 and need rows in a third batch. A fatal failure in SetUp
    // also keeps the test body from running.
    ASSERT_GT(rows_.size(), 1100u);
    // Positions count in the list's display order, not in the order the rows came from the
    // database. 520, 600 and 777 all fall in the second batch of 500.
    const auto ordered = core::display::sort_rows(rows_);
    bad_board_ = ordered[520].hand_id;
    bad_cards_ = ordered[777].hand_id;
    // Two kinds of damage: this board is cut off in mid-string and isn't JSON at all, while the
    // hole cards below are valid JSON that holds a number where a card's text belongs. Both must
    // make the hand unavailable.
    stored_.damage("UPDATE hands SET board = '[\"A' WHERE hand_id = ?", bad_board_);
    stored_.damage(
        "UPDATE hand_players SET hole_cards = '[1]' WHERE hand_id = ? AND player_name != 'x'",
        bad_cards_);
    gone_ = ordered[600].hand_id;
    stored_.forget(gone_);
  }
  StoredHands stored_;
  std::vector<HandListRow> rows_;
  std::string bad_board_, bad_cards_, gone_;
};

TEST_F(HandListEquality, RowsCellsGridAndCsvEqualTheAllAtOnceBuild) {
  const std::string hero(core::parsers::DEMO_HERO);
  const auto reference = test::reference_rows(stored_.path(), rows_, hero, "\u00a3");
  const base::Json launch =
      launch_payload(rows_, stored_.path(), hero, "VPIP", "\u00a3", std::nullopt, true);
  const auto table = load_table(launch);
  ASSERT_TRUE(table->complete());
  // Parts of 400 don't line up with the loader's batches of 500, so the borders between parts and
  // between batches fall on different rows.
  const auto rows = page_rows(*table, 400);
  ASSERT_EQ(rows.size(), reference.size());
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], reference[i]) << i;

  // The damaged and the missing hands show as the unavailable row, in their places.
  for (const std::string& id : {bad_board_, bad_cards_, gone_}) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; });
    ASSERT_NE(it, rows.end());
    EXPECT_FALSE(it->cells.available) << id;
    EXPECT_EQ(it->cells.texts.at(0), "(hand data unavailable)");
  }
  // An unavailable hand keeps its place; were it dropped or moved to the end, the rows after it
  // would shift.
  EXPECT_EQ(rows[520].id, bad_board_);
  EXPECT_EQ(rows[600].id, gone_);

  // The grid of every row, as the host's rule counts it.
  std::vector<core::display::GridEntry> expected_entries;
  std::vector<core::display::GridEntry> entries;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& want = reference[i].cells.hole_cards;
    // A hand enters the grid only with exactly two hole cards, so unavailable rows add nothing.
    // The reference takes its cards from the cells and the other list from the packed text in the
    // table; both must lead to the same grid.
    if (want.size() == 2) expected_entries.push_back({reference[i].id, {want[0], want[1]}});
    const auto got = core::display::split_cards(table->view(i).hole);
    if (got.size() == 2) entries.push_back({table->row(i).hand_id, {got[0], got[1]}});
  }
  // Guards against two empty lists that would compare equal and prove nothing.
  EXPECT_GT(entries.size(), 1000u);
  const auto grid = core::display::range_grid(entries, entries.size(), rows.size(), true);
  const auto expected_grid =
      core::display::range_grid(expected_entries, expected_entries.size(), rows.size(), true);
  EXPECT_EQ(grid.caveat, expected_grid.caveat);
  EXPECT_EQ(grid.cells, expected_grid.cells);

  // The CSV bytes, as the whole document of the reference's texts.
  QStringList header;
  for (auto title : core::display::COLUMNS)
    header << QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  QList<QStringList> lines;
  std::vector<size_t> order;
  // Counts down without going below zero, which an unsigned index can't do: three rows give 2, 1,
  // 0. The expected lines are built in the same pass, so both sides follow one order.
  for (size_t i = rows.size(); i-- > 0;) {  // any order: oldest first
    order.push_back(i);
    QStringList fields;
    for (int col = 0; col < 22; ++col) {
      const auto& cells = reference[i].cells;
      std::string field;
      // A column holds a text, a set of cards or neither. Cards are joined with a single space and
      // a column with neither becomes an empty field.
      if (const auto t = cells.texts.find(col); t != cells.texts.end()) {
        field = t->second;
      } else if (const auto c = cells.cards.find(col); c != cells.cards.end()) {
        for (const auto& card : c->second) field += (field.empty() ? "" : " ") + card;
      }
      fields << QString::fromStdString(field);
    }
    lines << fields;
  }
  QTemporaryDir dir;
  const std::string path = dir.filePath("hands.csv").toStdString();
  EXPECT_EQ(write_csv_export(*table, order, path).title, "Export Complete");
  const QByteArray expected = kit::csv_document(header, lines);
  EXPECT_EQ(test::read_file(path), expected.toStdString());

  // One line of the list's own for both damaged hands (the missing one is simply not stored).
  const std::string log = test::read_file(data() / "qv_poker.log");
  const std::string line = "WARNING  " + std::string(LOGGER) +
                           ": Hand list shows 2 stored hand(s) as unavailable: their stored "
                           "data cannot be read\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The first and the last place of the logger's name are the same, so it stands in the log once:
  // one line for the whole load, not one for each damaged hand.
  EXPECT_EQ(log.find(std::string(LOGGER)), log.rfind(std::string(LOGGER)));
}

TEST_F(HandListEquality, TheHostHandsOverTheLoadersBatchesWholeAndEveryRowOnce) {
  const std::string hero(core::parsers::DEMO_HERO);
  const auto reference = test::reference_rows(stored_.path(), rows_, hero, "\u00a3");
  auto table = std::make_shared<core::display::HandListTable>(rows_);
  // The loader fills the table from its own threads once it is made; the loop after it waits for
  // more rows until the table is complete or has failed.
  auto loader = std::make_shared<ListLoader>(table, stored_.path(), hero, "\u00a3");
  while (!table->complete() && !table->failure()) table->wait_beyond(table->ready(), 1000);
  ASSERT_TRUE(table->complete());

  // A batch is handed over whole or not at all: asked with a part's end inside it, it is kept
  // for the part that reaches its end. It holds what the rows' own part would.
  EXPECT_FALSE(loader->take_chunk(0, 499));
  const auto first = loader->take_chunk(0, 500);
  ASSERT_TRUE(first);
  // A chunk is a pair of the row where it ends and its JSON text, the same text that `rows_part`
  // would write for that range.
  EXPECT_EQ(first->first, 500u);
  EXPECT_EQ(first->second, rows_part(*table, 0, 500));
  EXPECT_FALSE(loader->take_chunk(0, 500));  // once

  // The host writes the rows whose batch was taken and hands over the rest as written.
  HandListApi host(table, stored_.path(), hero, {}, loader);
  std::vector<test::PartRow> rows;
  std::vector<size_t> counts;
  for (size_t from = 0; from < table->size();) {
    const base::Json part = base::read_json(host.rows(from));
    ASSERT_EQ(part.at("from").get<size_t>(), from);
    size_t in_chunks = 0;
    for (const auto& chunk : part.at("chunks")) {
      const auto chunk_rows = test::part_rows(chunk);
      // The chunks of one answer must follow each other directly, each beginning where the last
      // ended.
      EXPECT_EQ(chunk.at("from").get<size_t>(), from + in_chunks);
      in_chunks += chunk_rows.size();
      rows.insert(rows.end(), chunk_rows.begin(), chunk_rows.end());
    }
    ASSERT_EQ(in_chunks, part.at("count").get<size_t>());
    // An answer of no rows would leave `from` where it is and the loop would run forever.
    ASSERT_GT(in_chunks, 0u);
    counts.push_back(in_chunks);
    from += in_chunks;
  }
  // Two calls are enough for the whole list once it is loaded: the small first part, then
  // everything after it in one answer.
  EXPECT_EQ(counts, (std::vector<size_t>{FIRST_PART_ROWS, table->size() - FIRST_PART_ROWS}));
  ASSERT_EQ(rows.size(), reference.size());
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], reference[i]) << i;
}

TEST(HandListLoader, APagesListLoadsOnAFewThreadsUntilThePageAsksBeyondItsFirstRows) {
  StoredHands stored;
  stored.store({showdown_hand("h1", "2024-01-01T00:00:00", {"A\u2660", "K\u2666"})});
  // Two batches a thread before the held rows, and one for each of twice as many after them.
  const size_t held_from = EARLY_LOAD_WORKERS * database::LOAD_BATCH * 2;
  std::vector<HandListRow> rows;
  for (size_t i = 0; i < 2 * held_from; ++i)
    rows.push_back({"r" + std::to_string(i), "2024-01-01T00:00:00", {}, {}, {}});
  auto table = std::make_shared<core::display::HandListTable>(rows);
  // Must be in place before the loader is made, or a thread could get past the held row first.
  test::HeldBatches held(held_from);
  LoaderOptions options;
  options.workers = 2 * EARLY_LOAD_WORKERS;
  auto loader = std::make_shared<ListLoader>(table, stored.path(), HERO, "$", options);
  HandListApi host(table, stored.path(), HERO, {}, loader);

  // The early threads load up to the held rows and each waits there; the others wait to start.
  EXPECT_TRUE(QTest::qWaitFor([&] { return table->ready() == held_from; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return held.waiting() == EARLY_LOAD_WORKERS; }, 10000));
  // The wait above ends as soon as the count is reached; this checks again that no further thread
  // has joined.
  EXPECT_EQ(held.waiting(), EARLY_LOAD_WORKERS);
  EXPECT_EQ(base::read_json(host.rows(0)).at("count"), static_cast<int>(FIRST_PART_ROWS));
  EXPECT_EQ(held.waiting(), EARLY_LOAD_WORKERS);  // the first rows alone widen nothing

  // Asked for the rows after them, every thread starts.
  EXPECT_EQ(base::read_json(host.rows(FIRST_PART_ROWS)).at("count"),
            static_cast<int>(held_from - FIRST_PART_ROWS));
  EXPECT_TRUE(QTest::qWaitFor([&] { return held.waiting() == 2 * EARLY_LOAD_WORKERS; }, 1500));
  // Lets the stopped threads go on; until then the table can't become complete.
  held.release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return table->complete(); }, 10000));
}

TEST_F(HandListEquality, ReplayingADamagedOrMissingHandDoesNothing) {
  ReplayRecorder recorder;
  // The table is empty on purpose: a replay looks the hand up in the database by its id and
  // doesn't need it in the list.
  const auto table = test::table_of({});
  HandListApi api(table, stored_.path(), std::string(core::parsers::DEMO_HERO));
  api.replay(bad_board_);
  api.replay(gone_);
  EXPECT_TRUE(recorder.replays().empty());
  // An intact hand through the same api, which shows that the recorder works and that the silence
  // above came from the hands.
  api.replay(rows_[0].hand_id);
  ASSERT_EQ(recorder.replays().size(), 1u);
  EXPECT_EQ(recorder.replays()[0].hand_ids, (std::vector<std::string>{rows_[0].hand_id}));
  EXPECT_EQ(recorder.replays()[0].hero, core::parsers::DEMO_HERO);
}

TEST(HandListLoad, ADatabaseThatCannotBeOpenedFailsBeforeAnyWindow) {
  // Built outside the check below, so making the payload doesn't open the database; the error
  // comes from `open_list`.
  const base::Json launch = launch_payload({{"h1", "", {}, {}, {}}}, "/no/such/folder/x.db", HERO,
                                           "VPIP", "$", std::nullopt, true);
  EXPECT_THROW(open_list(launch), database::SqliteError);
}

TEST(HandListPayload, ReadOnlyHandleOpensAnyPathAndWritesNothing) {
  // The characters ?, # and % have a meaning of their own in SQLite's URI filenames. A path that
  // holds them must still open the file it names and not one with a shortened name.
  for (const std::string name : {"a?b#c%d.db", "100% sure#1?.db", "plain.db"}) {
    StoredHands stored(name);
    stored.store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"})});
    const auto table = load_table(launch_of(stored.path(), stored.rows()));
    ASSERT_EQ(table->size(), 1u) << name;
    EXPECT_TRUE(table->view(0).available) << name;
    ReadOnlyDb db(stored.path());
    // The refusal must come from the connection itself, so the statement is one that would succeed
    // on a writable handle.
    EXPECT_THROW(db.conn.execute("DELETE FROM hands"), database::SqliteError) << name;
  }
  EXPECT_THROW(ReadOnlyDb("/no/such/folder/x.db"), database::SqliteError);
}

// ---------------------------------------------------------------------------------------------
// CSV.

// A table of three rows written by hand: texts with a comma, a quote, a formula-like name, a
// number text, badges, an empty cell and a missing hand's row.
std::shared_ptr<core::display::HandListTable> csv_fixture() {
  core::display::HandListCells first;
  for (int col = 0; col < 22; ++col) first.texts[col] = "t" + std::to_string(col);
  // The card columns give up their texts. Columns 6 and 10 get cards below, and 12 and 14 stay
  // with neither, which must come out as empty fields.
  for (int col : {6, 10, 12, 14}) first.texts.erase(col);
  first.texts[3] = "$-5.00";
  first.texts[5] = "One Pair, Queens";
  first.texts[9] = "";
  first.texts[16] = "=cmd";
  first.texts[17] = "say \"hi\"";
  first.texts[19] = "-3";
  first.cards = {{6, {"A\u2660", "K\u2666"}}, {10, {"Q\u2663", "7\u2666", "2\u2660"}}};
  first.position = "t7";
  first.hole_cards = {"A\u2660", "K\u2666"};
  core::display::HandListCells missing;
  missing.texts = {{0, "(hand data unavailable)"}};
  missing.available = false;
  core::display::HandListCells plain = first;
  plain.texts[16] = "@x+1";
  plain.texts[17] = "line\nbreak";
  plain.cards.clear();
  plain.hole_cards.clear();
  return test::table_of({first, missing, plain});
}

const char* HEADER_LINE =
    "Site,Date,Stake,Won,My C Won,Final Hand,Hole Cards,Position,Facing PF Action,PF Act,Flop,"
    "F Act,Turn,T Act,River,R Act,Winner,Winning Hand,Pot,Pot (BB),Rake,All-In Equity\r\n";

TEST(HandListCsv, LinesFollowTheOrderGiven) {
  const auto lines = csv_rows(*csv_fixture(), std::vector<size_t>{2, 0});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].front(), "Site");
  // Still the plain text here; the apostrophe put before such a value appears in the written file,
  // as the golden bytes show.
  EXPECT_EQ(lines[1][16], "@x+1");
  EXPECT_EQ(lines[2][6], "A\u2660 K\u2666");
  EXPECT_EQ(lines[2][10], "Q\u2663 7\u2666 2\u2660");
  EXPECT_EQ(lines[2][12], "");
  // No order given means the whole list as it stands: the titles and three rows.
  const auto all = csv_rows(*csv_fixture(), std::nullopt);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2][0], "(hand data unavailable)");
  EXPECT_EQ(all[2][1], "");
  EXPECT_THROW(csv_rows(*csv_fixture(), std::vector<size_t>{3}), std::out_of_range);
  // Rows not yet worked out cannot be written.
  core::display::HandListTable partial(std::vector<HandListRow>(2));
  // Row 1 exists in the list but has no cells yet. It is refused like an index outside the list
  // instead of being written as a blank line.
  partial.store(0, {core::display::HandListCells{}});
  EXPECT_THROW(csv_rows(partial, std::vector<size_t>{1}), std::out_of_range);
}

TEST(HandListCsv, GoldenBytes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("hands.csv").toStdString();
  const ExportMessage message = write_csv_export(*csv_fixture(), {0, 1, 2}, path);
  EXPECT_EQ(message.title, "Export Complete");
  EXPECT_EQ(message.text, "Exported 3 row(s) to:\n" + path);
  // Shows the quoting rules side by side: a comma puts the field in quotes, quotes inside are
  // doubled, and "=cmd" gets an apostrophe so that a spreadsheet takes it as text. "-3" and
  // "$-5.00" stay bare although they contain a minus sign.
  const std::string first =
      "t0,t1,t2,$-5.00,t4,\"One Pair, Queens\",A\u2660 K\u2666,t7,t8,,Q\u2663 7\u2666 2\u2660,t11,"
      ",t13,,t15,'=cmd,\"say \"\"hi\"\"\",t18,-3,t20,t21\r\n";
  // One text and 21 commas: a missing hand still fills all 22 columns.
  const std::string missing = "(hand data unavailable),,,,,,,,,,,,,,,,,,,,,\r\n";
  // The line break inside the quoted field stays a bare \n, while the record itself ends in \r\n.
  const std::string plain =
      "t0,t1,t2,$-5.00,t4,\"One Pair, Queens\",,t7,t8,,,t11,,t13,,t15,'@x+1,\"line\nbreak\",t18,"
      "-3,t20,t21\r\n";
  // The file begins with the UTF-8 byte order mark, by which spreadsheet programs recognise the
  // encoding of the suit signs.
  EXPECT_EQ(test::read_file(path),
            std::string("\xef\xbb\xbf") + HEADER_LINE + first + missing + plain);
}

TEST(HandListCsv, NoRowShownWritesTheTitlesAlone) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("none.csv").toStdString();
  // An empty order exports no row. It is not the same as the missing order that `csv_rows` reads
  // as the whole list.
  const ExportMessage message = write_csv_export(*csv_fixture(), {}, path);
  EXPECT_EQ(message.title, "Export Complete");
  EXPECT_EQ(message.text, "Exported 0 row(s) to:\n" + path);
  EXPECT_EQ(test::read_file(path), std::string("\xef\xbb\xbf") + HEADER_LINE);
}

// Writes beyond a few bytes fail while it lives, as on a full disk (root ignores permissions).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. It is ignored before the limit is set, so that a write
    // past the limit returns an error instead.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard one stays, because an ordinary user could not raise
    // it again afterwards.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler, so there is no moment in which an oversized
    // write could kill the process.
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
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // export starts.
  std::ofstream(path, std::ios::binary) << "earlier";
  ExportMessage message;
  {
    // The title line alone is longer than 64 bytes, so the write fails partway. The limit holds
    // for the whole process, so the block ends it before the checks.
    FileSizeLimit limit(64);
    message = write_csv_export(*csv_fixture(), {0, 1, 2}, path);
  }
  EXPECT_EQ(message.title, "Export Failed");
  EXPECT_EQ(message.text.rfind("Couldn't write the file:\n", 0), 0u) << message.text;
  // Some reason must follow the fixed first line; its wording depends on the system and isn't
  // compared.
  EXPECT_GT(message.text.size(), std::string("Couldn't write the file:\n").size());
  EXPECT_EQ(test::read_file(path), "earlier");

  const std::string folder = dir.filePath("no-such-folder/hands.csv").toStdString();
  EXPECT_EQ(write_csv_export(*csv_fixture(), {0}, folder).title, "Export Failed");
}

TEST(HandListCsv, ExportAsksForTheFileAndReportsOrCancels) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.csv");
  HandListApi api(csv_fixture(), "unused.db", HERO);
  kit::QueuedAsker asker;
  // The answers are used up in order: the first dialog is closed, the second picks the path.
  asker.queue(kit::Answer::close());
  asker.queue(kit::Answer::choose(path));
  // Closing the dialog is a cancel, not a failure: no message comes back and no file is made.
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
  // Still two questions, so the index was checked before a third dialog could open.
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
  HandListApi api(test::table_of({}), stored.path(), HERO);
  // The order is the caller's, not the dates'. The unknown id is dropped and the second "h1" is
  // too, which leaves h3, h1, h2.
  api.replay_many({"h3", "nope", "h1", "h2", "h1"});
  // With no stored hand left, or none asked for, no replay is opened, so the single one recorded
  // below is the first call's.
  api.replay_many({"nope", "gone"});
  api.replay_many({});
  const auto replays = recorder.replays();
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_EQ(replays[0].hand_ids, (std::vector<std::string>{"h3", "h1", "h2"}));
  EXPECT_EQ(replays[0].start_index, 0u);
  EXPECT_EQ(replays[0].hero, HERO);
}

TEST(HandListPage, TemplateFillsEveryPlaceInOrder) {
  // The title holds a placeholder's own text. It must come out as it went in, so a value that has
  // been filled in is not searched for places again.
  base::Json payload = {{"title", "<b>A & B</b> {{payload}}"}, {"count", 0}};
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
  // The positions are compared because order matters to the browser: the style belongs in the
  // head, and the page's own script comes before the filter script.
  EXPECT_LT(style, page.find("</head>"));
  EXPECT_LT(button, range);
  EXPECT_LT(page.find("<div id=\"layout\">"), panel);
  EXPECT_LT(panel, main);
  EXPECT_LT(page_script, script);
  EXPECT_EQ(page.find("{{filter"), std::string::npos);
}

}  // namespace
}  // namespace quillrake::ui::web::hand_list_web
