/*
 * Checks the tilt report dialog, which compares a player's VPIP after a big loss with the normal
 * figure. The fixture writes a small synthetic session to the database, open() builds the dialog
 * and waits for its background query, and the tests then read the card, note or message it drew.
 * Further tests cover a failing query, a result that arrives after the dialog was dismissed, and
 * the way in from the sessions page. The last one checks the conversion of database rows on its
 * own, without any dialog.
 */
#include "ui/pages/results/tilt_report_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <cstdio>
#include <mutex>
#include <string>

#include "database/query_lock.h"
#include "ui/kit/async_runner.h"
#include "ui/pages/results/report_fixture.h"
#include "ui/pages/results/sessions_tab.h"

namespace quillrake::ui::pages::results {
namespace {

namespace reports = core::reports;
using test::flag;
using test::num;

const base::Date MARCH_1{2026, 3, 1};
const base::Date MARCH_31{2026, 3, 31};

// Renders the markup to text so that the expected cards can be written as plain strings. Line
// separators (U+2028) become ordinary newlines to match the "\n" in the cases.
QString plain(const QString& html) {
  QTextDocument doc;
  doc.setHtml(html);
  return doc.toPlainText().replace(QChar(0x2028), QLatin1Char('\n'));
}

// A null card means that the dialog is expected to show its "not enough hands" message; color and
// note are then null too and must not be read.
struct TiltCase {
  const char* name;
  int post_hands;  // within the half hour after the loss
  int post_vpip;
  int later_vpip;  // of 80 hands that afternoon
  const char* card;
  const char* color;
  const char* note;
};
// Prints the case name in GoogleTest failures in place of the bytes of the struct.
void PrintTo(const TiltCase& c, std::ostream* os) { *os << c.name; }

class TiltDialogTest : public test::ReportFixture, public ::testing::WithParamInterface<TiltCase> {
 protected:
  // A 30 bb loss without a VPIP opportunity at 10:00, `post` hands a minute apart after it
  // (the first `post_vpip` played), then 80 hands from 14:00 (the first `later_vpip` played).
  void session(int post, int post_vpip, int later_vpip) {
    // The loss is -30 at a big blind of 1, exactly the 30 bb threshold. Having no VPIP
    // opportunity, it stays out of the percentages, so 20 later hands plus 80 afternoon hands make
    // a round 100.
    stats_row("loss", "Hero", "2026-03-05T10:00:00",
              {{"profit", num(-30.0)}, {"big_blind", num(1.0)}, {"vpip_pfr_opp", flag(0)}});
    char at[32];
    for (int i = 0; i < post; ++i) {
      // The first hand falls at 10:01 and the twentieth at 10:20, inside the half hour. Counts
      // above 59 would produce an invalid minute, and those above 30 would leave the window.
      std::snprintf(at, sizeof at, "2026-03-05T10:%02d:00", i + 1);
      stats_row("p" + std::to_string(i), "Hero", at,
                {{"profit", num(0.0)},
                 {"big_blind", num(1.0)},
                 {"vpip_pfr_opp", flag(1)},
                 {"vpip", flag(i < post_vpip ? 1 : 0)}});
    }
    for (int i = 0; i < 80; ++i) {
      // One hand per second, so the 80 hands run from 14:00:00 to 14:01:19, hours after the loss
      // and well outside its window.
      std::snprintf(at, sizeof at, "2026-03-05T14:%02d:%02d", i / 60, i % 60);
      stats_row("l" + std::to_string(i), "Hero", at,
                {{"profit", num(0.0)},
                 {"big_blind", num(1.0)},
                 {"vpip_pfr_opp", flag(1)},
                 {"vpip", flag(i < later_vpip ? 1 : 0)}});
    }
    db_.conn.commit();
  }
  // Returns a dialog whose query has finished or, after ten seconds, a recorded failure. EXPECT is
  // needed here because the ASSERT macros only work in functions returning void.
  std::unique_ptr<TiltReportDialog> open(const std::optional<QString>& site = std::nullopt) {
    auto dialog = std::make_unique<TiltReportDialog>(db_, QStringLiteral("Hero"), MARCH_1, MARCH_31,
                                                     std::nullopt, site);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->has_running_workers(); }, 10000));
    // The worker being done does not mean that its result has been handled; this lets pending
    // events reach the dialog before it is inspected.
    QCoreApplication::processEvents();
    return dialog;
  }
};

TEST_P(TiltDialogTest, DrawsTheCardAndItsNote) {
  const TiltCase& c = GetParam();
  session(c.post_hands, c.post_vpip, c.later_vpip);
  const auto dialog = open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tilt Report"));
  EXPECT_EQ(dialog->size(), QSize(480, 320));
  EXPECT_EQ(dialog->heading_label()->text(),
            QStringLiteral("VPIP IN THE 30 MINUTES AFTER A 30BB+ LOSS  ·  vs. your normal "
                           "baseline"));
  // Exactly one render: the result is neither missed nor drawn twice.
  EXPECT_EQ(dialog->render_count(), 1);
  EXPECT_TRUE(dialog->status_label()->isHidden());
  EXPECT_TRUE(dialog->busy_bar()->isHidden());
  // The message and the card exclude each other. The early return also keeps the null color and
  // note of such a case from being used below.
  if (c.card == nullptr) {
    ASSERT_NE(dialog->message_label(), nullptr);
    EXPECT_EQ(dialog->message_label()->text(),
              QStringLiteral("Not enough hands after a big loss in this period to build this "
                             "report yet (need at least 20 in each bucket)."));
    EXPECT_EQ(dialog->card_label(), nullptr);
    return;
  }
  ASSERT_NE(dialog->card_label(), nullptr);
  const QString html = dialog->card_label()->text();
  EXPECT_EQ(plain(html), QString::fromUtf8(c.card));
  // The match includes the font size and weight, so the colour must sit on the large figure and
  // not just somewhere in the markup.
  EXPECT_TRUE(html.contains(
      QStringLiteral("color:%1;font-size:20px;font-weight:700;\">").arg(QLatin1String(c.color))))
      << html.toStdString();
  EXPECT_TRUE(dialog->card_label()->styleSheet().contains(QStringLiteral("#21262d")));
  EXPECT_EQ(dialog->note_label()->text(), QString::fromUtf8(c.note));
}

// The normal figure includes the hands after the loss. In "looser" it is (10 + 20) / 100 = 30%
// against 10 / 20 = 50%, a shift of +20 points; "tighter" has (2 + 28) / 100 against 2 / 20 = 10%;
// "steady" has 6 / 20, equal to its baseline. "nineteen_after" falls one hand short of the minimum
// of 20, so even 19 out of 19 draws no card.
INSTANTIATE_TEST_SUITE_P(
    TiltReport, TiltDialogTest,
    ::testing::Values(
        TiltCase{"looser", 20, 10, 20,
                 "NORMAL VPIP\n30.0% · 100 hands\n\nVPIP AFTER A BIG LOSS\n50.0% · 20 hands",
                 "#d29922",
                 "You play +20.0 points looser in the 30 minutes after dropping 30bb+ in a hand "
                 "— a pattern worth watching for."},
        TiltCase{"tighter", 20, 2, 28,
                 "NORMAL VPIP\n30.0% · 100 hands\n\nVPIP AFTER A BIG LOSS\n10.0% · 20 hands",
                 "#3fb950",
                 "You play 20.0 points tighter in the 30 minutes after dropping 30bb+ in a hand."},
        TiltCase{"steady", 20, 6, 24,
                 "NORMAL VPIP\n30.0% · 100 hands\n\nVPIP AFTER A BIG LOSS\n30.0% · 20 hands",
                 "#8b949e",
                 "No meaningful shift detected — your VPIP holds steady after a big loss."},
        TiltCase{"nineteen_after", 19, 19, 0, nullptr, nullptr, nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The seeded hands are those of the "looser" case and would draw a card without a site. Getting
// the message instead shows that the site filter reached the query.
TEST_F(TiltDialogTest, TheScopeReachesTheQuery) {
  session(20, 10, 20);
  const auto dialog = open(QStringLiteral("no_such_site"));
  EXPECT_NE(dialog->message_label(), nullptr);
  EXPECT_EQ(dialog->card_label(), nullptr);
}

TEST_F(TiltDialogTest, AFailedQueryShowsItsMessage) {
  // Dropping the table after the fixture has set it up makes the report's query fail.
  db_.conn.exec_script("DROP TABLE hand_player_stats");
  const auto dialog = open();
  EXPECT_TRUE(
      dialog->status_label()->text().startsWith(QStringLiteral("Couldn't build this report: ")));
  // The fixed prefix is 28 characters long, so a size above 30 means that some error text follows
  // it.
  EXPECT_GT(dialog->status_label()->text().size(), 30);
  EXPECT_FALSE(dialog->status_label()->isHidden());
  EXPECT_TRUE(dialog->busy_bar()->isHidden());
  EXPECT_EQ(dialog->render_count(), 0);
}

// The order of steps makes the result late: the lock is taken before the dialog opens, so the
// query cannot complete; the dialog is rejected while still loading; only then is the lock
// released. The finished result must not be drawn.
TEST_F(TiltDialogTest, OpensThroughTheHookAndDropsALateResult) {
  session(20, 10, 20);
  // Taken after session() has written its rows and before the dialog exists. It is a unique_lock
  // because the callback has to release it early.
  std::unique_lock lock(database::query_lock());
  TiltReportDialog* shown = nullptr;
  open_tilt_report(
      db_, QStringLiteral("Hero"), MARCH_1, MARCH_31, std::nullopt, std::nullopt, nullptr,
      [&](QDialog& dialog) {
        shown = dynamic_cast<TiltReportDialog*>(&dialog);
        EXPECT_EQ(shown->status_label()->text(), QStringLiteral("Loading hand sequence..."));
        // A maximum of 0 turns a QProgressBar into a busy indicator without a percentage.
        EXPECT_EQ(shown->busy_bar()->maximum(), 0);
        dialog.reject();
        lock.unlock();
        // Waits inside the callback, where the dialog is sure to be alive. Afterwards the pointer
        // is only compared with null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->has_running_workers(); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(shown->render_count(), 0);
        return static_cast<int>(QDialog::Rejected);
      });
  EXPECT_NE(shown, nullptr);
}

TEST_F(TiltDialogTest, SessionsTiltReportOpensItOnTheLastRefreshsScope) {
  session(20, 10, 20);
  SessionsTab page;
  int runs = 0;
  QWidget* parent = nullptr;
  QString card;
  // No tilt opener is set here, so the click takes the page's own route to the dialog. The
  // callback copies out the card text; if nothing is drawn within ten seconds, the text stays
  // empty and the check after the click fails.
  page.set_run_dialog([&](QDialog& dialog) {
    ++runs;
    parent = dialog.parentWidget();
    auto& tilt = dynamic_cast<TiltReportDialog&>(dialog);
    if (QTest::qWaitFor([&] { return tilt.render_count() > 0; }, 10000) &&
        tilt.card_label() != nullptr)
      card = plain(tilt.card_label()->text());
    return static_cast<int>(QDialog::Rejected);
  });
  page.refresh(db_, QStringLiteral("Hero"), MARCH_1, MARCH_31);
  page.tilt_button()->click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(parent, &page);
  EXPECT_TRUE(card.endsWith(QStringLiteral("50.0% · 20 hands"))) << card.toStdString();
  // The refresh above was never waited for, so its work is completed here before the page is
  // destroyed.
  kit::wait_for_async_work(&page);
}

// A row without any value is kept, so the output has as many rows as the input. Times and amounts
// stay optional, while the flags become plain booleans: the third row has a stored 0 and an absent
// flag, and both read as false.
TEST(TiltRows, MoveEachRowOverWithAbsentFlagsUnset) {
  const std::vector<database::VpipSequenceRow> rows = {
      {"2026-03-01T10:00:00", -3.0, 0.1, 1, 1},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"2026-03-01T10:01:00", 2.0, 0.1, 0, std::nullopt},
  };
  const std::vector<reports::TiltRow> got = tilt_rows(rows);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].played_at, std::optional<std::string>("2026-03-01T10:00:00"));
  EXPECT_EQ(got[0].profit, std::optional(-3.0));
  EXPECT_EQ(got[0].big_blind, std::optional(0.1));
  EXPECT_TRUE(got[0].vpip);
  EXPECT_TRUE(got[0].vpip_opportunity);
  EXPECT_FALSE(got[1].played_at.has_value());
  EXPECT_FALSE(got[1].profit.has_value());
  EXPECT_FALSE(got[1].vpip);
  EXPECT_FALSE(got[1].vpip_opportunity);
  EXPECT_FALSE(got[2].vpip);
  EXPECT_FALSE(got[2].vpip_opportunity);
}

}  // namespace
}  // namespace quillrake::ui::pages::results
