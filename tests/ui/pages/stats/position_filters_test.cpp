// The By Position filters: the docked panel and its remembered open state, the debounced
// reload, dropping an outdated result, the filtered table's tooltips and messages.
#include <QLabel>
#include <QScrollArea>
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
  QTableWidget* before = stats.position_table();
  // The load's result is delivered only when events run, so the filter changes before it lands.
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["srp"]})"));
  stats.position_debounce()->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kit::has_running_async_work(&stats); }, LIMIT_MS));
  QApplication::processEvents();
  EXPECT_EQ(stats.position_table(), before) << "the outdated result was drawn";
  EXPECT_TRUE(stats.position_filters->busy());

  stats.refresh_position_filtered();
  settle();
  EXPECT_NE(stats.position_table(), before);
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
  db->conn.execute("DROP TABLE hand_player_stats");
  stats.position_filters->load_spec(spec_of(R"({"pot_type": ["3bet"]})"));
  settle();
  EXPECT_FALSE(stats.position_filters->busy());
  EXPECT_EQ(stats.position_table(), before);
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

}  // namespace
}  // namespace quillrake::ui::stats
