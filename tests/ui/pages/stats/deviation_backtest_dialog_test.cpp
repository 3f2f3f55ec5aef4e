/*
 * Checks the backtest dialog from its first loading state to its drawn cards, message or error,
 * plus the card's HTML on its own. The dialog tests put hands into the fixture's database, build
 * the dialog on it and wait for its workers to stop before they read its labels. One test holds
 * the query lock instead, so that the dialog is closed while its load is still pending. Card text
 * is compared as plain text, while colours are looked up in the raw HTML.
 */
#include "ui/pages/stats/deviation_backtest_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTextDocument>
#include <mutex>
#include <string>
#include <vector>

#include "database/query_lock.h"
#include "ui/pages/results/report_fixture.h"

namespace quillrake::ui::stats {
namespace {

namespace reports = core::reports;

const base::Date MARCH_1{2026, 3, 1};
const base::Date MARCH_31{2026, 3, 31};

QString plain(const QString& html) {
  QTextDocument doc;
  doc.setHtml(html);
  // A line separator (U+2028) becomes a newline, so expected strings can write each kind of break
  // as \n.
  return doc.toPlainText().replace(QChar(0x2028), QLatin1Char('\n'));
}

class BacktestDialogTest : public test::ReportFixture {
 protected:
  // Three weeks of cash play: VPIP 20, 30 and 50 over 40, 50 and 30 hands (baseline 31.7:
  // low, normal, high) at -10, +5 and +20 bb/100.
  void three_weeks() {
    hands_on("2026-03-02", 40, 8, -0.1);
    hands_on("2026-03-09", 50, 15, 0.05);
    hands_on("2026-03-16", 30, 15, 0.2);
  }
  // Returns the dialog once its load has ended, whether it succeeded or failed. The wait uses
  // EXPECT because an ASSERT can't be used in a function that returns a value.
  std::unique_ptr<DeviationBacktestDialog> open(std::vector<std::string> ids) {
    auto dialog = std::make_unique<DeviationBacktestDialog>(db_, QStringLiteral("Hero"), MARCH_1,
                                                            MARCH_31, std::move(ids), 7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->has_running_workers(); }, 10000));
    // Runs events still queued when the workers stopped, so the labels are final before a test
    // reads them.
    QCoreApplication::processEvents();
    return dialog;
  }
};

// The baseline is weighted by hands: (8 + 15 + 15) / 120 = 31.7%, whereas the plain mean of the
// three weeks would be 33.3%.
const QString VPIP_CARD = QStringLiteral(
    "VPIP\n\n"
    "VPIP above 31.7% avg · +20.0 bb/100 (30 hands)\n"
    "Normal periods · +5.0 bb/100 (50 hands)\n"
    "VPIP below 31.7% avg · -10.0 bb/100 (40 hands)");

TEST_F(BacktestDialogTest, DrawsACardPerDeviatingStatistic) {
  three_weeks();
  const auto dialog = open({"pfr", "vpip"});  // PFR never leaves its baseline of 0
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Backtest Deviations"));
  EXPECT_EQ(dialog->size(), QSize(520, 400));
  EXPECT_EQ(dialog->heading_label()->text(), QString::fromUtf8(reports::BACKTEST_HEADING.data()));
  EXPECT_EQ(dialog->render_count(), 1);
  EXPECT_TRUE(dialog->status_label()->isHidden());
  EXPECT_TRUE(dialog->busy_bar()->isHidden());
  ASSERT_EQ(dialog->card_labels().size(), 1u);
  const QString html = dialog->card_labels()[0]->text();
  EXPECT_EQ(plain(html), VPIP_CARD);
  // plain() drops styling, so the gain and loss colours are checked in the HTML itself.
  EXPECT_TRUE(html.contains(QStringLiteral("color:#3fb950;font-weight:600;\">+20.0<")));
  EXPECT_TRUE(html.contains(QStringLiteral("color:#f85149;font-weight:600;\">-10.0<")));
  EXPECT_TRUE(dialog->card_labels()[0]->styleSheet().contains(QStringLiteral("#21262d")));
  EXPECT_EQ(dialog->message_label(), nullptr);
}

TEST_F(BacktestDialogTest, TournamentHandsChangeNoBucket) {
  three_weeks();
  // A fourth week of 2 cash hands and 98 tournament hands: with the tournament hands counted
  // it would pass the 30-hand gate as a low week of 100 hands on a 2-hand bb/100.
  hands_on("2026-03-23", 2, 2, 1.0);
  hands_on("2026-03-24", 98, 0, 0.0, "tournament");
  const auto dialog = open({"vpip"});
  ASSERT_EQ(dialog->card_labels().size(), 1u);
  // The two cash hands stay out of the baseline too: with them it would read 40 / 122 = 32.8%.
  EXPECT_EQ(plain(dialog->card_labels()[0]->text()), VPIP_CARD);
}

TEST_F(BacktestDialogTest, WithoutADeviationItSaysSo) {
  three_weeks();
  // A statistic that never deviates and an empty id list must both end in the message.
  for (const std::vector<std::string>& ids :
       {std::vector<std::string>{"pfr"}, std::vector<std::string>{}}) {
    const auto dialog = open(ids);
    ASSERT_NE(dialog->message_label(), nullptr);
    EXPECT_EQ(dialog->message_label()->text(),
              QString::fromUtf8(reports::NO_DEVIATION_TEXT.data()));
    EXPECT_TRUE(dialog->card_labels().empty());
  }
}

TEST_F(BacktestDialogTest, AFailedQueryShowsItsMessage) {
  // Makes the load fail while the connection itself stays open.
  db_.conn.exec_script("DROP TABLE hand_player_stats");
  const auto dialog = open({"vpip"});
  EXPECT_TRUE(
      dialog->status_label()->text().startsWith(QStringLiteral("Couldn't build this report: ")));
  // The prefix is 28 characters long, so this asks for some error text after it.
  EXPECT_GT(dialog->status_label()->text().size(), 30);
  EXPECT_FALSE(dialog->status_label()->isHidden());
  EXPECT_TRUE(dialog->busy_bar()->isHidden());
  EXPECT_EQ(dialog->render_count(), 0);
}

TEST_F(BacktestDialogTest, AResultAfterClosingIsDropped) {
  three_weeks();
  // Taken before the dialog exists and released only after reject(), so the result can't arrive
  // while the dialog is open. open() won't do here, since it waits for the workers.
  std::unique_lock lock(database::query_lock());
  DeviationBacktestDialog dialog(db_, QStringLiteral("Hero"), MARCH_1, MARCH_31, {"vpip"}, 7);
  EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("Loading trend history..."));
  // A maximum of 0 puts a QProgressBar in its moving, indeterminate state.
  EXPECT_EQ(dialog.busy_bar()->maximum(), 0);
  dialog.reject();
  lock.unlock();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.has_running_workers(); }, 10000));
  // Gives a late result its chance to be drawn; without this the zero below could pass too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.render_count(), 0);
  EXPECT_TRUE(dialog.card_labels().empty());
}

TEST(BacktestCardHtml, AGroupWithoutBb100ReadsADimDash) {
  // An unknown id serves as its own title, and the low group left unset gets no line.
  reports::BacktestCard card{"no_such_stat", {}, 0.0};
  card.result.baseline_stat = 12.5;
  card.result.high = reports::BacktestGroup{1234, std::nullopt};
  // 1.25 is exact in binary, and the tie rounds to the even digit, giving +1.2.
  card.result.normal = reports::BacktestGroup{60, 1.25};
  const QString html = backtest_card_html(card);
  EXPECT_EQ(plain(html), QStringLiteral("no_such_stat\n\n"
                                        "no_such_stat above 12.5% avg · — bb/100 (1,234 hands)\n"
                                        "Normal periods · +1.2 bb/100 (60 hands)"));
  EXPECT_TRUE(html.contains(QStringLiteral("color:#8b949e;\">—<")));
}

}  // namespace
}  // namespace quillrake::ui::stats
