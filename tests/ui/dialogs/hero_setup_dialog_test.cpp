/*
 * Checks the dialog that asks the player to confirm a detected name and currency. Two table-driven
 * suites cover what the constructor derives from its arguments: whether a low share brings up a
 * warning, and which currency entry is selected. The plain tests then edit the fields and read the
 * answers back, compare the fields' positions, and press the one way forward. Widgets are
 * inspected directly, and the window is shown only where geometry or a mouse click needs it.
 */
#include "ui/dialogs/hero_setup_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <ostream>

namespace quillrake::ui::dialogs {
namespace {

// An empty share means that none is known, which is not the same as 0.0: the first gives no
// warning, the second warns with "0".
struct ShareCase {
  std::optional<double> share;
  const char* percent;  // null: no warning
};

void PrintTo(const ShareCase& c, std::ostream* os) {
  if (c.share) {
    *os << "share " << *c.share;
  } else {
    *os << "no share";
  }
}

class HeroShareTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(HeroShareTest, WarnsOnlyBelowOneHalf) {
  const ShareCase& c = GetParam();
  HeroSetupDialog dialog("alice", "$", c.share);
  if (c.percent == nullptr) {
    // Without a warning there is no label at all, not a hidden one, so the test must return before
    // it reads the text.
    EXPECT_EQ(dialog.warning_label(), nullptr);
    return;
  }
  ASSERT_NE(dialog.warning_label(), nullptr);
  EXPECT_EQ(dialog.warning_label()->text(),
            QStringLiteral("⚠ \"alice\" only appears in ") + c.percent +
                QStringLiteral("% of the hands found — this doesn't look like it's all your own "
                               "history. Double-check the username below, and that you pointed "
                               "Quillrake at the right folder."));
  EXPECT_TRUE(dialog.warning_label()->wordWrap());
  // Plain text keeps a player name that contains markup from being rendered as rich text.
  EXPECT_EQ(dialog.warning_label()->textFormat(), Qt::PlainText);
}

// The limit is applied to the exact share and rounding happens afterwards: 0.4999 warns although
// it reads "50", while 0.5 does not. Halves round to the even number, so 12.5 becomes "12" and
// 13.5 becomes "14".
INSTANTIATE_TEST_SUITE_P(Shares, HeroShareTest,
                         ::testing::Values(ShareCase{std::nullopt, nullptr},
                                           ShareCase{0.5, nullptr}, ShareCase{0.93, nullptr},
                                           ShareCase{0.49, "49"}, ShareCase{0.0, "0"},
                                           ShareCase{0.125, "12"}, ShareCase{0.135, "14"},
                                           ShareCase{0.4999, "50"}));

struct CurrencyCase {
  const char* detected;
  int entries;
  int index;
};

void PrintTo(const CurrencyCase& c, std::ostream* os) { *os << "detected '" << c.detected << "'"; }

class HeroCurrencyTest : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(HeroCurrencyTest, SelectsTheDetectedSymbolAddingItOnlyWhenUncommon) {
  const CurrencyCase& c = GetParam();
  HeroSetupDialog dialog("alice", QString::fromUtf8(c.detected));
  QComboBox* box = dialog.currency_box();
  EXPECT_TRUE(box->isEditable());
  // The item texts and the index below are only meaningful with the expected number of entries, so
  // a wrong count ends the case here.
  ASSERT_EQ(box->count(), c.entries);
  EXPECT_EQ(box->itemText(0), "£");
  EXPECT_EQ(box->itemText(1), "$");
  EXPECT_EQ(box->itemText(2), "€");
  EXPECT_EQ(box->currentIndex(), c.index);
  EXPECT_EQ(box->currentText(), QString::fromUtf8(c.detected));
}

// The three common symbols keep their places 0 to 2. "CHF" is not among them, so it is appended as
// a fourth entry at index 3 and selected.
INSTANTIATE_TEST_SUITE_P(Currencies, HeroCurrencyTest,
                         ::testing::Values(CurrencyCase{"€", 3, 2}, CurrencyCase{"£", 3, 0},
                                           CurrencyCase{"$", 3, 1}, CurrencyCase{"CHF", 4, 3}));

TEST(HeroSetupDialog, AnswersAreTrimmedAndMayBeEmpty) {
  HeroSetupDialog dialog("alice", "$", 0.9);
  EXPECT_EQ(dialog.windowTitle(), "Confirm Your Details");
  EXPECT_EQ(dialog.selected_hero(), "alice");
  dialog.name_edit()->clear();
  // A cleared field answers with an empty text and does not fall back to the detected "alice".
  EXPECT_EQ(dialog.selected_hero(), "");
  dialog.name_edit()->setText("  bob \t");
  EXPECT_EQ(dialog.selected_hero(), "bob");
  // Typed text need not match an entry: the answer comes from the edit field, trimmed in the same
  // way as the name.
  dialog.currency_box()->setEditText("  kr ");
  EXPECT_EQ(dialog.selected_currency(), "kr");
}

TEST(HeroSetupDialog, TheTwoFieldsLineUp) {
  HeroSetupDialog dialog(QStringLiteral("Me"), QStringLiteral("$"), std::nullopt);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Positions are mapped to the dialog because x() is relative to the parent widget, and the two
  // fields need not share one.
  EXPECT_EQ(dialog.name_edit()->mapTo(&dialog, QPoint(0, 0)).x(),
            dialog.currency_box()->mapTo(&dialog, QPoint(0, 0)).x());
  EXPECT_EQ(dialog.name_edit()->width(), dialog.currency_box()->width());
}

TEST(HeroSetupDialog, ContinueAcceptsAndThereIsNoCancel) {
  HeroSetupDialog dialog("alice", "$");
  QPushButton* go = nullptr;
  // One pass both finds the Continue button and checks that no button offers Cancel.
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    EXPECT_NE(b->text(), "Cancel");
    if (b->text() == "Continue") go = b;
  }
  ASSERT_NE(go, nullptr);
  // The spy has to exist before the click, since it records just the signals emitted after it is
  // connected.
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  dialog.show();
  QTest::mouseClick(go, Qt::LeftButton);
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace quillrake::ui::dialogs
