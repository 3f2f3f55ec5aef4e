// The Data Analysis page offscreen on a small imported database, with its settings in a
// temporary data folder: the cash-only note, the empty state and its actions, the drawn
// findings, the explanations, the hands overlay and the settings dialog.
#include "ui/pages/data_analysis/data_analysis_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "config/data_home.h"
#include "config/settings.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "exploit_fixtures.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"
#include "ui/pages/data_analysis/data_analysis_settings_dialog.h"
#include "ui/pages/data_analysis/exploit_hand_list_dialog.h"

// Checks the page end to end and piece by piece: some tests import synthetic river bets, refresh
// the page and wait for its background load, others hand made-up entries straight to the drawing
// step. The shared fixture owns the database, the window and the page, and takes them down in
// dependency order. Bars must be stored before the page is made, and a signal spy must exist
// before the action it watches. Tests that need a load to be overtaken hold the database query
// lock while they issue the next request. Results are read back as label texts, bar values and
// grabbed pixels.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace quillrake::ui::data_analysis {
namespace {

// An upper bound only: the waits end as soon as their condition holds, so a passing run does not
// spend this time.
constexpr int LIMIT_MS = 20000;

// Searches all depths and includes hidden labels, but not the root itself. Callers test with
// contains(), which on a string list needs one label's whole text to match, not a part of it.
QStringList label_texts(const QWidget* root) {
  QStringList texts;
  for (const QLabel* l : root->findChildren<QLabel*>()) texts << l->text();
  return texts;
}

// Keeps the order of the buttons, which matters because the tests click the settings action by its
// index, 1.
QStringList button_texts(const kit::EmptyState* empty) {
  QStringList texts;
  for (QPushButton* b : empty->buttons()) texts << b->text();
  return texts;
}

// The first value is the pool's bluff share and the second the benchmark, both in thousandths of
// the scale the two bars share.
std::vector<int> bar_values(const QWidget* card) {
  std::vector<int> values;
  for (const QProgressBar* bar : card->findChildren<QProgressBar*>())
    values.push_back(bar->value());
  return values;
}

// Finds the button by object name, at any depth. It gives null when there is none, and the callers
// use the result without checking.
QPushButton* button_named(const QWidget* card, const char* name) {
  return card->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Answers the next settings dialog the page opens with `answer`, once it runs.
void answer_settings(std::function<void(DataAnalysisSettingsDialog&)> answer) {
  // The click that opens the dialog does not return until the dialog closes, so the answer has to
  // be arranged beforehand and run from inside the dialog's own event loop. Call this just before
  // the click: the timer polls until a dialog turns up.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    // Another modal widget, or none yet, gives null here and the timer simply tries again on its
    // next tick.
    auto* dialog = qobject_cast<DataAnalysisSettingsDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    timer->stop();
    // Deleted later because the timer is still emitting the signal that runs this lambda; deleting
    // it at once would destroy the lambda and the answer it holds while they are in use.
    timer->deleteLater();
    answer(*dialog);
  });
  timer->start();
}

// Only the two shares vary between cases. The value share is the remainder, so a bluff share of
// 0.12 gives 0.88, and the size breakdown is left empty for tests that want none.
PopulationExploitEntry fixture_entry(double bluff, double benchmark) {
  PopulationExploitEntry e;
  e.position = "IP";
  e.role = "PFA";
  e.line = "BC|CC|XB";
  e.n = 240;
  e.bluff_pct = bluff;
  e.benchmark = benchmark;
  e.value_pct = 1.0 - bluff;
  e.ci = 0.04;
  e.avg_size = 0.66;
  e.reach_total = 900;
  e.call_rate = 240.0 / 900.0;
  return e;
}

// River bets of three lines: "ip" (10 called, 6 bluffs), "oop" (12 called, 3 bluffs) and
// "ip_checks" (9 called, no bluff), one hand a day from 2026-01-01.
class DataAnalysisTabTest : public test::DataHomeTest {
 protected:
  // The base class comes first, so the data folder is already the temporary one before any setting
  // is touched. Motion is off because later tests compare drawings pixel by pixel, and a
  // half-finished transition would differ.
  void SetUp() override {
    DataHomeTest::SetUp();
    kit::detail::set_motion_enabled(false);
    ASSERT_TRUE(dir_.isValid());
    const std::string path = dir_.filePath(QStringLiteral("hands.db")).toStdString();
    // Gathers 10 + 12 + 9 = 31 hands. The first argument becomes the prefix of the hand ids, as in
    // "oop-9", which keeps the three groups apart.
    std::vector<models::Hand> hands = test::river_bets("ip", "ip", 10, 6);
    for (auto& h : test::river_bets("oop", "oop", 12, 3)) hands.push_back(std::move(h));
    for (auto& h : test::river_bets("chk", "ip_checks", 9, 0)) hands.push_back(std::move(h));
    // The hands are written to the file before the database object the page will use is opened on
    // it.
    test::import_into(path, hands);
    db_ = std::make_unique<database::PokerDatabase>(path);
  }
  void TearDown() override {
    // Null in a test that never made a page, such as the one that builds the settings dialog
    // directly.
    if (page_) {
      // Background work may still be using the page and the database, so it has to end before
      // either is destroyed. The page then goes before its window, which as its parent would
      // otherwise delete it, and the database goes last because the page was given a reference to
      // it.
      kit::wait_for_async_work(page_);
      delete page_;
    }
    window_.reset();
    db_.reset();
    // An empty value removes the override, so the next test does not inherit the motion setting.
    kit::detail::set_motion_enabled(std::nullopt);
    DataHomeTest::TearDown();
  }

  // The page inside a window, made after the settings are in place.
  DataAnalysisTab* make_page() {
    // The page needs a real window around it: the hands overlay takes this window as its parent
    // and covers its whole area.
    window_ = std::make_unique<QWidget>();
    window_->resize(1100, 900);
    auto* layout = new QVBoxLayout(window_.get());
    page_ = new DataAnalysisTab(QStringLiteral("Hero"), *db_, QStringLiteral("\u00a3"));
    layout->addWidget(page_);
    window_->show();
    return page_;
  }
  static void loosen_settings() {
    // The lowest sample that still lets in the 10 and 12 called bets while keeping out the 9. The
    // wide interval is needed too: with so few showdowns the margins are about 30 and 25 points,
    // far over the default 5.
    config::set_population_exploit_min_sample(10);
    config::set_population_exploit_max_ci(0.5);
  }
  // Refreshes for the scope and waits until the findings are drawn.
  void refresh_and_wait(const base::Date& from = {2026, 1, 1},
                        const base::Date& to = {2026, 12, 31},
                        const QString& type = QStringLiteral("cash")) {
    // Made before the refresh so that no signal can slip by uncounted. The wait runs the event
    // loop, which is what lets the background result reach the page.
    QSignalSpy drawn(page_, &DataAnalysisTab::rendered);
    page_->refresh(from, to, std::nullopt, std::nullopt, type);
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  }

  // Declared first and so destroyed last, after the database that lives in it.
  QTemporaryDir dir_;
  std::unique_ptr<database::PokerDatabase> db_;
  std::unique_ptr<QWidget> window_;
  // Owned by the window once the layout has taken it in; TearDown deletes it by hand to control
  // the order.
  DataAnalysisTab* page_ = nullptr;
};

TEST_F(DataAnalysisTabTest, TournamentsGetTheCashOnlyNoteAndNoLoad) {
  loosen_settings();
  DataAnalysisTab* page = make_page();
  page->refresh({2026, 1, 1}, {2026, 12, 31}, std::nullopt, std::nullopt,
                QStringLiteral("tournament"));
  // Checked before the event loop has turned, so it shows that the tournament path starts no load
  // at all, not that one has already ended.
  EXPECT_FALSE(page->has_running_workers());
  EXPECT_TRUE(page->empty_state()->isVisible());
  EXPECT_FALSE(page->scroll_area()->isVisible());
  EXPECT_EQ(page->empty_state()->title_label()->text(), "Cash games only");
  EXPECT_EQ(page->empty_state()->text(),
            "Data Analysis is cash-game only \u2014 switch to Cash to see this tab.");
  EXPECT_EQ(button_texts(page->empty_state()), QStringList{"Switch to Cash"});
  EXPECT_EQ(page->hands_lbl()->text(), "");

  // The note must not stick: a cash refresh on the same page hides it and brings the findings
  // back.
  refresh_and_wait();
  EXPECT_FALSE(page->empty_state()->isVisible());
  EXPECT_TRUE(page->scroll_area()->isVisible());
  EXPECT_EQ(page->entries().size(), 2u);
}

TEST_F(DataAnalysisTabTest, TournamentsDropACashLoadStillRunning) {
  loosen_settings();
  DataAnalysisTab* page = make_page();
  // Puts two cards on screen first, so that the empty lists at the end prove they were removed.
  refresh_and_wait();
  ASSERT_EQ(page->finding_cards().size(), 2u);
  // Made after the first load has been received, so it counts only what the overtaken load might
  // deliver.
  QSignalSpy received(page, &DataAnalysisTab::findings_received);
  {
    // The cash load cannot finish before the tournament refresh: the lock is held meanwhile.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    page->refresh({2026, 1, 1}, {2026, 12, 31}, std::nullopt, std::nullopt, QStringLiteral("cash"));
    page->refresh({2026, 1, 1}, {2026, 12, 31}, std::nullopt, std::nullopt,
                  QStringLiteral("tournament"));
  }
  // With the lock released the old load can run to its end, and the event turn after it delivers
  // anything still queued. Without both steps a count of zero would prove nothing.
  kit::wait_for_async_work(page);
  QApplication::processEvents();
  EXPECT_EQ(received.count(), 0);
  EXPECT_TRUE(page->entries().empty());
  EXPECT_TRUE(page->finding_cards().empty());
  EXPECT_EQ(page->empty_state()->title_label()->text(), "Cash games only");
}

TEST_F(DataAnalysisTabTest, NoFindingsOffersThePeriodAndTheSettingsWhichReloadWhenAccepted) {
  DataAnalysisTab* page = make_page();  // the default bars: 100 showdowns, ±5 points
  EXPECT_EQ(page->min_sample(), 100);
  EXPECT_DOUBLE_EQ(page->max_ci(), 0.05);
  refresh_and_wait();
  EXPECT_TRUE(page->entries().empty());
  EXPECT_TRUE(page->empty_state()->isVisible());
  EXPECT_FALSE(page->scroll_area()->isVisible());
  EXPECT_EQ(page->empty_state()->title_label()->text(), "No clear pool exploits in this period");
  EXPECT_EQ(page->empty_state()->text(),
            "No significant population exploits found for this period yet \u2014 either not "
            "enough hands fit this line family, or the pool plays these spots close to balanced. "
            "Try widening the period.");
  EXPECT_EQ(button_texts(page->empty_state()), (QStringList{"Change period", "Customise..."}));

  // Cancelled, nothing changes and nothing loads.
  answer_settings([](DataAnalysisSettingsDialog& d) { d.reject(); });
  page->empty_state()->buttons()[1]->click();
  // The click has returned, so the dialog is already closed and a reload would have been started
  // by now.
  EXPECT_FALSE(page->has_running_workers());
  EXPECT_EQ(config::get_population_exploit_min_sample(), 100);

  // Accepted: stored, and loaded again for the same scope without another refresh.
  int shown_sample = 0;
  // These locals are captured by reference by the answer, which is sound because it runs inside
  // the click below, before they go out of scope.
  double shown_ci = 0;
  answer_settings([&](DataAnalysisSettingsDialog& d) {
    shown_sample = d.sample_box()->value();
    shown_ci = d.ci_box()->value();
    d.sample_box()->setValue(10);
    // The box works in percentage points while the setting is a fraction: 50.0 here is stored as
    // 0.5, just as the stored 0.05 was shown as 5.0.
    d.ci_box()->setValue(50.0);
    d.accept();
  });
  QSignalSpy drawn(page, &DataAnalysisTab::rendered);
  page->empty_state()->buttons()[1]->click();
  EXPECT_EQ(shown_sample, 100);
  EXPECT_DOUBLE_EQ(shown_ci, 5.0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  EXPECT_EQ(page->min_sample(), 10);
  EXPECT_DOUBLE_EQ(page->max_ci(), 0.5);
  EXPECT_EQ(config::get_population_exploit_min_sample(), 10);
  EXPECT_DOUBLE_EQ(config::get_population_exploit_max_ci(), 0.5);
  // Every line with at least 10 called bets: not the one with 9.
  ASSERT_EQ(page->entries().size(), 2u);
  // Ordered by distance from the benchmark: 60% against 38.5% is about 22 points, 25% against
  // 29.4% only about 4.
  EXPECT_EQ(page->entries()[0].line, "CC|XBC|XB");
  EXPECT_EQ(page->entries()[1].line, "XBC|CC|B");
  EXPECT_EQ(page->hands_lbl()->text(), "2 significant spots found");
}

TEST_F(DataAnalysisTabTest, FindingsAreDrawnUnderTheHeadlineLargestDeviationFirst) {
  loosen_settings();
  DataAnalysisTab* page = make_page();
  refresh_and_wait();
  ASSERT_EQ(page->finding_cards().size(), 2u);
  EXPECT_EQ(page->hands_lbl()->text(), "2 significant spots found");

  // Weighted by showdowns: (6 + 3) / 22 bluffs; benchmarks 20/12 / (1 + 40/12) and
  // 10/14 / (1 + 20/14), that is 0.3846 x 10 and 0.2941 x 12 over 22.
  const QStringList headline = label_texts(page->headline_card());
  // 9 / 22 gives 40.9%, and (3.846 + 3.529) / 22 gives 33.5%. The wording is the "both ways" one
  // because one finding lies above its benchmark and the other below.
  for (const char* text :
       {"POPULATION EXPLOITS \u00b7 EVERY FINDING, THIS RUN",
        "The spots that clear the bar cut both ways \u2014 some of this pool overbluffs, some "
        "underbluffs, depending on the line.",
        "2 distinct betting lines had enough showdowns to trust. Weighted across every line "
        "below:",
        "40.9%", "actual bluff share", "33.5%", "GTO benchmark", "22", "showdowns analysed", "2",
        "spots that cleared"})
    EXPECT_TRUE(headline.contains(QString::fromUtf8(text))) << text;

  // The opener's overbet: 60% bluffs against 38.46%, every bet called.
  const QWidget* first = page->finding_cards()[0];
  EXPECT_EQ(first->objectName(), "card");
  const QStringList texts = label_texts(first);
  // The margin agrees with 1.96 x sqrt(0.6 x 0.4 / 10) = 0.304, and the deviation with 60 - 38.46
  // = 21.54, shown as +22. The takeaway rounds the same benchmark to 38%, while the comparison
  // shows it as 38.5%.
  for (const char* text :
       {"1", "IP", "PFA",
        "Flop: PFC checks, PFA checks \u2192 Turn: PFC checks, PFA bets, PFC calls \u2192 River: "
        "PFC checks, PFA bets",
        "This pool", "60.0%", "GTO benchmark", "38.5%", "10", "showdowns \u00b7 \u00b130.4%",
        "100%", "gets called", "+22pp", "vs. equilibrium",
        "Profitable to call down more here \u2014 bluffs make up 60% of this range, above the 38% "
        "balance needs.",
        "BY RIVER SIZE", "Overbet", "60% bluffs", "n=10"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
  // Scaled to the largest share, 0.6.
  EXPECT_EQ(bar_values(first), (std::vector<int>{1000, 641}));
  EXPECT_EQ(button_named(first, "infoButton")->toolTip(), "Explain this spot");
  EXPECT_EQ(button_named(first, "handsButton")->toolTip(), "Show the hands behind this");
  EXPECT_EQ(button_named(first, "handsButton")->text(), "\u2630");

  // The caller's bet: 25% bluffs against 29.41%, scaled to 0.4.
  const QWidget* second = page->finding_cards()[1];
  const QStringList second_texts = label_texts(second);
  for (const char* text :
       {"2", "OOP", "PFC", "25.0%", "29.4%", "12", "showdowns \u00b7 \u00b124.5%", "-4pp",
        "Profitable to fold most bluff-catchers here \u2014 value and marginal hands make up 75% "
        "of this range.",
        "75%", "25% bluffs", "n=12"})
    EXPECT_TRUE(second_texts.contains(QString::fromUtf8(text))) << text;
  // Both shares are under 0.4, so that floor sets the scale: 0.25 / 0.4 = 0.625 and 0.2941 / 0.4 =
  // 0.735.
  EXPECT_EQ(bar_values(second), (std::vector<int>{625, 735}));

  // The deviation's colour: red where the pool overbluffs, green where it underbluffs.
  // The callout's 3 px left edge, as drawn.
  const auto callout_edge = [](const QWidget* card) {
    for (QLabel* l : card->findChildren<QLabel*>())
      if (l->text().startsWith(QStringLiteral("Profitable"))) {
        const QImage image = l->grab().toImage();
        // Column 1 is the middle of the three-pixel edge, and half the height keeps clear of the
        // corners.
        return image.pixelColor(1, image.height() / 2);
      }
    // An invalid colour, which matches neither expected one, so a missing callout fails the
    // comparison instead of passing unnoticed.
    return QColor();
  };
  EXPECT_EQ(callout_edge(first), QColor(kit::RED));
  EXPECT_EQ(callout_edge(second), QColor(kit::GREEN));
  // The deviation box's edge, as drawn: the middle of its top side.
  const auto deviation_edge = [](const QWidget* card) {
    for (QFrame* f : card->findChildren<QFrame*>(QStringLiteral("metricBox")))
      if (label_texts(f).contains(QStringLiteral("vs. equilibrium"))) {
        const QImage image = f->grab().toImage();
        // Row 0 is the top border itself; half the width stays away from the corners.
        return image.pixelColor(image.width() / 2, 0);
      }
    return QColor();
  };
  EXPECT_EQ(deviation_edge(first), QColor(kit::RED));
  EXPECT_EQ(deviation_edge(second), QColor(kit::GREEN));
}

// One pair of shares with the two bar values expected for it, the pool's first, then the
// benchmark's.
struct ScaleCase {
  const char* name;
  double bluff;
  double benchmark;
  std::vector<int> bars;
};
// Lets a failing case be reported by its name. It has to sit in the namespace of the type for the
// test library to find it.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class CompareScale : public DataAnalysisTabTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CompareScale, BarsShareTheLargestOfFortyPercentAndBothShares) {
  DataAnalysisTab* page = make_page();
  // Drawing is immediate here, with no load and no wait, so the cards can be read on the next
  // line.
  page->render({fixture_entry(GetParam().bluff, GetParam().benchmark)});
  ASSERT_EQ(page->finding_cards().size(), 1u);
  EXPECT_EQ(bar_values(page->finding_cards()[0]), GetParam().bars);
}

// One case for each way the scale can be set. The floor: 0.12 / 0.4 = 300 and 0.25 / 0.4 = 625.
// The pool's share: 0.25 / 0.55 = 454.5, so 455. The benchmark: 0.2 / 0.5 = 400. The names end up
// in the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CompareScale,
                         ::testing::Values(ScaleCase{"below_forty_percent", 0.12, 0.25, {300, 625}},
                                           ScaleCase{"bluffs_above", 0.55, 0.25, {1000, 455}},
                                           ScaleCase{"benchmark_above", 0.2, 0.5, {400, 1000}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DataAnalysisTabTest, OneFindingReadsSingularAndAnEmptyBreakdownHasNoSizeBlock) {
  DataAnalysisTab* page = make_page();
  page->render({fixture_entry(0.12, 0.25)});
  EXPECT_EQ(page->hands_lbl()->text(), "1 significant spot found");
  const QStringList headline = label_texts(page->headline_card());
  EXPECT_TRUE(headline.contains("1"));
  EXPECT_TRUE(headline.contains("spots that cleared"));
  // With a single finding below its benchmark the headline takes the one-sided wording rather than
  // the "both ways" one.
  EXPECT_TRUE(headline.contains(
      "Every spot that clears the bar says the same thing: this pool underbluffs the river."));
  EXPECT_FALSE(label_texts(page->finding_cards()[0]).contains("BY RIVER SIZE"));

  PopulationExploitEntry sized = fixture_entry(0.12, 0.25);
  // Each row holds a size, a count and a bluff share. The counts add up to the entry's 240, and
  // the size "100" is shown as "Pot" rather than as a percentage.
  sized.size_breakdown = {{"33", 40, 0.1}, {"100", 200, 0.125}};
  page->render({sized});
  const QStringList texts = label_texts(page->finding_cards()[0]);
  EXPECT_TRUE(texts.contains("BY RIVER SIZE"));
  EXPECT_TRUE(texts.contains("33%"));
  EXPECT_TRUE(texts.contains("Pot"));
  EXPECT_TRUE(texts.contains("12% bluffs"));  // 12.5 to the even 12
  EXPECT_TRUE(texts.contains("n=200"));
}

// The column of cards as it shows once its layouts have settled.
QImage column_image(DataAnalysisTab* page) {
  // A layout request climbs one parent for each turn of the event loop, so a single turn could
  // grab the column before its height is final.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // Grabs the widget inside the scroll area, so cards scrolled out of view are in the picture as
  // well.
  return page->cards_layout()->parentWidget()->grab().toImage();
}

TEST_F(DataAnalysisTabTest, InfoOpensOneExplanationAndShowsWhatAFreshDrawingShows) {
  loosen_settings();
  DataAnalysisTab* page = make_page();
  page->render({fixture_entry(0.12, 0.25), fixture_entry(0.2, 0.25), fixture_entry(0.3, 0.25)});
  const std::vector<QWidget*> before = page->finding_cards();
  ASSERT_EQ(before.size(), 3u);
  // Looks the card up again on every call, because drawing the page afresh replaces the cards and
  // would leave a kept pointer dangling.
  const auto explanation_of = [&](int i) {
    return page->finding_cards()[static_cast<size_t>(i)]->findChild<QFrame*>(
        QStringLiteral("explanation"));
  };
  // The button's pressed look is carried only by its style sheet, so the accent colour in it
  // stands for the open state.
  const auto info_active = [&](int i) {
    return button_named(page->finding_cards()[static_cast<size_t>(i)], "infoButton")
        ->styleSheet()
        .contains(QLatin1String(kit::ACCENT));
  };
  const QImage closed = column_image(page);

  QSignalSpy drawn(page, &DataAnalysisTab::rendered);
  QPushButton* info = button_named(before[2], "infoButton");
  info->setFocus();
  info->click();
  // Already counted without running the event loop: opening an explanation happens within the
  // click.
  EXPECT_EQ(drawn.count(), 1);
  EXPECT_EQ(page->expanded(), std::set<int>{2});
  EXPECT_EQ(page->finding_cards(), before);  // the cards stay; the pressed button keeps focus
  EXPECT_TRUE(info->hasFocus());
  EXPECT_EQ(explanation_of(0), nullptr);
  EXPECT_EQ(explanation_of(1), nullptr);
  ASSERT_NE(explanation_of(2), nullptr);
  EXPECT_TRUE(explanation_of(2)->isVisible());
  EXPECT_FALSE(info_active(0));
  EXPECT_TRUE(info_active(2));
  const QStringList panel = label_texts(explanation_of(2));
  for (const char* text :
       {"WHO YOU'RE LOOKING AT", "HOW THE HAND GETS HERE", "WHAT THE NUMBERS MEAN",
        "River: PFC checks, PFA bets \u2014 the bet "
        "this card is about."})
    EXPECT_TRUE(panel.contains(QString::fromUtf8(text))) << text;
  // The third card bluffs 30% against 25%: its takeaway closes the panel.
  EXPECT_EQ(panel.last(),
            "Profitable to call down more here \u2014 bluffs make up 30% of this range, above the "
            "25% balance needs.");

  // The page looks as it does when every card is drawn afresh with that card open.
  const QImage opened = column_image(page);
  EXPECT_NE(opened, closed);
  // Drawing keeps the set of open explanations, so the same card comes back open; only a refresh
  // clears it.
  page->render(page->entries());
  EXPECT_EQ(page->expanded(), std::set<int>{2});
  EXPECT_EQ(column_image(page), opened);

  // Closing it again gives back the first drawing.
  button_named(page->finding_cards()[2], "infoButton")->click();
  // From here the cards are fetched from the page again, as those saved in `before` were replaced
  // by the drawing above.
  EXPECT_TRUE(page->expanded().empty());
  EXPECT_EQ(explanation_of(2), nullptr);
  EXPECT_FALSE(info_active(2));
  EXPECT_EQ(column_image(page), closed);

  // A new refresh closes every explanation.
  button_named(page->finding_cards()[0], "infoButton")->click();
  EXPECT_EQ(page->expanded(), std::set<int>{0});
  refresh_and_wait();
  EXPECT_TRUE(page->expanded().empty());
  ASSERT_FALSE(page->finding_cards().empty());
  EXPECT_EQ(explanation_of(0), nullptr);
}

TEST_F(DataAnalysisTabTest, HandsButtonOpensTheFindingsHandsOfTheScopeOverTheWindow) {
  loosen_settings();
  DataAnalysisTab* page = make_page();
  // Ten days: ten of the caller's twelve bets.
  refresh_and_wait({2026, 1, 1}, {2026, 1, 10});
  ASSERT_EQ(page->finding_cards().size(), 2u);
  QSignalSpy shown(page, &DataAnalysisTab::hands_shown);
  button_named(page->finding_cards()[1], "handsButton")->click();
  EXPECT_EQ(page->hand_list_popup(), nullptr);  // read in the background
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, LIMIT_MS));
  // A guarded pointer, since opening the second overlay may delete this one; it then reads as null
  // instead of dangling.
  const QPointer<ExploitHandListDialog> first = page->hand_list_popup();
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), window_.get());
  EXPECT_EQ(first->geometry(), window_->rect());
  EXPECT_EQ(first->title_label()->text(), "OOP PFC \u2014 XBC|CC|B");
  EXPECT_TRUE(first->count_label()->text().startsWith(
      QStringLiteral("10 showdowns \u00b7 most recent first \u00b7")));
  ASSERT_EQ(first->rows().size(), 10u);
  // Ids count from 0 with one hand a day, so "oop-9" falls on 10 January and the two later ones
  // are outside the scope.
  EXPECT_EQ(first->rows()[0].hand_id, "oop-9");  // the newest in the period
  EXPECT_EQ(first->rows()[0].player_name, test::CALLER);

  // Opening another closes the first.
  button_named(page->finding_cards()[0], "handsButton")->click();
  // Either outcome counts as closed: the overlay is already deleted, or it is hidden and still
  // waiting to be.
  EXPECT_TRUE(first.isNull() || !first->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 2; }, LIMIT_MS));
  ASSERT_NE(page->hand_list_popup(), nullptr);
  EXPECT_EQ(page->hand_list_popup()->title_label()->text(), "IP PFA \u2014 CC|XBC|XB");
  EXPECT_EQ(page->hand_list_popup()->rows().size(), 10u);
}

TEST_F(DataAnalysisTabTest, HandsAskedForBeforeARefreshOpenNoOverlay) {
  loosen_settings();
  DataAnalysisTab* page = make_page();
  refresh_and_wait();
  ASSERT_FALSE(page->finding_cards().empty());
  QSignalSpy shown(page, &DataAnalysisTab::hands_shown);
  {
    // Held, so the read cannot end before the refresh below.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    button_named(page->finding_cards()[0], "handsButton")->click();
    page->refresh({2026, 1, 1}, {2026, 12, 31}, std::nullopt, std::nullopt, QStringLiteral("cash"));
  }
  // Still in time although the refresh has been issued: its result reaches the page through the
  // event loop, which does not turn until the wait below.
  QSignalSpy drawn(page, &DataAnalysisTab::rendered);
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  // The new findings may be drawn while the older read is unfinished. Waiting for it and then
  // turning the event loop gives a late overlay every chance to appear before its absence is
  // checked.
  kit::wait_for_async_work(page);
  QApplication::processEvents();
  EXPECT_EQ(shown.count(), 0);
  EXPECT_EQ(page->hand_list_popup(), nullptr);
  // The overlay built while they were read went with them.
  EXPECT_TRUE(window_->findChildren<ExploitHandListDialog*>().isEmpty());
}

TEST_F(DataAnalysisTabTest, SettingsDialogClampsResetsAndGivesAFraction) {
  // The dialog takes the interval as a fraction, 0.9 being 90 points. Both values lie outside the
  // boxes' ranges, one too low and one too high.
  DataAnalysisSettingsDialog dialog(5, 0.9);
  EXPECT_EQ(dialog.windowTitle(), "Customise Data Analysis");
  EXPECT_EQ(dialog.size(), QSize(420, 240));
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.sample_box()->minimum(), 10);
  EXPECT_EQ(dialog.sample_box()->maximum(), 100000);
  EXPECT_EQ(dialog.sample_box()->singleStep(), 10);
  EXPECT_EQ(dialog.sample_box()->value(), 10);       // 5 shows clamped
  EXPECT_DOUBLE_EQ(dialog.ci_box()->value(), 50.0);  // 90 points shows clamped
  EXPECT_DOUBLE_EQ(dialog.ci_box()->singleStep(), 0.5);
  EXPECT_EQ(dialog.ci_box()->text(), "50.0 pp");  // a point whatever the locale

  dialog.sample_box()->setValue(250);
  dialog.ci_box()->setValue(7.5);
  // Compared exactly, not within a tolerance: 7.5 points must come back as the same double as
  // 0.075.
  EXPECT_EQ(dialog.result_values(), (std::pair<int, double>{250, 0.075}));
  dialog.reset_button()->click();
  EXPECT_EQ(dialog.sample_box()->value(), DEFAULT_MIN_SAMPLE);
  EXPECT_DOUBLE_EQ(dialog.ci_box()->value(), DEFAULT_MAX_CI_PP);
  EXPECT_EQ(dialog.ci_box()->text(), "5.0 pp");
  // After a reset the result follows the boxes, so the default of 5.0 points is handed back as
  // 0.05.
  EXPECT_EQ(dialog.result_values(), (std::pair<int, double>{100, 0.05}));
  EXPECT_EQ(dialog.result(), 0);  // still open: reset does not close it
}

}  // namespace
}  // namespace quillrake::ui::data_analysis
