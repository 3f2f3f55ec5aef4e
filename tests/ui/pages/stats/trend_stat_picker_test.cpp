// Trend's variant of the stat picker: the percentage statistics under a check-in interval row.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "core/analysis/stat_registry.h"
#include "ui/pages/stats/stat_picker_dialog.h"

namespace quillrake::ui::stats {
namespace {

// Reads the check state of each interval box in TREND_INTERVALS order, so index 0 stands for 7
// days, 1 for 14 and 2 for 30. Every box is dereferenced, so call it with the Trend variant alone:
// interval_box() gives null in the variant without the row.
std::vector<bool> interval_states(const StatPickerDialog& dialog) {
  std::vector<bool> states;
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
    states.push_back(dialog.interval_box(i)->isChecked());
  return states;
}

TEST(TrendStatPicker, OffersThePercentageStatisticsAlone) {
  // The selection mixes an order that is not the registry's, a statistic that is not a percentage
  // (bb100) and an id the registry lacks; the last two must drop out of selected_ids().
  const StatPickerDialog dialog(trend_options_picker(), {"bb100", "pfr", "vpip", "no_such_stat"},
                                14);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Customise Trend"));
  // Counts the percentage entries, so the two bounds after the loop prove that the registry holds
  // both kinds and both outcomes were tested.
  std::size_t offered = 0;
  for (const auto& entry : core::analysis::STAT_REGISTRY) {
    const bool pct = entry.kind == core::analysis::StatKind::PCT;
    EXPECT_EQ(dialog.box(std::string(entry.id)) != nullptr, pct) << entry.id;
    offered += pct ? 1 : 0;
  }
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

// The other variants show no interval row and keep every statistic.
TEST(TrendStatPicker, OtherVariantsHaveNoIntervalRow) {
  // The 7 passed here has no box to land in, so selected_interval_days() must give the default
  // instead.
  const StatPickerDialog dialog(overall_stats_picker(), {"vpip"}, 7);
  for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
    EXPECT_EQ(dialog.interval_box(i), nullptr) << i;
  EXPECT_EQ(dialog.selected_interval_days(), TREND_DEFAULT_INTERVAL_DAYS);
  EXPECT_NE(dialog.box("bb100"), nullptr);
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    EXPECT_NE(label->text(), QStringLiteral("Check in every:"));
}

TEST(TrendStatPicker, AtMostOneIntervalIsChecked) {
  StatPickerDialog dialog(trend_options_picker(), {"vpip"}, 7);
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(dialog.selected_interval_days(), 7);
  // Checking 30 days while 7 is checked must clear 7, so the states go from {true, false, false}
  // to {false, false, true}.
  dialog.interval_box(2)->click();
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(dialog.selected_interval_days(), 30);
  dialog.interval_box(2)->click();  // unchecking the checked one leaves none
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{false, false, false}));
  // With no box checked the interval falls back to 14 days, although the dialog was opened with 7.
  EXPECT_EQ(dialog.selected_interval_days(), 14);
  EXPECT_EQ(dialog.interval_box(1)->text(), QStringLiteral("Every 2 Weeks"));
}

TEST(TrendStatPicker, ResetPicksTheThreeDefaultsEveryTwoWeeks) {
  // Neither the two statistics nor the 30 days is a default, so a reset that left the selection or
  // the interval alone would fail.
  StatPickerDialog dialog(trend_options_picker(), {"wtsd", "river_afq"}, 30);
  dialog.reset_button()->click();
  EXPECT_EQ(dialog.selected_ids(), (std::vector<std::string>{"vpip", "pfr", "three_bet"}));
  EXPECT_EQ(interval_states(dialog), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(dialog.selected_interval_days(), 14);
}

}  // namespace
}  // namespace quillrake::ui::stats
