/*
 * Drives a villain detail panel, shown on screen over an in-memory database, with scroll bar
 * moves, mouse clicks and direct calls, then reads back what its widgets ended up showing. Each
 * test gets a fresh panel from the fixture. The folding tests first stretch page 0 so that its
 * scroll bar has range, and only then move the bar. With motion off, a fold is complete when
 * setValue returns, so the checks can follow without waiting.
 */
#include "ui/pages/villains/villain_detail.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "database/poker_database.h"
#include "database/villain_queries.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/graph_widgets.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/plot.h"
#include "ui/pages/villains/results_strip.h"

namespace quillrake::ui::villains {
namespace {

// A panel on screen with motion off, its content shown, and an Exploits page of `height` px.
class VillainPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::detail::set_motion_enabled(false);
    db_ = std::make_unique<database::PokerDatabase>(":memory:");
    panel_ = std::make_unique<VillainDetail>("Hero", *db_, "$");
    panel_->resize(760, 900);
    panel_->show();
    panel_->show_content();
    // isVisible() is true only while the top-level window is shown too, so the visibility checks
    // below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
  }
  void TearDown() override {
    // Requests load in the background; the database must outlive them.
    kit::wait_for_async_work(panel_.get());
    panel_.reset();
    // Clears the override, so that later tests in the same process don't inherit motion forced
    // off.
    kit::detail::set_motion_enabled(std::nullopt);
  }
  // Gives the Exploits page content `extra` px taller than its view.
  void exploits_taller_by(int extra) {
    QScrollArea* area = panel_->page(0);
    auto* filler = new QWidget;
    filler_ = filler;
    // The layout gives the filler a parent, which then owns and deletes it.
    panel_->exploits_layout()->addWidget(filler);
    const int view = area->viewport()->height();
    // Read while the filler still has no height of its own, so it measures the other content. With
    // a view of 500, a rest of 300 and an extra of 2000, the filler gets 2200 and the page
    // overflows by 2000. Content that is already taller leaves the filler at 0.
    const int rest = area->widget()->sizeHint().height();
    filler->setFixedHeight(std::max(0, view + extra - rest));
    // Layout changes arrive as posted events; until they run, the scroll bar keeps its old maximum
    // and setValue would be clamped to it.
    QTest::qWait(0);
    QCoreApplication::processEvents();
  }
  QScrollBar* bar(int page = 0) const { return panel_->page(page)->verticalScrollBar(); }

  // Declared before the panel that is built on it, so even default destruction removes the panel
  // first.
  std::unique_ptr<database::PokerDatabase> db_;
  std::unique_ptr<VillainDetail> panel_;
  QWidget* filler_ = nullptr;
};

TEST_F(VillainPanel, ScrollingFoldsAtOnceWithMotionOffAndTheTopUnfolds) {
  exploits_taller_by(2000);
  const QList<int> before = panel_->splitter()->sizes();
  // One past the threshold, the smallest step beyond it.
  bar()->setValue(VillainDetail::COLLAPSE_AFTER + 1);
  ASSERT_TRUE(panel_->folded());
  // No animation object exists, so the sizes below are final values and not a frame on the way.
  EXPECT_EQ(panel_->fold_animation(), nullptr);
  EXPECT_EQ(panel_->splitter()->sizes().front(), VillainDetail::FOLDED_HEIGHT);
  EXPECT_EQ(panel_->graph_card()->maximumHeight(), VillainDetail::FOLDED_HEIGHT);
  EXPECT_TRUE(panel_->strip()->isVisible());
  EXPECT_FALSE(panel_->full_graph()->isVisible());

  bar()->setValue(0);
  EXPECT_FALSE(panel_->folded());
  // Unfolding has to bring back the exact sizes from before the fold, not some default split.
  EXPECT_EQ(panel_->splitter()->sizes(), before);
  // QWIDGETSIZE_MAX is Qt's value for no limit, so the cap set by the fold is gone.
  EXPECT_EQ(panel_->graph_card()->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_EQ(panel_->plot()->minimumHeight(), VillainDetail::GRAPH_MIN_HEIGHT);
  EXPECT_FALSE(panel_->strip()->isVisible());
}

TEST_F(VillainPanel, APageOnlyALittleTallerThanItsViewNeverFolds) {
  // Past COLLAPSE_AFTER, but folding would leave nothing to scroll.
  exploits_taller_by(VillainDetail::COLLAPSE_AFTER + 20);
  // Proves that the bar can pass the threshold; otherwise the test would succeed merely because
  // the scroll fell short. A fold would hand the page more height, the bar would drop back to 0,
  // and reaching the top unfolds.
  ASSERT_GT(bar()->maximum(), VillainDetail::COLLAPSE_AFTER);
  bar()->setValue(bar()->maximum());
  EXPECT_FALSE(panel_->folded());
}

TEST_F(VillainPanel, AStripClickUnfoldsAndScrollsTheCurrentPageUp) {
  exploits_taller_by(2000);
  bar()->setValue(500);
  ASSERT_TRUE(panel_->folded());
  // The point is in the strip's own coordinates, close to its top left corner.
  QTest::mouseClick(panel_->strip(), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FALSE(panel_->folded());
  EXPECT_EQ(bar()->value(), 0);
}

TEST_F(VillainPanel, ANewNameResetsTheFoldAndTheSameNameKeepsIt) {
  exploits_taller_by(2000);
  panel_->show_villain("Alice");
  bar()->setValue(500);
  ASSERT_TRUE(panel_->folded());
  // Same name with a new date range: the scope takes the new dates while the fold stays.
  panel_->show_villain("Alice", base::Date{2026, 1, 1}, base::Date{2026, 1, 31});
  EXPECT_TRUE(panel_->folded());
  // The extra parentheses stop the preprocessor from splitting the braced date at its commas.
  EXPECT_EQ(panel_->scope().d_from, (base::Date{2026, 1, 1}));
  panel_->show_villain("Bob");
  EXPECT_FALSE(panel_->folded());
  EXPECT_EQ(bar()->value(), 0);
  EXPECT_EQ(panel_->current_name(), "Bob");
  // For a group, the label passed in becomes the current name, and the members are kept apart in
  // current_group().
  panel_->show_villain_group({"Bob", "Carl"}, "\u25c6 All Fish \U0001F41F (2)");
  EXPECT_EQ(panel_->current_group(), (QStringList{"Bob", "Carl"}));
  EXPECT_EQ(panel_->current_name(), "\u25c6 All Fish \U0001F41F (2)");
}

TEST_F(VillainPanel, TheBlurStaysOnAcrossVillainsAndTheNameIsPlainText) {
  // Plain text shows a name containing markup characters literally, where automatic detection
  // could render it as rich text.
  EXPECT_EQ(panel_->name_lbl()->textFormat(), Qt::PlainText);
  QTest::mouseClick(panel_->hide_btn(), Qt::LeftButton);
  EXPECT_TRUE(panel_->blurred());
  EXPECT_EQ(panel_->hide_btn()->text(), "Show");
  EXPECT_EQ(panel_->hide_btn()->toolTip(), "Reveal villain name");
  panel_->show_villain("Alice");
  panel_->show_villain("Bob");
  EXPECT_TRUE(panel_->blurred());
  // The blur is a graphics effect on the label, so a null effect means the name is readable.
  EXPECT_NE(panel_->name_lbl()->graphicsEffect(), nullptr);
  QTest::mouseClick(panel_->hide_btn(), Qt::LeftButton);
  EXPECT_FALSE(panel_->blurred());
  EXPECT_EQ(panel_->name_lbl()->graphicsEffect(), nullptr);
  EXPECT_EQ(panel_->hide_btn()->text(), "Hide");
}

TEST_F(VillainPanel, TheUnitSwitchRedrawsTheSameLinesAndAnEmptyProfileClearsThem) {
  database::VillainGraph graph;
  graph.x = {1, 2, 3};
  graph.total = {1, 2, 3};
  graph.total_bb = {10, 20, 30};
  // Fills the remaining series to the same three points as x, in both units.
  for (auto* line : {&graph.showdown, &graph.non_showdown, &graph.ev, &graph.hero,
                     &graph.showdown_bb, &graph.non_showdown_bb, &graph.ev_bb, &graph.hero_bb})
    *line = {0, 0, 0};
  panel_->set_graph(graph);
  // Taken once and read again after each switch, which shows that the unit change refills this
  // curve and does not replace it.
  QCPGraph* total = panel_->curves().front().curve;
  ASSERT_EQ(total->dataCount(), 3);
  EXPECT_EQ(total->data()->at(2)->value, 3.0);
  EXPECT_EQ(panel_->plot()->yAxis2->label(), "Profit ($)");
  EXPECT_EQ(panel_->hand_end(), 3);
  EXPECT_TRUE(panel_->hand_end_lbl()->isVisible());

  QTest::mouseClick(panel_->unit_switch()->bb_button(), Qt::LeftButton);
  EXPECT_EQ(panel_->plot()->yAxis2->label(), "Profit (BB)");
  EXPECT_EQ(total->data()->at(2)->value, 30.0);
  // The unit also decides the format: BB follows the number, while the dollar sign goes before the
  // plus and thousands get a comma.
  EXPECT_EQ(panel_->value_text(12.5), "+12.50 BB");
  QTest::mouseClick(panel_->unit_switch()->money_button(), Qt::LeftButton);
  EXPECT_EQ(total->data()->at(2)->value, 3.0);
  EXPECT_EQ(panel_->value_text(1234.5), "$+1,234.50");

  // A default-built graph has no points, so the curves must empty and the hand label hide. The
  // axis still reads dollars, the unit chosen last.
  panel_->set_graph({});
  for (const kit::GraphCurve& c : panel_->curves()) EXPECT_EQ(c.curve->dataCount(), 0);
  EXPECT_FALSE(panel_->hand_end_lbl()->isVisible());
  EXPECT_EQ(panel_->plot()->yAxis2->label(), "Profit ($)");
}

}  // namespace
}  // namespace quillrake::ui::villains
