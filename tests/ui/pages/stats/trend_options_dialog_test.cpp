/*
 * Checks the dialog that picks the trend's statistics and check-in interval. Each test builds its
 * own dialog from a selection and a number of days, clicks its boxes or buttons where needed, and
 * compares what the dialog then reports as selected. The interval is read back twice, as the row
 * of checked boxes and as a number of days, because the two differ in meaning when no box is
 * checked.
 */
#include "ui/pages/stats/trend_options_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "core/analysis/stat_registry.h"

namespace quillrake::ui::stats {
namespace {

// One flag for each entry of TREND_INTERVALS, in that order, so one comparison also catches a
// second box left checked.
std::vector<bool> interval_states(const TrendOptionsDialog& dialog) {
  std::vector<bool> states;
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
    states.push_back(dialog.interval_box(i)->isChecked());
  return states;
}

TEST(TrendOptionsDialog, OffersThePercentageStatisticsAlone) {
  const TrendOptionsDialog dialog({"bb100", "pfr", "vpip", "no_such_stat"}, 14);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Customise Trend"));
  std::size_t offered = 0;
  // The registry itself decides which ids must have a box, so a statistic added to it is covered
  // without a change here.
  for (const auto& entry : core::analysis::STAT_REGISTRY) {
    const bool pct = entry.kind == core::analysis::StatKind::PCT;
    EXPECT_EQ(dialog.box(std::string(entry.id)) != nullptr, pct) << entry.id;
    offered += pct ? 1 : 0;
  }
  // These bounds keep the loop from passing on one kind alone: both offered and withheld
  // statistics must have occurred.
  EXPECT_GT(offered, 0u);
  EXPECT_LT(offered, core::analysis::STAT_REGISTRY.size());
  // The stored order is the registry's, whatever order the selection came in.
  EXPECT_EQ(dialog.selected_ids(), (std::vector<std::string>{"vpip", "pfr"}));
  bool intro = false;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    intro =
        intro || label->text() == QStringLiteral("Which stats to plot (percentage stats only):");
  EXPECT_TRUE(intro);
}

TEST(TrendOptionsDialog, AtMostOneIntervalIsChecked) {
  TrendOptionsDialog dialog({"vpip"}, 7);
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(dialog.selected_interval_days(), 7);
  dialog.interval_box(2)->click();
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(dialog.selected_interval_days(), 30);
  dialog.interval_box(2)->click();  // unchecking the checked one leaves none
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{false, false, false}));
  // With no box checked the dialog still answers with a usable interval, 14 days.
  EXPECT_EQ(dialog.selected_interval_days(), 14);
  EXPECT_EQ(dialog.interval_box(1)->text(), QStringLiteral("Every 2 Weeks"));
}

TEST(TrendOptionsDialog, ResetPicksTheThreeDefaultsEveryTwoWeeks) {
  // Neither the statistics nor the 30 days match the defaults, so Reset has to clear old choices
  // as well as set new ones.
  TrendOptionsDialog dialog({"wtsd", "river_afq"}, 30);
  dialog.reset_button()->click();
  EXPECT_EQ(dialog.selected_ids(), (std::vector<std::string>{"vpip", "pfr", "three_bet"}));
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(dialog.selected_interval_days(), 14);
}

}  // namespace
}  // namespace quillrake::ui::stats
