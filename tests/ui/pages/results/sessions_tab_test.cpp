/*
 * Drives the sessions page in both its modes, cash and tournament, with a fixture database and
 * scripted dialogs. Most tests refresh the page over January 2026, settle it, then read table
 * cells, colours, tiles and tooltips; a few hand rows straight to render_cash or render_tournament
 * so that the expected figures depend on those rows alone. Double clicks are followed further,
 * into the hand list launch for a cash session and into the result form for a tournament, whose
 * saved result is read back from the database. The page remembers the scope of its last refresh,
 * and the PDF subtitle and the tilt report depend on it.
 */
#include "ui/pages/results/sessions_tab.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/query_lock.h"
#include "results_fixture.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/table_polish.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/log_tournament_result_dialog.h"
#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/tournament_view.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::pages::results {
namespace {

using database::SessionRow;
using database::TournamentRow;
using test::HERO;

// The period passed to each refresh in these tests. Hands meant to appear are dated inside it, and
// a hand meant to be filtered out is dated outside it.
const base::Date JAN1{2026, 1, 1};
const base::Date JAN31{2026, 1, 31};

// Each cell of the row must hold an item, because QTableWidget::item() returns null for an unset
// cell and the result is dereferenced here. Callers check the row count first with ASSERT_EQ where
// a missing row is possible.
QStringList row_texts(const QTableWidget* table, int row) {
  QStringList out;
  for (int c = 0; c < table->columnCount(); ++c) out << table->item(row, c)->text();
  return out;
}

// Returns the text colour as "#rrggbb", the form QColor::name() gives, so it can be compared with
// the kit colour constants. A cell whose foreground was never set has an invalid variant and
// yields a null string, which is how the tests tell the default colour from an explicit one.
QString color_of(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  const QVariant brush = item->data(Qt::ForegroundRole);
  return brush.isValid() ? brush.value<QBrush>().color().name() : QString();
}

// Reads the headers from left to right, so comparing with the column constants checks order as
// well as wording.
QStringList headers(const QTableWidget* table) {
  QStringList out;
  for (int c = 0; c < table->columnCount(); ++c) out << table->horizontalHeaderItem(c)->text();
  return out;
}

// The pound profile's sessions in stored dollars: `pounds` as an import converts it.
double usd(double pounds) { return pounds * 1.3524; }

// Adds a refresh shortcut to the results fixture, with the hero, period and pound display fixed
// and no stake or site filter.
class SessionsTest : public test::ResultsTest {
 protected:
  // Settles the page before returning, because the tests read the table on the very next line.
  // Passing another game switches the page between its two modes.
  void refresh(SessionsTab& page, const QString& game = QStringLiteral("cash")) {
    page.refresh(*db, HERO, JAN1, JAN31, QStringLiteral("\u00a3"), std::nullopt, std::nullopt,
                 game);
    settle(&page);
  }
};

TEST_F(SessionsTest, CashRowsShowEveryCellAndTheTilesSumThem) {
  SessionsTab page;
  // The refresh supplies the hero and the dates that the PDF subtitle prints further down;
  // render_cash takes nothing but rows.
  page.refresh(*db, HERO, JAN1, JAN31);
  settle(&page);
  // Five sessions, two of them winning; one break-even, one of a single hand, one unlabelled.
  page.render_cash({
      SessionRow{"2026-01-05", std::string("\u00a30.05/\u00a30.10"), 100, usd(12.4), 20.0, 15.0,
                 1.0},
      SessionRow{"2026-01-05", std::nullopt, 1, usd(-3.0), -30.0, -30.0, 0.0},
      SessionRow{"2026-01-04", std::string("\u00a30.05/\u00a30.10"), 50, 0.0, 0.0, 0.0, 0.25},
      SessionRow{"2026-01-03", std::string("\u00a30.10/\u00a30.20"), 1200, usd(7.5), 6.0, 8.0,
                 0.25},
      SessionRow{"2026-01-02", std::string("\u00a30.10/\u00a30.20"), 49, usd(-20.0), -10.0, -9.0,
                 0.0},
  });
  QTableWidget* t = page.table();
  EXPECT_EQ(headers(t), SessionsTab::CASH_COLUMNS);
  ASSERT_EQ(t->rowCount(), 5);
  // Profit is stored in dollars and shown in pounds: usd(12.4) is 16.76976 dollars, and dividing
  // by the same 1.3524 gives back 12.40.
  EXPECT_EQ(row_texts(t, 0), (QStringList{"2026-01-05", "\u00a30.05/\u00a30.10", "100",
                                          "\u00a3+12.40", "+20.00", "+15.00", "1.0h"}));
  // A session without a stakes label shows a dash in that column, while its other cells are filled
  // as usual.
  EXPECT_EQ(row_texts(t, 1),
            (QStringList{"2026-01-05", "\u2014", "1", "\u00a3-3.00", "-30.00", "-30.00", "0.0h"}));
  // Zero carries a plus sign, in line with the green it gets below.
  EXPECT_EQ(row_texts(t, 2)[3], "\u00a3+0.00");
  EXPECT_EQ(color_of(t, 2, 3), kit::GREEN);  // break-even reads green
  EXPECT_EQ(color_of(t, 1, 3), kit::RED);
  EXPECT_EQ(color_of(t, 1, 4), kit::RED);
  // The date column has no foreground of its own, so color_of returns a null string.
  EXPECT_EQ(color_of(t, 0, 0), QString());
  EXPECT_EQ(row_texts(t, 3)[2], "1,200");
  EXPECT_EQ(t->item(0, 0)->textAlignment(), Qt::AlignCenter);
  EXPECT_EQ(t->rowHeight(0), 32);

  EXPECT_EQ(page.tile_value("Sessions")->text(), "5");
  EXPECT_EQ(page.tile_value("Winning")->text(), "40%  (2)");  // break-even is not a win
  // In pounds: 12.40 - 3.00 + 0.00 + 7.50 - 20.00 = -3.10.
  EXPECT_EQ(page.tile_value("Profit")->text(), "\u00a3-3.10");
  EXPECT_TRUE(page.tile_value("Profit")->styleSheet().contains(QLatin1String(kit::RED)));
  // Weighted by hands: (2000 - 30 + 0 + 7200 - 490) / 1400.
  EXPECT_EQ(page.tile_value("BB/100")->text(), "+6.20");
  // 1.0 + 0.0 + 0.25 + 0.25 + 0.0 hours.
  EXPECT_EQ(page.tile_value("Hours")->text(), "1.5h");
  // Hands add up to 100 + 1 + 50 + 1200 + 49 = 1,400, and the profit matches the tile.
  EXPECT_EQ(page.pdf_subtitle(),
            "DemoHero  \u00b7  2026-01-01 to 2026-01-31  \u00b7  5 session(s)"
            "  \u00b7  1,400 hands  \u00b7  \u00a3-3.10");

  // Rendering an empty list must clear the tiles left by the previous rows; with no session each
  // of them falls back to a dash, not to a zero.
  page.render_cash({});
  for (const QString& title : SessionsTab::TILE_TITLES)
    EXPECT_EQ(page.tile_value(title)->text(), "\u2014");
}

// Visibility is checked through isHidden(), which reports the explicit hide flag and so works
// although this page is never shown. isVisible() would be false for a child of an unshown window
// in either mode.
TEST_F(SessionsTest, TheTableIsPolishedAndSaysWhatADoubleClickDoes) {
  SessionsTab page;
  EXPECT_NE(qobject_cast<kit::RowPolishDelegate*>(page.table()->itemDelegate()), nullptr);
  EXPECT_EQ(page.table()->toolTip(), "Double-click a session to see the hands played in it");
  EXPECT_EQ(page.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(page.pdf_button()->toolTip(),
            "A printable summary \u2014 for your own tax/accounting records");
  EXPECT_EQ(page.tilt_button()->toolTip(), "Does your VPIP shift in the minutes after a big loss?");
  refresh(page, QStringLiteral("tournament"));
  EXPECT_EQ(page.table()->toolTip(), "Double-click a row to log or edit its finish and payout");
  EXPECT_TRUE(page.tilt_button()->isHidden());
  EXPECT_TRUE(page.summary_strip()->isHidden());
  // Going back to cash has to undo the hiding, so switching modes must set the visibility both
  // ways.
  refresh(page);
  EXPECT_FALSE(page.tilt_button()->isHidden());
  EXPECT_FALSE(page.summary_strip()->isHidden());
}

// The two hands without stakes form one session of their own, apart from the $1/$2 hand of the
// same day. A null label must therefore work both as a grouping key and as the filter that fetches
// the hands again on a double click.
TEST_F(SessionsTest, AnUnlabelledSessionOpensItsHandsUnderUnknownStakes) {
  add_cash_hand("c1", "2026-01-05T10:00:00", std::nullopt, usd(1));
  add_cash_hand("c2", "2026-01-05T11:30:00", std::nullopt, usd(-2));
  add_cash_hand("c3", "2026-01-05T12:00:00", std::string("$1/$2"), usd(5));
  SessionsTab page;
  page.show();
  refresh(page);
  ASSERT_EQ(page.table()->rowCount(), 2);
  EXPECT_EQ(page.table()->item(1, 1)->text(), "\u2014");
  // From 10:00 to 11:30, the first to the last hand of this session; the 12:00 hand belongs to the
  // other one.
  EXPECT_EQ(page.table()->item(1, 6)->text(), "1.5h");
  // Comes before each double click, so that launched() has that click's payload to return.
  expect_launch();
  page.on_double_click(1, 3);
  const base::Json payload = launched();
  // The hand list spells out the missing stakes, where the table cell only has a dash.
  EXPECT_EQ(payload.at("stat_label"), "2026-01-05 \u00b7 Unknown stakes");
  const auto rows = web::hand_list_web::rows_from_launch(payload.at("rows"));
  // ASSERT rather than EXPECT, since the next lines index into the vector. Two rows also show that
  // the $1/$2 hand was left out.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].hand_id, "c1");  // oldest first
  EXPECT_EQ(rows[1].hand_id, "c2");
  expect_launch();
  page.on_double_click(0, 0);
  EXPECT_EQ(launched().at("stat_label"), "2026-01-05 \u00b7 $1/$2");
}

// The database does hold a hand, but one from June 2025, so January is empty because of the
// filter. The wording differs by mode: only the cash text mentions Stakes.
TEST_F(SessionsTest, AFilteredEmptyPeriodShowsTheEmptyStateOfItsMode) {
  add_cash_hand("c1", "2025-06-05T10:00:00", std::string("$1/$2"), 1);
  SessionsTab page;
  refresh(page);
  EXPECT_FALSE(page.empty_state()->isHidden());
  EXPECT_EQ(page.empty_state()->title_label()->text(), "No sessions match these filters");
  EXPECT_EQ(page.empty_state()->text(),
            "No sessions match the current Period / Stakes / Site filter \u2014 try widening it.");
  refresh(page, QStringLiteral("tournament"));
  EXPECT_EQ(page.empty_state()->title_label()->text(), "No tournaments match these filters");
  EXPECT_EQ(page.empty_state()->text(),
            "No tournament hands match the current Period / Site filter \u2014 try widening it.");
}

// One tournament row with the ten cell texts expected for it and the colours of columns 7, 8 and
// 9: payout, ROI and the result action.
struct TournamentCellCase {
  const char* name;
  TournamentRow row;
  QStringList cells;
  const char* payout_color;  ///< "" for the default
  const char* roi_color;
  const char* result_color;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const TournamentCellCase& c, std::ostream* os) { *os << c.name; }

// Builds a row in which only the money, the places and the currency vary; the other values are the
// same in every case, so their cells are too.
TournamentRow row_of(std::optional<double> buy_in, std::optional<double> fee,
                     std::optional<double> payout, std::optional<int> finish,
                     std::optional<int> field, const std::string& currency = "\u00a3") {
  TournamentRow r;
  r.tournament_id = "4815";
  r.source = "pokerstars";
  r.buy_in = buy_in;
  r.fee = fee;
  r.hand_count = 1234;
  r.first_played_at = "2026-01-03T20:00:00";
  // Play runs past midnight, from 3 to 4 January. The expected date cell is 2026-01-04, which pins
  // the column to the last hand and not to the first.
  r.last_played_at = "2026-01-04T01:10:00";
  r.native_currency = currency;
  r.payout = payout;
  r.finish_position = finish;
  r.field_size = field;
  // The result currency is set only together with a payout, so an unlogged row has just its native
  // currency, and its buy-in is still printed with that symbol.
  if (payout) r.currency = currency;
  return r;
}

class TournamentCells : public SessionsTest,
                        public ::testing::WithParamInterface<TournamentCellCase> {};

TEST_P(TournamentCells, ShowTheLoggedResultInItsCurrency) {
  const TournamentCellCase& c = GetParam();
  SessionsTab page;
  // No refresh comes before this, so the symbols in the cells can only come from the row itself.
  page.render_tournament({c.row});
  QTableWidget* t = page.table();
  EXPECT_EQ(headers(t), SessionsTab::TOURNAMENT_COLUMNS);
  ASSERT_EQ(t->rowCount(), 1);
  EXPECT_EQ(row_texts(t, 0), c.cells);
  EXPECT_EQ(color_of(t, 0, 7), QString::fromLatin1(c.payout_color));
  EXPECT_EQ(color_of(t, 0, 8), QString::fromLatin1(c.roi_color));
  EXPECT_EQ(color_of(t, 0, 9), QString::fromLatin1(c.result_color));
}

// ROI counts the fee as cost although the buy-in cell leaves it out: in a_cash, (385 - 110) / 110
// = +250%, and in a_bust, (0 - 11) / 11 = -100%. A freeroll has a cost of zero and an unprinted
// buy-in has no known cost, so both show a dash. A field size of 0, as in a_bust, is displayed
// like an absent one. A payout of 0.00 is still a logged result, which is why that row offers
// Edit.
INSTANTIATE_TEST_SUITE_P(
    Page, TournamentCells,
    ::testing::Values(
        TournamentCellCase{"not_logged",
                           row_of(10, 1, std::nullopt, std::nullopt, std::nullopt),
                           {"2026-01-04", "PokerStars", "4815", "1,234", "\u00a310.00", "\u2014",
                            "\u2014", "\u2014", "\u2014", "Log Result \u203a"},
                           "",
                           "",
                           ""},
        TournamentCellCase{"a_bust",
                           row_of(10, 1, 0.0, 57, 0),
                           {"2026-01-04", "PokerStars", "4815", "1,234", "\u00a310.00", "\u2014",
                            "57", "\u00a30.00", "-100%", "Edit \u270e"},
                           "",
                           kit::RED,
                           kit::DIM},
        TournamentCellCase{"a_cash",
                           row_of(100, 10, 385.0, 3, 1200),
                           {"2026-01-04", "PokerStars", "4815", "1,234", "\u00a3100.00", "1,200",
                            "3", "\u00a3385.00", "+250%", "Edit \u270e"},
                           kit::GREEN,
                           kit::GREEN,
                           kit::DIM},
        TournamentCellCase{"a_freeroll_has_no_roi",
                           row_of(0, 0, 12.0, 1, 200),
                           {"2026-01-04", "PokerStars", "4815", "1,234", "\u00a30.00", "200", "1",
                            "\u00a312.00", "\u2014", "Edit \u270e"},
                           kit::GREEN,
                           "",
                           kit::DIM},
        TournamentCellCase{
            "no_buy_in_printed",
            row_of(std::nullopt, std::nullopt, 30.0, std::nullopt, std::nullopt, "$"),
            {"2026-01-04", "PokerStars", "4815", "1,234", "\u2014", "\u2014", "\u2014", "$30.00",
             "\u2014", "Edit \u270e"},
            kit::GREEN,
            "",
            kit::DIM}),
    [](const ::testing::TestParamInfo<TournamentCellCase>& param) { return param.param.name; });

TEST_F(SessionsTest, TheFormsFirstLineNamesTheBuyInAndAFeeOnlyWhenThereIsOne) {
  EXPECT_EQ(log_result_heading("4815", 10, 1, "$"),
            "Tournament #4815  \u00b7  Buy-in $10.00 + $1.00 fee");
  EXPECT_EQ(log_result_heading("4815", 1250, 0, "\u00a3"),
            "Tournament #4815  \u00b7  Buy-in \u00a31,250.00");
  // The heading keeps markup in the id exactly as it came, which is why the label showing it has
  // to be plain text, as checked below.
  EXPECT_EQ(log_result_heading("<b>7</b>", std::nullopt, std::nullopt, "$"),
            "Tournament #<b>7</b>  \u00b7  Buy-in \u2014");
  // Leaves out the currency and any stored result, so the checks that follow describe the defaults
  // of the form.
  LogTournamentResultDialog form("<b>7</b>", std::nullopt, std::nullopt);
  EXPECT_EQ(form.heading()->textFormat(), Qt::PlainText);
  EXPECT_EQ(form.windowTitle(), "Log Tournament Result");
  EXPECT_EQ(form.finish_box()->text(), "Unknown");
  EXPECT_EQ(form.payout_box()->prefix(), "$");
  // Untouched finish and field boxes mean "not known" and come back as nullopt, whereas the payout
  // is always a number and starts at 0.
  EXPECT_EQ(form.result_values(),
            (LogTournamentResultDialog::Values{std::nullopt, std::nullopt, 0.0}));
}

// Follows one dollar tournament through logging, editing, cancelling and totalling. The form, the
// stored result and the table stay in dollars; pounds appear only in the Overview total.
TEST_F(SessionsTest, ADollarTournamentInAPoundProfileIsLoggedEditedAndTotalledInPounds) {
  add_tournament_hand("t1", "T1", "2026-01-10T10:00:00", 10, 1, "$");
  add_tournament_hand("t2", "T1", "2026-01-10T11:00:00", 10, 1, "$");
  SessionsTab page;
  refresh(page, QStringLiteral("tournament"));
  // Both hands carry the id T1, so they collapse into one row.
  ASSERT_EQ(page.table()->rowCount(), 1);
  EXPECT_EQ(page.table()->item(0, 4)->text(), "$10.00");

  // Logged: finish 2 of 120, $50 — in the tournament's dollars.
  QString heading;
  QString prefix;
  // Stands in for running the form: it fills in the boxes and returns Accepted as a user would.
  // The heading and prefix are copied out here so they can be checked after the call. The cast is
  // to a reference, so a dialog of another type throws instead of passing unnoticed.
  page.set_run_dialog([&](QDialog& dialog) {
    auto& form = dynamic_cast<LogTournamentResultDialog&>(dialog);
    heading = form.heading()->text();
    prefix = form.payout_box()->prefix();
    form.finish_box()->setValue(2);
    form.field_box()->setValue(120);
    form.payout_box()->setValue(50);
    return static_cast<int>(QDialog::Accepted);
  });
  page.on_double_click(0, 9);
  // The table is read again below, so the page has to finish the work started by the accepted form
  // first.
  settle(&page);
  EXPECT_EQ(heading, "Tournament #T1  \u00b7  Buy-in $10.00 + $1.00 fee");
  EXPECT_EQ(prefix, "$");
  {
    // Direct reads of the database hold the query lock, as the page may have queries of its own.
    // The enclosing block releases it before the test goes on to the page.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    const auto stored = db->get_tournament_results().at("T1");
    EXPECT_EQ(stored, (database::TournamentResult{2, 120, 50.0, std::string("$")}));
  }
  // mid(5) skips the date, site, id, hands and buy-in cells. ROI is (50 - 11) / 11 = 354.5%, shown
  // as +355%.
  EXPECT_EQ(row_texts(page.table(), 0).mid(5),
            (QStringList{"120", "2", "$50.00", "+355%", "Edit \u270e"}));

  // Edited: the form opens on the stored result; finish and field left at Unknown are absent.
  int shown_finish = -1, shown_field = -1;
  double shown_payout = -1;
  // Records the box values before overwriting them, which proves that the form was prefilled from
  // the stored result. Zero is the Unknown setting of the finish and field boxes.
  page.set_run_dialog([&](QDialog& dialog) {
    auto& form = dynamic_cast<LogTournamentResultDialog&>(dialog);
    shown_finish = form.finish_box()->value();
    shown_field = form.field_box()->value();
    shown_payout = form.payout_box()->value();
    form.finish_box()->setValue(0);
    form.field_box()->setValue(0);
    form.payout_box()->setValue(61.5);
    return static_cast<int>(QDialog::Accepted);
  });
  page.on_double_click(0, 0);
  settle(&page);
  EXPECT_EQ(shown_finish, 2);
  EXPECT_EQ(shown_field, 120);
  EXPECT_DOUBLE_EQ(shown_payout, 50.0);
  {
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    // Unknown places must replace the earlier 2 and 120 with nullopt, not leave them standing, and
    // the currency stays in dollars.
    EXPECT_EQ(db->get_tournament_results().at("T1"),
              (database::TournamentResult{std::nullopt, std::nullopt, 61.5, std::string("$")}));
  }
  // (61.50 - 11) / 11 = 459.1%, shown without decimals.
  EXPECT_EQ(row_texts(page.table(), 0).mid(5),
            (QStringList{"\u2014", "\u2014", "$61.50", "+459%", "Edit \u270e"}));

  // A cancelled form changes nothing.
  page.set_run_dialog([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  page.on_double_click(0, 0);
  {
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    EXPECT_EQ(db->get_tournament_results().at("T1").payout, 61.5);
  }

  // Totalled in pounds on the Overview: ($61.50 - $11.00) / 1.3524 = £37.34.
  OverviewTab overview;
  overview.refresh(*db, HERO, JAN1, JAN31, QStringLiteral("\u00a3"), std::nullopt, std::nullopt,
                   QStringLiteral("tournament"));
  settle(&overview);
  EXPECT_EQ(overview.tournament_view()->card_value("Profit")->text(), "\u00a3+37.34");
  EXPECT_EQ(overview.tournament_view()->card_value("Logged")->text(), "1 of 1");
  // In this mode the subtitle counts tournaments and gives no profit, and the 2 hands are those of
  // the single tournament.
  EXPECT_EQ(page.pdf_subtitle(),
            "DemoHero  \u00b7  2026-01-01 to 2026-01-31  \u00b7  1 tournament(s)"
            "  \u00b7  2 hands");
}

// Cash and tournament exports suggest the same CSV name but different PDF names. Only the first
// export is carried through; the others are closed once the suggested name has been recorded.
TEST_F(SessionsTest, BothModesExportToSessionsCsvAndTheirOwnPdf) {
  add_cash_hand("c1", "2026-01-05T10:00:00", std::string("$1/$2"), usd(2));
  add_tournament_hand("t1", "T1", "2026-01-10T10:00:00", 10, 1, "$");
  SessionsTab page;
  refresh(page);
  const QString csv = QString::fromStdString((tmp.path() / "out.csv").string());
  // Two answers are queued because the export asks for a path and then needs an OK. They must be
  // in place before the click that uses them up.
  asker->queue(kit::Answer::choose(csv)).queue(kit::Answer::press("OK"));
  page.csv_button()->click();
  ASSERT_GE(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].file.start, "sessions.csv");
  // Opened right after the click without settling, so the export has to write the file before
  // click() returns.
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The bytes \xc2\xa3 are the UTF-8 form of the pound sign, since readAll() returns raw bytes.
  // The stored profit is usd(2) = 2.7048 for one hand, which per hundred hands gives the 270.48.
  EXPECT_TRUE(file.readAll().contains("2026-01-05,$1/$2,1,\xc2\xa3+2.00,+270.48,+270.48,0.0h"));

  refresh(page, QStringLiteral("tournament"));
  // The close answer cancels the prompt, but the request is still recorded and can be inspected
  // with back().
  asker->queue(kit::Answer::close());
  page.csv_button()->click();
  EXPECT_EQ(asker->asked().back().file.start, "sessions.csv");
  asker->queue(kit::Answer::close());
  page.pdf_button()->click();
  EXPECT_EQ(asker->asked().back().file.start, "tournament_summary.pdf");
  refresh(page);
  asker->queue(kit::Answer::close());
  page.pdf_button()->click();
  EXPECT_EQ(asker->asked().back().file.start, "session_summary.pdf");
}

TEST_F(SessionsTest, TiltReportOpensWithTheLastRefreshsScope) {
  SessionsTab page;
  int opened = 0;
  // The opener only compares what it is given, and the counter shows whether it ran at all;
  // without it, a click that did nothing would pass unnoticed.
  page.set_tilt_report_opener([&](QWidget* parent, database::PokerDatabase& d, const QString& hero,
                                  const base::Date& from, const base::Date& to,
                                  const std::optional<QString>& stake,
                                  const std::optional<QString>& site) {
    ++opened;
    EXPECT_EQ(parent, &page);
    // Compares addresses: the report must work on the very database object given to refresh().
    EXPECT_EQ(&d, db.get());
    EXPECT_EQ(hero, HERO);
    EXPECT_EQ(from, JAN1);
    EXPECT_EQ(to, JAN31);
    EXPECT_EQ(stake, QStringLiteral("$1/$2"));
    EXPECT_EQ(site, std::nullopt);
  });
  // Before the first refresh the page has no database or hero to hand over, so the click must do
  // nothing.
  page.tilt_button()->click();
  EXPECT_EQ(opened, 0);
  // Sets a stake filter but no site, so a mix-up of the two optional strings would fail the checks
  // in the opener.
  page.refresh(*db, HERO, JAN1, JAN31, QStringLiteral("\u00a3"), QStringLiteral("$1/$2"));
  settle(&page);
  page.tilt_button()->click();
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace quillrake::ui::pages::results
