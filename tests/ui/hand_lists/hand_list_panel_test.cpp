// The Qt hand-list panel, its grid popup and the card badges, offscreen on temporary databases.
#include "ui/hand_lists/hand_list_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/data_home.h"
#include "config/logging.h"
#include "core/parsers/demo_hands.h"
#include "test_paths.h"
#include "ui/hand_lists/card_badges.h"
#include "ui/hand_lists/cell_label.h"
#include "ui/hand_lists/hand_list_model.h"
#include "ui/hand_lists/range_grid_widget.h"
#include "ui/kit/queued_asker.h"
#include "ui/kit/theme.h"
#include "ui/web/hand_list_fixtures.h"

namespace quillrake::ui::hand_lists {
namespace {

using models::HandListRow;
using test::HERO;
using test::ReplayRecorder;
using test::showdown_hand;
using test::StoredHands;

// Makes rows whose ids are never stored, so the panel finds no hand behind them. All share one
// time, earlier than the March 2024 hands stored beside them, which puts them last in a
// newest-first list. Ids run from "gone-0" to "gone-" plus n - 1.
std::vector<HandListRow> missing_rows(int n) {
  std::vector<HandListRow> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({"gone-" + std::to_string(i), "2024-01-01T00:00:00", std::nullopt, std::nullopt,
                    std::nullopt});
  return rows;
}

// A database of hands for the panel, and the panel over all of Hero's hands in it; the data
// folder (and so the log) is a temporary one.
class HandListPanelTest : public test::DataHomeTest {
 protected:
  // Writes the hands first and then opens a new connection, replacing any earlier one, so a test
  // calls this before panel() builds on the connection.
  void store(const std::vector<models::Hand>& hands) {
    stored_.store(hands);
    db_ = std::make_unique<database::PokerDatabase>(stored_.path());
  }
  // Opens the database itself when store() was not called. The fixture keeps one panel at a time:
  // a second call destroys the first panel, and the pointer handed out for it dangles from then
  // on.
  HandListPanel* panel(std::vector<HandListRow> rows, bool embedded = false) {
    if (!db_) db_ = std::make_unique<database::PokerDatabase>(stored_.path());
    panel_ = std::make_unique<HandListPanel>(std::move(rows), *db_, HERO, "VPIP", "$", nullptr,
                                             embedded);
    return panel_.get();
  }
  // Counts the rows of the table's own model, those left after the position filter. The panel's
  // model() counts the whole list whatever is filtered.
  int shown_rows(HandListPanel* p) { return p->table()->model()->rowCount(); }

  // Members are destroyed in reverse order, so the panel goes first, then the connection it was
  // built on, then the stored database under both. Keep this order when adding a member.
  StoredHands stored_;
  std::unique_ptr<database::PokerDatabase> db_;
  std::unique_ptr<HandListPanel> panel_;
};

// The expected heights fit the header plus 30 px a row plus 4, held between 120 and 520. Three
// rows give 30 + 90 + 4 = 124; two give 94 and are raised to 120; 16 rows under a 36 px header
// give exactly 520, and 100 rows are cut to it.
TEST(EmbeddedHeight, HeaderPlusRowsBetweenTheBounds) {
  EXPECT_EQ(embedded_table_height(30, 0), 120);
  EXPECT_EQ(embedded_table_height(30, 2), 120);
  EXPECT_EQ(embedded_table_height(30, 3), 124);
  EXPECT_EQ(embedded_table_height(36, 16), 520);
  EXPECT_EQ(embedded_table_height(36, 100), 520);
}

TEST_F(HandListPanelTest, EmbeddedTableFitsItsRowsBetween120And520) {
  store({});
  HandListPanel* two = panel(missing_rows(2), true);
  EXPECT_EQ(two->table()->height(), 120);
  // Equal minimum and maximum heights mean the table is fixed, so a surrounding layout can't
  // stretch or squeeze it.
  EXPECT_EQ(two->table()->minimumHeight(), two->table()->maximumHeight());
  // This call destroys the panel behind "two", so nothing may read that pointer below here.
  HandListPanel* hundred = panel(missing_rows(100), true);
  EXPECT_EQ(hundred->table()->height(), 520);
  // The panel is sized and shown so that the table is laid out and its scroll range worked out. A
  // hundred rows at 30 px need 3000 px, far more than the 520 there are.
  hundred->resize(1500, 700);
  hundred->show();
  EXPECT_GT(hundred->table()->verticalScrollBar()->maximum(), 0);
  HandListPanel* free = panel(missing_rows(2), false);
  EXPECT_NE(free->table()->minimumHeight(), free->table()->maximumHeight());
}

TEST_F(HandListPanelTest, TableHasTheColumnsRowsAndCells) {
  // The second hand names Bob as the winner, while the first leaves the winner to the default,
  // Hero. That gives the Won column one loss and one win to colour.
  store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
         showdown_hand("h2", "2024-03-02T10:00:00", {"Q\u2665", "Q\u2663"}, "Bob", "Bob")});
  std::vector<HandListRow> rows = stored_.rows();
  rows.push_back(missing_rows(1).front());
  HandListPanel* p = panel(rows);
  QTableView* t = p->table();
  const QAbstractItemModel* m = p->model();
  // Reads the panel's full model rather than the table's filtered one, so row numbers here are
  // places in the whole sorted list, hidden rows included.
  const auto data = [&](int row, int col, int role = Qt::DisplayRole) {
    return m->index(row, col).data(role);
  };
  ASSERT_EQ(m->columnCount(), 22);
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(t->model()->headerData(6, Qt::Horizontal).toString(), "Hole Cards");
  EXPECT_EQ(t->columnWidth(5), 130);
  EXPECT_EQ(t->rowHeight(0), 30);
  EXPECT_FALSE(t->verticalHeader()->isVisible());
  EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(t->alternatingRowColors());
  EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_EQ(p->heading()->text(), "VPIP  \u00b7  3 hands  \u00b7  double-click to replay");
  EXPECT_EQ(p->heading()->textFormat(), Qt::PlainText);
  EXPECT_EQ(p->range_button()->toolTip().toStdString(), std::string(core::display::RANGE_TOOLTIP));
  EXPECT_EQ(p->range_button()->text(), "\u25a6 Range Grid");
  EXPECT_EQ(p->export_button()->text(), "Export to CSV...");
  EXPECT_EQ(p->range_button()->cursor().shape(), Qt::PointingHandCursor);

  // Newest first: h2 (lost to Bob), h1, then the missing hand.
  EXPECT_EQ(p->rows()[0].hand_id, "h2");
  // Column 3 is the amount won: red for the lost hand in row 0, green for the won hand in row 1.
  EXPECT_EQ(data(0, 3, Qt::ForegroundRole).value<QColor>(), QColor("#f85149"));
  EXPECT_EQ(data(1, 3, Qt::ForegroundRole).value<QColor>(), QColor("#3fb950"));
  EXPECT_EQ(data(1, 0, Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignCenter));
  EXPECT_EQ(data(1, 16).toString(), HERO);
  // Card cells: the cards as the cell's text (what an export writes) and as badges drawn where
  // card_row would place them.
  EXPECT_EQ(data(1, 6).toString(), "A\u2660 K\u2666");
  // The same cell answers two roles: one joined string for display and a list with one entry per
  // card, which is what tells the badges apart.
  EXPECT_EQ(data(1, 6, CARDS_ROLE).toStringList(), (QStringList{"A\u2660", "K\u2666"}));
  EXPECT_EQ(data(1, 10, CARDS_ROLE).toStringList().size(), 3);
  EXPECT_EQ(data(1, 12).toString(), "9\u2665");
  EXPECT_NE(qobject_cast<CardBadgeDelegate*>(t->itemDelegateForColumn(6)), nullptr);
  // Qt returns null for a column without a delegate of its own, so this shows that column 7 is
  // drawn as ordinary text.
  EXPECT_EQ(t->itemDelegateForColumn(7), nullptr);
  p->resize(1500, 400);
  p->show();
  // This index belongs to the table's filtered model. Both stored hands share a position and the
  // missing one sorts last, so row 1 is h1 here as well as in the full model.
  const QRect cell = t->visualRect(t->model()->index(1, 6));
  const QImage image = t->viewport()->grab().toImage();
  const auto at = [&](int dx, int dy) {
    return image.pixelColor(cell.left() + dx, cell.top() + dy).name().toStdString();
  };
  // Badges are 26 px wide with a 2 px margin and 2 px gaps. The spade's covers x 2 to 27, so x 15,
  // near its top edge, shows the tile above the text. The diamond's starts at 2 + 28 = 30 and is
  // sampled 3 px in. It ends before x 56, so x 61 must show the cell and not a badge.
  EXPECT_EQ(at(2 + 13, 2 + 2), "#e6edf3");        // the spade's badge
  EXPECT_EQ(at(2 + 28 + 3, 2 + 10), "#388bfd");   // the diamond's, 2 px to its right
  EXPECT_NE(at(2 + 28 + 26 + 5, 12), "#388bfd");  // nothing after the last badge

  // The missing hand: only its first cell, left-aligned.
  EXPECT_EQ(data(2, 0).toString(), "(hand data unavailable)");
  EXPECT_EQ(data(2, 0, Qt::TextAlignmentRole).toInt(),
            static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
  // An invalid value is stricter than an empty string: the model must give nothing at all for
  // these cells, neither text nor colour.
  for (int col = 1; col < 22; ++col) {
    EXPECT_FALSE(data(2, col).isValid()) << col;
    EXPECT_FALSE(data(2, col, Qt::ForegroundRole).isValid()) << col;
  }
  // A missing hand has no seat to report, so its position is a dash, which matches no position
  // offered in the filter.
  EXPECT_EQ(p->position_of(2), "\u2014");
}

TEST_F(HandListPanelTest, TheNarrowColumnsTitlesFitTheirColumns) {
  store({});
  HandListPanel* p = panel(missing_rows(1));
  p->setStyleSheet(kit::STYLE);  // the header's type and padding as the window gives them
  p->resize(1500, 400);
  p->show();
  QHeaderView* header = p->table()->horizontalHeader();
  // The header's type as the style gives its sections (12 px, semibold), in the font it resolves
  // to here: each title within its column less the section's padding, so none is cut.
  QFont font = header->font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  const QFontMetrics metrics(font);
  for (int col : {6, 7, 9}) {
    const QString title = p->model()->headerData(col, Qt::Horizontal).toString();
    // Padding is taken off twice, for the left and the right side. A title as wide as what remains
    // still fits, hence less than or equal.
    EXPECT_LE(metrics.horizontalAdvance(title), p->table()->columnWidth(col) - 2 * HEADER_PADDING_X)
        << title.toStdString();
  }
}

TEST_F(HandListPanelTest, ADamagedHandShowsUnavailableAndIsLoggedOnce) {
  // Logging is set up before the panel exists, since the warning is written while the panel loads
  // and is read back from the log file below.
  config::configure_logging();
  store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
         showdown_hand("h2", "2024-03-02T10:00:00", {"Q\u2665", "Q\u2663"}),
         showdown_hand("h3", "2024-03-03T10:00:00", {"J\u2665", "J\u2663"})});
  // Two kinds of damage: a board whose list and string are never closed, and a time that can't be
  // parsed. Both hands stay in the database, so they are found but can't be read, unlike a hand
  // that is gone.
  stored_.damage("UPDATE hands SET board = '[\"A' WHERE hand_id = ?", "h2");
  stored_.damage("UPDATE hands SET played_at = 'not a time' WHERE hand_id = ?", "h3");
  HandListPanel* p = panel(stored_.rows());
  const QAbstractItemModel* m = p->model();
  ASSERT_EQ(m->rowCount(), 3);
  int unavailable = 0;
  for (int row = 0; row < 3; ++row) {
    // Goes by the hand's id and not by its place, so the check doesn't depend on where a hand with
    // an unreadable time is sorted.
    const bool damaged = p->rows()[static_cast<size_t>(row)].hand_id != "h1";
    EXPECT_EQ(m->index(row, 0).data().toString() == "(hand data unavailable)", damaged) << row;
    unavailable += damaged ? 1 : 0;
  }
  EXPECT_EQ(unavailable, 2);
  const std::string log = test::read_file(data() / "qv_poker.log");
  const std::string line =
      "WARNING  ui.hand_list_panel: Hand list shows 2 stored hand(s) as unavailable: their "
      "stored data cannot be read\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // First and last occurrence being the same means the logger's name appears once: one line covers
  // both hands. The check before it rules out that both searches found nothing.
  EXPECT_EQ(log.find("ui.hand_list_panel"), log.rfind("ui.hand_list_panel"));
}

TEST_F(HandListPanelTest, OnePositionIsSelectedAndHidesTheRowsWithoutIt) {
  store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
         showdown_hand("h2", "2024-03-02T10:00:00", {"A\u2665", "K\u2663"})});
  std::vector<HandListRow> rows = stored_.rows();
  rows.push_back(missing_rows(1).front());
  HandListPanel* p = panel(rows);
  QComboBox* combo = p->position_combo();
  // Two stored hands on one seat and a missing one give two entries, "All Positions" and "BTN";
  // the missing hand's dash adds none. With a single position to choose from, the panel selects it
  // from the start.
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "All Positions");
  EXPECT_EQ(combo->currentText(), "BTN");
  // The missing hand is row 2 of the full list, and row_shown() takes such a row number even when
  // the table no longer has the row.
  EXPECT_FALSE(p->row_shown(2));
  EXPECT_EQ(shown_rows(p), 2);
  combo->setCurrentIndex(0);
  EXPECT_EQ(shown_rows(p), 3);
}

TEST_F(HandListPanelTest, PositionsAreSortedAsTextAndFilterTheRows) {
  // The last argument decides Hero's position. It is 1 for t1 and t2 alone, which is why choosing
  // "BTN" below leaves two of the four rows.
  store({showdown_hand("b1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}, "Bob", HERO, 2),
         showdown_hand("t1", "2024-03-02T10:00:00", {"A\u2665", "K\u2663"}, "Bob", HERO, 1),
         showdown_hand("s1", "2024-03-03T10:00:00", {"A\u2665", "K\u2663"}, "Bob", HERO, 3),
         showdown_hand("t2", "2024-03-04T10:00:00", {"A\u2665", "K\u2663"}, "Bob", HERO, 1)});
  HandListPanel* p = panel(stored_.rows());
  QComboBox* combo = p->position_combo();
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  // Plain text order, not seating order: "BB" comes before "BTN" because B sorts before T. "All
  // Positions" stays first, outside the sorting.
  EXPECT_EQ(items, (QStringList{"All Positions", "BB", "BTN", "SB"}));
  // With more than one position present nothing is preselected, so all four rows start out shown.
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(shown_rows(p), 4);
  combo->setCurrentText("BTN");
  EXPECT_EQ(shown_rows(p), 2);
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(p->row_shown(row), p->position_of(row) == "BTN") << row;
}

TEST_F(HandListPanelTest, GridToggledByItsButtonClosedByTheComboAndMixedOnlyOnAllPositions) {
  store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
         showdown_hand("h2", "2024-03-02T10:00:00", {"A\u2665", "K\u2663"})});
  std::vector<HandListRow> rows = stored_.rows();
  rows.push_back(missing_rows(1).front());
  HandListPanel* p = panel(rows);
  p->resize(1500, 640);
  p->show();
  // The caveat numbers below rely on this preselection: "BTN" leaves two rows, both with cards,
  // and the grid isn't called mixed.
  ASSERT_EQ(p->position_combo()->currentText(), "BTN");
  QTest::mouseClick(p->range_button(), Qt::LeftButton);
  ASSERT_NE(p->popup(), nullptr);
  EXPECT_TRUE(p->popup()->isVisible());
  EXPECT_EQ(p->popup()->windowType(), Qt::Tool);
  EXPECT_TRUE(p->popup()->windowFlags().testFlag(Qt::FramelessWindowHint));
  // The popup's top left corner sits on the button's bottom left corner, in screen coordinates
  // because the popup is a window of its own.
  EXPECT_EQ(p->popup()->pos(),
            p->range_button()->mapToGlobal(QPoint(0, p->range_button()->height())));
  EXPECT_EQ(p->popup()->caveat()->text().toStdString(), core::display::grid_caveat(2, 2, false));
  EXPECT_EQ(p->popup()->caveat()->width(), 390);
  EXPECT_TRUE(p->popup()->caveat()->wordWrap());
  QTest::mouseClick(p->range_button(), Qt::LeftButton);
  EXPECT_EQ(p->popup(), nullptr);

  // On "All Positions" the grid is called mixed even though every row is from one seat.
  p->toggle_range_grid();
  ASSERT_NE(p->popup(), nullptr);
  // popup() turns null as soon as the grid is closed, but the widget itself may live until the
  // event loop runs. The guarded pointer follows the widget, and the wait below proves that it
  // really is destroyed.
  QPointer<RangeGridPopup> open = p->popup();
  p->position_combo()->setCurrentIndex(0);
  EXPECT_EQ(p->popup(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 10000));
  p->toggle_range_grid();
  ASSERT_NE(p->popup(), nullptr);
  // Now three rows are counted but only two have cards, since the missing hand shows under "All
  // Positions".
  EXPECT_EQ(p->popup()->caveat()->text().toStdString(), core::display::grid_caveat(2, 3, true));
}

TEST_F(HandListPanelTest, CellsReplayTheirHandsAndDoNothingWhenTheyAreGone) {
  store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
         showdown_hand("h2", "2024-03-02T10:00:00", {"A\u2665", "K\u2663"}),
         showdown_hand("h3", "2024-03-03T10:00:00", {"Q\u2665", "Q\u2663"})});
  HandListPanel* p = panel(stored_.rows());
  p->show();
  // The recorder has to exist before the first click, so that each replay asked for is caught and
  // can be counted.
  ReplayRecorder recorder;
  p->toggle_range_grid();
  ASSERT_NE(p->popup(), nullptr);
  // Ace of spades with king of diamonds and ace of hearts with king of clubs are both offsuit, so
  // h1 and h2 share the "AKo" cell.
  CellLabel* akos = p->popup()->grid()->cell("AKo");
  CellLabel* qq = p->popup()->grid()->cell("QQ");
  ASSERT_NE(akos, nullptr);
  ASSERT_TRUE(akos->clickable());
  EXPECT_EQ(akos->cursor().shape(), Qt::PointingHandCursor);

  // The queen hand is gone meanwhile: its cell does nothing and the popup stays.
  stored_.forget("h3");
  QTest::mouseClick(qq, Qt::LeftButton);
  EXPECT_TRUE(recorder.replays().empty());
  ASSERT_NE(p->popup(), nullptr);
  EXPECT_TRUE(p->popup()->isVisible());

  QTest::mouseClick(akos, Qt::LeftButton);
  const auto replays = recorder.replays();
  ASSERT_EQ(replays.size(), 1u);
  // The ids come newest first, as in the list, and the replay starts at the first of them. The
  // popup closes once a replay starts, so the cell pointers must not be used after this click.
  EXPECT_EQ(replays[0].hand_ids, (std::vector<std::string>{"h2", "h1"}));
  EXPECT_EQ(replays[0].start_index, 0u);
  EXPECT_EQ(replays[0].hero, HERO);
  EXPECT_EQ(p->popup(), nullptr);
}

TEST_F(HandListPanelTest, DoubleClickReplaysTheRowsHandUnlessItIsGone) {
  store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"})});
  std::vector<HandListRow> rows = stored_.rows();
  rows.push_back(missing_rows(1).front());
  HandListPanel* p = panel(rows);
  ReplayRecorder recorder;
  // On "All Positions", the view's rows are the list's.
  p->position_combo()->setCurrentIndex(0);
  // The signal is emitted directly, so no mouse position is needed. Row 1 is the missing hand and
  // starts nothing; row 0 is h1. The differing columns show that any cell of a row stands for its
  // hand.
  Q_EMIT p->table()->doubleClicked(p->table()->model()->index(1, 3));
  EXPECT_TRUE(recorder.replays().empty());
  Q_EMIT p->table()->doubleClicked(p->table()->model()->index(0, 5));
  ASSERT_EQ(recorder.replays().size(), 1u);
  EXPECT_EQ(recorder.replays()[0].hand_ids, (std::vector<std::string>{"h1"}));
}

TEST_F(HandListPanelTest, ExportWritesEveryRowHiddenOnesToo) {
  // A player name beginning with "=" would be taken for a formula by a spreadsheet. The export is
  // expected to write it as '=cmd, with an apostrophe in front.
  store({showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}, "=cmd", "=cmd"),
         showdown_hand("h2", "2024-03-02T10:00:00", {"A\u2665", "K\u2663"})});
  std::vector<HandListRow> rows = stored_.rows();
  rows.push_back(missing_rows(1).front());
  HandListPanel* p = panel(rows);
  ASSERT_EQ(p->position_combo()->currentText(), "BTN");
  ASSERT_FALSE(p->row_shown(2));
  QTemporaryDir dir;
  const QString path = dir.filePath("hands.csv");
  kit::QueuedAsker asker;
  // Answers are used in the order queued: the path for the save dialog, then OK for the message
  // that the export is complete.
  asker.queue(kit::Answer::choose(path));
  asker.queue(kit::Answer::press(kit::StandardButton::ok));
  EXPECT_TRUE(p->export_csv());
  ASSERT_EQ(asker.asked().size(), 2u);
  EXPECT_EQ(asker.asked()[0].file.start, "hands.csv");
  EXPECT_EQ(asker.asked()[1].title(), "Export Complete");
  EXPECT_EQ(asker.asked()[1].message.text, "Exported 3 row(s) to:\n" + path);
  const std::string csv = test::read_file(path.toStdString());
  // Searching backwards from offset 0 can only match at the start, so this is a "starts with"
  // test: the UTF-8 byte order mark, then the header line.
  EXPECT_EQ(csv.rfind("\xef\xbb\xbfSite,Date,Stake,Won,", 0), 0u);
  EXPECT_NE(csv.find(",A\u2660 K\u2666,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",'=cmd,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n(hand data unavailable),,"), std::string::npos) << csv;
  size_t lines = 0;
  for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
    ++lines;
  // One header line and three rows, each ended by CRLF, make four, including the row the position
  // filter hides.
  EXPECT_EQ(lines, 4u);
}

TEST_F(HandListPanelTest, AListHeldInTheMiddleShowsItsFirstRowsAndWaitsForTheRest) {
  const std::string hero(core::parsers::DEMO_HERO);
  stored_.store(core::parsers::generate_demo_hands(1300, 9), hero);
  const std::vector<HandListRow> rows = stored_.rows(hero);
  ASSERT_EQ(rows.size(), 1300u);
  // A damaged hand in a batch after the hold, and one gone from the database.
  const auto ordered = core::display::sort_rows(rows);
  // The rows were read before this damage, so the list still names all 1300 hands and the panel
  // only finds the trouble when it loads them.
  stored_.damage("UPDATE hands SET board = '[\"A' WHERE hand_id = ?", ordered[777].hand_id);
  stored_.forget(ordered[1100].hand_id);
  db_ = std::make_unique<database::PokerDatabase>(stored_.path());
  QTemporaryDir dir;
  const QString path = dir.filePath("hands.csv");
  kit::QueuedAsker asker;

  std::unique_ptr<HandListPanel> p;  // goes after the hold is let go
  // Declared after the panel's pointer and so destroyed before it: if an assertion ends the test
  // early, the hold is let go first and the panel isn't torn down while batches are still held.
  test::HeldBatches held(500);
  p = std::make_unique<HandListPanel>(rows, *db_, QString::fromStdString(hero), "VPIP", "$",
                                      nullptr, true);
  p->resize(1500, 640);
  p->show();
  // The newest batch shows under the loading line while the rest are held.
  EXPECT_TRUE(p->loading());
  EXPECT_EQ(p->model()->rowCount(), 500);
  EXPECT_FALSE(p->loading_label()->isHidden());
  EXPECT_EQ(p->loading_label()->text(), "Loading 1300 hands\u2026");
  EXPECT_EQ(p->table()->height(), 520);  // fitted to the whole list, not to the rows in
  // The date cell joins the first ten characters of the time with the five after the "T":
  // "2024-03-01T10:00:00" becomes "2024-03-01 10:00".
  EXPECT_EQ(p->model()->index(0, 1).data().toString().toStdString(),
            ordered[0].played_at.substr(0, 10) + " " + ordered[0].played_at.substr(11, 5));

  // The window answers: the table scrolls, and a position filters the rows in so far.
  QScrollBar* bar = p->table()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  QComboBox* combo = p->position_combo();
  // More than two entries means at least two real positions among the loaded rows, so choosing one
  // is bound to hide some. The bounds on shown_meanwhile depend on that.
  ASSERT_GT(combo->count(), 2);
  combo->setCurrentIndex(1);
  const QString chosen = combo->currentText();
  const int shown_meanwhile = shown_rows(p.get());
  EXPECT_GT(shown_meanwhile, 0);
  EXPECT_LT(shown_meanwhile, 500);

  // The grid and an export asked meanwhile wait, with their note.
  p->toggle_range_grid();
  EXPECT_EQ(p->popup(), nullptr);
  EXPECT_TRUE(p->loading_label()->text().endsWith("the grid opens once all are in"));
  // The answers are queued before the hold ends, because the postponed export asks its questions
  // on its own once the last rows are in.
  asker.queue(kit::Answer::choose(path));
  asker.queue(kit::Answer::press(kit::StandardButton::ok));
  // False here means the export was not written now. No dialog has appeared, yet the request is
  // kept, as the two questions counted after the load show.
  EXPECT_FALSE(p->export_csv());
  EXPECT_TRUE(asker.asked().empty());
  // Batches are still waiting at this point, so the row count of 500 is due to the hold and not to
  // a slow loader.
  EXPECT_GT(held.waiting(), 0);
  EXPECT_EQ(p->model()->rowCount(), 500);

  held.release();
  // Waiting this way runs the event loop, which lets the remaining batches reach the panel; a
  // blocking sleep would not.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p->loading(); }, 120000));
  EXPECT_EQ(p->model()->rowCount(), 1300);
  EXPECT_TRUE(p->loading_label()->isHidden());
  EXPECT_EQ(combo->currentText(), chosen);
  size_t shown = 0;
  size_t with_cards = 0;
  // Counts the chosen position's rows and those with two hole cards straight from the finished
  // table, to have figures for the filter and the grid's caveat that come from neither of them.
  for (int row = 0; row < 1300; ++row) {
    if (p->position_of(row) != chosen.toStdString()) continue;
    ++shown;
    with_cards +=
        core::display::split_cards(p->model()->table().view(static_cast<size_t>(row)).hole)
            .size() == 2;
  }
  EXPECT_EQ(static_cast<size_t>(shown_rows(p.get())), shown);
  EXPECT_GT(shown, static_cast<size_t>(shown_meanwhile));
  // The grid opened over every row of the chosen position, and the export wrote every row.
  ASSERT_NE(p->popup(), nullptr);
  EXPECT_EQ(p->popup()->caveat()->text().toStdString(),
            core::display::grid_caveat(with_cards, shown, false));
  ASSERT_EQ(asker.asked().size(), 2u);
  EXPECT_EQ(asker.asked()[1].message.text, "Exported 1300 row(s) to:\n" + path);

  // Every row's cells are those of the all-at-once build, the damaged and missing hands' rows
  // unavailable in their places.
  const auto whole = web::hand_list_web::load_table(web::hand_list_web::launch_payload(
      rows, stored_.path(), hero, "VPIP", "$", std::nullopt, true));
  const auto& table = p->model()->table();
  ASSERT_EQ(table.size(), whole->size());
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table.packed(i), whole->packed(i)) << i;
  for (int index : {777, 1100}) {
    EXPECT_EQ(p->rows()[static_cast<size_t>(index)].hand_id,
              ordered[static_cast<size_t>(index)].hand_id);
    EXPECT_EQ(p->model()->index(index, 0).data().toString(), "(hand data unavailable)");
  }
}

TEST_F(HandListPanelTest, ALoadThatCannotStartSaysWhyAndOpensNothing) {
  store({});
  // The file goes while the main connection stays open: the loader cannot open it again.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(stored_.path() + suffix);
  HandListPanel* p = panel(missing_rows(3));
  // The failure is already known when the constructor returns: loading is over, no rows came in,
  // and the loading label stays visible to carry the reason.
  EXPECT_FALSE(p->loading());
  EXPECT_EQ(p->model()->rowCount(), 0);
  EXPECT_FALSE(p->loading_label()->isHidden());
  EXPECT_TRUE(p->loading_label()->text().startsWith("Couldn't load the hands: "))
      << p->loading_label()->text().toStdString();
  // Neither the grid nor an export works on the part of the list there is.
  p->toggle_range_grid();
  EXPECT_EQ(p->popup(), nullptr);
  kit::QueuedAsker asker;
  // No answer is queued, and none is needed: the export has to refuse before it asks for a path.
  EXPECT_FALSE(p->export_csv());
  EXPECT_TRUE(asker.asked().empty());
}

TEST(HandListDialog, WrapsOnePanelInTheAppStyle) {
  StoredHands stored;
  stored.store({});
  database::PokerDatabase db(stored.path());
  // The title holds markup on purpose. The window title keeps it as it is and the heading puts it
  // in capitals, tags included, so both show the tags as text instead of turning bold.
  HandListDialog dialog(missing_rows(4), db, HERO, "<b>VPIP</b>");
  EXPECT_EQ(dialog.windowTitle(), "<b>VPIP</b> \u2014 4 hands");
  EXPECT_EQ(dialog.size(), QSize(1500, 640));
  EXPECT_EQ(dialog.styleSheet(), kit::STYLE);
  EXPECT_EQ(dialog.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
  ASSERT_NE(dialog.panel(), nullptr);
  // Read straight after construction with no events processed, so a list this short is complete by
  // the time the constructor returns.
  EXPECT_EQ(dialog.panel()->model()->rowCount(), 4);
  EXPECT_EQ(dialog.panel()->heading()->text(),
            "<B>VPIP</B>  \u00b7  4 hands  \u00b7  double-click to replay");
}

// ---------------------------------------------------------------------------------------------
// Badges and the grid.

struct BadgeCase {
  const char* name;
  // The card is its rank followed by a suit symbol. The two colours below are the expected hex
  // strings, compared as text as well as by drawn pixel.
  const char* card;
  const char* background;
  const char* foreground;
};
// GoogleTest finds this by argument lookup and prints the case's name in failures in place of the
// struct's raw bytes.
void PrintTo(const BadgeCase& c, std::ostream* os) { *os << c.name; }

class Badge : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(Badge, ColouredBySuit) {
  const BadgeCase& c = GetParam();
  EXPECT_STREQ(badge_background(c.card), c.background);
  EXPECT_STREQ(badge_foreground(c.card), c.foreground);
  // The label is made without a parent, so the test owns it and frees it through the smart
  // pointer.
  std::unique_ptr<QLabel> label(mini_card(c.card));
  EXPECT_EQ(label->text().toStdString(), c.card);
  EXPECT_EQ(label->size(), QSize(26, 20));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  const QImage image = label->grab().toImage();
  // The corner is rounded away; a point near the left edge, between corners, is the tile.
  EXPECT_EQ(image.pixelColor(image.width() / 13, image.height() / 2), QColor(c.background))
      << image.pixelColor(image.width() / 13, image.height() / 2).name().toStdString();
}

// The heart covers a rank of two characters, so the suit can't be read from a fixed place. The
// last card has no known suit: it gets the same background as spades but white text.
INSTANTIATE_TEST_SUITE_P(Suits, Badge,
                         ::testing::Values(BadgeCase{"clubs", "A\u2663", "#3fb950", "#ffffff"},
                                           BadgeCase{"diamonds", "K\u2666", "#388bfd", "#ffffff"},
                                           BadgeCase{"hearts", "10\u2665", "#f85149", "#ffffff"},
                                           BadgeCase{"spades", "2\u2660", "#e6edf3", "#0d1117"},
                                           BadgeCase{"anything_else", "Xx", "#e6edf3", "#ffffff"}),
                         test::CaseName{});

TEST(CardRow, BadgesInOrderOnATransparentRow) {
  std::unique_ptr<QWidget> row(card_row({"Q\u2663", "7\u2666", "2\u2660"}));
  const auto labels = row->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 3);
  EXPECT_EQ(labels[0]->text(), "Q\u2663");
  EXPECT_EQ(labels[2]->text(), "2\u2660");
  EXPECT_EQ(row->layout()->contentsMargins(), QMargins(2, 2, 2, 2));
  EXPECT_EQ(row->layout()->spacing(), 2);
  // Three badges end at 2 + 3 * 26 + 2 * 2 = 84 px, so x 190 lies on bare row. Zero alpha there
  // lets the table's row colour show through.
  row->resize(200, 24);
  EXPECT_EQ(row->grab().toImage().pixelColor(190, 12).alpha(), 0);
}

TEST(RangeGridWidgetTest, SeenCellsAreClickableAndCarryTheirIds) {
  // The second hand lists its king first, yet it belongs in the same suited cell as the first.
  // Every class of starting hand has a cell, seen or not: 13 by 13 ranks make 169.
  RangeGridWidget grid({{"h1", {"A\u2660", "K\u2660"}},
                        {"h2", {"K\u2665", "A\u2665"}},
                        {"h3", {"7\u2663", "7\u2666"}}});
  ASSERT_EQ(grid.cell_data().size(), 169u);
  auto* layout = qobject_cast<QGridLayout*>(grid.layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->spacing(), 1);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
  // Ranks run from ace at 0 to deuce at 12 both ways. Row 0, column 1 is ace with king, suited
  // above the diagonal, and pairs lie on the diagonal, down to "22" in the last corner.
  EXPECT_EQ(layout->itemAtPosition(0, 1)->widget(), grid.cell("AKs"));
  EXPECT_EQ(layout->itemAtPosition(12, 12)->widget(), grid.cell("22"));
  CellLabel* aks = grid.cell("AKs");
  CellLabel* sevens = grid.cell("77");
  CellLabel* deuces = grid.cell("22");
  EXPECT_EQ(aks->size(), QSize(30, 30));
  EXPECT_EQ(aks->toolTip(), "AKs \u2014 seen 2x \u2014 click to replay hands");
  EXPECT_EQ(sevens->toolTip(), "77 \u2014 seen 1x \u2014 click to replay hand");
  EXPECT_EQ(deuces->toolTip(), "22");
  EXPECT_FALSE(deuces->clickable());
  EXPECT_NE(aks->styleSheet().indexOf("#3fb950"), -1);
  EXPECT_NE(aks->styleSheet().indexOf("font-weight: 700"), -1);
  EXPECT_NE(deuces->styleSheet().indexOf("#21262d"), -1);
  EXPECT_NE(deuces->styleSheet().indexOf("font-weight: 400"), -1);

  QStringList got;
  QString notation;
  // The slot only records what arrived, so a notation still empty after the first two clicks
  // proves that neither an unseen cell nor the right button emits the signal.
  QObject::connect(&grid, &RangeGridWidget::cell_clicked,
                   [&](const QString& n, const QStringList& ids) {
                     notation = n;
                     got = ids;
                   });
  QTest::mouseClick(deuces, Qt::LeftButton);
  EXPECT_TRUE(notation.isEmpty());
  QTest::mouseClick(aks, Qt::RightButton);
  EXPECT_TRUE(notation.isEmpty());
  QTest::mouseClick(aks, Qt::LeftButton);
  EXPECT_EQ(notation, "AKs");
  // The ids keep the order in which the hands were given to the grid.
  EXPECT_EQ(got, (QStringList{"h1", "h2"}));
}

TEST(CellLabelTest, APressWhoseSlotDestroysTheLabelIsLeftAlone) {
  // The frame is a bare pointer because the slot below deletes it, and the label with it as its
  // child. Owning either one in the test as well would free it twice.
  auto* frame = new QWidget;
  auto* cell = new CellLabel("AA", frame);
  cell->set_clickable(true);
  int clicks = 0;
  // The label is destroyed while it is still inside its own press handler. The handler may
  // therefore touch nothing of the label after emitting the signal.
  QObject::connect(cell, &CellLabel::clicked, [&] {
    ++clicks;
    delete frame;  // the grid closes on the spot
  });
  QPointer<CellLabel> watch(cell);
  // Only a press is sent, not a full click: the signal comes on the press, and afterwards there is
  // no label left to receive the release.
  QTest::mousePress(cell, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(watch.isNull());

  // A label is not clickable until set_clickable(true) is called, so the same press emits nothing
  // here.
  CellLabel plain("22");
  int plain_clicks = 0;
  QObject::connect(&plain, &CellLabel::clicked, [&] { ++plain_clicks; });
  QTest::mousePress(&plain, Qt::LeftButton);
  EXPECT_EQ(plain_clicks, 0);
  // QTest keeps a held button for the tests after this one (the first press's label is gone).
  QTest::mouseRelease(&plain, Qt::LeftButton);
  EXPECT_EQ(plain.textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace quillrake::ui::hand_lists
