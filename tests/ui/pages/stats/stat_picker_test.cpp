// The one stat picker dialog and its two variants: what it checks, what Reset to Default
// checks, and the order of what it returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/analysis/stat_registry.h"
#include "ui/kit/app_style.h"
#include "ui/pages/stats/position_table.h"
#include "ui/pages/stats/stat_picker_dialog.h"

namespace quillrake::ui::stats {
namespace {

namespace analysis = core::analysis;

// Reads the registry itself, so a statistic added there is expected by the Overall reset case
// without a change here.
std::vector<std::string> every_id() {
  std::vector<std::string> ids;
  for (const analysis::StatEntry& entry : analysis::STAT_REGISTRY) ids.emplace_back(entry.id);
  return ids;
}

// Keeps the order of the constant, which is not registry order. Comparisons with a dialog's result
// must therefore sort both sides.
std::vector<std::string> position_defaults() {
  return {POSITION_DEFAULT_STAT_IDS.begin(), POSITION_DEFAULT_STAT_IDS.end()};
}

class StatPickerTest : public ::testing::Test {
 protected:
  // Runs once for the suite and dereferences qApp, so the application object must exist before the
  // tests start.
  static void SetUpTestSuite() { kit::install(*qApp); }
};

// The result is built from the boxes in registry order, so neither the order of the ids passed in
// nor the order of the clicks can change it. An id without a registry entry gets no box and
// vanishes from the result.
TEST_F(StatPickerTest, ReturnsTheCheckedIdsInRegistryOrderAndIgnoresUnknownOnes) {
  StatPickerDialog dialog(overall_stats_picker(), {"wtsd", "no_such_stat", "squeeze", "vpip"});
  EXPECT_EQ(dialog.selected_ids(), (std::vector<std::string>{"wtsd", "vpip", "squeeze"}));
  EXPECT_EQ(dialog.box("no_such_stat"), nullptr);
  dialog.box("pfr")->setChecked(true);
  dialog.box("wtsd")->setChecked(false);
  EXPECT_EQ(dialog.selected_ids(), (std::vector<std::string>{"vpip", "pfr", "squeeze"}));
}

// Confirming the By Position defaults unchanged stores them in registry order, not in the
// defaults' own ("Fold 3-Bet" comes before "Squeeze").
TEST_F(StatPickerTest, ConfirmingTheDefaultColumnsReordersThem) {
  StatPickerDialog dialog(position_columns_picker(), position_defaults());
  const std::vector<std::string> picked = dialog.selected_ids();
  // Together with the sorted comparison below, this shows that only the order changed and no id
  // was lost or added.
  EXPECT_NE(picked, position_defaults());
  std::vector<std::string> sorted_defaults = position_defaults();
  std::vector<std::string> sorted_picked = picked;
  std::sort(sorted_defaults.begin(), sorted_defaults.end());
  std::sort(sorted_picked.begin(), sorted_picked.end());
  EXPECT_EQ(sorted_picked, sorted_defaults);
  const auto at = [&](const char* id) { return std::find(picked.begin(), picked.end(), id); };
  // Compares places within the picked list. A missing "fold_3bet" would give the end iterator and
  // fail.
  EXPECT_LT(at("fold_3bet"), at("squeeze"));
}

struct VariantCase {
  const char* name;
  // A pointer, so the variant is built inside the test body and not while the cases are being
  // registered, before the tests run.
  StatPickerVariant (*variant)();
  const char* title;
  const char* intro;
  // Returns the ids expected after the reset, in any order.
  std::vector<std::string> (*after_reset)();
};

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class PickerVariant : public StatPickerTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(PickerVariant, ResetChecksThePagesDefaultAndClearsTheRest) {
  const VariantCase& c = GetParam();
  // Starts from a selection that is neither page's default, so the reset has to change it.
  StatPickerDialog dialog(c.variant(), {"limp", "river_cbet"});
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
  EXPECT_EQ(dialog.size(), QSize(420, 600));
  bool intro_found = false;
  // Finds the intro through the generic "text" property, whatever widget shows it. An object
  // without that property yields an empty string and does not match.
  for (const QObject* child : dialog.findChildren<QObject*>())
    if (child->property("text").toString() == QString::fromUtf8(c.intro)) intro_found = true;
  EXPECT_TRUE(intro_found);
  EXPECT_EQ(dialog.reset_button()->text(), QStringLiteral("Reset to Default"));
  dialog.reset_button()->click();
  std::vector<std::string> want = c.after_reset();
  std::vector<std::string> got = dialog.selected_ids();
  // Sorted because the By Position defaults have an order of their own while the dialog returns
  // registry order; this test is about which ids are checked.
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PickerVariant,
    ::testing::Values(VariantCase{"Overall", overall_stats_picker, "Customise Overall Stats",
                                  "Choose which stats to show as cards.", every_id},
                      VariantCase{"ByPosition", position_columns_picker,
                                  "Customise By Position Columns",
                                  "Choose which stats to show as columns (Hands, My C Won and "
                                  "bb/Hand are always shown).",
                                  position_defaults}),
    [](const ::testing::TestParamInfo<VariantCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(StatPickerTest, OkAcceptsAndCancelRejects) {
  StatPickerDialog ok(overall_stats_picker(), {});
  // The dialogs are never executed, so no event loop blocks the test; the click alone sets
  // result().
  ok.ok_button()->click();
  EXPECT_EQ(ok.result(), QDialog::Accepted);
  StatPickerDialog cancel(overall_stats_picker(), {});
  cancel.cancel_button()->click();
  EXPECT_EQ(cancel.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace quillrake::ui::stats
