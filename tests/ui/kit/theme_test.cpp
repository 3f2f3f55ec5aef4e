// The shared look: palette and sheet on real widgets, labels, buttons, painted indicators, axis
// ticks, fonts and the motion switch.
#include "ui/kit/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>
#include <memory>
#include <ostream>
#include <vector>

#include "ui/kit/app_style.h"
#include "ui/kit/fonts.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/plot.h"
#include "ui/kit/wrapped_label.h"

namespace kit = quillrake::ui::kit;

namespace {

// Colour distance per channel, so antialiasing and rounding of blends get a small allowance.
bool near(QColor actual, QColor expected, int tolerance = 3) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor blend(QColor over, QColor under, double opacity) {
  auto mix = [&](int a, int b) {
    return static_cast<int>(std::lround(a * opacity + b * (1 - opacity)));
  };
  return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                mix(over.blue(), under.blue()));
}

std::string text_of(QColor c) { return c.name().toStdString(); }

class ThemeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kit::install(*qApp); }

  // A shown top-level holder carrying STYLE, as the application carries it.
  std::unique_ptr<QWidget> styled_holder() {
    auto holder = std::make_unique<QWidget>();
    holder->setStyleSheet(kit::STYLE);
    return holder;
  }

  static void show_and_wait(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  }
};

// ---- hand_axis_ticks -------------------------------------------------------------------------

struct TickCase {
  long long total;
  std::vector<std::pair<double, const char*>> ticks;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << "total " << c.total; }

class HandAxisTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(HandAxisTicks, EndsOnTheRealTotal) {
  const TickCase& c = GetParam();
  const QMap<double, QString> ticks = kit::hand_axis_ticks(c.total);
  ASSERT_EQ(ticks.size(), static_cast<qsizetype>(c.ticks.size()));
  auto it = ticks.cbegin();
  for (const auto& [value, label] : c.ticks) {
    EXPECT_EQ(it.key(), value);
    EXPECT_EQ(it.value().toStdString(), label);
    ++it;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Totals, HandAxisTicks,
    ::testing::Values(
        TickCase{0, {{0, "0"}}}, TickCase{-3, {{0, "0"}}}, TickCase{1, {{0, "0"}, {1, "1"}}},
        TickCase{540, {{0, "0"}, {200, "200"}, {400, "400"}, {540, "540"}}},
        // 1,000 sits 50 below the total with a step of 500: it would crowd the end label.
        TickCase{1050, {{0, "0"}, {500, "500"}, {1050, "1,050"}}},
        TickCase{12345, {{0, "0"}, {5000, "5,000"}, {10000, "10,000"}, {12345, "12,345"}}},
        // A total on a power of ten: the step is that power's fifth.
        TickCase{5000,
                 {{0, "0"},
                  {1000, "1,000"},
                  {2000, "2,000"},
                  {3000, "3,000"},
                  {4000, "4,000"},
                  {5000, "5,000"}}},
        // Exactly 0.4 steps after the last multiple: kept; closer: dropped.
        TickCase{22, {{0, "0"}, {5, "5"}, {10, "10"}, {15, "15"}, {20, "20"}, {22, "22"}}},
        TickCase{21, {{0, "0"}, {5, "5"}, {10, "10"}, {15, "15"}, {21, "21"}}}));

// ---- lbl ---------------------------------------------------------------------------------------

TEST_F(ThemeTest, LabelShowsMarkupAsWritten) {
  std::unique_ptr<QLabel> marked(kit::lbl(QStringLiteral("<b>Hero</b> &amp; <i>x</i>")));
  std::unique_ptr<QLabel> plain(kit::lbl(QStringLiteral("Hero & x")));
  EXPECT_EQ(marked->textFormat(), Qt::PlainText);
  // Shown as rich text, the markup would vanish and the label would be as wide as the plain one.
  const QFontMetrics metrics(marked->font());
  EXPECT_GE(marked->sizeHint().width(),
            metrics.horizontalAdvance(QStringLiteral("<b>Hero</b> &amp; <i>x</i>")) - 1);
  EXPECT_GT(marked->sizeHint().width(), plain->sizeHint().width() + 40);
}

// The brightest pixel of a grabbed label on BG: its text colour, up to antialiasing.
QColor text_colour(QLabel& label) {
  auto holder = std::make_unique<QWidget>();
  holder->setStyleSheet(kit::STYLE);
  auto* layout = new QVBoxLayout(holder.get());
  layout->addWidget(&label);
  holder->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
  const QImage image = label.grab().toImage();
  QColor best(kit::BG);
  int best_distance = -1;
  const QColor bg(kit::BG);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int d = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) +
                    std::abs(c.blue() - bg.blue());
      if (d > best_distance) {
        best_distance = d;
        best = c;
      }
    }
  }
  layout->removeWidget(&label);
  label.setParent(nullptr);
  return best;
}

TEST_F(ThemeTest, LabelDimWinsOverTheColourGiven) {
  std::unique_ptr<QLabel> dimmed(kit::lbl(QStringLiteral("HHHH"), 20, kit::RED, true, true));
  std::unique_ptr<QLabel> red(kit::lbl(QStringLiteral("HHHH"), 20, kit::RED, true, false));
  EXPECT_TRUE(near(text_colour(*dimmed), QColor(kit::DIM), 6)) << text_of(text_colour(*dimmed));
  EXPECT_TRUE(near(text_colour(*red), QColor(kit::RED), 6)) << text_of(text_colour(*red));
}

TEST_F(ThemeTest, LabelSizeAndWeightTakeEffect) {
  std::unique_ptr<QLabel> small(kit::lbl(QStringLiteral("Sessions"), 11));
  std::unique_ptr<QLabel> large(kit::lbl(QStringLiteral("Sessions"), 22));
  std::unique_ptr<QLabel> bold(kit::lbl(QStringLiteral("Sessions"), 22, kit::TEXT, true));
  small->ensurePolished();
  large->ensurePolished();
  bold->ensurePolished();
  EXPECT_EQ(small->font().pixelSize(), 11);
  EXPECT_EQ(large->font().pixelSize(), 22);
  EXPECT_EQ(large->font().weight(), QFont::Normal);
  EXPECT_EQ(bold->font().weight(), QFont::Bold);
  EXPECT_GT(bold->sizeHint().width(), large->sizeHint().width());
}

// The remembered heights are the plain label's at every width, and each change a height
// depends on is seen: more text, a larger font, a margin, wrapping switched off.
TEST_F(ThemeTest, WrappedLabelHeightsFollowEveryChange) {
  const QString words =
      QStringLiteral("Profitable to call down more here, bluffs make up most of it");
  std::unique_ptr<QLabel> wrapped(kit::wrapped_lbl(words, 12, kit::TEXT));
  std::unique_ptr<QLabel> plain(kit::lbl(words, 12, kit::TEXT));
  plain->setWordWrap(true);
  EXPECT_NE(dynamic_cast<kit::WrappedLabel*>(wrapped.get()), nullptr);
  EXPECT_TRUE(wrapped->wordWrap());
  EXPECT_EQ(wrapped->textFormat(), Qt::PlainText);
  wrapped->ensurePolished();
  plain->ensurePolished();
  const auto same_heights = [&](const char* when) {
    for (int w : {60, 120, 240, 480, 120, 60, 960, 33, 60})
      EXPECT_EQ(wrapped->heightForWidth(w), plain->heightForWidth(w)) << when << " at " << w;
  };
  same_heights("made");
  const int before = wrapped->heightForWidth(120);

  wrapped->setText(words + QStringLiteral(" and then some more words to wrap"));
  plain->setText(wrapped->text());
  EXPECT_GT(wrapped->heightForWidth(120), before);
  same_heights("longer text");

  QFont big = wrapped->font();
  big.setPixelSize(24);
  wrapped->setFont(big);
  plain->setFont(big);
  same_heights("larger font");

  wrapped->setMargin(9);
  plain->setMargin(9);
  same_heights("margin");

  wrapped->setContentsMargins(4, 7, 4, 7);
  plain->setContentsMargins(4, 7, 4, 7);
  same_heights("contents margins");

  wrapped->setWordWrap(false);
  plain->setWordWrap(false);
  same_heights("no wrap");
}

// ---- the sheet on real widgets ----------------------------------------------------------------

TEST_F(ThemeTest, SheetColoursTheStandardWidgets) {
  auto holder = styled_holder();
  holder->resize(700, 200);
  auto* row = new QHBoxLayout(holder.get());
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("card"));
  card->setFixedSize(80, 60);
  auto* edit = new QLineEdit;
  auto* list = new QListWidget;
  list->setFixedSize(80, 60);
  auto* table = new QTableWidget(0, 0);
  table->setFixedSize(80, 60);
  auto* solid = new QPushButton(QStringLiteral("Apply"));
  auto* outlined = kit::secondary(new QPushButton(QStringLiteral("Cancel")));
  for (QWidget* w : std::initializer_list<QWidget*>{card, edit, list, table, solid, outlined}) {
    row->addWidget(w);
  }
  show_and_wait(*holder);
  const QImage image = holder->grab().toImage();
  auto centre_of = [&](QWidget* w) {
    const QPoint c = w->geometry().center();
    return image.pixelColor(c.x(), w->geometry().top() + 3);
  };
  struct Expect {
    const char* what;
    QColor actual;
    const char* colour;
  };
  const Expect expectations[] = {
      {"holder background", image.pixelColor(2, 2), kit::BG},
      {"card inside", centre_of(card), kit::BG2},
      {"card edge", image.pixelColor(card->geometry().center().x(), card->geometry().top()),
       kit::BORDER},
      {"line edit", centre_of(edit), kit::BG3},
      {"list", centre_of(list), kit::BG2},
      {"table", centre_of(table), kit::BG2},
      {"solid button", centre_of(solid), kit::ACCENT},
      {"outlined button inside", centre_of(outlined), kit::BG},
      {"outlined button edge",
       image.pixelColor(outlined->geometry().left(), outlined->geometry().center().y()),
       kit::BORDER},
  };
  for (const Expect& e : expectations) {
    EXPECT_TRUE(near(e.actual, QColor(e.colour))) << e.what << ": " << text_of(e.actual);
  }
}

// The drop-down part has no border of its own, so the arrow must come from the sheet: a DIM
// chevron in the right-hand 24 px, where a box without one shows only its fill.
TEST_F(ThemeTest, ComboBoxesShowTheirDropDownArrow) {
  auto holder = styled_holder();
  auto* row = new QHBoxLayout(holder.get());
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("This Month"), QStringLiteral("All Time")});
  row->addWidget(combo);
  show_and_wait(*holder);
  const QImage image = combo->grab().toImage();
  int arrow = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = image.width() - 24; x < image.width() - 2; ++x)
      arrow += near(image.pixelColor(x, y), QColor(kit::DIM), 24);
  }
  EXPECT_GE(arrow, 6) << "no arrow drawn";
  EXPECT_TRUE(near(image.pixelColor(image.width() - 4, image.height() / 2), QColor(kit::BG3)));
}

// Flat buttons: no stock icon beside "OK" or "Cancel" in dialogs and message boxes.
TEST_F(ThemeTest, DialogButtonsCarryNoStockIcons) {
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  for (QAbstractButton* b : buttons.buttons())
    EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
  QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  for (QAbstractButton* b : box.buttons())
    EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
  EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
  // Also over a platform style that gives its dialog buttons icons (as the desktops' do).
  struct IconButtons : QProxyStyle {
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
      if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
      return QProxyStyle::styleHint(hint, option, widget, data);
    }
  };
  kit::AppStyle style(QStringLiteral("Fusion"));
  style.setBaseStyle(new IconButtons);
  EXPECT_EQ(style.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
}

TEST_F(ThemeTest, SolidAndOutlinedButtonsHaveOneSize) {
  auto holder = styled_holder();
  auto* row = new QHBoxLayout(holder.get());
  auto* solid = new QPushButton(QStringLiteral("Export CSV"));
  auto* outlined = new QPushButton(QStringLiteral("Export CSV"));
  row->addWidget(solid);
  row->addWidget(outlined);
  show_and_wait(*holder);
  const QSize before = outlined->sizeHint();
  // Marked after the sheet is in force: the mark must still restyle the button.
  kit::secondary(outlined);
  EXPECT_EQ(outlined->property("variant").toString(), QStringLiteral("secondary"));
  EXPECT_EQ(outlined->sizeHint(), solid->sizeHint());
  EXPECT_EQ(before, solid->sizeHint());
  // Outlined: a BORDER edge around the holder's BG (its own background is transparent).
  const QImage image = holder->grab().toImage();
  const QRect r = outlined->geometry();
  EXPECT_TRUE(near(image.pixelColor(r.left(), r.center().y()), QColor(kit::BORDER)))
      << text_of(image.pixelColor(r.left(), r.center().y()));
  EXPECT_TRUE(near(image.pixelColor(r.left() + 4, r.center().y()), QColor(kit::BG)))
      << text_of(image.pixelColor(r.left() + 4, r.center().y()));
}

// ---- painted indicators -----------------------------------------------------------------------

// Paints one indicator through the application's style into a BG image.
QImage paint_indicator(QStyle::PrimitiveElement element, QSize cell, QStyle::State state) {
  QImage image(cell, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(kit::BG));
  QPainter painter(&image);
  QStyleOptionButton option;
  option.rect = QRect(QPoint(0, 0), cell);
  option.state = state;
  QApplication::style()->drawPrimitive(element, &option, &painter, nullptr);
  painter.end();
  return image;
}

// Columns of a row whose pixel is close to `colour`.
std::vector<int> columns_of(const QImage& image, int y, QColor colour) {
  std::vector<int> xs;
  for (int x = 0; x < image.width(); ++x) {
    if (near(image.pixelColor(x, y), colour, 4)) xs.push_back(x);
  }
  return xs;
}

struct BoxCase {
  const char* name;
  QSize cell;
  int box;  // distance between the two edge columns
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class IndicatorBox : public ThemeTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(IndicatorBox, UntickedBoxHasSharpEdgesOfTheRightSpan) {
  const BoxCase& c = GetParam();
  const QImage image = paint_indicator(QStyle::PE_IndicatorCheckBox, c.cell,
                                       QStyle::State_Enabled | QStyle::State_Off);
  const int mid = c.cell.height() / 2;
  const std::vector<int> edge = columns_of(image, mid, QColor(kit::AppStyle::EDGE));
  ASSERT_EQ(edge.size(), 2u) << "row " << mid;
  EXPECT_EQ(edge[1] - edge[0], c.box);
  // Centred across the cell.
  EXPECT_LE(std::abs((edge[0] + edge[1]) - (c.cell.width() - 1)), 1);
  // Inside: the BG fill, outside: untouched.
  EXPECT_TRUE(near(image.pixelColor(edge[0] + 2, mid), QColor(kit::BG)));
}

INSTANTIATE_TEST_SUITE_P(Cells, IndicatorBox,
                         ::testing::Values(BoxCase{"full 16 px cell", {16, 16}, 15},
                                           BoxCase{"12 px high cell", {20, 12}, 11},
                                           BoxCase{"roomy cell", {30, 24}, 15}));

TEST_F(ThemeTest, TickedAndHoveredIndicatorsUseTheAccents) {
  struct Case {
    const char* name;
    QStyle::PrimitiveElement element;
    QStyle::State state;
    QPoint probe;  // inside the box, off the mark
    const char* colour;
    int tolerance = 8;  // rings: the curve covers the probed pixel only in part
  };
  const QStyle::State on = QStyle::State_Enabled | QStyle::State_On;
  const Case cases[] = {
      {"ticked", QStyle::PE_IndicatorCheckBox, on, {3, 12}, kit::ACCENT},
      {"ticked, hovered",
       QStyle::PE_IndicatorCheckBox,
       on | QStyle::State_MouseOver,
       {3, 12},
       kit::ACCENT2},
      {"partly ticked",
       QStyle::PE_IndicatorCheckBox,
       QStyle::State_Enabled | QStyle::State_NoChange,
       {8, 4},
       kit::ACCENT},
      {"item-view check", QStyle::PE_IndicatorItemViewItemCheck, on, {3, 12}, kit::ACCENT},
      {"unticked, hovered edge",
       QStyle::PE_IndicatorCheckBox,
       QStyle::State_Enabled | QStyle::State_MouseOver,
       {0, 8},
       kit::AppStyle::EDGE_HOVER},
      {"radio dot", QStyle::PE_IndicatorRadioButton, on, {8, 8}, kit::ACCENT},
      {"radio ring when checked", QStyle::PE_IndicatorRadioButton, on, {0, 8}, kit::ACCENT, 30},
      {"radio gap inside the ring", QStyle::PE_IndicatorRadioButton, on, {2, 8}, kit::BG},
      {"radio unchecked centre",
       QStyle::PE_IndicatorRadioButton,
       QStyle::State_Enabled,
       {8, 8},
       kit::BG},
      {"radio unchecked ring",
       QStyle::PE_IndicatorRadioButton,
       QStyle::State_Enabled,
       {0, 8},
       kit::AppStyle::EDGE,
       30},
  };
  for (const Case& c : cases) {
    const QImage image = paint_indicator(c.element, {16, 16}, c.state);
    const QColor actual = image.pixelColor(c.probe);
    EXPECT_TRUE(near(actual, QColor(c.colour), c.tolerance)) << c.name << ": " << text_of(actual);
  }
  // The tick is white along both strokes of its polyline.
  const QImage ticked = paint_indicator(QStyle::PE_IndicatorCheckBox, {16, 16}, on);
  for (QPoint p : {QPoint(5, 9), QPoint(9, 8)}) {
    EXPECT_TRUE(near(ticked.pixelColor(p), Qt::white, 40)) << text_of(ticked.pixelColor(p));
  }
  // The partial mark is a horizontal white line at the box's middle.
  const QImage partly = paint_indicator(QStyle::PE_IndicatorCheckBox, {16, 16},
                                        QStyle::State_Enabled | QStyle::State_NoChange);
  EXPECT_TRUE(near(partly.pixelColor(8, 8), Qt::white, 40)) << text_of(partly.pixelColor(8, 8));
}

TEST_F(ThemeTest, CheckBoxWidgetsPaintAVisibleBoxInEveryState) {
  auto holder = styled_holder();
  auto* column = new QVBoxLayout(holder.get());
  auto* unticked = new QCheckBox(QStringLiteral("Unticked"));
  auto* ticked = new QCheckBox(QStringLiteral("Ticked"));
  ticked->setChecked(true);
  auto* disabled = new QCheckBox(QStringLiteral("Disabled"));
  disabled->setChecked(true);
  disabled->setEnabled(false);
  auto* own_sheet = new QCheckBox(QStringLiteral("Own sheet"));
  own_sheet->setStyleSheet(QStringLiteral(
      "QCheckBox::indicator { width: 16px; height: 16px; background: #ff0000; border: none; }"));
  for (QCheckBox* box : {unticked, ticked, disabled, own_sheet}) column->addWidget(box);
  show_and_wait(*holder);

  // Indicator rectangles as the style lays them out.
  auto indicator_probe = [](QCheckBox* box, QPoint offset) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    return box->grab().toImage().pixelColor(r.topLeft() + offset);
  };
  EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth), 16);
  EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing), 8);
  const QColor unticked_edge = indicator_probe(unticked, {0, 8});
  EXPECT_TRUE(near(unticked_edge, QColor(kit::AppStyle::EDGE), 6)) << text_of(unticked_edge);
  const QColor ticked_fill = indicator_probe(ticked, {3, 12});
  EXPECT_TRUE(near(ticked_fill, QColor(kit::ACCENT), 6)) << text_of(ticked_fill);
  // Disabled and ticked: ACCENT at 45% over the BG behind it.
  const QColor disabled_fill = indicator_probe(disabled, {3, 12});
  const QColor expected = blend(QColor(kit::ACCENT), QColor(kit::BG), 0.45);
  EXPECT_TRUE(near(disabled_fill, expected, 3))
      << text_of(disabled_fill) << " expected " << text_of(expected);
  // An indicator the widget's own sheet styles keeps the sheet's look.
  const QColor own = indicator_probe(own_sheet, {8, 8});
  EXPECT_TRUE(near(own, QColor(255, 0, 0), 6)) << text_of(own);
}

// ---- plots, fonts, motion ---------------------------------------------------------------------

TEST_F(ThemeTest, PreparedPlotsAreAntialiasedThroughout) {
  QCustomPlot plot;
  plot.setNotAntialiasedElements(QCP::aeAll);
  kit::prepare_plot(plot);
  EXPECT_EQ(plot.antialiasedElements(), QCP::AntialiasedElements(QCP::aeAll));
  EXPECT_EQ(plot.notAntialiasedElements(), QCP::AntialiasedElements(QCP::aeNone));
}

TEST_F(ThemeTest, WindowsFamiliesResolveToTheEmbeddedAndDejaVuFaces) {
  EXPECT_TRUE(kit::register_fonts());
  EXPECT_EQ(kit::font_resource_paths().size(), 9);
  struct Case {
    const char* asked;
    const char* resolved;
  };
  const Case cases[] = {
      {kit::UI_FAMILY, "IBM Plex Sans"},
      {kit::MONO_FAMILY, "IBM Plex Mono"},
      {kit::SYMBOL_FAMILY, "DejaVu Sans"},
      {kit::SERIF_FAMILY, "DejaVu Serif"},
  };
  for (const Case& c : cases) {
    QFont font(QString::fromLatin1(c.asked));
    font.setPixelSize(13);
    EXPECT_EQ(QFontInfo(font).family().toStdString(), c.resolved) << c.asked;
  }
  QFont semibold(QString::fromLatin1(kit::UI_FAMILY));
  semibold.setPixelSize(13);
  semibold.setWeight(QFont::DemiBold);
  EXPECT_EQ(QFontInfo(semibold).weight(), QFont::DemiBold);
}

TEST_F(ThemeTest, GlyphsPlexLacksComeFromDejaVu) {
  QFont font(QString::fromLatin1(kit::UI_FAMILY));
  font.setPixelSize(13);
  QTextLayout layout(QStringLiteral("Ab \u2660\u2665"), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    families.append(run.rawFont().familyName().toLower());
  }
  EXPECT_TRUE(families.contains(QStringLiteral("ibm plex sans")))
      << families.join(',').toStdString();
  EXPECT_TRUE(families.contains(QStringLiteral("dejavu sans"))) << families.join(',').toStdString();
}

TEST(MotionSwitch, SystemAnswerHereIsOnAndTestsCanFixIt) {
  kit::detail::set_motion_enabled(std::nullopt);
  EXPECT_TRUE(kit::motion_enabled());
  kit::detail::set_motion_enabled(false);
  EXPECT_FALSE(kit::motion_enabled());
  EXPECT_FALSE(kit::motion_enabled());
  kit::detail::set_motion_enabled(std::nullopt);
  EXPECT_TRUE(kit::motion_enabled());
}

}  // namespace
