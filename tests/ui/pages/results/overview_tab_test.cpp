/*
 * Drives the overview tab through its cards, stats box, graph and buttons, and checks what each
 * then shows. Data reaches the page in two ways: refresh() queries the test's database in the
 * background and must be followed by settle() before anything is read, while render_cash() draws a
 * made-up load at once, without a query. Expected figures come from the same query or from simple
 * sums, converted from stored dollars where the page converts them. Tests that need the order of
 * background work fixed hold the query lock, and must release it before they wait. Animations are
 * off unless a test turns them on.
 */
#include "ui/pages/results/overview_tab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QVariantAnimation>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/number_text.h"
#include "core/analysis/overview_cards.h"
#include "database/overview_queries.h"
#include "database/query_lock.h"
#include "results_fixture.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/graph_widgets.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/tournament_view.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::pages::results {
namespace {

using test::HERO;
using test::LIMIT_MS;

// Both days belong to the period: the hand count in the stat card test runs up to, but not
// including, 1 February.
const base::Date JAN1{2026, 1, 1};
const base::Date JAN31{2026, 1, 31};

QString style_of(const QLabel* label) { return label->styleSheet(); }

// Looks for the exact style sheet text, so the space and the semicolon count as well.
bool colored(const QLabel* label, const char* color) {
  return label->styleSheet().contains(QStringLiteral("color: %1;").arg(QLatin1String(color)));
}

// A made-up load of `n` hands whose total rises by 1.5 a hand in money and 0.5 in big blinds.
OverviewLoad rising_load(std::size_t n) {
  OverviewLoad load;
  // The profit equals the last point of the money line, so card and graph agree: for 40 hands both
  // are 60.
  load.values = {{"hands", static_cast<double>(n)},
                 {"profit", 1.5 * static_cast<double>(n)},
                 {"rake", 0.1 * static_cast<double>(n)},
                 {"bb100", 50.0},
                 {"ev_bb100", 40.0}};
  // Fills both units through pointers, so the values land in the load itself. Entry i - 1 is the
  // running sum after hand i. Non-showdown is what showdown leaves of the total, so the two add up
  // to it, and EV stays 1 below the total: 40 hands end at 60 and 59 in money, 20 and 19 in big
  // blinds.
  for (OverviewLoad::Lines* lines : {&load.money, &load.bb}) {
    const double step = lines == &load.money ? 1.5 : 0.5;
    for (std::size_t i = 1; i <= n; ++i) {
      const double v = step * static_cast<double>(i);
      lines->total.push_back(v);
      lines->showdown.push_back(v / 3);
      lines->non_showdown.push_back(v - v / 3);
      lines->ev.push_back(v - 1);
      lines->rake.push_back(0.1 * static_cast<double>(i));
    }
  }
  return load;
}

class OverviewTest : public test::ResultsTest {
 protected:
  // Loads with no stake or site filter and returns once the result is drawn, so a test can read
  // the page straight away.
  void refresh(OverviewTab& page, const base::Date& from, const base::Date& to,
               const QString& game = QStringLiteral("cash"),
               const QString& currency = QStringLiteral("\u00a3")) {
    page.refresh(*db, HERO, from, to, currency, std::nullopt, std::nullopt, game);
    settle(&page);
  }
  static QString box_row(const OverviewTab& page, const QString& key) {
    return page.stats_box()->row_label(key)->text();
  }
};

// ---- The cards ------------------------------------------------------------------------------

struct BandCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Names both the value put into the load and the card that is read back.
  const char* key;
  double value;
  const char* text;
  const char* color;
};
// Without this gtest would print the raw bytes of the struct in a failure.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class OverviewCardBands : public OverviewTest, public ::testing::WithParamInterface<BandCase> {};

// The edges belong to the better colour: 22 and 26 are green, 20 and 28 are still orange, and
// 19.99 is red. Signed figures go by their sign instead, with zero counted as green.
TEST_P(OverviewCardBands, ColourAPercentageByItsTypicalBand) {
  const BandCase& c = GetParam();
  OverviewTab page;
  OverviewLoad load;
  load.values = {{"hands", 10.0}, {c.key, c.value}};
  // No refresh comes before this, so the money case depends on the currency the page starts with.
  page.render_cash(load);
  EXPECT_EQ(page.card_value(c.key)->text(), c.text);
  EXPECT_TRUE(colored(page.card_value(c.key), c.color))
      << style_of(page.card_value(c.key)).toStdString();
}

// VPIP's band is 22-26, half its width 2.
INSTANTIATE_TEST_SUITE_P(
    Page, OverviewCardBands,
    ::testing::Values(BandCase{"on_lo", "vpip", 22, "22.00%", kit::GREEN},
                      BandCase{"on_hi", "vpip", 26, "26.00%", kit::GREEN},
                      BandCase{"half_a_band_below", "vpip", 20, "20.00%", kit::ORANGE},
                      BandCase{"half_a_band_above", "vpip", 28, "28.00%", kit::ORANGE},
                      BandCase{"beyond", "vpip", 19.99, "19.99%", kit::RED},
                      BandCase{"four_bet_has_no_band", "four_bet", 3.5, "3.50%", kit::NO_BAND},
                      BandCase{"signed_below_zero", "bb100", -0.01, "-0.01", kit::RED},
                      BandCase{"money_of_zero", "profit", 0, "\u00a3+0.00", kit::GREEN}),
    [](const ::testing::TestParamInfo<BandCase>& param) { return param.param.name; });

// The labels are read by their order among the card's children: 0 is the title and 2 the line with
// the typical band. A stat without a band holds a no-break space there, not an empty text.
TEST_F(OverviewTest, CardsSitInRowsOfSixWithTheirTitlesAndOnlyStatCardsClick) {
  OverviewTab page;
  const QString vpip_title =
      page.card("vpip")->findChildren<QLabel*>().at(0)->text();  // label without " %"
  EXPECT_EQ(vpip_title, "VPIP");
  EXPECT_EQ(page.card("vpip")->findChildren<QLabel*>().at(2)->text(),
            QStringLiteral("Typical 22\u201326%"));
  EXPECT_EQ(page.card("four_bet")->findChildren<QLabel*>().at(2)->text(), QStringLiteral("\u00a0"));
  int clickable = 0;
  for (const auto& stat : core::analysis::OVERVIEW_STATS) {
    QFrame* card = page.card(std::string(stat.key));
    EXPECT_EQ(card->objectName(), "overviewCard");
    // The cast tells the two kinds of card apart; the tooltip and the hand cursor are expected on
    // the clickable kind.
    if (qobject_cast<kit::ClickableFrame*>(card) != nullptr) {
      ++clickable;
      EXPECT_EQ(card->toolTip(), "Click to see the hands behind this stat");
      EXPECT_EQ(card->cursor().shape(), Qt::PointingHandCursor);
    }
  }
  EXPECT_EQ(clickable, 9);
  EXPECT_EQ(qobject_cast<kit::ClickableFrame*>(page.card("profit")), nullptr);
}

// Counts and sums of nothing are shown as zero, but a rate has nothing to divide by and is shown
// as a dash.
TEST_F(OverviewTest, AnEmptyDatabaseShowsZerosDashesAndTheEmptyGraph) {
  OverviewTab page;
  refresh(page, JAN1, JAN31);
  EXPECT_EQ(page.card_value("hands")->text(), "0");
  EXPECT_EQ(page.card_value("profit")->text(), "\u00a3+0.00");
  EXPECT_EQ(page.card_value("vpip")->text(), "\u2014");
  EXPECT_EQ(box_row(page, "hands"), "Hands: 0");
  EXPECT_EQ(box_row(page, "bb100"), "BB/100: \u2014");
  EXPECT_EQ(box_row(page, "ev_bb100"), "EV BB/100: \u2014");
  EXPECT_TRUE(colored(page.stats_box()->row_label("bb100"), kit::DIM));
  EXPECT_EQ(box_row(page, "won"), "Won: \u2014");
  // No hand anywhere: the graph, not the empty state.
  EXPECT_TRUE(page.empty_state()->isHidden());
  EXPECT_FALSE(page.plot()->isHidden());
  EXPECT_TRUE(page.hand_end_label()->isHidden());
  for (const kit::GraphCurve& c : page.curves()) EXPECT_TRUE(c.curve->data()->isEmpty());
  // With no hands there is no range from 1 to n, so the axis falls back to 0 to 1.
  EXPECT_EQ(page.plot()->xAxis->range(), QCPRange(0, 1));
}

// The database has hands, but the demo hands start in January 2026, so the period a year earlier
// matches none. That is what sets this case apart from an empty database.
TEST_F(OverviewTest, APeriodWithoutHandsShowsTheEmptyStateInPlaceOfTheGraph) {
  import_demo(120);
  OverviewTab page;
  refresh(page, {2025, 1, 1}, {2025, 1, 31});
  EXPECT_FALSE(page.empty_state()->isHidden());
  EXPECT_EQ(page.empty_state()->title_label()->text(), "No hands match these filters");
  EXPECT_EQ(page.empty_state()->text(),
            "No hands match the current Period / Stakes / Site filter \u2014 try widening it.");
  // Stops the test here if the button is missing, since the next line indexes the list.
  ASSERT_EQ(page.empty_state()->buttons().size(), 1u);
  EXPECT_EQ(page.empty_state()->buttons()[0]->text(), "Change period");
  EXPECT_TRUE(page.plot()->isHidden());
  // The spacer expands while the graph is hidden and must stop once it returns, which the second
  // refresh checks.
  EXPECT_TRUE(page.spacer_expanding());

  refresh(page, JAN1, JAN31);
  EXPECT_TRUE(page.empty_state()->isHidden());
  EXPECT_FALSE(page.plot()->isHidden());
  EXPECT_FALSE(page.spacer_expanding());
}

TEST_F(OverviewTest, ALoadDrawsTheLinesInPoundsWithTheStatsBoxAndTheHandCount) {
  import_demo(150);
  database::HeroOverviewResult want;
  {
    // The lock is held for this query alone. The page's load needs it on another thread, so
    // keeping it through refresh() would leave settle() waiting until its limit.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    want = database::hero_overview_query(
        *db, database::Scope::of(HERO.toStdString()).during(JAN1, JAN31));
  }
  const std::size_t n = want.graph.x.size();
  // Fifty hands or fewer would make the graph checks weak, and an empty result would make the
  // back() calls below invalid.
  ASSERT_GT(n, 50u);
  OverviewTab page;
  page.resize(1200, 900);
  page.show();
  refresh(page, JAN1, JAN31);

  const base::ReportingCurrency pounds("\u00a3");
  // The query's sums are in stored dollars while the page draws pounds, so the last point is
  // compared after conversion.
  const double last_total = pounds.amount(want.graph.total.back());
  EXPECT_EQ(box_row(page, "hands"),
            QString::fromStdString("Hands: " + base::grouped_int(static_cast<long long>(n))));
  EXPECT_EQ(
      box_row(page, "won"),
      QString::fromStdString("Won: " + pounds.text(want.graph.total.back(), {.with_plus = true})));
  EXPECT_EQ(page.card_value("profit")->text(),
            QString::fromStdString(pounds.text(*want.values.at("profit"), {.with_plus = true})));
  EXPECT_EQ(page.plot()->yAxis2->label(), "Profit (\u00a3)");
  EXPECT_EQ(page.plot()->xAxis->range(), QCPRange(1, static_cast<double>(n)));
  EXPECT_EQ(page.hand_end_label()->text(),
            QString::fromStdString(base::grouped_int(static_cast<long long>(n))));
  EXPECT_FALSE(page.hand_end_label()->isHidden());
  // Each line holds the running sums in pounds; Total is filled, EV dashed.
  const kit::GraphCurves& curves = page.curves();
  // One index stands for the same line in curves(), end_dot() and pill(): 0 is Total, 3 is EV and
  // 4 is profit with rakeback.
  ASSERT_EQ(curves.size(), 5u);
  EXPECT_EQ(curves[0].curve->data()->size(), static_cast<int>(n));
  // constEnd() is one past the last point, so the point before it holds the final running sum.
  EXPECT_DOUBLE_EQ((curves[0].curve->data()->constEnd() - 1)->value, last_total);
  EXPECT_NE(curves[0].curve->brush().style(), Qt::NoBrush);
  EXPECT_EQ(curves[3].curve->pen().style(), Qt::DashLine);
  // The dots sit on each line's last hand.
  EXPECT_TRUE(page.end_dot(0)->visible());
  EXPECT_DOUBLE_EQ(page.end_dot(0)->position->key(), static_cast<double>(n));
  EXPECT_DOUBLE_EQ(page.end_dot(0)->position->value(), last_total);
  // No rakeback set: its line is empty but its pill stays.
  EXPECT_TRUE(curves[4].curve->data()->isEmpty());
  EXPECT_FALSE(page.end_dot(4)->visible());
  EXPECT_TRUE(page.pill(4)->isVisibleTo(&page));
}

struct RakebackCase {
  const char* name;
  // None and 0 differ: without a percentage both cards show a dash and the line is empty, while 0
  // gives real amounts.
  std::optional<double> pct;
  const char* rakeback;         ///< the Rakeback card
  const char* profit_rakeback;  ///< the Profit & Rakeback card
  std::optional<double> last;   ///< the line's last value; none: an empty line
};
void PrintTo(const RakebackCase& c, std::ostream* os) { *os << c.name; }

class OverviewRakeback : public OverviewTest, public ::testing::WithParamInterface<RakebackCase> {};

TEST_P(OverviewRakeback, AddsThePercentageOfTheRakeToProfitAndItsLine) {
  const RakebackCase& c = GetParam();
  config::set_rakeback_pct(c.pct);
  OverviewTab page;
  page.refresh(*db, HERO, JAN1, JAN31);  // the page's currency; no load is waited for
  settle(&page);
  // 10 hands, 1.5 profit and 0.1 rake a hand: £15.00 profit, £1.00 rake in stored dollars
  // read as pounds by the page's conversion (the made-up lines are in pounds already).
  OverviewLoad load = rising_load(10);
  // The cards convert and the lines do not. 15 x 1.3524 = 20.286 stored dollars is shown as
  // £15.00, and 30 % of the £1.00 rake adds £0.30. The line gets there by itself: 1.5 x 10 + 0.3 x
  // (0.1 x 10) = 15.3.
  load.values["profit"] = 15.0 * 1.3524;
  load.values["rake"] = 1.0 * 1.3524;
  page.render_cash(load);
  EXPECT_EQ(page.card_value("rakeback")->text(), QString::fromUtf8(c.rakeback));
  EXPECT_EQ(page.card_value("profit_rakeback")->text(), QString::fromUtf8(c.profit_rakeback));
  const QCPGraph* line = page.curves()[4].curve;
  if (!c.last) {
    EXPECT_TRUE(line->data()->isEmpty());
  } else {
    // The line has one point for each of the 10 hands; the check also guards the step back from
    // constEnd() below.
    ASSERT_EQ(line->data()->size(), 10);
    EXPECT_DOUBLE_EQ((line->data()->constEnd() - 1)->value, *c.last);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Page, OverviewRakeback,
    ::testing::Values(RakebackCase{"none_set", std::nullopt, "\u2014", "\u2014", std::nullopt},
                      // 0 %: the line is Total itself.
                      RakebackCase{"zero", 0.0, "\u00a3+0.00", "\u00a3+15.00", 15.0},
                      RakebackCase{"thirty", 30.0, "\u00a3+0.30", "\u00a3+15.30", 15.3}),
    [](const ::testing::TestParamInfo<RakebackCase>& param) { return param.param.name; });

TEST_F(OverviewTest, TheUnitSwitchRedrawsTheStoredLinesWithoutAQuery) {
  OverviewTab page;
  // Shown because the test clicks the switch with real mouse events.
  page.show();
  refresh(page, JAN1, JAN31);
  // Without data only the axis label changes.
  QTest::mouseClick(page.unit_switch()->bb_button(), Qt::LeftButton);
  EXPECT_EQ(page.plot()->yAxis2->label(), "Profit (BB)");
  EXPECT_EQ(page.unit(), "bb");
  QTest::mouseClick(page.unit_switch()->money_button(), Qt::LeftButton);
  EXPECT_EQ(page.plot()->yAxis2->label(), "Profit (\u00a3)");

  // 40 hands at 1.5 end at £60.00; the same hands at 0.5 end at 20 big blinds, with EV 1 lower at
  // 19.
  page.render_cash(rising_load(40));
  EXPECT_EQ(box_row(page, "won"), "Won: \u00a3+60.00");
  QTest::mouseClick(page.unit_switch()->bb_button(), Qt::LeftButton);
  // Checked right after the click, before any event loop runs, so a query started by the switch
  // would still be seen here.
  EXPECT_FALSE(page.has_running_workers());
  EXPECT_EQ(box_row(page, "won"), "Won: +20.00 BB");
  EXPECT_EQ(box_row(page, "ev"), "EV: +19.00 BB");
  EXPECT_DOUBLE_EQ((page.curves()[0].curve->data()->constEnd() - 1)->value, 20.0);
  // Uses the unit now chosen and rounds to two decimals: -3.456 becomes -3.46.
  EXPECT_EQ(page.format_value(-3.456), "-3.46 BB");
  // A click on the checked segment changes nothing.
  QTest::mouseClick(page.unit_switch()->bb_button(), Qt::LeftButton);
  EXPECT_EQ(page.unit(), "bb");
}

// isVisible() is true only when the parents are shown too, so the page has to be on screen for the
// rows to mean anything.
TEST_F(OverviewTest, UncheckingEvHidesItsLineDotAndRowsAlsoAfterAUnitSwitch) {
  OverviewTab page;
  page.show();
  page.render_cash(rising_load(30));
  page.pill(3)->setChecked(false);
  // Run twice because switching the unit redraws the lines and rows, and that must not bring back
  // what the pill hid.
  const auto ev_hidden = [&] {
    EXPECT_FALSE(page.curves()[3].curve->visible());
    EXPECT_FALSE(page.end_dot(3)->visible());
    EXPECT_FALSE(page.stats_box()->row_label("ev")->isVisible());
    EXPECT_FALSE(page.stats_box()->row_label("ev_bb100")->isVisible());
    EXPECT_TRUE(page.stats_box()->row_label("won")->isVisible());
  };
  ev_hidden();
  QTest::mouseClick(page.unit_switch()->bb_button(), Qt::LeftButton);
  ev_hidden();
  // The Total pill takes the won and BB/100 rows with it.
  page.pill(0)->setChecked(false);
  EXPECT_FALSE(page.stats_box()->row_label("won")->isVisible());
  EXPECT_FALSE(page.stats_box()->row_label("bb100")->isVisible());
  // The hand count belongs to no line, so it stays whichever pills are off.
  EXPECT_TRUE(page.stats_box()->row_label("hands")->isVisible());
}

TEST_F(OverviewTest, AMillionHandsAreDrawnThinnedAndStillReadHandByHand) {
  OverviewTab page;
  page.resize(1200, 900);
  page.show();
  page.render_cash(rising_load(1000000));
  const QCPGraph* total = page.curves()[0].curve;
  // Far fewer points than hands are drawn, yet the last one has to survive, or the line would not
  // end at 1.5 x 1,000,000.
  EXPECT_LT(total->data()->size(), 40000);
  EXPECT_DOUBLE_EQ((total->data()->constEnd() - 1)->value, 1.5e6);
  // Lays out the axes, so that coordToPixel() below works with the plot's present size.
  page.plot()->replot();
  // The plot is at most 1200 pixels wide, so one pixel covers more than 800 hands. The hand is
  // therefore read back from the readout and not assumed to be 654,321.
  const double x = page.plot()->xAxis->coordToPixel(654321);
  page.crosshair()->show_at(QPointF(x, page.plot()->axisRect()->rect().center().y()));
  const QString text = page.crosshair()->readout()->text();
  // Hand i of the made-up line is 1.5 x i exactly, whatever the thinning kept.
  const int hand = text.mid(5, text.indexOf(QStringLiteral("<br>")) - 5).remove(',').toInt();
  ASSERT_GT(hand, 600000);
  EXPECT_TRUE(text.contains(QString::fromStdString(
      "Total: " + base::money_text("\u00a3", 1.5 * hand, {.with_plus = true}))))
      << text.toStdString();
}

TEST_F(OverviewTest, CardsCountUpOnlyWhenTheViewChanged) {
  import_demo(60);
  // The fixture turned motion off, and without it no count would ever start.
  ui::kit::detail::set_motion_enabled(true);
  OverviewTab page;
  page.resize(1200, 900);
  page.show();
  // A running count is an animation owned by the card's label, and it disappears when the count
  // ends.
  const auto animating = [&] {
    return !page.card_value("hands")->findChildren<QVariantAnimation*>().isEmpty();
  };
  refresh(page, JAN1, JAN31);
  EXPECT_TRUE(animating());
  // The first count has to end, or it would be taken for one started by the currency change.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !animating(); }, LIMIT_MS));
  // The same hero, days, stake, site and game type in another currency: no count.
  refresh(page, JAN1, JAN31, QStringLiteral("cash"), QStringLiteral("$"));
  EXPECT_FALSE(animating());
  EXPECT_EQ(page.currency(), "$");
  // A different last day is a different view, so the cards count again.
  refresh(page, JAN1, {2026, 1, 15});
  EXPECT_TRUE(animating());
  ui::kit::detail::set_motion_enabled(false);
}

TEST_F(OverviewTest, AStatCardOpensItsHandsTitledWithTheCardsLabel) {
  import_demo(80);
  OverviewTab page;
  page.show();
  // Before the first refresh nothing opens.
  expect_launch();
  QTest::mouseClick(page.card("vpip"), Qt::LeftButton);
  // Gives a launch queued by the click the chance to start before the test says that none did.
  QCoreApplication::processEvents();
  EXPECT_FALSE(launch_started());

  refresh(page, JAN1, JAN31);
  QTest::mouseClick(page.card("profit"), Qt::LeftButton);  // no hands behind money
  QTest::mouseClick(page.card("vpip"), Qt::LeftButton);
  const base::Json payload = launched();
  // The payload carries the stat's full label with its " %", which the card's title leaves out.
  EXPECT_EQ(payload.at("stat_label"), "VPIP %");
  EXPECT_EQ(payload.at("subject_name"), HERO.toStdString());
  EXPECT_EQ(payload.at("currency"), "\u00a3");
  long long vpip_hands = 0;
  {
    // Counts the hero's VPIP hands straight from the stats table. The open upper end takes in the
    // whole of 31 January, whatever the time of day.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    database::Statement st = db->conn.prepare(
        "SELECT COUNT(*) FROM hand_player_stats WHERE player_name = ? AND vpip = 1 AND"
        " session_type = 'cash' AND played_at >= '2026-01-01' AND played_at < '2026-02-01'");
    st.bind(1, HERO.toStdString());
    st.step();
    vpip_hands = st.column_int64(0);
  }
  ASSERT_GT(vpip_hands, 0);
  // The hand list must get one row for each hand counted.
  EXPECT_EQ(static_cast<long long>(web::hand_list_web::rows_from_launch(payload.at("rows")).size()),
            vpip_hands);
}

TEST_F(OverviewTest, ACashThenATournamentRefreshDrawsOnlyTheSecond) {
  import_demo(40);
  add_tournament_hand("t1", "T1", "2026-01-10T10:00:00", 10, 1, "$");
  OverviewTab page;
  {
    // Neither load can finish before both are asked for.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    // Both loads wait for the lock held here, so the second request is made while the first is
    // still pending. The lock ends with this block, since settle() could not finish under it.
    page.refresh(*db, HERO, JAN1, JAN31);
    page.refresh(*db, HERO, JAN1, JAN31, QStringLiteral("\u00a3"), std::nullopt, std::nullopt,
                 QStringLiteral("tournament"));
  }
  settle(&page);
  // The result of the replaced cash load is dropped, not drawn and then covered.
  EXPECT_EQ(page.cash_renders(), 0);
  EXPECT_EQ(page.tournament_view()->renders(), 1);
  EXPECT_TRUE(page.cash_view()->isHidden());
  EXPECT_FALSE(page.tournament_view()->isHidden());
  EXPECT_EQ(page.tournament_view()->card_value("Tournaments")->text(), "1");
  // The dash is the card's state before any drawing; a drawn cash load without hands would show
  // "0".
  EXPECT_EQ(page.card_value("hands")->text(), "\u2014");
}

TEST_F(OverviewTest, TheSplitterFitsTheCardsUntilItIsDragged) {
  OverviewTab page;
  page.resize(1200, 1000);
  page.show();
  // The sizes are meaningful only after the window has been laid out on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QSplitter* split = page.splitter();
  EXPECT_EQ(split->objectName(), "overviewSplitter");
  EXPECT_EQ(split->handleWidth(), 6);
  // The lower pane should get exactly the height its cards ask for, and the graph above takes the
  // rest.
  const int lower =
      split->widget(1)->findChild<QWidget*>(QStringLiteral("overviewCards"))->sizeHint().height();
  EXPECT_EQ(split->sizes()[1], lower);
  // Dragged by hand: the page no longer fits it, even when it grows.
  QWidget* handle = split->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  // Built by hand so that it reports the left button as held, without which the splitter handle
  // ignores a move. Going 60 pixels up makes the lower pane taller.
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, -60)),
                   handle->mapToGlobal(QPointF(grip + QPoint(0, -60))), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, -60));
  const QList<int> dragged = split->sizes();
  // If the drag had no effect, the last check would prove nothing.
  ASSERT_NE(dragged[1], lower);
  // A resize is when a page that still fitted the cards would set the old height again.
  page.resize(1200, 1100);
  QCoreApplication::processEvents();
  EXPECT_NE(split->sizes()[1], lower);
}

TEST_F(OverviewTest, MonthlyReportOpensOnlyAfterARefreshWithItsScope) {
  OverviewTab page;
  int opened = 0;
  std::optional<QString> site_seen;
  QString currency_seen;
  // Stands in for the real dialog and records what it is given. The opener receives the site but
  // neither the stake nor the days of the period.
  page.set_monthly_report_opener([&](QWidget* parent, database::PokerDatabase& d,
                                     const QString& hero, const QString& currency,
                                     const std::optional<QString>& site) {
    ++opened;
    EXPECT_EQ(parent, &page);
    EXPECT_EQ(&d, db.get());
    EXPECT_EQ(hero, HERO);
    currency_seen = currency;
    site_seen = site;
  });
  EXPECT_EQ(page.monthly_report_button()->toolTip(), "A generated summary for one calendar month");
  // Before the first refresh there is no database or hero to report on, so the click must do
  // nothing.
  page.monthly_report_button()->click();
  EXPECT_EQ(opened, 0);
  // The euro differs from the stored pound, so the check below shows that the currency comes from
  // the refresh and not from the settings.
  page.refresh(*db, HERO, JAN1, JAN31, QStringLiteral("\u20ac"), QStringLiteral("$1/$2"),
               QStringLiteral("pokerstars"));
  settle(&page);
  page.monthly_report_button()->click();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(currency_seen, "\u20ac");
  EXPECT_EQ(site_seen, QStringLiteral("pokerstars"));
}

}  // namespace
}  // namespace quillrake::ui::pages::results
