// The By Position filters: the docked panel and its remembered open state, the debounced
// reload, dropping an outdated result, the filtered table's tooltips and messages.
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <mutex>

#include "config/logging.h"
#include "config/saved_filters.h"
#include "database/hand_filter.h"
#include "database/query_lock.h"
#include "stats_fixture.h"
#include "test_paths.h"
#include "ui/filters/filter_panel.h"
#include "ui/filters/filters_button.h"
#include "ui/hand_lists/hand_list_panel.h"
#include "ui/pages/stats/dock_placer.h"

namespace quillrake::ui::stats {
namespace {

using test_support::HERO;
using test_support::LIMIT_MS;
using test_support::StatsPageTest;

database::HandFilterSpec spec_of(const char* json) { return database::HandFilterSpec::parse(json); }

class PositionFiltersTest : public StatsPageTest {
 protected:
  /// The container on its By Position page, where the player sets the filters.
  StatsTab& make_position_tab() {
    StatsTab& stats = make_tab();
    stats.sub_tabs->setCurrentWidget(stats.position_scroll);
    return stats;
  }

  bool page_says(const QString& text) const {
    for (QLabel* label : tab->position_scroll->widget()->findChildren<QLabel*>())
      if (label->text() == text && !label->isHidden()) return true;
    return false;
  }
};

TEST_F(PositionFiltersTest, ThePanelDocksBesideTheContentAndFollowsResizes) {
  StatsTab& stats = make_tab();
  stats.show();
  stats.sub_tabs->setCurrentWidget(stats.position_scroll);
  refresh();
  EXPECT_FALSE(stats.position_filters_open());
  auto* scroll = static_cast<ScrollPage*>(stats.position_scroll);
  EXPECT_EQ(scroll->viewportMargins(), QMargins());

  stats.show_position_filters(true);
  settle();
  filters::FilterPanel* panel = stats.position_filters;
  const auto check = [&] {
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(16, 16));
    EXPECT_EQ(panel->height(), scroll->height() - 32);
    EXPECT_EQ(scroll->viewportMargins(), QMargins(panel->width() + 16, 0, 0, 0));
  };
  check();
  EXPECT_TRUE(stats.position_filters_button()->isChecked());
  EXPECT_TRUE(config::get_panel_open("by_position", false));
  stats.resize(1100, 700);
  QApplication::processEvents();
  check();

  stats.show_position_filters(false);
  EXPECT_EQ(scroll->viewportMargins(), QMargins());
  EXPECT_FALSE(stats.position_filters_button()->isChecked());
  EXPECT_FALSE(config::get_panel_open("by_position", true));
}

// A restart opens the panel as it was left, with no filter; the first load fills the panel's
// summary although another page is on screen, and By Position then shows the Filters button
// checked.
TEST_F(PositionFiltersTest, ARestartReopensThePanelUnfilteredAndFillsItsSummary) {
  config::set_panel_open("by_position", true);
  StatsTab& stats = make_tab();
  stats.show();
  EXPECT_TRUE(stats.position_filters_open());
  EXPECT_TRUE(stats.position_filter().empty());
  refresh();
  EXPECT_EQ(stats.position_filters->summary_label()->text().contains(QStringLiteral("300")), true)
      << stats.position_filters->summary_label()->text().toStdString();
  stats.sub_tabs->setCurrentWidget(stats.position_scroll);
  ASSERT_NE(stats.position_filters_button(), nullptr);
  EXPECT_TRUE(stats.position_filters_button()->isChecked());
  EXPECT_EQ(stats.position_table()->item(0, 1)->toolTip(), QString())
      << "an unfiltered table compared itself";
}

// A burst of five changes, each well inside 150 ms of the last, reloads once after the last.
TEST_F(PositionFiltersTest, FiveQuickEditsMakeOneReload) {
  StatsTab& stats = make_position_tab();
  refresh();
  const int reloads = stats.position_reloads();
  EXPECT_EQ(stats.position_debounce()->interval(), 150);
  EXPECT_TRUE(stats.position_debounce()->isSingleShot());
  const char* specs[] = {R"({"pot_type": ["3bet"]})", R"({"pot_type": ["srp"]})",
                         R"({"pot_type": ["3bet", "srp"]})", R"({"pot_type": ["4bet"]})",
                         R"({"pot_type": ["3bet"]})"};
  for (const char* json : specs) {
    stats.position_filters->load_spec(spec_of(json));
    QTest::qWait(10);
    EXPECT_EQ(stats.position_reloads(), reloads) << "a reload started inside the burst";
  }
  EXPECT_TRUE(stats.position_debounce()->isActive());
  settle();
  EXPECT_EQ(stats.position_reloads(), reloads + 1);
  EXPECT_EQ(stats.position_filter(), stats.position_filters->spec());
  EXPECT_EQ(stats.position_filters_button()->count(), 1);
}

// A result loaded for a filter the player has since changed is not drawn; the busy strip stays
// on for the reload that follows.
TEST_F(PositionFiltersTest, AResultForAnOlderFilterIsDropped) {
  StatsTab& stats = make_position_tab();
  refresh();
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["3bet"]})"));
  stats.position_debounce()->stop();
  stats.refresh_position_filtered();
  const int drawings = stats.position_drawings();
  const auto all_hands = [&] {
    QTableWidget* table = stats.position_table();
    return table->item(table->rowCount() - 1, 1)->text();
  };
  const QString all_before = all_hands();
  // The load's result is delivered only when events run, so the filter changes before it lands.
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["srp"]})"));
  stats.position_debounce()->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kit::has_running_async_work(&stats); }, LIMIT_MS));
  QApplication::processEvents();
  EXPECT_EQ(stats.position_drawings(), drawings) << "the outdated result was drawn";
  EXPECT_EQ(all_hands(), all_before);
  EXPECT_TRUE(stats.position_filters->busy());

  stats.refresh_position_filtered();
  settle();
  EXPECT_EQ(stats.position_drawings(), drawings + 1);
  EXPECT_NE(all_hands(), all_before);
  EXPECT_FALSE(stats.position_filters->busy());
}

// A filter that matches no hands: only the ALL row, the filters message, and tooltips with the
// unfiltered numbers. Clearing it draws the unfiltered table without tooltips.
TEST_F(PositionFiltersTest, AFilterMatchingNothingComparesWithTheUnfilteredNumbers) {
  StatsTab& stats = make_position_tab();
  refresh();
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["limped"]})"));
  settle();
  ASSERT_FALSE(stats.position_filter().empty());
  EXPECT_EQ(stats.position_row_labels(), std::vector<std::string>{"ALL"});
  QTableWidget* table = stats.position_table();
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("0"));
  EXPECT_EQ(table->item(0, 1)->toolTip(), QStringLiteral("0 with these filters\n300 without them"));
  EXPECT_TRUE(page_says(QStringLiteral("No hands match these filters — loosen or remove one.")));

  stats.position_filters->clear_all();
  settle();
  EXPECT_TRUE(stats.position_filter().empty());
  EXPECT_EQ(stats.position_row_labels().size(), 7u);
  EXPECT_EQ(stats.position_table()->item(6, 1)->toolTip(), QString());
}

// A set filter narrows every row and the ALL row, keeps the filter through a new load of the
// filter bar, and the drill-down lists the filtered hands.
TEST_F(PositionFiltersTest, AFilterNarrowsTheRowsAndTheDrillDown) {
  StatsTab& stats = make_position_tab();
  refresh();
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["3bet"]})"));
  settle();
  QTableWidget* table = stats.position_table();
  const long long all = table->item(table->rowCount() - 1, 1)->text().toLongLong();
  EXPECT_GT(all, 0);
  EXPECT_LT(all, 300);
  long long sum = 0;
  for (int r = 0; r + 1 < table->rowCount(); ++r) sum += table->item(r, 1)->text().toLongLong();
  EXPECT_EQ(sum, all);
  EXPECT_TRUE(table->item(table->rowCount() - 1, 1)
                  ->toolTip()
                  .endsWith(QStringLiteral("300 without them")));

  Q_EMIT table->cellDoubleClicked(table->rowCount() - 1, 0);
  QApplication::processEvents();
  auto* panel = stats.position_drilldown()->findChild<hand_lists::HandListPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->heading()->text().startsWith(QStringLiteral("ALL HANDS (FILTERED)  ·")));
  EXPECT_EQ(static_cast<long long>(panel->rows().size()), all);

  refresh({2000, 1, 1}, {2030, 1, 1});
  EXPECT_FALSE(stats.position_filter().empty());
  EXPECT_EQ(stats.position_table()->item(stats.position_table()->rowCount() - 1, 1)->text(),
            QString::number(all));
}

// A failed reload ends the busy state, says so in the log and leaves the table as it was.
TEST_F(PositionFiltersTest, AFailedReloadIsLoggedAndKeepsTheTable) {
  config::configure_logging();
  StatsTab& stats = make_position_tab();
  refresh();
  QTableWidget* before = stats.position_table();
  const int drawings = stats.position_drawings();
  db->conn.execute("DROP TABLE hand_player_stats");
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["3bet"]})"));
  settle();
  EXPECT_FALSE(stats.position_filters->busy());
  EXPECT_EQ(stats.position_table(), before);
  EXPECT_EQ(stats.position_drawings(), drawings);
  const std::string log = quillrake::test::read_file(config::log_path());
  EXPECT_NE(log.find("WARNING  ui.position_filters: By Position filters failed: "),
            std::string::npos)
      << log;
}

TEST_F(PositionFiltersTest, SavedFilterCountsAreTheHandsTheFilterKeeps) {
  StatsTab& stats = make_position_tab();
  refresh();
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["3bet"]})"));
  settle();
  const QString all =
      stats.position_table()->item(stats.position_table()->rowCount() - 1, 1)->text();
  EXPECT_EQ(QString::number(stats.count_saved_filter(spec_of(R"({"pot_type": ["3bet"]})"))), all);
  EXPECT_EQ(stats.count_saved_filter(database::HandFilterSpec::object()), 300);
}

// A new drawing with the columns and rows of the table on the page refills that table instead
// of building another. It must then look and read just as a table newly drawn with the same
// numbers, whatever the player did to the old one: a selected cell, a scroll sideways, a widened
// column, an open drill-down.
struct RefillCase {
  const char* name;
  const char* first;  // the filter of the table refilled (null: none)
  const char* then;   // the filter it is refilled for (null: none)
  bool panel_open;
  bool touched;
};
void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }

class RefilledTable : public PositionFiltersTest,
                      public ::testing::WithParamInterface<RefillCase> {};

TEST_P(RefilledTable, IsWhatANewTableWouldBe) {
  const RefillCase& c = GetParam();
  config::set_panel_open("by_position", c.panel_open);
  StatsTab& stats = make_position_tab();
  stats.show();
  if (c.first) stats.position_filters->load_spec(spec_of(c.first));
  refresh();
  QTableWidget* table = stats.position_table();
  ASSERT_NE(table, nullptr);
  if (c.touched) {
    table->setCurrentCell(2, 4);
    table->setColumnWidth(3, 260);
    table->horizontalScrollBar()->setValue(120);
    Q_EMIT table->cellDoubleClicked(1, 0);
    QApplication::processEvents();
    ASSERT_FALSE(stats.position_drilldown()->isHidden());
  }
  const int drawings = stats.position_drawings();
  if (c.then)
    stats.position_filters->load_spec(spec_of(c.then));
  else
    stats.position_filters->clear_all();
  settle();
  ASSERT_EQ(stats.position_drawings(), drawings + 1);
  EXPECT_EQ(stats.position_table(), table) << "a new table was built";

  StatsTab fresh(HERO, *db, QStringLiteral("£"));
  fresh.resize(stats.size());
  fresh.sub_tabs->setCurrentWidget(fresh.position_scroll);
  fresh.show();
  if (c.then) fresh.position_filters->load_spec(spec_of(c.then));
  fresh.refresh(*db, HERO, {2000, 1, 1}, {2030, 1, 1}, QStringLiteral("£"), std::nullopt,
                std::nullopt, QStringLiteral("cash"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !kit::has_running_async_work(&fresh) && !fresh.position_debounce()->isActive();
      },
      LIMIT_MS));
  QApplication::processEvents();

  const QImage seen = stats.position_scroll->grab().toImage();
  const QImage expected = fresh.position_scroll->grab().toImage();
  ASSERT_FALSE(seen.isNull());
  EXPECT_TRUE(seen == expected) << "the refilled table looks different";
  QTableWidget* a = stats.position_table();
  QTableWidget* b = fresh.position_table();
  ASSERT_EQ(a->rowCount(), b->rowCount());
  ASSERT_EQ(a->columnCount(), b->columnCount());
  for (int r = 0; r < a->rowCount(); ++r)
    for (int col = 0; col < a->columnCount(); ++col) {
      const QTableWidgetItem* x = a->item(r, col);
      const QTableWidgetItem* y = b->item(r, col);
      EXPECT_EQ(x->text(), y->text()) << r << "," << col;
      EXPECT_EQ(x->toolTip(), y->toolTip()) << r << "," << col;
      EXPECT_EQ(x->data(Qt::ToolTipRole).isValid(), y->data(Qt::ToolTipRole).isValid());
      EXPECT_EQ(x->data(Qt::ForegroundRole), y->data(Qt::ForegroundRole)) << r << "," << col;
      EXPECT_EQ(x->font(), y->font());
    }
  for (int col = 0; col < a->columnCount(); ++col)
    EXPECT_EQ(a->columnWidth(col), b->columnWidth(col));
  EXPECT_TRUE(a->selectionModel()->selectedIndexes().isEmpty());
  EXPECT_FALSE(a->currentIndex().isValid());
  EXPECT_TRUE(stats.position_drilldown()->isHidden());
  EXPECT_EQ(stats.position_drilldown()->findChild<hand_lists::HandListPanel*>(), nullptr);
  EXPECT_EQ(stats.position_filters_button()->count(), fresh.position_filters_button()->count());
  EXPECT_EQ(stats.position_filters_button()->isChecked(),
            fresh.position_filters_button()->isChecked());
  EXPECT_EQ(stats.position_row_labels(), fresh.position_row_labels());
  EXPECT_EQ(stats.position_col_stat_ids(), fresh.position_col_stat_ids());

  // The refilled table still lists its cells' hands.
  Q_EMIT a->cellDoubleClicked(a->rowCount() - 1, 1);
  QApplication::processEvents();
  auto* panel = stats.position_drilldown()->findChild<hand_lists::HandListPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(QString::number(panel->rows().size()), a->item(a->rowCount() - 1, 1)->text());
}

INSTANTIATE_TEST_SUITE_P(
    Reloads, RefilledTable,
    ::testing::Values(
        RefillCase{"unfiltered_to_3bet", nullptr, R"({"pot_type": ["3bet"]})", false, false},
        RefillCase{"3bet_to_srp_panel_open", R"({"pot_type": ["3bet"]})",
                   R"({"pot_type": ["srp"]})", true, false},
        RefillCase{"3bet_to_unfiltered_panel_open", R"({"pot_type": ["3bet"]})", nullptr, true,
                   false},
        RefillCase{"touched_unfiltered_to_srp", nullptr, R"({"pot_type": ["srp"]})", false, true},
        RefillCase{"touched_srp_to_3bet_panel_open", R"({"pot_type": ["srp"]})",
                   R"({"pot_type": ["3bet"]})", true, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace quillrake::ui::stats
