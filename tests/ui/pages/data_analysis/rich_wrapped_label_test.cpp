// The funnel's label measures itself: every size a layout asks of it is the one a QLabel with the
// same rich text, look and margins gives, and it is worked out anew after each change.
#include "ui/pages/data_analysis/rich_wrapped_label.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QWidget>
#include <memory>
#include <ostream>

namespace quillrake::ui::data_analysis {
namespace {

// A minimum_width of 0 means setMinimumWidth is not called, so cases that leave it out keep the
// widget's default.
struct SizeCase {
  const char* name;
  const char* html;
  const char* sheet;  // on the parent, as the page's column carries it
  int minimum_width = 0;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// pre-wrap keeps the double spaces around the arrows, which HTML would otherwise collapse, and the
// bold span makes line widths depend on two font weights.
constexpr const char* FUNNEL =
    "<span style=\"white-space: pre-wrap;\">12,345 times this exact line was bet  \u2192  "
    "678 called with both hands shown  \u2192  <span style=\"color: #3fb950; font-weight: "
    "600;\">clears the significance gate</span></span>";

class RichWrappedLabelSizes : public ::testing::TestWithParam<SizeCase> {};

// The plain QLabel supplies the expected numbers, so the test names no pixel sizes and holds with
// whatever font the platform picks.
TEST_P(RichWrappedLabelSizes, AreAQLabelsSizes) {
  const SizeCase& c = GetParam();
  QWidget parent;
  parent.setStyleSheet(QString::fromUtf8(c.sheet));
  auto* ours = new RichWrappedLabel(QString::fromUtf8(c.html), &parent);
  auto* plain = new QLabel(&parent);
  plain->setTextFormat(Qt::RichText);
  plain->setWordWrap(true);
  plain->setText(QString::fromUtf8(c.html));
  // The sheets select on the "part" property, so it has to be set before ensurePolished() matches
  // the rules against the label.
  for (QLabel* l : {static_cast<QLabel*>(ours), plain}) {
    l->setProperty("part", QStringLiteral("funnel"));
    if (c.minimum_width > 0) l->setMinimumWidth(c.minimum_width);
    l->ensurePolished();
  }
  EXPECT_EQ(ours->sizeHint(), plain->sizeHint());
  EXPECT_EQ(ours->minimumSizeHint(), plain->minimumSizeHint());
  for (int width : {0, 1, 40, 90, 150, 260, 400, 640, 900, 3000}) {
    EXPECT_EQ(ours->heightForWidth(width), plain->heightForWidth(width)) << "width " << width;
    // Asking twice at one width also checks an answer kept from the first call.
    EXPECT_EQ(ours->heightForWidth(width), plain->heightForWidth(width)) << "again " << width;
  }
}

// The 220 px minimum lies between the asked widths 150 and 260, so heights are compared on both
// sides of it. The padded case takes 13 + 13 + 3 = 29 px from the text's width.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichWrappedLabelSizes,
    ::testing::Values(
        SizeCase{"funnel", FUNNEL, "QLabel[part=\"funnel\"] { font-size: 10px; border: none; }"},
        SizeCase{"padded_and_framed", FUNNEL,
                 "QLabel[part=\"funnel\"] { font-size: 12px; padding: 9px 13px; "
                 "border-left: 3px solid #3fb950; }"},
        SizeCase{"one_word", "<b>Unbroken</b>", "QLabel[part=\"funnel\"] { font-size: 17px; }"},
        SizeCase{"minimum_width", FUNNEL, "QLabel[part=\"funnel\"] { font-size: 10px; }", 220},
        SizeCase{"empty", "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

// The changes pile up on the same two labels, and same() asks every size after each one, so a size
// left over from the step before shows as a mismatch.
TEST(RichWrappedLabelTest, SizesFollowTheTextTheFontAndTheMargins) {
  QWidget parent;
  auto* ours = new RichWrappedLabel(QStringLiteral("short"), &parent);
  auto* plain = new QLabel(&parent);
  plain->setTextFormat(Qt::RichText);
  plain->setWordWrap(true);
  plain->setText(QStringLiteral("short"));
  const auto same = [&](const char* step) {
    EXPECT_EQ(ours->sizeHint(), plain->sizeHint()) << step;
    EXPECT_EQ(ours->minimumSizeHint(), plain->minimumSizeHint()) << step;
    EXPECT_EQ(ours->heightForWidth(120), plain->heightForWidth(120)) << step;
  };
  same("first");
  const QString longer = QString::fromUtf8(FUNNEL);
  ours->setText(longer);
  plain->setText(longer);
  same("text");
  QFont font = ours->font();
  font.setPixelSize(21);
  ours->setFont(font);
  plain->setFont(font);
  same("font");
  ours->setContentsMargins(7, 3, 11, 5);
  plain->setContentsMargins(7, 3, 11, 5);
  same("margins");
  ours->setMargin(4);
  plain->setMargin(4);
  same("margin");
  ours->setIndent(9);
  plain->setIndent(9);
  same("indent");
  // This comes after the indent because QLabel applies the indent to the aligned edges: at first
  // the left one only, now the right and the top, which makes the height grow too.
  ours->setAlignment(Qt::AlignRight | Qt::AlignTop);
  plain->setAlignment(Qt::AlignRight | Qt::AlignTop);
  same("alignment");
}

}  // namespace
}  // namespace quillrake::ui::data_analysis
