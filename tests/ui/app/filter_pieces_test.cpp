/*
 * Checks the cash/tournament toggle and the custom-range dialog as standalone widgets, without the
 * main window around them. The toggle tests separate the ways its value can move: a click that
 * changes it emits changed, while set_value selects in silence. They also reach the toggle through
 * Qt's meta-object by method name, and sample rendered pixels to see which half is lit. The dialog
 * tests run under a fixed clock, so the latest day that the To field accepts is a known date.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QImage>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "fixed_clock.h"
#include "ui/app/custom_range_dialog.h"
#include "ui/app/game_type_toggle.h"
#include "ui/app/periods.h"

namespace quillrake::ui::app {
namespace {

// Samples 3 pixels in from the left edge at half height, so the colour is the button's fill and
// not the letter drawn in its middle.
QColor centre_colour(QWidget* w) {
  const QImage shot = w->grab().toImage();
  return shot.pixelColor(3, shot.height() / 2);
}

TEST(GameTypeToggle, OnlyAClickThatChangesTheValueEmits) {
  GameTypeToggle toggle;
  QSignalSpy spy(&toggle, &GameTypeToggle::changed);
  EXPECT_EQ(toggle.value(), "cash");
  EXPECT_TRUE(toggle.button("cash")->isChecked());

  // A click on the half that is already selected must neither emit nor uncheck it, or the toggle
  // would be left with no value.
  QTest::mouseClick(toggle.button("cash"), Qt::LeftButton);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(toggle.button("cash")->isChecked());

  QTest::mouseClick(toggle.button("tournament"), Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), "tournament");
  EXPECT_EQ(toggle.value(), "tournament");
  EXPECT_TRUE(toggle.button("tournament")->isChecked());
  EXPECT_FALSE(toggle.button("cash")->isChecked());

  QTest::mouseClick(toggle.button("tournament"), Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);
}

TEST(GameTypeToggle, SetValueSelectsSilentlyAndIgnoresOtherTexts) {
  GameTypeToggle toggle;
  QSignalSpy spy(&toggle, &GameTypeToggle::changed);
  toggle.set_value("tournament");
  EXPECT_EQ(toggle.value(), "tournament");
  EXPECT_TRUE(toggle.button("tournament")->isChecked());
  // "Cash" differs from "cash" only in its capital, so matching is case-sensitive. Neither this
  // nor the empty text moves the value.
  toggle.set_value("Cash");
  toggle.set_value("");
  EXPECT_EQ(toggle.value(), "tournament");
  EXPECT_EQ(spy.count(), 0);
}

TEST(GameTypeToggle, CanBeDrivenThroughTheMetaObject) {
  // The UI kit's empty states switch the scope without naming this class.
  GameTypeToggle toggle;
  QSignalSpy spy(&toggle, &GameTypeToggle::changed);
  QObject* any = &toggle;
  QString value;
  ASSERT_TRUE(QMetaObject::invokeMethod(any, "value", Q_RETURN_ARG(QString, value)));
  EXPECT_EQ(value, "cash");
  ASSERT_TRUE(QMetaObject::invokeMethod(any, "set_value", Q_ARG(QString, "tournament")));
  // set_value is silent, so a caller that wants listeners to react has to invoke changed itself.
  // The single signal counted below is this one.
  ASSERT_TRUE(QMetaObject::invokeMethod(any, "changed", Q_ARG(QString, "tournament")));
  EXPECT_EQ(toggle.value(), "tournament");
  ASSERT_EQ(spy.count(), 1);
}

TEST(GameTypeToggle, LooksLikeOneJoinedControl) {
  GameTypeToggle toggle;
  toggle.show();
  QPushButton* cash = toggle.button("cash");
  QPushButton* tour = toggle.button("tournament");
  EXPECT_EQ(cash->size(), QSize(28, 24));
  EXPECT_EQ(tour->size(), QSize(28, 24));
  EXPECT_EQ(tour->x() - cash->x(), 28);  // no spacing between them
  EXPECT_EQ(cash->text(), "$");
  EXPECT_EQ(tour->text(), "T");
  EXPECT_EQ(cash->toolTip(), "Cash games");
  EXPECT_EQ(tour->toolTip(), "Tournaments");
  EXPECT_EQ(cash->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(centre_colour(cash), QColor("#3fb950"));
  EXPECT_EQ(centre_colour(tour), QColor("#21262d"));
  toggle.set_value("tournament");
  EXPECT_EQ(centre_colour(tour), QColor("#3fb950"));
  EXPECT_EQ(centre_colour(cash), QColor("#21262d"));
}

class CustomRangeDialogTest : public ::testing::Test {
 protected:
  quillrake::test::FixedClock clock_{"2026-03-10T12:00:00"};
};

TEST_F(CustomRangeDialogTest, OpensOnTheGivenDaysAndGivesABackwardsPickForwards) {
  CustomRangeDialog dialog({2026, 2, 1}, {2026, 2, 20});
  EXPECT_EQ(dialog.windowTitle(), "Select Date Range");
  EXPECT_EQ(dialog.from_edit()->date(), QDate(2026, 2, 1));
  EXPECT_EQ(dialog.to_edit()->date(), QDate(2026, 2, 20));
  EXPECT_EQ(dialog.from_edit()->displayFormat(), "yyyy-MM-dd");
  EXPECT_TRUE(dialog.to_edit()->calendarPopup());

  // From now lies after To: 2026-03-05 against 2025-12-24. selected_range() returns them in order,
  // with the December day first.
  dialog.from_edit()->setDate(QDate(2026, 3, 5));
  dialog.to_edit()->setDate(QDate(2025, 12, 24));
  const DayRange range = dialog.selected_range();
  EXPECT_EQ(base::format_date(range.first), "2025-12-24");
  EXPECT_EQ(base::format_date(range.second), "2026-03-05");
}

TEST_F(CustomRangeDialogTest, FromAndToLineUp) {
  CustomRangeDialog dialog({2026, 2, 1}, {2026, 2, 20});
  dialog.show();
  // The fields get their final positions from the layout once the dialog is shown. mapTo puts both
  // into dialog coordinates, so they compare even with different parents.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.from_edit()->mapTo(&dialog, QPoint(0, 0)).x(),
            dialog.to_edit()->mapTo(&dialog, QPoint(0, 0)).x());
  EXPECT_EQ(dialog.from_edit()->width(), dialog.to_edit()->width());
}

TEST_F(CustomRangeDialogTest, ToCannotPassTodayWhileFromHasNoBound) {
  CustomRangeDialog dialog({2026, 3, 1}, {2026, 3, 10});
  // 1 April is past the clock's 10 March, so the field clamps to 10 March instead of refusing the
  // change.
  dialog.to_edit()->setDate(QDate(2026, 4, 1));
  EXPECT_EQ(dialog.to_edit()->date(), QDate(2026, 3, 10));
  dialog.from_edit()->setDate(QDate(2027, 1, 1));
  EXPECT_EQ(dialog.from_edit()->date(), QDate(2027, 1, 1));
  dialog.from_edit()->setDate(QDate(1990, 1, 1));
  EXPECT_EQ(dialog.from_edit()->date(), QDate(1990, 1, 1));
}

}  // namespace
}  // namespace quillrake::ui::app
