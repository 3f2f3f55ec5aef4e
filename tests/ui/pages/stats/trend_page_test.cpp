/*
 * Checks the trend page from the stored hands to the pixels on the plot. Some tests put hands in
 * the fixture's database, call refresh and wait for render_count to rise; others hand a made-up
 * TrendSeries straight to render_trend, which needs no wait. Dialogs are answered through the
 * page's run_dialog hook instead of being shown to a user. The later tests compare images: a
 * reloaded page with a fresh one, and lines rasterised on workers with the same lines drawn in
 * place.
 */
#include "ui/pages/stats/trend_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/plot.h"
#include "ui/pages/results/report_fixture.h"
#include "ui/pages/stats/deviation_backtest_dialog.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/trend_line.h"

namespace quillrake::ui::stats {
namespace {

using database::TrendSeries;

// Cut into weeks from its first day, this month gives buckets starting on the 1st, 8th, 15th, 22nd
// and 29th, the last one only three days long.
const base::Date MARCH_1{2026, 3, 1};
const base::Date MARCH_31{2026, 3, 31};

// The kept x positions and their values of one drawn line; NaN where the line breaks.
std::vector<double> values_of(const QCPGraph* line) {
  std::vector<double> ys;
  for (auto it = line->data()->constBegin(); it != line->data()->constEnd(); ++it)
    ys.push_back(it->value);
  return ys;
}

// The x positions of the axis labels, ascending because the ticker keeps them in a sorted map. An
// axis with another kind of ticker gives an empty list, so a test expecting ticks fails instead of
// dereferencing null.
std::vector<double> tick_positions(const QCustomPlot* plot) {
  auto ticker = plot->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
  std::vector<double> xs;
  if (ticker.isNull()) return xs;
  for (auto it = ticker->ticks().constBegin(); it != ticker->ticks().constEnd(); ++it)
    xs.push_back(it.key());
  return xs;
}

// A series of `n` buckets, a week apart from 2026-01-05, each with 10 hands and VPIP 20.
TrendSeries weeks(int n, const std::vector<std::string>& ids = {"vpip"}) {
  TrendSeries series;
  base::Date day{2026, 1, 5};
  // Three buckets, for example, start on 2026-01-05, 2026-01-12 and 2026-01-19. Hand counts and
  // values are filled in step with the starts, so the vectors have equal lengths.
  for (int i = 0; i < n; ++i) {
    series.starts.push_back(base::format_date(day));
    series.hand_counts.push_back(10);
    for (const auto& id : ids) series.values[id].push_back(20.0);
    day = base::add_days(day, 7);
  }
  return series;
}

// Owns one page at a time. A second call of page() destroys the page before it, so a reference
// from the earlier call must not be used after that; a test that needs two pages at once has to
// own the other itself.
class TrendPageTest : public test::ReportFixture {
 protected:
  TrendPage& page(std::vector<std::string> ids = {"vpip", "pfr", "three_bet"}, int days = 7) {
    page_ = std::make_unique<TrendPage>(db_, QStringLiteral("Hero"), std::move(ids), days);
    page_->resize(900, 700);
    return *page_;
  }
  // Loads the hero's March as the container would and waits for the drawing.
  void load_march(TrendPage& p) {
    // Read before the refresh, so that a page drawn earlier doesn't satisfy the wait at once. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    const int before = p.render_count();
    p.refresh(db_, QStringLiteral("Hero"), TrendScope::days(MARCH_1, MARCH_31));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.render_count() > before; }, 10000));
  }

  std::unique_ptr<TrendPage> page_;
};

TEST_F(TrendPageTest, EmptyEndBucketsAreTrimmedAndAnEmptyMiddleOneIsAGap) {
  hands_on("2026-03-09", 10, 2);  // week 2: VPIP 20
  hands_on("2026-03-23", 20, 8);  // week 4: VPIP 40; weeks 1, 3 and 5 have none
  TrendPage& p = page({"vpip"});
  load_march(p);
  // The buckets of the 1st and the 29th are dropped, but the empty one of the 15th stays to keep
  // the time axis even. It also counts as one of the 3 points in the text below.
  EXPECT_EQ(p.trend_bucket_starts(),
            (std::vector<std::string>{"2026-03-08", "2026-03-15", "2026-03-22"}));
  EXPECT_EQ(p.trend_info_lbl->text(), QStringLiteral("Weekly check-ins  ·  3 points  ·  30 hands"));
  ASSERT_EQ(p.trend_curve_specs().size(), 1u);
  const std::vector<double> ys = values_of(p.trend_curve_specs()[0].curve);
  ASSERT_EQ(ys.size(), 3u);
  EXPECT_DOUBLE_EQ(ys[0], 20.0);
  // A gap must be NaN rather than zero: the line then breaks there instead of dropping to 0%.
  EXPECT_TRUE(std::isnan(ys[1]));
  EXPECT_DOUBLE_EQ(ys[2], 40.0);
  EXPECT_TRUE(p.trend_hint_lbl->isHidden());
  EXPECT_TRUE(p.trend_empty->isHidden());
  EXPECT_FALSE(p.trend_plot->isHidden());
  // Half a bucket is left free at both ends: positions 1 to 3 give 0.5 to 3.5.
  EXPECT_EQ(p.trend_plot->xAxis->range().lower, 0.5);
  EXPECT_EQ(p.trend_plot->xAxis->range().upper, 3.5);
  // The values span 40 - 20 = 20, and 2% of that is 0.4, which is taken off the bottom and added
  // at the top. The gap takes no part in the span.
  EXPECT_DOUBLE_EQ(p.trend_plot->yAxis2->range().lower, 19.6);  // 2% of the span spare
  EXPECT_DOUBLE_EQ(p.trend_plot->yAxis2->range().upper, 40.4);
  // The read-out names the bucket under the pointer and reads the gap as a dash.
  EXPECT_EQ(p.trend_x_label(2.4), QStringLiteral("2026-03-15"));
  // A position beyond either end is held to the nearest bucket, so -7 reads the first and 9 the
  // last, while 2.4 above rounds to the second.
  EXPECT_EQ(p.trend_x_label(-7.0), QStringLiteral("2026-03-08"));
  EXPECT_EQ(p.trend_x_label(9.0), QStringLiteral("2026-03-22"));
  p.show();
  // The replot lays out the axes at the shown size. Pixels computed from coordinates before it
  // would belong to an older layout.
  p.trend_plot->replot();
  const QPointF at(p.trend_plot->xAxis->coordToPixel(2.0), p.trend_plot->yAxis2->coordToPixel(30));
  p.trend_crosshair->show_at(at);
  ASSERT_FALSE(p.trend_crosshair->readout()->isHidden());
  EXPECT_TRUE(p.trend_crosshair->readout()->text().contains(QStringLiteral("2026-03-15")));
  EXPECT_TRUE(p.trend_crosshair->readout()->text().contains(QStringLiteral("VPIP: —")));
  p.trend_crosshair->show_at({p.trend_plot->xAxis->coordToPixel(3.0), at.y()});
  EXPECT_TRUE(p.trend_crosshair->readout()->text().contains(QStringLiteral("VPIP: 40.00%")));
}

TEST_F(TrendPageTest, OneBucketGivesTheHintInTheSingular) {
  hands_on("2026-03-10", 5, 1);
  TrendPage& p = page({"vpip", "pfr"});
  load_march(p);
  EXPECT_EQ(p.trend_bucket_starts().size(), 1u);
  EXPECT_FALSE(p.trend_hint_lbl->isHidden());
  EXPECT_EQ(p.trend_hint_lbl->text(),
            QStringLiteral("Only 1 check-in in this period — a longer period, or a shorter "
                           "check-in interval under Customise, shows a real trend."));
  EXPECT_EQ(p.trend_curve_specs().size(), 2u);
  // Two points still bring the hint, now in the plural; the three points of the test before bring
  // none.
  p.render_trend(weeks(2));
  EXPECT_TRUE(p.trend_hint_lbl->text().startsWith(QStringLiteral("Only 2 check-ins in")));
}

TEST_F(TrendPageTest, EmptyStatesOfferTheirWayForward) {
  hands_on("2026-03-10", 5, 1);
  TrendPage& picked_none = page({});
  // Hands do exist in March here, so the empty state can only come from the empty selection.
  load_march(picked_none);
  EXPECT_FALSE(picked_none.trend_empty->isHidden());
  EXPECT_TRUE(picked_none.trend_plot->isHidden());
  EXPECT_TRUE(picked_none.trend_legend_w->isHidden());
  EXPECT_EQ(picked_none.trend_empty->title_label()->text(),
            QStringLiteral("No stats picked for the trend"));
  ASSERT_EQ(picked_none.trend_empty->buttons().size(), 1u);
  EXPECT_EQ(picked_none.trend_empty->buttons()[0]->text(), QStringLiteral("Customise"));
  EXPECT_TRUE(picked_none.trend_hint_lbl->isHidden());  // a hint only beside a plot

  // This replaces the page held by the fixture, so picked_none must not be touched from here on.
  TrendPage& no_hands = page({"vpip"});
  no_hands.refresh(db_, QStringLiteral("Hero"),
                   TrendScope::days(base::Date{2026, 4, 1}, base::Date{2026, 4, 30}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return no_hands.render_count() > 0; }, 10000));
  EXPECT_EQ(no_hands.trend_empty->title_label()->text(), QStringLiteral("No hands in this period"));
  ASSERT_EQ(no_hands.trend_empty->buttons().size(), 1u);
  EXPECT_EQ(no_hands.trend_empty->buttons()[0]->text(), QStringLiteral("Change period"));
  EXPECT_EQ(no_hands.trend_info_lbl->text(),
            QStringLiteral("Weekly check-ins  ·  0 points  ·  0 hands"));
  // With no buckets the axis must carry no labels either, or dates would stand beside an empty
  // period.
  EXPECT_TRUE(tick_positions(no_hands.trend_plot).empty());
}

TEST_F(TrendPageTest, TheBandLiesUnderOneBandedStatisticAlone) {
  TrendPage& p = page({"vpip"});
  // The series is flat at 20, below the band of 22 to 26, so the axis has to widen beyond the
  // values to show both.
  p.render_trend(weeks(4));
  ASSERT_NE(p.trend_band(), nullptr);
  EXPECT_EQ(p.trend_band()->brush().color(), QColor(63, 185, 80, 40));
  EXPECT_EQ(p.trend_band()->topLeft->coords().y(), 26.0);
  EXPECT_EQ(p.trend_band()->bottomRight->coords().y(), 22.0);
  // The band is in view beside the flat line at 20.
  EXPECT_LT(p.trend_plot->yAxis2->range().lower, 20.0);
  EXPECT_GT(p.trend_plot->yAxis2->range().upper, 26.0);
  // Beneath the lines.
  EXPECT_LT(p.trend_plot->layer(QStringLiteral("grid"))->index(),
            p.trend_curve_specs()[0].curve->layer()->index());

  // One statistic alone is not enough: four_bet gets no band.
  TrendPage& four_bet = page({"four_bet"});
  four_bet.render_trend(weeks(4, {"four_bet"}));
  EXPECT_EQ(four_bet.trend_band(), nullptr);
  EXPECT_EQ(four_bet.trend_plot->itemCount(), 1);  // the hover guide alone
  // VPIP had its band above when drawn alone; a second line beside it takes the band away.
  TrendPage& two = page({"vpip", "pfr"});
  two.render_trend(weeks(4, {"vpip", "pfr"}));
  EXPECT_EQ(two.trend_band(), nullptr);
}

TEST_F(TrendPageTest, ColoursFollowThePlaceInTheSelection) {
  // Seven places for six colours, with an unknown id in the second. A colour goes by the place in
  // this list, not by the number of lines drawn so far: steal_att is at index 6, and 6 mod 6 = 0
  // gives the first colour again, although it is only the sixth line.
  const std::vector<std::string> ids = {"vpip",     "no_such_stat", "pfr",      "three_bet",
                                        "four_bet", "fold_3bet",    "steal_att"};
  TrendPage& p = page(ids);
  p.render_trend(weeks(3, ids));
  const kit::GraphCurves& lines = p.trend_curve_specs();
  ASSERT_EQ(lines.size(), 6u);  // the unknown id draws nothing
  EXPECT_EQ(lines[0].color, QStringLiteral("#3fb950"));
  EXPECT_EQ(lines[1].name, QStringLiteral("PFR"));
  EXPECT_EQ(lines[1].color, QStringLiteral("#f85149"));  // the unknown id used up blue
  EXPECT_EQ(lines[5].color, QStringLiteral("#3fb950"));  // the seventh is green again
  EXPECT_EQ(lines[5].curve->pen().color(), QColor("#3fb950"));
  EXPECT_EQ(lines[0].curve->pen().widthF(), 2.5);
  // The dots have no outline and take their fill from the line's colour, so dot and line can't
  // differ.
  const QCPScatterStyle& dots = lines[5].curve->scatterStyle();
  EXPECT_EQ(dots.size(), 6.0);
  EXPECT_EQ(dots.pen().style(), Qt::NoPen);
  EXPECT_EQ(dots.brush().color(), QColor("#3fb950"));
  EXPECT_EQ(p.legend_boxes().size(), 6u);
}

struct TickCase {
  int buckets;
  std::vector<double> ticks;
};
// googletest finds this overload by argument lookup and names a failing case by its bucket count
// instead of dumping the bytes of the struct.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.buckets << " buckets"; }

class TrendTicks : public TrendPageTest, public ::testing::WithParamInterface<TickCase> {};

// The expected steps match the count divided by 12 in whole numbers, but at least 1: 3 and 23
// buckets label each one, while 24 and 25 label every second.
TEST_P(TrendTicks, StepThroughTheBucketsTwelveAtATime) {
  TrendPage& p = page({"vpip"});
  const TrendSeries series = weeks(GetParam().buckets);
  p.render_trend(series);
  EXPECT_EQ(tick_positions(p.trend_plot), GetParam().ticks);
  auto ticker = p.trend_plot->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
  ASSERT_FALSE(ticker.isNull());
  // Position 3 carries a label with either step, so it can be checked in all the cases. Positions
  // count from 1 and the starts from 0, hence index 2.
  EXPECT_EQ(ticker->ticks().value(3.0), QString::fromStdString(series.starts[2]));
}

std::vector<double> odd_to(int n) {
  std::vector<double> xs;
  // An even n is itself left out: 24 ends at 23, while 25 ends at 25.
  for (int x = 1; x <= n; x += 2) xs.push_back(x);
  return xs;
}
std::vector<double> every_to(int n) {
  std::vector<double> xs;
  for (int x = 1; x <= n; ++x) xs.push_back(x);
  return xs;
}

// 23 and 24 lie on either side of the change of step, so a limit that is off by one fails here.
INSTANTIATE_TEST_SUITE_P(TrendPage, TrendTicks,
                         ::testing::Values(TickCase{25, odd_to(25)}, TickCase{23, every_to(23)},
                                           TickCase{24, odd_to(24)}, TickCase{3, every_to(3)}));

TEST_F(TrendPageTest, AStoredTenDayIntervalIsNamedByItsDaysAndConfirmedAsTheDefault) {
  // Ten days can be stored but has no box in the dialog, so the page has to cope with an interval
  // that the dialog can't show.
  config::set_trend_interval_days(10);
  hands_on("2026-03-02", 5, 1);
  TrendPage& p = page({"vpip"}, config::get_trend_interval_days());
  load_march(p);
  EXPECT_TRUE(p.trend_info_lbl->text().startsWith(QStringLiteral("10-day check-ins  ·  1 points")));

  // Starts false and turns true only inside the hook, so the check below also proves that the
  // dialog was opened.
  bool boxes_unchecked = false;
  p.run_dialog = [&](QDialog& dialog) {
    // Casting to a reference throws if the page opened another kind of dialog, which fails the
    // test instead of going on with a null pointer.
    auto& options = dynamic_cast<StatPickerDialog&>(dialog);
    boxes_unchecked = true;
    for (std::size_t i = 0; i < TREND_INTERVALS.size(); ++i)
      boxes_unchecked = boxes_unchecked && !options.interval_box(i)->isChecked();
    return static_cast<int>(QDialog::Accepted);
  };
  int changed = 0;
  QObject::connect(&p, &TrendPage::selectionChanged, [&] { ++changed; });
  const int loads = p.load_count();
  // Accepting without touching anything still changes the interval: no box is checked, so the
  // dialog reports 14 in place of 10. The page takes that over, stores it with the statistics,
  // signals once and starts one load.
  p.customise_button->click();
  EXPECT_TRUE(boxes_unchecked);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(p.trend_interval_days(), 14);
  EXPECT_EQ(config::get_trend_interval_days(), 14);
  EXPECT_EQ(config::get_trend_stat_ids(), (config::StringList{"vpip"}));
  EXPECT_EQ(p.load_count(), loads + 1);
  // The load has been counted by the time click() returns, but its drawing comes later, so the new
  // text has to be waited for.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return p.trend_info_lbl->text().startsWith(QStringLiteral("Every 2 Weeks check-ins"));
      },
      10000));
}

TEST_F(TrendPageTest, CancellingCustomiseChangesNothing) {
  config::set_trend_interval_days(30);
  TrendPage& p = page({"vpip", "pfr"}, 30);
  p.run_dialog = [](QDialog& dialog) {
    auto& options = dynamic_cast<StatPickerDialog&>(dialog);
    // Changes both the statistics and the interval inside the dialog before it is rejected, so
    // that a page which read the dialog in spite of the rejection would be caught.
    options.reset_button()->click();
    return static_cast<int>(QDialog::Rejected);
  };
  p.customise_button->click();
  EXPECT_EQ(p.trend_stat_ids(), (std::vector<std::string>{"vpip", "pfr"}));
  EXPECT_EQ(p.trend_interval_days(), 30);
  EXPECT_EQ(config::get_trend_interval_days(), 30);
  // No value at all, rather than the old ids: cancelling must not write the selection to the
  // settings.
  EXPECT_FALSE(config::get_trend_stat_ids().has_value());
}

TEST_F(TrendPageTest, ALegendBoxHidesItsLineAndItsReadOut) {
  TrendPage& p = page({"vpip", "pfr"});
  p.render_trend(weeks(5, {"vpip", "pfr"}));
  p.show();
  p.trend_plot->replot();
  const QPointF at(p.trend_plot->xAxis->coordToPixel(2.0), p.trend_plot->yAxis2->coordToPixel(20));
  p.trend_crosshair->show_at(at);
  ASSERT_TRUE(p.trend_crosshair->readout()->text().contains(QStringLiteral("VPIP: 20.00%")));
  const std::vector<QCheckBox*> boxes = p.legend_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->text(), QStringLiteral("VPIP"));
  EXPECT_TRUE(boxes[0]->isChecked());
  EXPECT_LT(p.trend_plot->yAxis2->range().lower, 20.0);  // a flat line still in view
  EXPECT_GT(p.trend_plot->yAxis2->range().upper, 20.0);
  // The hidden line keeps its place in trend_curve_specs, so index 0 still means VPIP and index 1
  // PFR below.
  boxes[0]->setChecked(false);
  EXPECT_FALSE(p.trend_curve_specs()[0].curve->visible());
  EXPECT_TRUE(p.trend_curve_specs()[1].curve->visible());
  // The read-out is asked for again at the same point, since its earlier text still names both
  // lines.
  p.trend_crosshair->show_at(at);
  const QString text = p.trend_crosshair->readout()->text();
  EXPECT_FALSE(text.contains(QStringLiteral("VPIP:")));
  EXPECT_TRUE(text.contains(QStringLiteral("PFR: 20.00%")));
}

// A series over `n` weekly buckets whose values climb from `base` (a gap at `gap_at`, if any),
// for every statistic in `ids`.
TrendSeries climbing(int n, const std::vector<std::string>& ids, double base, int gap_at = -1) {
  // weeks() sizes the vectors first, and the loop then overwrites them by index. Lines lie 3 apart
  // and rise 0.7 per bucket: with base 10, the second statistic in the third bucket is 10 + 3 +
  // 1.4 = 14.4. The default gap_at of -1 matches no bucket.
  TrendSeries series = weeks(n, ids);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    std::vector<std::optional<double>>& ys = series.values[ids[k]];
    for (int i = 0; i < n; ++i)
      ys[static_cast<std::size_t>(i)] =
          i == gap_at ? std::nullopt
                      : std::optional<double>(base + 3.0 * static_cast<double>(k) + 0.7 * i);
  }
  return series;
}

// What the page shows, once its layouts, deletions and plot are up to date.
QImage drawn(TrendPage& p) {
  // Processing events alone doesn't carry out deferred deletions while no event loop runs, so
  // widgets already given up could still be in the picture. They are removed first, then the
  // layout settles, and the plot is redrawn last at its final size.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  p.trend_plot->replot();
  return p.grab().toImage();
}

struct ReloadCase {
  std::string name;
  std::vector<std::string> ids;
  std::vector<TrendSeries> before;  // drawn first, a line hidden after each
  TrendSeries after;
};
// Names the case in the test output by its description.
void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.name; }

class TrendReload : public TrendPageTest, public ::testing::WithParamInterface<ReloadCase> {};

// A reload keeps the page's lines and boxes for the new values; the page must still look and
// read exactly as a fresh page that drew the new values alone.
TEST_P(TrendReload, DrawsWhatAFreshPageDraws) {
  const ReloadCase& c = GetParam();
  // The fixture owns the fresh page and the test the reloaded one, because both must be alive for
  // the comparison.
  TrendPage& fresh = page(c.ids);
  fresh.show();
  fresh.render_trend(c.after);
  const QImage expected = drawn(fresh);
  const std::vector<double> expected_ys = fresh.trend_curve_specs().empty()
                                              ? std::vector<double>{}
                                              : values_of(fresh.trend_curve_specs()[0].curve);
  const double lower = fresh.trend_plot->yAxis2->range().lower;
  const double upper = fresh.trend_plot->yAxis2->range().upper;
  const bool band = fresh.trend_band() != nullptr;

  auto reloaded = std::make_unique<TrendPage>(db_, QStringLiteral("Hero"), c.ids, 7);
  reloaded->resize(900, 700);
  reloaded->show();
  for (const TrendSeries& series : c.before) {
    reloaded->render_trend(series);
    drawn(*reloaded);
    // Hiding the first line leaves the page in a state that the next drawing has to undo, in the
    // legend and on the plot. After a series without hands there may be no box to click.
    if (!reloaded->legend_boxes().empty()) reloaded->legend_boxes().front()->setChecked(false);
  }
  reloaded->render_trend(c.after);
  // A window of its own grows to hold the empty state and keeps that size (in the main window
  // the container sizes the page).
  drawn(*reloaded);
  reloaded->resize(fresh.size());
  EXPECT_EQ(drawn(*reloaded), expected);
  ASSERT_EQ(reloaded->legend_boxes().size(), fresh.legend_boxes().size());
  ASSERT_EQ(reloaded->trend_curve_specs().size(), fresh.trend_curve_specs().size());
  // The boxes must come back checked, even though the first was unchecked before the last drawing.
  for (std::size_t i = 0; i < reloaded->legend_boxes().size(); ++i) {
    EXPECT_TRUE(reloaded->legend_boxes()[i]->isChecked());
    EXPECT_TRUE(reloaded->trend_curve_specs()[i].curve->visible());
  }
  if (!expected_ys.empty()) {
    const std::vector<double> ys = values_of(reloaded->trend_curve_specs()[0].curve);
    ASSERT_EQ(ys.size(), expected_ys.size());
    for (std::size_t i = 0; i < ys.size(); ++i) {
      // NaN is not equal to itself, so a gap needs its own check.
      if (std::isnan(expected_ys[i])) {
        EXPECT_TRUE(std::isnan(ys[i])) << i;
      } else {
        EXPECT_EQ(ys[i], expected_ys[i]) << i;
      }
    }
  }
  // Exact comparison is meant: both pages compute the range from the same values, so anything left
  // over from the earlier series shows up as a difference.
  EXPECT_EQ(reloaded->trend_plot->yAxis2->range().lower, lower);
  EXPECT_EQ(reloaded->trend_plot->yAxis2->range().upper, upper);
  EXPECT_EQ(reloaded->trend_band() != nullptr, band);
  // Equal counts rule out items or graphs of the earlier drawings left behind on the plot, even
  // invisible ones that the image can't show.
  EXPECT_EQ(reloaded->trend_plot->itemCount(), fresh.trend_plot->itemCount());
  EXPECT_EQ(reloaded->trend_plot->graphCount(), fresh.trend_plot->graphCount());
}

// Three lines leave the plot without a band, which makes this the plain case for the reload and
// drawing tests below.
const std::vector<std::string> THREE = {"vpip", "pfr", "three_bet"};

// The new series are longer, shorter or as long as those before, and the gap falls inside (index 4
// of 9), at the very start (index 0 of 7) or at the very end (index 7 of 8). The fourth case goes
// through an empty series, so the plot has to come back from the empty state.
INSTANTIATE_TEST_SUITE_P(
    TrendPage, TrendReload,
    ::testing::Values(ReloadCase{"three lines, longer and with a gap",
                                 THREE,
                                 {climbing(6, THREE, 10.0)},
                                 climbing(9, THREE, 20.0, 4)},
                      ReloadCase{"three lines, shorter",
                                 THREE,
                                 {climbing(12, THREE, 30.0, 2)},
                                 climbing(4, THREE, 5.0)},
                      ReloadCase{"one banded line",
                                 {"vpip"},
                                 {climbing(5, {"vpip"}, 40.0)},
                                 climbing(7, {"vpip"}, 18.0, 0)},
                      ReloadCase{"after a period without hands",
                                 THREE,
                                 {climbing(5, THREE, 10.0), TrendSeries{}},
                                 climbing(5, THREE, 12.0)},
                      ReloadCase{"an unknown statistic among them",
                                 {"vpip", "no_such_stat", "pfr"},
                                 {climbing(3, {"vpip", "no_such_stat", "pfr"}, 10.0)},
                                 climbing(8, {"vpip", "no_such_stat", "pfr"}, 11.0, 7)}));

TEST_F(TrendPageTest, ANewSelectionRedrawsItsOwnLinesAndBoxes) {
  hands_on("2026-03-03", 10, 5);
  hands_on("2026-03-17", 10, 2);
  TrendPage& p = page({"vpip", "pfr"});
  p.show();
  load_march(p);
  ASSERT_EQ(p.legend_boxes().size(), 2u);
  EXPECT_EQ(p.trend_band(), nullptr);
  p.run_dialog = [](QDialog& dialog) {
    auto& options = dynamic_cast<StatPickerDialog&>(dialog);
    options.reset_button()->click();  // vpip, pfr, three_bet every two weeks
    return static_cast<int>(QDialog::Accepted);
  };
  // Taken after the March load, so the wait ends only with the drawing that Customise starts.
  const int before = p.render_count();
  p.customise_button->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.render_count() > before; }, 10000));
  // The boxes are fetched anew, since pointers taken before the new selection may no longer be
  // valid.
  const std::vector<QCheckBox*> boxes = p.legend_boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2]->text(), QStringLiteral("3-Bet"));
  EXPECT_EQ(p.trend_curve_specs()[2].color, QStringLiteral("#f85149"));

  // Built from the ids and interval that the first page now holds and loaded for the same March.
  // The images can only match if Customise also kept the period of the last refresh.
  TrendPage fresh(db_, QStringLiteral("Hero"), p.trend_stat_ids(), p.trend_interval_days());
  fresh.resize(900, 700);
  fresh.show();
  fresh.refresh(db_, QStringLiteral("Hero"), TrendScope::days(MARCH_1, MARCH_31));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.render_count() > 0; }, 10000));
  EXPECT_EQ(drawn(p), drawn(fresh));
}

// The plot drawn with every line in place, as a plain graph draws it.
QImage drawn_in_place(TrendPage& p) {
  // The switch is static and so applies to all trend lines. It must be turned on again before
  // returning, or the counts of off-thread draws in the tests would stay at zero. The replot in
  // between is needed because grabbing the plot merely paints what the last replot left.
  TrendLine::set_off_thread(false);
  p.trend_plot->replot();
  const QImage image = p.trend_plot->grab().toImage();
  TrendLine::set_off_thread(true);
  return image;
}

// Lines and points rasterised on workers must leave the very pixels of
// drawing each in place: long ones, broken ones, a lone point between gaps, points that overlap,
// lines of lone points alone, one under the band. Started as the first line draws (all but the
// first), or with the new data (every line and its points).
TEST_F(TrendPageTest, LinesRasterisedOffTheUiThreadDrawWhatTheyDrawInPlace) {
  TrendSeries broken = climbing(30, THREE, 10.0, 6);
  broken.values["pfr"][11] = std::nullopt;  // pfr's 11th point alone between two gaps
  broken.values["pfr"][9] = std::nullopt;
  // Missing for this statistic alone, so the three lines of the case break in different places and
  // one of them begins with a gap.
  broken.values["three_bet"][0] = std::nullopt;
  // Three hundred points, steep enough to show between their dots, which overlap.
  TrendSeries long_weekly = climbing(300, THREE, 10.0);
  // Neighbouring points are 2 radians apart on the sine, so the line swings steeply from each to
  // the next. The first statistic stays within 10 and 40, the third within 20 and 50, so the lines
  // also cross.
  for (std::size_t k = 0; k < THREE.size(); ++k)
    for (std::size_t i = 0; i < 300; ++i)
      long_weekly.values[THREE[k]][i] =
          25.0 + 5.0 * static_cast<double>(k) + 15.0 * std::sin(static_cast<double>(i * 2 + k));
  // Only the even indexes keep a value, so no point has a neighbour to be joined to and only dots
  // are left to draw.
  TrendSeries lone = climbing(20, THREE, 15.0);
  for (auto& [id, ys] : lone.values)
    for (std::size_t i = 1; i < ys.size(); i += 2) ys[i] = std::nullopt;
  const std::vector<std::pair<std::vector<std::string>, TrendSeries>> cases = {
      {THREE, climbing(27, THREE, 12.0)},
      {THREE, broken},
      {THREE, long_weekly},
      {THREE, lone},
      {{"vpip", "pfr"}, climbing(5, {"vpip", "pfr"}, 30.0, 2)},
      {{"vpip"}, climbing(14, {"vpip"}, 20.0)}};
  for (const auto& [ids, series] : cases) {
    // Names a failing case by its number of buckets, which differs from case to case.
    SCOPED_TRACE(series.starts.size());
    TrendPage& p = page(ids);
    p.show();
    p.render_trend(series);
    // Settles the layout and draws once, so the replots compared below start from the same size.
    drawn(p);
    const QImage in_place = drawn_in_place(p);
    const auto lines = static_cast<int>(p.trend_curve_specs().size());

    const int before = TrendLine::off_thread_draws();
    // No new data came in, so the work starts only when the first line draws: three lines give 2
    // off-thread draws, a single line gives 0.
    p.trend_plot->replot();
    EXPECT_EQ(TrendLine::off_thread_draws() - before, lines - 1);  // all but the first
    EXPECT_EQ(p.trend_plot->grab().toImage(), in_place);

    // A reload of the data starts every line and its points before the replot.
    const int lines_before = TrendLine::off_thread_draws();
    const int points_before = TrendLine::off_thread_point_draws();
    // Both counters are read before this call, because it already starts the work. Now the first
    // line is included too: three lines give 3 draws, and as many for their points.
    p.render_trend(series);
    p.trend_plot->replot();
    EXPECT_EQ(TrendLine::off_thread_draws() - lines_before, lines);
    EXPECT_EQ(TrendLine::off_thread_point_draws() - points_before, lines);
    EXPECT_EQ(p.trend_plot->grab().toImage(), in_place);
  }
}

// Tiles made ahead for a layout or a set of lines that changed before the replot are not laid:
// the plot draws what it draws in place.
TEST_F(TrendPageTest, LinesPreparedForAnotherDrawingAreDrawnAfresh) {
  TrendPage& p = page(THREE);
  p.show();
  p.render_trend(climbing(27, THREE, 12.0));
  drawn(p);

  // Wider: every point moves.
  p.render_trend(climbing(27, THREE, 12.0));
  // The order matters: render_trend has started the tiles for the old width, and the resize comes
  // before the replot that would lay them. The events are then processed so that the plot takes
  // its new size.
  p.resize(p.width() + 37, p.height());
  QCoreApplication::processEvents();
  p.trend_plot->replot();
  EXPECT_EQ(p.trend_plot->grab().toImage(), drawn_in_place(p));

  // The first line hidden from the legend: the range and the first visible line change.
  p.render_trend(climbing(27, THREE, 40.0, 3));
  p.trend_plot->replot();
  // Hiding a line changes what the axis has to span, so the other lines move although their values
  // stay the same.
  p.legend_boxes().front()->setChecked(false);
  p.trend_plot->replot();
  EXPECT_EQ(p.trend_plot->grab().toImage(), drawn_in_place(p));

  // New values set after the tiles were started.
  p.render_trend(climbing(27, THREE, 20.0));
  // Writes into the plot's data directly, without the page knowing: the second line's first value
  // goes from 23 to 27. The drawing therefore has to notice the changed value itself.
  p.trend_curve_specs()[1].curve->data()->begin()->value += 4.0;
  p.trend_plot->replot();
  EXPECT_EQ(p.trend_plot->grab().toImage(), drawn_in_place(p));
}

TEST_F(TrendPageTest, TheLoadTakesTheContainersScope) {
  hands_on("2026-03-03", 10, 5);
  // These 30 hands all count towards VPIP and fall in the same week as the 10 cash hands, so
  // mixing them in would show in the value as well as in the count.
  hands_on("2026-03-04", 30, 30, 0.0, "tournament");
  TrendPage& p = page({"vpip"});
  p.refresh(db_, QStringLiteral("Hero"),
            TrendScope{MARCH_1, MARCH_31, std::nullopt, std::nullopt, std::string("cash")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.render_count() > 0; }, 10000));
  EXPECT_EQ(p.trend_info_lbl->text(), QStringLiteral("Weekly check-ins  ·  1 points  ·  10 hands"));
  // Cash alone gives 5 of 10 hands, or 50%. The same period loaded without a game type then has 10
  // + 30 = 40 hands.
  EXPECT_DOUBLE_EQ(values_of(p.trend_curve_specs()[0].curve).at(0), 50.0);
  load_march(p);  // both game types
  EXPECT_EQ(p.trend_info_lbl->text(), QStringLiteral("Weekly check-ins  ·  1 points  ·  40 hands"));
}

TEST_F(TrendPageTest, BacktestOpensOnTheScopeAndSelectionWithCashHandsAlone) {
  TrendPage& p = page({"vpip", "pfr"}, 14);
  // All the optional parts of the scope are set, so one that is dropped on the way to the dialog
  // is noticed. The load need not finish, as the button works from the scope just given.
  p.refresh(db_, QStringLiteral("Hero"),
            TrendScope{MARCH_1, MARCH_31, std::string("$0.01/$0.02"), std::string("ggpoker"),
                       std::string("tournament")});
  std::optional<database::Scope> scope;
  p.run_dialog = [&](QDialog& dialog) {
    // Copied out of the dialog, which may be gone by the time the checks below run.
    scope = dynamic_cast<DeviationBacktestDialog&>(dialog).scope();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Backtest Deviations"));
    EXPECT_EQ(dialog.parentWidget(), &p);
    return static_cast<int>(QDialog::Rejected);
  };
  p.backtest_button->click();
  // Fails if the hook never ran, and guards the reads that follow.
  ASSERT_TRUE(scope.has_value());
  EXPECT_EQ(scope->d_from, MARCH_1);
  EXPECT_EQ(scope->d_to, MARCH_31);
  EXPECT_EQ(scope->stake, std::optional<std::string>("$0.01/$0.02"));
  EXPECT_EQ(scope->site, std::optional<std::string>("ggpoker"));
  // The one part not taken over: the page was given tournament hands, but the backtest is on cash
  // hands.
  EXPECT_EQ(scope->session_type, std::optional<std::string>("cash"));
  EXPECT_EQ(p.backtest_button->toolTip(),
            QStringLiteral("What did your results look like during your own high/low periods "
                           "for these stats?"));
}

}  // namespace
}  // namespace quillrake::ui::stats
