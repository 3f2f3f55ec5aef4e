// The By Position table: its cells, headers, rows and widths, the frozen chip column, the
// inline drill-down, the CSV header and the column picker.
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "config/settings.h"
#include "core/analysis/stat_registry.h"
#include "stats_fixture.h"
#include "ui/hand_lists/hand_list_panel.h"
#include "ui/kit/table_export.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/position_table.h"
#include "ui/pages/stats/stat_picker_dialog.h"

namespace quillrake::ui::stats {
namespace {

using test_support::StatsPageTest;

// ---- cells -------------------------------------------------------------------------------

struct CellCase {
  const char* name;
  // Looked up among the built columns, so a key that position_columns does not return stops the
  // test before any cell is formatted.
  const char* key;  // the column's value key; "" for the Hands column
  // With no value the key stays out of the map altogether, which is how the dash case is made.
  std::optional<double> value;
  // Seen only in the Hands case, where 12345 must come out as "12,345"; that column has no key and
  // takes nothing from the values map.
  long long hands;
  const char* currency;
  // UTF-8 text, since it can hold a pound sign or a long dash. Money puts the sign after the
  // symbol, so -12.5 in dollars is "$-12.50", and zero counts as a plus.
  const char* text;
  std::optional<const char*> color;  // none: the table's own
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of its raw bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class PositionCell : public ::testing::TestWithParam<CellCase> {};

// Builds the real columns, picks one by its key and formats a row of just that column, so each
// case checks one cell on its own.
TEST_P(PositionCell, ShowsItsTextInItsColour) {
  const CellCase& c = GetParam();
  // The three statistics cover the three kinds of drawing: a percentage with a band, a percentage
  // without one and a plain number.
  const std::vector<PositionColumn> all = position_columns({"vpip", "total_afq", "total_af"});
  const std::string key = c.key;
  const auto column = std::find_if(all.begin(), all.end(), [&](const PositionColumn& col) {
    // An empty key in the case stands for the column whose own key is unset. Among the columns
    // built here that is Hands alone.
    return key.empty() ? !col.key : col.key == key;
  });
  // Must be an ASSERT, because the iterator is dereferenced below.
  ASSERT_NE(column, all.end());
  std::map<std::string, std::optional<double>> values;
  if (!key.empty() && c.value) values[key] = c.value;
  const std::vector<CellText> cells = format_position_cells(
      {*column}, values, c.hands, base::ReportingCurrency(std::string(c.currency)));
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].text, QString::fromUtf8(c.text));
  // A case without a colour demands that the cell carries none, so the table's own colour applies;
  // a cell that names the default colour explicitly would fail.
  if (c.color) {
    ASSERT_TRUE(cells[0].color.has_value());
    // Both sides are lowered, so the hex digits of a colour may be written in either case.
    EXPECT_EQ(cells[0].color->toLower(), QString::fromUtf8(*c.color).toLower());
  } else {
    EXPECT_FALSE(cells[0].color.has_value());
  }
}

// VPIP's band is 22..26, so its margin is 2: orange to 20 and to 28, red beyond.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PositionCell,
    ::testing::Values(
        CellCase{"HandsGrouped", "", std::nullopt, 12345, "£", "12,345", std::nullopt},
        CellCase{"MoneyLoss", "profit", -12.5, 3, "$", "$-12.50", kit::RED},
        CellCase{"MoneyZeroIsGreen", "profit", 0.0, 3, "£", "£+0.00", kit::GREEN},
        CellCase{"MoneyGrouped", "profit", 1234.5, 3, "$", "$+1,234.50", kit::GREEN},
        CellCase{"SignedLoss", "bb_per_hand", -0.305, 3, "£", "-0.30", kit::RED},
        CellCase{"SignedWin", "bb_per_hand", 1.5, 3, "£", "+1.50", kit::GREEN},
        CellCase{"MissingIsADash", "bb_per_hand", std::nullopt, 0, "£", "—", kit::DIM},
        CellCase{"Plain", "total_af", 2.314, 3, "£", "2.31", kit::TEXT},
        CellCase{"OnTheLowBound", "vpip", 22.0, 3, "£", "22.00%", kit::GREEN},
        CellCase{"OnTheHighBound", "vpip", 26.0, 3, "£", "26.00%", kit::GREEN},
        CellCase{"OrangeLow", "vpip", 20.0, 3, "£", "20.00%", kit::ORANGE},
        CellCase{"OrangeHigh", "vpip", 28.0, 3, "£", "28.00%", kit::ORANGE},
        CellCase{"RedLow", "vpip", 19.99, 3, "£", "19.99%", kit::RED},
        CellCase{"RedHigh", "vpip", 28.01, 3, "£", "28.01%", kit::RED},
        CellCase{"NoBand", "total_afq", 46.63, 3, "£", "46.63%", "#d8dee9"}),
    [](const ::testing::TestParamInfo<CellCase>& param) { return std::string(param.param.name); });

// ---- headers, columns and rows -------------------------------------------------------------

struct WrapCase {
  const char* label;
  const char* wrapped;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.label; }

class WrapHeader : public ::testing::TestWithParam<WrapCase> {};

// The wrapped text is compared whole, so the break must replace the space at the chosen gap, and a
// label without a space must come back unchanged.
TEST_P(WrapHeader, SplitsAtTheGapThatMakesTheLongerLineShortest) {
  EXPECT_EQ(wrap_header(QString::fromUtf8(GetParam().label)),
            QString::fromUtf8(GetParam().wrapped));
}

// "My C Won" can split 2 and 5 characters or 4 and 3; the longer lines are 5 and 4, so the second
// gap wins. "Fold to Cbet" gives 4 and 7 or 7 and 4, a tie, and "ab c de" ties at 4; in both the
// first gap is taken.
INSTANTIATE_TEST_SUITE_P(
    Labels, WrapHeader,
    ::testing::Values(WrapCase{"My C Won", "My C\nWon"}, WrapCase{"Fold to Cbet", "Fold\nto Cbet"},
                      WrapCase{"bb/Hand", "bb/Hand"}, WrapCase{"Fold 3-Bet", "Fold\n3-Bet"},
                      WrapCase{"a b c d", "a b\nc d"}, WrapCase{"ab c de", "ab\nc de"}));

// An id missing from the registry is dropped without leaving a gap, and PFR stays ahead of VPIP as
// given, although the registry has VPIP first.
TEST(PositionColumns, FixedColumnsThenTheKnownIdsInTheGivenOrder) {
  const std::vector<PositionColumn> columns = position_columns({"pfr", "gone", "vpip"});
  // Three fixed columns and the two known ids; the ASSERT also guards the indexing below.
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_EQ(columns[0], (PositionColumn{"Hands", std::nullopt, "int"}));
  EXPECT_EQ(columns[1], (PositionColumn{"My C Won", "profit", "money"}));
  EXPECT_EQ(columns[2], (PositionColumn{"bb/Hand", "bb_per_hand", "signed"}));
  EXPECT_EQ(columns[3], (PositionColumn{"PFR", "pfr", "pct"}));
  EXPECT_EQ(columns[4], (PositionColumn{"VPIP", "vpip", "pct"}));
}

// EP2 is not one of the table's own positions, so it follows BB instead of being lost. The order
// in which the positions are entered plays no part.
TEST(PositionRows, TableOrderFirstThenTheOthers) {
  database::PositionBreakdown breakdown;
  // Indexing alone inserts an empty entry, which is enough because only the position names matter
  // here.
  for (const char* p : {"BB", "EP2", "UTG", "SB", "BTN"}) breakdown[p];
  EXPECT_EQ(position_rows(breakdown), (std::vector<std::string>{"UTG", "BTN", "SB", "BB", "EP2"}));
  EXPECT_TRUE(position_rows({}).empty());
}

// ---- the drawn table -----------------------------------------------------------------------

class PositionPageTest : public StatsPageTest {
 protected:
  // Finds a button by its exact text, or returns null. isVisibleTo asks only whether something
  // below the scroll area hides the button, so this works even in a test that never shows the
  // container, and hidden buttons with the same text are passed over.
  QPushButton* button(const QString& text) const {
    for (QPushButton* b : tab->position_scroll->widget()->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisibleTo(tab->position_scroll)) return b;
    return nullptr;
  }
  // Searches afresh on each call, because a drill-down or a redraw can replace or remove the
  // panel. Null means that there is no drill-down area or that it holds no panel, so callers check
  // before they read.
  hand_lists::HandListPanel* drill_panel() const {
    return tab->position_drilldown()
               ? tab->position_drilldown()->findChild<hand_lists::HandListPanel*>()
               : nullptr;
  }
};

TEST_F(PositionPageTest, SixChipsOverABoldAllRowWithMeasuredColumns) {
  StatsTab& stats = make_tab();
  stats.show();
  // By Position has to be the current page before the load arrives, since a load leaves the table
  // undrawn while another sub-page is open.
  stats.sub_tabs->setCurrentWidget(stats.position_scroll);
  refresh();
  QTableWidget* table = stats.position_table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(stats.position_row_labels(),
            (std::vector<std::string>{"UTG", "MP", "CO", "BTN", "SB", "BB", "ALL"}));
  ASSERT_EQ(table->rowCount(), 7);
  ASSERT_EQ(table->columnCount(), 24);  // Position, three fixed, twenty statistics
  // Columns 0 and 1, Position and Hands, have no value key. The fixed columns end at 3, so index 4
  // is the first chosen statistic.
  EXPECT_EQ(stats.position_col_stat_ids()[0], std::nullopt);
  EXPECT_EQ(stats.position_col_stat_ids()[1], std::nullopt);
  EXPECT_EQ(stats.position_col_stat_ids()[2], "profit");
  EXPECT_EQ(stats.position_col_stat_ids()[4], "bb100");

  EXPECT_TRUE(table->item(6, 0)->font().bold());
  EXPECT_TRUE(table->item(6, 1)->font().bold());
  EXPECT_FALSE(table->item(0, 1)->font().bold());
  // All the hands that the fixture imports.
  EXPECT_EQ(table->item(6, 1)->text(), QStringLiteral("300"));
  // Each hand is counted at one position, so the six rows must add up to the ALL row. toLongLong
  // does not accept "1,234", but with 300 hands in total no count reaches a thousands separator.
  long long sum = 0;
  for (int r = 0; r < 6; ++r) sum += table->item(r, 1)->text().toLongLong();
  EXPECT_EQ(sum, 300);

  QTableView* frozen = stats.position_frozen();
  ASSERT_NE(frozen, nullptr);
  for (int r = 0; r < 6; ++r) {
    // The frozen view is asked with an index of the table's own model, so this also shows that
    // both views share that model.
    QWidget* holder = frozen->indexWidget(table->model()->index(r, 0));
    ASSERT_NE(holder, nullptr) << r;
    const QLabel* chip = holder->findChild<QLabel*>();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), table->item(r, 0)->text());
    // The item keeps its text for labels and export but draws it fully transparent, so that it
    // does not show behind the chip.
    EXPECT_EQ(table->item(r, 0)->foreground().color().alpha(), 0);
  }
  // The ALL row has no chip; its name is the item's own text.
  EXPECT_EQ(frozen->indexWidget(table->model()->index(6, 0)), nullptr);
  EXPECT_EQ(table->item(6, 0)->text(), QStringLiteral("ALL"));

  // Headers: two lines where they wrap, the one-line label as the tooltip.
  EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("My C\nWon"));
  EXPECT_EQ(table->horizontalHeaderItem(2)->toolTip(), QStringLiteral("My C Won"));
  EXPECT_EQ(table->horizontalHeaderItem(3)->toolTip(), QStringLiteral("bb/Hand"));
  // The expected widths are measured with the same font as the page uses, so the test does not
  // depend on which fonts are installed.
  const QFontMetrics metrics(position_measure_font());
  // A column is as wide as the wider of its header and a sample cell text, plus 34 pixels.
  EXPECT_EQ(table->columnWidth(0), std::max(metrics.horizontalAdvance(QStringLiteral("Position")),
                                            metrics.horizontalAdvance(QStringLiteral("BTN/SB"))) +
                                       34);
  // A wrapped header counts by its longer line, here "My C", not by the whole label. The sample
  // amount is a fixed text, so the width does not follow the loaded money values.
  EXPECT_EQ(table->columnWidth(2),
            std::max(metrics.horizontalAdvance(QStringLiteral("My C")),
                     metrics.horizontalAdvance(QStringLiteral("-$9,999.99"))) +
                34);
  const int header = table->horizontalHeader()->height();
  // Seven rows of 32 pixels and 16 more make 240 below the header, so the height follows the row
  // count and every row fits.
  EXPECT_EQ(table->height(), header + 7 * 32 + 16);

  // The CSV header keeps the line break inside a quoted field.
  const QStringList headers = kit::header_texts(table);
  EXPECT_EQ(kit::csv_line(headers.mid(0, 3)), QStringLiteral("Position,Hands,\"My C\nWon\""));
}

// With no hands there are no position rows, yet the ALL row is still drawn, so the table never has
// zero rows.
TEST_F(PositionPageTest, AnEmptyScopeShowsTheAllRowAndThePeriodMessage) {
  StatsTab& stats = make_tab();
  stats.sub_tabs->setCurrentWidget(stats.position_scroll);
  // The demo hands begin in 2026, so this period matches none of them.
  refresh({2020, 1, 1}, {2020, 1, 2});
  EXPECT_EQ(stats.position_row_labels(), std::vector<std::string>{"ALL"});
  QTableWidget* table = stats.position_table();
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("0"));
  // A sum over no hands is a real zero and is drawn as money, while a per-hand average has no
  // value and becomes a dash.
  EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("£+0.00"));
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("—"));
  bool message = false;
  for (QLabel* label : stats.position_scroll->widget()->findChildren<QLabel*>())
    message = message || label->text() == QStringLiteral(
                                              "No hands match the current Period / "
                                              "Stakes / Site filter — try widening it.");
  EXPECT_TRUE(message);
}

// Double-clicking a chip lists every hand of that position under the table; a money column
// lists nothing; a statistic lists its hands at the row's position; any new drawing closes it.
TEST_F(PositionPageTest, ADrillDownListsTheCellsHandsUnderTheTable) {
  StatsTab& stats = make_tab();
  stats.show();
  stats.sub_tabs->setCurrentWidget(stats.position_scroll);
  refresh();
  QTableWidget* table = stats.position_table();
  QTableView* frozen = stats.position_frozen();
  // The area for the drill-down exists as soon as the table is drawn and stays hidden until a cell
  // is opened.
  EXPECT_TRUE(stats.position_drilldown()->isHidden());

  // Row 3 is BTN, after UTG, MP and CO. Its count is read before the drill-down so that it can be
  // compared with the listed hands.
  const long long btn_hands = table->item(3, 1)->text().toLongLong();
  // Emitted on the frozen view, because that is the view that lies over the first column and
  // receives the clicks; the signal has to be passed on to the table's handler.
  Q_EMIT frozen->doubleClicked(table->model()->index(3, 0));
  QApplication::processEvents();
  ASSERT_NE(drill_panel(), nullptr) << "the chip's double-click did not reach the table";
  EXPECT_FALSE(stats.position_drilldown()->isHidden());
  EXPECT_TRUE(drill_panel()->heading()->text().startsWith(QStringLiteral("ALL HANDS — BTN  ·")))
      << drill_panel()->heading()->text().toStdString();
  EXPECT_EQ(static_cast<long long>(drill_panel()->rows().size()), btn_hands);

  hand_lists::HandListPanel* before = drill_panel();
  Q_EMIT table->cellDoubleClicked(3, 2);  // My C Won
  Q_EMIT table->cellDoubleClicked(3, 3);  // bb/Hand
  QApplication::processEvents();
  // The same pointer shows that the two money columns neither closed the open list nor built a new
  // one.
  EXPECT_EQ(drill_panel(), before);

  // Looked up by id, so the test does not depend on where the default order puts VPIP. Comparing
  // these iterators needs position_col_stat_ids() to return the same container on each call.
  const int vpip = static_cast<int>(std::find(stats.position_col_stat_ids().begin(),
                                              stats.position_col_stat_ids().end(),
                                              std::optional<std::string>("vpip")) -
                                    stats.position_col_stat_ids().begin());
  Q_EMIT table->cellDoubleClicked(3, vpip);
  // Carries out pending deleteLater calls, so that drill_panel() cannot find an old panel that is
  // only waiting to be deleted.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(drill_panel(), nullptr);
  EXPECT_TRUE(drill_panel()->heading()->text().startsWith(QStringLiteral("VPIP — BTN  ·")));
  const auto& btn = stats.last_result()->hero_by_position.at("BTN");
  // The share times its opportunities gives the number of hands: 25% of 40 would be 10 rows. Half
  // a hand of tolerance absorbs rounding in the percentage without letting a whole hand go
  // missing.
  EXPECT_NEAR(static_cast<double>(drill_panel()->rows().size()),
              *btn.values.at("vpip") / 100.0 * static_cast<double>(btn.opp_counts.at("vpip")), 0.5);

  // Row 6 is ALL and column 1 is Hands, so the list has no position limit and its heading names
  // none.
  Q_EMIT table->cellDoubleClicked(6, 1);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(drill_panel()->heading()->text().startsWith(QStringLiteral("ALL HANDS  ·")));
  EXPECT_EQ(drill_panel()->rows().size(), 300u);

  refresh();
  EXPECT_TRUE(stats.position_drilldown()->isHidden());
  EXPECT_EQ(drill_panel(), nullptr);
}

TEST_F(PositionPageTest, CustomiseStoresTheColumnsInRegistryOrderAndRedraws) {
  StatsTab& stats = make_tab();
  stats.sub_tabs->setCurrentWidget(stats.position_scroll);
  refresh();
  QString title;
  // Called in place of showing the dialog, so the choices are made while the dialog is alive and
  // the returned code acts as the user's OK.
  answer = [&](QDialog& dialog) {
    title = dialog.windowTitle();
    auto& picker = static_cast<StatPickerDialog&>(dialog);
    // Reset comes first so that the outcome is known: the twenty default columns, less the one
    // unchecked next.
    picker.reset_button()->click();
    picker.box("squeeze")->setChecked(false);
    return static_cast<int>(QDialog::Accepted);
  };
  const int renders = stats.render_count();
  QPushButton* customise = button(QStringLiteral("Customise"));
  ASSERT_NE(customise, nullptr);
  // The whole chain of dialog, storing and redrawing runs inside this click, so the results can be
  // checked without settle().
  customise->click();
  EXPECT_EQ(title, QStringLiteral("Customise By Position Columns"));
  // One redraw of the kept load is enough; a second one would mean that the table was drawn twice
  // for one choice.
  EXPECT_EQ(stats.render_count(), renders + 1);
  const std::optional<config::StringList> stored = config::get_position_table_stat_ids();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 19u);
  // The page's own list and the stored one must agree, otherwise the next start would show other
  // columns.
  EXPECT_EQ(stats.position_stat_ids(), *stored);
  // Position and the three fixed columns, plus 19 statistics.
  EXPECT_EQ(stats.position_table()->columnCount(), 23);
  EXPECT_EQ(std::find(stored->begin(), stored->end(), "squeeze"), stored->end());
}

}  // namespace
}  // namespace quillrake::ui::stats
