// Shared builders: band colours, stat cards, the clickable frame, comparison bars and rows,
// metric boxes and round buttons, the empty state and its two standard actions.
#include "ui/kit/cards.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "core/analysis/stat_registry.h"
#include "database/drilldown_queries.h"
#include "ui/kit/app_style.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::kit {
namespace {

namespace analysis = core::analysis;

// Takes the real registry entry, so the expected texts and colours below depend on the registry's
// data. An unknown id makes at() throw, which fails the test.
const analysis::StatEntry& entry(const char* id) { return analysis::STAT_REGISTRY_BY_ID.at(id); }

// The labels of a card, top to bottom, polished so that their sheets are in force.
std::vector<QLabel*> lines_of(QWidget* card) {
  std::vector<QLabel*> labels;
  for (int i = 0; i < card->layout()->count(); ++i) {
    // widget() is null for spacers and nested layouts, and qobject_cast passes null through, so
    // both are skipped. Labels inside child widgets are not searched.
    if (auto* label = qobject_cast<QLabel*>(card->layout()->itemAt(i)->widget())) {
      label->ensurePolished();
      labels.push_back(label);
    }
  }
  return labels;
}

// A style sheet's colour reaches the palette when the label is polished, so pass labels that came
// through lines_of(). name() gives the "#rrggbb" form that the theme constants are compared in.
QString colour_of(QLabel* label) { return label->palette().color(QPalette::WindowText).name(); }

// Cards live in a styled window, as on a page.
class CardTest : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, so CardTest and StatCard both call install()
  // on the same application.
  static void SetUpTestSuite() { install(*qApp); }
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setStyleSheet(STYLE);
    new QVBoxLayout(window_.get());
  }
  // Adding to the layout makes the window the widget's parent, so the window deletes it at
  // teardown and the returned pointer must not be deleted by the test. The template keeps the
  // caller's own pointer type.
  template <class W>
  W* add(W* widget) {
    window_->layout()->addWidget(widget);
    return widget;
  }
  std::unique_ptr<QWidget> window_;
};

// ---- band colour ----------------------------------------------------------------------------

struct BandCase {
  double value;
  // Both bounds are needed for a band: the case with 40 and no upper bound expects the same grey
  // as the case with neither.
  std::optional<int> lo;
  std::optional<int> hi;
  const char* colour;
};

// GoogleTest finds this by argument lookup and uses it to name the failing case; a missing bound
// is printed as -1.
void PrintTo(const BandCase& c, std::ostream* os) {
  *os << c.value << " in " << (c.lo ? *c.lo : -1) << ".." << (c.hi ? *c.hi : -1) << " -> "
      << c.colour;
}

class BandColour : public ::testing::TestWithParam<BandCase> {};

// For 22 to 26 the width is 4 and half of it is 2, so orange runs from 20.00 to 28.00 with both
// ends included, and 19.99 and 28.01 are red. For 25 to 25 the width is 0, so 25.01 is red at
// once.
TEST_P(BandColour, GreenInsideOrangeWithinHalfTheWidthRedBeyond) {
  const BandCase& c = GetParam();
  EXPECT_EQ(band_color(c.value, c.lo, c.hi).toStdString(), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Vpip, BandColour,
    ::testing::Values(BandCase{22.00, 22, 26, GREEN}, BandCase{26.00, 22, 26, GREEN},
                      BandCase{24.00, 22, 26, GREEN}, BandCase{20.00, 22, 26, ORANGE},
                      BandCase{28.00, 22, 26, ORANGE}, BandCase{21.99, 22, 26, ORANGE},
                      BandCase{19.99, 22, 26, RED}, BandCase{28.01, 22, 26, RED},
                      // A band of one value has no orange zone.
                      BandCase{25.00, 25, 25, GREEN}, BandCase{25.01, 25, 25, RED},
                      BandCase{24.99, 25, 25, RED},
                      // No band: the neutral light grey.
                      BandCase{50.0, std::nullopt, std::nullopt, "#d8dee9"},
                      BandCase{50.0, 40, std::nullopt, "#d8dee9"}));

// ---- stat card ------------------------------------------------------------------------------

struct CardCase {
  const char* id;
  std::optional<double> value;
  std::optional<long long> sample;
  // Leaves out the stat's label, which comes first on the card and is checked apart from these;
  // hence the size plus one in the test.
  std::vector<std::pair<const char*, const char*>> lines;  // text, colour
};

void PrintTo(const CardCase& c, std::ostream* os) {
  *os << c.id << " = " << (c.value ? std::to_string(*c.value) : "none");
}

// Uses WithParamInterface because CardTest already derives from testing::Test, and TestWithParam
// would bring in a second copy of that base.
class StatCard : public CardTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(StatCard, ShowsLabelValueAverageAndSampleInTheirColours) {
  const CardCase& c = GetParam();
  QFrame* card = add(make_stat_card(entry(c.id), c.value, {}, {}, c.sample));
  const std::vector<QLabel*> labels = lines_of(card);
  // An ASSERT, since the loop below indexes the labels by the expected lines and would run past
  // the end of a shorter card.
  ASSERT_EQ(labels.size(), c.lines.size() + 1);
  EXPECT_EQ(labels[0]->text().toStdString(), std::string(entry(c.id).label));
  EXPECT_EQ(colour_of(labels[0]).toStdString(), DIM);
  for (size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(labels[i + 1]->text().toStdString(), c.lines[i].first) << i;
    EXPECT_EQ(colour_of(labels[i + 1]).toStdString(), c.lines[i].second) << i;
  }
}

// The pairs sit on the edges of the rules: a bb100 of 0.0 still gets a plus sign and green, and a
// sample of 19 is orange while 20 is dim. For vpip, 27.5 lies within 2 of the upper bound 26 and
// is orange, while 31.0 is beyond it and red.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StatCard,
    ::testing::Values(
        CardCase{"bb100", 0.0, std::nullopt, {{"+0.00", GREEN}}},
        CardCase{"bb100", 1.5, std::nullopt, {{"+1.50", GREEN}}},
        CardCase{"bb100", -0.25, std::nullopt, {{"-0.25", RED}}},
        CardCase{"total_af", 2.754, std::nullopt, {{"2.75", TEXT}}},
        CardCase{"vpip", 24.0, std::nullopt, {{"24.00%", GREEN}, {"Pop avg: 24.0%", DIM}}},
        CardCase{
            "vpip", 27.5, 1234, {{"27.50%", ORANGE}, {"Pop avg: 24.0%", DIM}, {"(1,234)", DIM}}},
        CardCase{"vpip", 31.0, 19, {{"31.00%", RED}, {"Pop avg: 24.0%", DIM}, {"(19)", ORANGE}}},
        CardCase{"vpip", 22.0, 20, {{"22.00%", GREEN}, {"Pop avg: 24.0%", DIM}, {"(20)", DIM}}},
        // A percentage without a band: light grey, and no average to fall back on.
        CardCase{"squeeze", 6.4, 0, {{"6.40%", "#d8dee9"}, {"(0)", ORANGE}}},
        // No value ends the card, sample size or not.
        CardCase{"vpip", std::nullopt, 500, {{"\u2014", TEXT}}}));

TEST_F(CardTest, LiveAveragesComeFirstAndAreTheOnlyAverageOfAStatWithoutBand) {
  // 31.25 is exact in binary, so it is a true tie at one decimal. A value such as 31.35 is stored
  // slightly off and would not test the rounding rule.
  const LiveAverages live = {{"vpip", 31.25}, {"squeeze", 5.0}};
  std::vector<QLabel*> vpip = lines_of(add(make_stat_card(entry("vpip"), 20.0, live)));
  ASSERT_EQ(vpip.size(), 3u);
  EXPECT_EQ(vpip[2]->text().toStdString(), "Pop avg: 31.2%");  // one decimal, ties to even
  std::vector<QLabel*> squeeze = lines_of(add(make_stat_card(entry("squeeze"), 4.0, live)));
  ASSERT_EQ(squeeze.size(), 3u);
  EXPECT_EQ(squeeze[2]->text().toStdString(), "Pop avg: 5.0%");
  // Only percentages get an average line.
  EXPECT_EQ(lines_of(add(make_stat_card(entry("bb100"), 2.0, {{"bb100", 1.0}}))).size(), 2u);
}

TEST_F(CardTest, NormalAndCompactMeasures) {
  struct Measure {
    bool compact;
    int min_width;
    QMargins margins;
    int spacing;
    int value_px;
  };
  // Both rows go through the same checks, so a new measure needs a field in the struct and a value
  // in each row.
  for (const Measure& m : {Measure{false, 110, QMargins(10, 8, 10, 8), 2, 16},
                           Measure{true, 90, QMargins(8, 6, 8, 6), 1, 15}}) {
    // The stat must be one whose card has an average line, because labels[2] below is read without
    // a size check.
    QFrame* card = add(make_stat_card(entry("pfr"), 19.0, {}, {}, std::nullopt, m.compact));
    EXPECT_EQ(card->objectName().toStdString(), "card");
    EXPECT_EQ(card->minimumWidth(), m.min_width);
    EXPECT_EQ(card->layout()->contentsMargins(), m.margins);
    EXPECT_EQ(card->layout()->spacing(), m.spacing);
    const std::vector<QLabel*> labels = lines_of(card);
    EXPECT_EQ(labels[0]->font().pixelSize(), 10);
    EXPECT_EQ(labels[1]->font().pixelSize(), m.value_px);
    EXPECT_TRUE(labels[1]->font().bold());
    EXPECT_EQ(labels[2]->font().pixelSize(), 9);
  }
}

TEST_F(CardTest, OnlyADrillDownStatWithACallbackIsClickable) {
  // The rest of the test rests on these two facts about the stats, so it stops here if the
  // drill-down list changes.
  ASSERT_TRUE(database::is_drilldown_stat("vpip"));
  ASSERT_FALSE(database::is_drilldown_stat("bb100"));
  std::vector<std::string> clicked;
  auto on_click = [&clicked](const analysis::StatEntry& stat) { clicked.emplace_back(stat.id); };

  QFrame* drillable = add(make_stat_card(entry("vpip"), 25.0, {}, on_click));
  ASSERT_NE(qobject_cast<ClickableFrame*>(drillable), nullptr);
  EXPECT_EQ(drillable->toolTip().toStdString(), "Click to see the hands behind this stat");
  EXPECT_EQ(drillable->cursor().shape(), Qt::PointingHandCursor);
  // A bare press is enough, because the frame signals before the release.
  QTest::mousePress(drillable, Qt::LeftButton);
  EXPECT_EQ(clicked, std::vector<std::string>({"vpip"}));
  QTest::mouseRelease(drillable, Qt::LeftButton);  // QTest keeps a held button for later tests

  QFrame* outside = add(make_stat_card(entry("bb100"), 2.0, {}, on_click));
  QFrame* no_callback = add(make_stat_card(entry("vpip"), 25.0));
  for (QFrame* card : {outside, no_callback}) {
    EXPECT_EQ(qobject_cast<ClickableFrame*>(card), nullptr);
    EXPECT_TRUE(card->toolTip().isEmpty());
    // These clicks must leave the list alone; the final count of 1 is still the single press on
    // the drillable card.
    QTest::mouseClick(card, Qt::LeftButton);
  }
  EXPECT_EQ(clicked.size(), 1u);
}

// ---- clickable frame ------------------------------------------------------------------------

TEST(ClickableFrameTest, EmitsOnTheLeftPressOnly) {
  ClickableFrame frame;
  QSignalSpy spy(&frame, &ClickableFrame::clicked);
  QTest::mousePress(&frame, Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);  // on the press, before any release
  QTest::mouseRelease(&frame, Qt::LeftButton);
  // A full press and release of the other button, after which the count must still be 1.
  QTest::mouseClick(&frame, Qt::RightButton);
  EXPECT_EQ(spy.count(), 1);
}

TEST(ClickableFrameTest, SurvivesBeingDeletedByItsOwnClick) {
  QWidget window;
  auto* frame = new ClickableFrame(&window);
  const QPointer<ClickableFrame> alive(frame);
  // The slot destroys the sender in the middle of its own mouse handling, so the frame's press
  // handler must not touch the object once the signal has been emitted.
  QObject::connect(frame, &ClickableFrame::clicked, [frame] { delete frame; });
  QTest::mousePress(frame, Qt::LeftButton);
  EXPECT_TRUE(alive.isNull());
  // QTest keeps the button held for the tests after this one unless it is let go.
  QTest::mouseRelease(&window, Qt::LeftButton);
}

// ---- comparison bars, rows, boxes, buttons --------------------------------------------------

struct BarCase {
  double fraction;
  double scale;
  int value;
};

void PrintTo(const BarCase& c, std::ostream* os) {
  *os << c.fraction << " on " << c.scale << " -> " << c.value;
}

class CompareBar : public ::testing::TestWithParam<BarCase> {};

// The bar counts in thousandths of the scale: 0.2 on 0.4 is half, so 500, and 0.6 on 0.4 is 1.5,
// cut to 1000. 0.0005 on 1.0 is 0.5 and goes to 0, while 0.0015 is 1.5 and goes to 2. A scale of 0
// gives 0 instead of a division by zero, and a negative share gives 0 too.
TEST_P(CompareBar, ValueIsTheShareOfTheScaleRoundedHalvesToEvenAndClamped) {
  // The bar has no parent here, so the test owns it.
  std::unique_ptr<QProgressBar> bar(compare_bar(GetParam().fraction, GetParam().scale, GREEN));
  EXPECT_EQ(bar->value(), GetParam().value);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 1000);
  EXPECT_FALSE(bar->isTextVisible());
  EXPECT_EQ(bar->maximumHeight(), 9);
}

INSTANTIATE_TEST_SUITE_P(Values, CompareBar,
                         ::testing::Values(BarCase{0.6, 0.4, 1000}, BarCase{0.6, 0.0, 0},
                                           BarCase{0.2, 0.4, 500}, BarCase{0.0, 0.4, 0},
                                           BarCase{-0.1, 0.4, 0}, BarCase{0.0005, 1.0, 0},
                                           BarCase{0.0015, 1.0, 2}, BarCase{0.375, 0.5, 750}));

TEST_F(CardTest, CompareBarHasRoundedEnds) {
  QProgressBar* bar = add(compare_bar(0.5, 1.0, RED));
  window_->resize(300, 60);
  window_->show();
  // The bar gets its final geometry when the window is shown and laid out; reading it earlier
  // would sample the wrong pixels.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QImage image = window_->grab().toImage();
  // The bar is a direct child of the grabbed window, so its geometry can be used as image
  // coordinates. At 0.5 of 1.0 the left end shows the fill and the right end the groove.
  const QRect at = bar->geometry();
  EXPECT_EQ(at.height(), 9);
  EXPECT_EQ(image.pixelColor(at.left(), at.top()).name().toStdString(), BG);  // cut corner
  EXPECT_EQ(image.pixelColor(at.left() + 5, at.center().y()).name().toStdString(), RED);
  EXPECT_EQ(image.pixelColor(at.right() - 5, at.center().y()).name().toStdString(), BG3);
  EXPECT_EQ(image.pixelColor(at.right(), at.bottom()).name().toStdString(), BG);
}

TEST_F(CardTest, CompareRowShowsLabelBarAndShare) {
  auto* holder = add(new QWidget);
  QHBoxLayout* row = compare_row(QStringLiteral("You"), 0.375, 0.6, RED);
  // The row arrives as a layout without a widget; setting it on the holder gives its label, bar
  // and share a parent, and so an owner.
  holder->setLayout(row);
  ASSERT_EQ(row->count(), 3);
  auto* name = qobject_cast<QLabel*>(row->itemAt(0)->widget());
  auto* bar = qobject_cast<QProgressBar*>(row->itemAt(1)->widget());
  auto* share = qobject_cast<QLabel*>(row->itemAt(2)->widget());
  ASSERT_TRUE(name && bar && share);
  EXPECT_EQ(row->spacing(), 10);
  EXPECT_EQ(name->text().toStdString(), "You");
  EXPECT_EQ(name->width(), 100);
  // The bar shows the share of the scale, 0.375 / 0.6 = 0.625, so 625, while the text beside it
  // shows the plain fraction, 37.5%.
  EXPECT_EQ(bar->value(), 625);
  EXPECT_EQ(share->text().toStdString(), "37.5%");
  EXPECT_EQ(share->maximumWidth(), 48);
  EXPECT_EQ(share->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  // The bar has a stretch factor, so it takes up spare width in the row.
  EXPECT_EQ(row->stretch(1), 1);
}

TEST_F(CardTest, MetricBoxAndIconButtonLooks) {
  // Without a colour argument the value falls back to TEXT, which the checks below compare with
  // the accented box.
  QFrame* plain = add(metric_box(QStringLiteral("1,284"), QStringLiteral("hands")));
  QFrame* accented = add(metric_box(QStringLiteral("+4.20"), QStringLiteral("bb/100"), GREEN));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const std::vector<QLabel*> plain_lines = lines_of(plain);
  const std::vector<QLabel*> accent_lines = lines_of(accented);
  ASSERT_EQ(plain_lines.size(), 2u);
  EXPECT_EQ(colour_of(plain_lines[0]).toStdString(), TEXT);
  EXPECT_EQ(colour_of(accent_lines[0]).toStdString(), GREEN);
  EXPECT_EQ(colour_of(plain_lines[1]).toStdString(), DIM);
  EXPECT_EQ(plain_lines[0]->font().pixelSize(), 16);
  EXPECT_EQ(plain_lines[1]->font().pixelSize(), 10);
  EXPECT_EQ(plain->layout()->contentsMargins(), QMargins(14, 9, 14, 9));
  // The edge is the box's own, not its labels': the labels stay without border.
  const QImage box = accented->grab().toImage();
  EXPECT_EQ(box.pixelColor(0, box.height() / 2).name().toStdString(), GREEN);
  EXPECT_EQ(box.pixelColor(box.width() / 2, 3).name().toStdString(), BG3);

  QPushButton* button = add(icon_button(QStringLiteral("i"), QStringLiteral("Explain")));
  QPushButton* active = add(icon_button(QStringLiteral("i"), QString(), true));
  // Widgets added to a window already on screen are shown and laid out through queued events, so
  // these must run before sizes and pixels are read.
  QApplication::processEvents();
  EXPECT_EQ(button->size(), QSize(24, 24));
  EXPECT_EQ(button->toolTip().toStdString(), "Explain");
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
  const QImage normal = button->grab().toImage();
  const QImage lit = active->grab().toImage();
  // The point is at mid height and left of the centred letter, so it hits the button's fill and
  // not its text.
  EXPECT_EQ(normal.pixelColor(5, 12).name().toStdString(), BG3);
  EXPECT_EQ(lit.pixelColor(5, 12).name().toStdString(), ACCENT);
}

// ---- empty state ----------------------------------------------------------------------------

TEST_F(CardTest, EmptyStateMeasuresAndHiddenParts) {
  // No title and no actions are given, which is why both parts are expected to be hidden below.
  auto* empty = add(new EmptyState(QStringLiteral("sessions")));
  window_->resize(900, 400);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_EQ(empty->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(empty->card()->objectName().toStdString(), "emptyState");
  EXPECT_EQ(empty->actions_holder()->objectName().toStdString(), "emptyStateActions");
  EXPECT_EQ(empty->card()->y(), 24);
  // The window is 900 wide, so the card stops at its maximum and is centred in what is left.
  EXPECT_EQ(empty->card()->width(), 520);
  // QRect::center() works in whole pixels and can fall just short of the true middle, hence the
  // tolerance of one.
  EXPECT_NEAR(empty->card()->geometry().center().x(), empty->width() / 2.0, 1.0);
  EXPECT_EQ(empty->card()->layout()->contentsMargins(), QMargins(32, 28, 32, 28));
  EXPECT_EQ(empty->badge()->size(), QSize(44, 44));
  EXPECT_FALSE(empty->badge()->pixmap().isNull());
  EXPECT_FALSE(empty->title_label()->isVisible());
  EXPECT_FALSE(empty->actions_holder()->isVisible());
  EXPECT_TRUE(empty->text_label()->wordWrap());
  EXPECT_EQ(empty->text_label()->textFormat(), Qt::PlainText);

  // Narrower than the card's maximum: the card takes the width it has.
  window_->resize(400, 400);
  QApplication::processEvents();
  // The margins around the card take part of the 400, so its width is checked as a range.
  EXPECT_LT(empty->card()->width(), 400);
  EXPECT_GT(empty->card()->width(), 350);

  // The dashed edge is drawn in BORDER on the card's top edge, the inside left transparent.
  const QImage image = empty->grab().toImage();
  const QRect card = empty->card()->geometry();
  int edge = 0;
  for (int x = card.left() + 10; x < card.right() - 10; ++x) {
    // The comparison adds 1 for a pixel in the border colour and 0 for any other.
    edge += image.pixelColor(x, card.top()).name() == QLatin1String(BORDER);
  }
  EXPECT_GT(edge, 20);
  EXPECT_LT(edge, card.width() - 20) << "a dashed edge has gaps";
  EXPECT_EQ(image.pixelColor(card.left() + 4, card.center().y()).name().toStdString(), BG);
}

TEST_F(CardTest, SetContentReplacesTheButtonsFirstSolidOthersOutlined) {
  std::vector<std::string> calls;
  auto* empty =
      add(new EmptyState(QStringLiteral("overview"), QStringLiteral("No hands match these filters"),
                         QStringLiteral("Try another period."),
                         {{QStringLiteral("Old"), [&calls] { calls.emplace_back("old"); }}}));
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_TRUE(empty->title_label()->isVisible());
  ASSERT_EQ(empty->buttons().size(), 1u);
  // Watches the button itself, since the vector from buttons() says nothing about whether the
  // object still exists.
  const QPointer<QPushButton> old = empty->buttons()[0];

  // Replaced from the old button's own click, as a page does when its reason changes.
  QObject::connect(old, &QPushButton::clicked, empty, [&] {
    // Runs while the old button is still emitting clicked, so set_content() must not destroy that
    // button on the spot.
    empty->set_content(
        QString(), QStringLiteral("Switch to cash games to see them."),
        {{QStringLiteral("Change period"), [&calls] { calls.emplace_back("period"); }},
         {QStringLiteral("Switch to cash"), [&calls] { calls.emplace_back("cash"); }}});
  });
  QTest::mouseClick(old, Qt::LeftButton);
  // A deleteLater() takes effect from an event loop, and the test is not running one here, so the
  // pending deletes are delivered by hand. Without this the old button could still be alive at the
  // next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(calls, std::vector<std::string>({"old"}));
  EXPECT_FALSE(empty->title_label()->isVisible());
  EXPECT_EQ(empty->text().toStdString(), "Switch to cash games to see them.");
  const std::vector<QPushButton*> buttons = empty->buttons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->text().toStdString(), "Change period");
  EXPECT_NE(buttons[0]->property("variant").toString().toStdString(), "secondary");
  EXPECT_EQ(buttons[1]->property("variant").toString().toStdString(), "secondary");
  EXPECT_EQ(buttons[1]->cursor().shape(), Qt::PointingHandCursor);
  // Searches all descendants, so it also catches an old button that has left the list but still
  // hangs in the widget tree.
  EXPECT_EQ(empty->findChildren<QPushButton*>().size(), 2);
  // Clicked in reverse order, so the recorded calls show that each button is tied to its own
  // callback and not to its position.
  QTest::mouseClick(buttons[1], Qt::LeftButton);
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  EXPECT_EQ(calls, std::vector<std::string>({"old", "cash", "period"}));

  empty->setText(QStringLiteral("<b>plain</b>"));
  EXPECT_EQ(empty->text_label()->text().toStdString(), "<b>plain</b>");
  // With an empty action list the holder is hidden as a whole and no button remains.
  empty->set_content(QStringLiteral("T"), QString(), {});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(empty->actions_holder()->isVisible());
  EXPECT_TRUE(empty->buttons().empty());
}

// ---- the two standard actions ---------------------------------------------------------------

// A stand-in for the filter bar's Cash/Tournament switch, reached as the real one is.
class FakeToggle : public QWidget {
  Q_OBJECT
 public:
  explicit FakeToggle(const QString& value, QWidget* parent = nullptr)
      : QWidget(parent), value_(value) {
    // switch_to_cash() is handed just a page, so the switch has to be found by this object name;
    // renaming it here breaks the lookup.
    setObjectName(QStringLiteral("game_type_toggle"));
  }
  Q_INVOKABLE QString value() const { return value_; }
  // Stores the value without emitting changed, so any signal seen in the tests comes from the code
  // that called it. The counter records a call even if the value stays the same.
  Q_INVOKABLE void set_value(const QString& value) {
    value_ = value;
    ++set_calls;
  }
  int set_calls = 0;

 Q_SIGNALS:
  void changed(const QString& value);

 private:
  QString value_;
};

// A window holding the switch deep inside a filter bar, and a page with a button.
struct ShellWindow {
  // Held by value and parent of everything below, so the raw pointers are valid as long as the
  // struct lives.
  QWidget window;
  QWidget* page;
  FakeToggle* toggle = nullptr;
  QComboBox* period = nullptr;

  // A part that is not asked for is not created, and its pointer stays null: nullopt gives a
  // window without the switch, and with_period false one without the list.
  explicit ShellWindow(std::optional<QString> game_type, bool with_period = false) {
    auto* column = new QVBoxLayout(&window);
    auto* filter_bar = new QWidget;
    auto* row = new QVBoxLayout(filter_bar);
    if (game_type) row->addWidget(toggle = new FakeToggle(*game_type));
    if (with_period) {
      period = new QComboBox;
      period->setObjectName(QStringLiteral("period_cb"));
      period->addItems({QStringLiteral("Last 30 days"), QStringLiteral("All time")});
      row->addWidget(period);
    }
    column->addWidget(filter_bar);
    // The page is a sibling of the filter bar, so a lookup that starts from it must go up to the
    // window and down again.
    page = new QWidget;
    column->addWidget(page);
  }
};

TEST(SwitchToCash, SetsTheSwitchQuietlyThenEmitsChangedOnce) {
  ShellWindow shell(QStringLiteral("tournament"));
  QStringList seen;  // the value the window reads when the signal arrives
  QObject::connect(shell.toggle, &FakeToggle::changed, shell.toggle,
                   [&](const QString& value) { seen << value + u'/' + shell.toggle->value(); });
  switch_to_cash(shell.page);
  EXPECT_EQ(shell.toggle->set_calls, 1);
  EXPECT_EQ(shell.toggle->value().toStdString(), "cash");
  EXPECT_EQ(seen, QStringList({"cash/cash"}));
}

TEST(SwitchToCash, DoesNothingOnCashOrWithoutTheSwitch) {
  ShellWindow on_cash(QStringLiteral("cash"));
  QSignalSpy spy(on_cash.toggle, &FakeToggle::changed);
  switch_to_cash(on_cash.page);
  EXPECT_EQ(spy.count(), 0);
  // Shows that a switch already on cash is not even set again, apart from sending no signal.
  EXPECT_EQ(on_cash.toggle->set_calls, 0);

  ShellWindow bare(std::nullopt);
  switch_to_cash(bare.page);  // no switch: nothing to reach
  switch_to_cash(nullptr);

  // A switch in another window is not this window's.
  ShellWindow other(QStringLiteral("tournament"));
  QSignalSpy other_spy(other.toggle, &FakeToggle::changed);
  switch_to_cash(bare.page);
  EXPECT_EQ(other_spy.count(), 0);
}

TEST(OpenPeriodPicker, FocusesThePeriodListAndDropsItOpen) {
  ShellWindow shell(std::nullopt, true);
  shell.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.window));
  open_period_picker(shell.page);
  // Waits up to five seconds, so the popup may also open later from the event loop and not within
  // the call itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell.period->view()->isVisible(); }, 5000));
  // Asks the window for its own focus child, which does not depend on the desktop having made the
  // window active.
  EXPECT_EQ(shell.window.focusWidget(), shell.period);
  // Closed again so that the last check can tell whether the calls on the bare window or on null
  // opened this list.
  shell.period->hidePopup();

  ShellWindow bare(std::nullopt);
  open_period_picker(bare.page);  // nothing to open
  open_period_picker(nullptr);
  EXPECT_FALSE(shell.period->view()->isVisible());
}

}  // namespace
}  // namespace quillrake::ui::kit

#include "cards_test.moc"
