// The monthly report dialog: the month it opens on and its steps, the loading state, each kind
// of drawing and a failed month.
#include "ui/pages/results/monthly_report_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "config/data_home.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "fixed_clock.h"
#include "models/hand.h"
#include "ui/kit/app_style.h"

namespace quillrake::ui::pages::results {
namespace {

// Upper bound for one wait on background work; a wait that runs past it fails the test rather than
// hanging the run.
constexpr int LIMIT_MS = 20000;
// Only a pointer is passed, so the length comes from the terminating NUL that the characters of
// DEMO_HERO must have.
const QString HERO = QString::fromUtf8(core::parsers::DEMO_HERO.data());

// Demo hands from 2026-01-01: January 2026 is the hero's first month.
class MonthlyReportTest : public quillrake::test::DataHomeTest {
 protected:
  // Runs once for the suite, before any dialog is built, and needs the QApplication to exist
  // already.
  static void SetUpTestSuite() { kit::install(*qApp); }

  // The base class goes first because data() is the folder the database file is created in. The
  // generated hands stay in a member, so hands_in() counts the same input that was imported.
  void SetUp() override {
    DataHomeTest::SetUp();
    hands = core::parsers::generate_demo_hands(300, 7);
    db = std::make_unique<database::PokerDatabase>((data() / "qv_poker.db").string());
    database::ImportOptions options;
    // No test here reads an EV figure, so a single iteration is enough.
    options.ev_iterations = 1;
    options.hero = std::string(core::parsers::DEMO_HERO);
    database::import_hands_with_outcome(*db, hands, options);
  }
  // The dialog holds a reference to the database, so it goes before the connection is closed, and
  // the data folder is given up last.
  void TearDown() override {
    dialog.reset();
    db->close();
    db.reset();
    DataHomeTest::TearDown();
  }

  // Replaces the dialog of an earlier call, so a reference returned before is dead afterwards.
  // Leaving out year and month lets the dialog pick its own month.
  MonthlyReportDialog& open(std::optional<int> year = std::nullopt,
                            std::optional<int> month = std::nullopt) {
    dialog = std::make_unique<MonthlyReportDialog>(*db, HERO, QStringLiteral("£"), std::nullopt,
                                                   year, month);
    return *dialog;
  }

  // Ends the load in three steps: the workers stop, their queued results reach the dialog, then
  // widgets marked with deleteLater() are really deleted. processEvents() alone can leave those
  // alive, and body_texts() would still find the labels of an earlier drawing.
  void settle() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->has_running_workers(); }, LIMIT_MS));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The texts of the body's labels, in the order they were made.
  QStringList body_texts() const {
    QStringList out;
    for (const QLabel* label : dialog->body()->findChildren<QLabel*>()) out << label->text();
    return out;
  }

  // Counts by the calendar fields of played_at, which is dereferenced unchecked: each generated
  // hand must have a time.
  long long hands_in(int year, int month) const {
    long long n = 0;
    for (const models::Hand& hand : hands)
      if (hand.played_at->year == year && hand.played_at->month == month) ++n;
    return n;
  }

  // Members are destroyed in reverse order, so the dialog goes before the database here too.
  std::vector<models::Hand> hands;
  std::unique_ptr<database::PokerDatabase> db;
  std::unique_ptr<MonthlyReportDialog> dialog;
};

// The loading state is read before settle(), while no event loop has run that could deliver the
// result. isHidden() reports the widget's own hide flag, so it works although the dialog is never
// shown.
TEST_F(MonthlyReportTest, OpensOnTheCurrentMonthWithForwardShut) {
  quillrake::test::FixedClock clock("2026-12-28T12:00:00");
  MonthlyReportDialog& report = open();
  EXPECT_EQ(report.windowTitle(), QStringLiteral("Monthly Performance Report"));
  EXPECT_EQ(report.size(), QSize(560, 480));
  EXPECT_EQ(report.month_label()->text(), QStringLiteral("December 2026"));
  EXPECT_FALSE(report.forward_button()->isEnabled());
  EXPECT_EQ(report.status_label()->text(), QStringLiteral("Loading..."));
  EXPECT_FALSE(report.busy_bar()->isHidden());
  settle();
  EXPECT_TRUE(report.busy_bar()->isHidden());
  EXPECT_TRUE(report.status_label()->isHidden());

  // The label and the forward button follow a click at once, without waiting for the month's load.
  report.back_button()->click();
  EXPECT_EQ(report.month_label()->text(), QStringLiteral("November 2026"));
  EXPECT_TRUE(report.forward_button()->isEnabled());
  report.forward_button()->click();
  EXPECT_EQ(report.month_label()->text(), QStringLiteral("December 2026"));
  EXPECT_FALSE(report.forward_button()->isEnabled());
  // Calling the method goes round the disabled button, so this tests the limit inside
  // step_forward() itself.
  report.step_forward();  // no further than the current month
  EXPECT_EQ(report.month(), 12);
  EXPECT_EQ(report.year(), 2026);
  // The steps started loads of their own; they end here, before TearDown() takes the dialog and
  // the database away.
  settle();
}

// The year has to change together with the month: January 2026 steps back to December 2025, and
// forward again to January 2026.
TEST_F(MonthlyReportTest, BackFromJanuaryIsDecemberOfTheYearBefore) {
  quillrake::test::FixedClock clock("2026-12-28T12:00:00");
  MonthlyReportDialog& report = open(2026, 1);
  EXPECT_TRUE(report.forward_button()->isEnabled());
  report.step_back();
  EXPECT_EQ(report.month_label()->text(), QStringLiteral("December 2025"));
  EXPECT_EQ(report.year(), 2025);
  report.step_forward();
  EXPECT_EQ(report.month_label()->text(), QStringLiteral("January 2026"));
  settle();
}

// Two quick steps draw only the month asked for last.
TEST_F(MonthlyReportTest, AQuickSecondStepDrawsOnlyItsOwnMonth) {
  // March, February and January are asked for with no event loop in between, so a render count of
  // 1 means the results of the first two were dropped. At most 300 hands exist, so the expected
  // number needs no thousands separator.
  MonthlyReportDialog& report = open(2026, 3);
  report.step_back();
  report.step_back();
  settle();
  EXPECT_EQ(report.render_count(), 1);
  EXPECT_EQ(report.month(), 1);
  EXPECT_TRUE(body_texts().contains(QString::number(hands_in(2026, 1)) + QStringLiteral(".00")))
      << body_texts().join(QStringLiteral(" | ")).toStdString();
}

// Comparing the whole list, not just looking for the line, shows that no heading or figure is
// drawn beside it. An empty month still counts as a drawing, unlike a failed one.
TEST_F(MonthlyReportTest, AMonthWithoutHandsShowsTheNoHandsLineAlone) {
  MonthlyReportDialog& report = open(2020, 5);
  settle();
  EXPECT_EQ(report.render_count(), 1);
  EXPECT_EQ(body_texts(), QStringList{"No hands played in May 2020."});
}

// The first tracked month: hands and profit compared with 0, no previous-month line, and the
// improvement frame asks for a previous month.
TEST_F(MonthlyReportTest, TheFirstMonthIsMeasuredAgainstAnEmptyMonth) {
  const long long january = hands_in(2026, 1);
  // With no January hands the checks below would be looking at the empty-month text.
  ASSERT_GT(january, 0);
  open(2026, 1);
  settle();
  const QStringList texts = body_texts();
  const QString all = texts.join(QStringLiteral(" | "));
  EXPECT_TRUE(texts.contains(QStringLiteral("Hands"))) << all.toStdString();
  EXPECT_TRUE(texts.contains(QString::number(january) + QStringLiteral(".00")))
      << all.toStdString();
  // Searches the joined text because the change may be part of a longer label, while the list's
  // contains() needs a whole label. Measured against 0, the rise equals the count itself: 120
  // hands would read "▲ 120.00".
  EXPECT_TRUE(all.contains(QStringLiteral("▲ ") + QString::number(january) + QStringLiteral(".00")))
      << all.toStdString();
  EXPECT_TRUE(
      texts.contains(QStringLiteral("No hands from the previous month to compare against yet.")));
  EXPECT_TRUE(texts.contains(QStringLiteral("BIGGEST LEAK THIS MONTH")));
  EXPECT_TRUE(texts.contains(QStringLiteral("BIGGEST IMPROVEMENT THIS MONTH")));
  EXPECT_TRUE(texts.contains(
      QStringLiteral("Needs a previous month with enough hands to compare against.")));
}

TEST_F(MonthlyReportTest, AFailedMonthShowsItsErrorAndAnEmptyBody) {
  // The table goes after the import and before the dialog opens, so the month's load is what
  // fails.
  db->conn.execute("DROP TABLE hand_player_stats");
  MonthlyReportDialog& report = open(2026, 1);
  settle();
  EXPECT_TRUE(
      report.status_label()->text().startsWith(QStringLiteral("Couldn't build this report: ")))
      << report.status_label()->text().toStdString();
  // The prefix is 28 characters long, so a longer text means the error's own message follows it.
  EXPECT_GT(report.status_label()->text().size(), 28);
  EXPECT_FALSE(report.status_label()->isHidden());
  EXPECT_TRUE(report.busy_bar()->isHidden());
  EXPECT_TRUE(body_texts().isEmpty());
  EXPECT_EQ(report.render_count(), 0);
}

}  // namespace
}  // namespace quillrake::ui::pages::results
