/*
 * Holds the program's shared look in two forms: one application sheet, expanded from a template of
 * colour tokens while the program loads, and helpers that style single widgets at run time. Labels
 * get an inline sheet of their own, while secondary buttons are marked with a property that a rule
 * in the application sheet selects. The remaining helpers set up form layouts, compute round axis
 * ticks and prepare plots; they keep no state between calls.
 */
#include "ui/kit/theme.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/number_text.h"
#include "ui/kit/plot.h"
#include "ui/kit/wrapped_label.h"

namespace quillrake::ui::kit {

namespace {

// The sheet with {NAME} in place of each colour, so the rules read like the palette table.
constexpr const char* STYLE_TEMPLATE = R"(
QMainWindow, QWidget {
  background: {BG}; color: {TEXT};
  font-family: "Segoe UI", Arial; font-size: 13px;
}
QTabWidget::pane {
  border: 1px solid {BORDER}; background: {BG2}; border-radius: 6px;
}
QTabBar::tab {
  background: {BG3}; color: {DIM}; padding: 10px 24px;
  border: 1px solid {BORDER}; border-bottom: none;
  border-top-left-radius: 6px; border-top-right-radius: 6px;
  margin-right: 2px; font-size: 13px; font-weight: 500;
}
QTabBar::tab:selected {
  background: {BG2}; color: {TEXT}; border-bottom: 2px solid {ACCENT};
}
QTabBar::tab:hover:!selected {
  background: {BG2}; color: {TEXT};
}
QComboBox {
  background: {BG3}; color: {TEXT}; border: 1px solid {BORDER}; border-radius: 6px;
  padding: 6px 12px; font-size: 13px; min-width: 130px;
}
QComboBox::drop-down {
  border: none; width: 24px;
}
QComboBox::down-arrow {
  image: url({COMBO_ARROW}); width: 10px; height: 6px;
}
QComboBox QAbstractItemView {
  background: {BG3}; color: {TEXT}; border: 1px solid {BORDER};
  selection-background-color: {ACCENT};
}
QPushButton {
  background: {ACCENT}; color: {WHITE}; border: none; border-radius: 6px;
  padding: 8px 20px; font-size: 13px; font-weight: 600;
}
QPushButton:hover {
  background: {ACCENT2};
}
QPushButton:pressed {
  background: {SOLID_PRESSED};
}
QPushButton[variant="secondary"] {
  background: transparent; color: {TEXT}; border: 1px solid {BORDER}; padding: 7px 19px;
}
QPushButton[variant="secondary"]:hover {
  background: {BG3}; border-color: {OUTLINE_HOVER_EDGE};
}
QPushButton[variant="secondary"]:pressed {
  background: {OUTLINE_PRESSED};
}
QListWidget {
  background: {BG2}; color: {TEXT}; border: 1px solid {BORDER}; border-radius: 6px;
}
QListWidget::item {
  padding: 8px 10px; border-bottom: 1px solid {BORDER};
}
QListWidget::item:selected {
  background: {ACCENT}; color: {WHITE};
}
QTableWidget {
  background: {BG2}; color: {TEXT}; border: 1px solid {BORDER}; border-radius: 6px;
  gridline-color: {BORDER}; font-size: 12px; alternate-background-color: {BG3};
}
QTableWidget::item {
  padding: 6px 12px; border-bottom: 1px solid {BORDER};
}
QTableWidget::item:selected {
  background: {ACCENT}; color: {WHITE};
}
QHeaderView::section {
  background: {BG3}; color: {DIM}; border: none; border-bottom: 1px solid {BORDER};
  padding: 8px 12px; font-size: 12px; font-weight: 600;
}
QScrollBar:vertical {
  background: transparent; width: 8px; margin: 0px;
}
QScrollBar:horizontal {
  background: transparent; height: 8px; margin: 0px;
}
QScrollBar::handle:vertical {
  background: {BORDER}; border-radius: 3px; min-height: 30px; margin: 1px;
}
QScrollBar::handle:horizontal {
  background: {BORDER}; border-radius: 3px; min-width: 30px; margin: 1px;
}
QScrollBar::handle:hover {
  background: {OUTLINE_HOVER_EDGE};
}
QScrollBar::handle:pressed {
  background: {HANDLE_PRESSED};
}
QScrollBar::add-line, QScrollBar::sub-line {
  width: 0px; height: 0px; border: none; background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
  background: none;
}
QAbstractScrollArea::corner {
  background: transparent;
}
QFrame#card {
  background: {BG2}; border: 1px solid {BORDER}; border-radius: 8px;
}
QLineEdit {
  background: {BG3}; color: {TEXT}; border: 1px solid {BORDER}; border-radius: 6px;
  padding: 6px 12px; font-size: 13px;
}
QTextEdit {
  background: {BG3}; color: {TEXT}; border: 1px solid {BORDER}; border-radius: 6px;
  padding: 8px; font-size: 12px;
}
QSplitter::handle {
  background: {BORDER};
}
QToolTip {
  background: {BG2}; color: {TEXT}; border: 1px solid {BORDER}; padding: 4px 8px;
  border-radius: 4px; font-size: 12px;
}
)";

// A token used in the template needs an entry in this table; without one it would stay in the
// sheet as literal text. The closing brace is part of the token, so {BG} does not match inside
// {BG2} and the order of entries does not matter.
QString build_style() {
  const std::pair<const char*, const char*> colours[] = {
      {"{BG}", BG},
      {"{BG2}", BG2},
      {"{BG3}", BG3},
      {"{ACCENT}", ACCENT},
      {"{ACCENT2}", ACCENT2},
      {"{TEXT}", TEXT},
      {"{DIM}", DIM},
      {"{BORDER}", BORDER},
      {"{WHITE}", WHITE},
      {"{SOLID_PRESSED}", SOLID_PRESSED},
      {"{OUTLINE_HOVER_EDGE}", OUTLINE_HOVER_EDGE},
      {"{OUTLINE_PRESSED}", OUTLINE_PRESSED},
      {"{HANDLE_PRESSED}", HANDLE_PRESSED},
      {"{COMBO_ARROW}", COMBO_ARROW},
  };
  // Trimming removes the line breaks just inside the raw string's delimiters; exactly one newline
  // is put back at the end.
  QString sheet = QString::fromLatin1(STYLE_TEMPLATE).trimmed() + QLatin1Char('\n');
  for (const auto& [token, colour] : colours) {
    sheet.replace(QLatin1String(token), QLatin1String(colour));
  }
  return sheet;
}

}  // namespace

// The palette and the template are compile-time constants, so this initialiser does not depend on
// the initialisation order of other files.
const QString STYLE = build_style();

QFormLayout* form_layout(int spacing) {
  auto* form = new QFormLayout();
  // No margins of its own, so the fields line up with whatever else is in the layout that receives
  // the form.
  form->setContentsMargins(0, 0, 0, 0);
  // Qt takes the defaults for alignment, field growth and row wrapping from the platform's style;
  // setting them here makes forms look the same everywhere.
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setRowWrapPolicy(QFormLayout::DontWrapRows);
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(spacing);
  return form;
}

namespace {

// Shared by lbl and wrapped_lbl. It changes the label it is given and returns the same pointer, so
// ownership stays as it was.
QLabel* styled(QLabel* label, int size, const QString& color, bool bold, bool dim) {
  // Texts from hand histories reach labels too: markup must never be interpreted.
  label->setTextFormat(Qt::PlainText);
  const QString colour = dim ? QString::fromLatin1(DIM) : color;
  // The application sheet gives every QWidget the BG background, which would show as a darker box
  // behind a label on a BG2 panel; hence the transparent background. The inline sheet takes
  // precedence over the application's.
  label->setStyleSheet(
      QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; "
                     "border: none;")
          .arg(colour)
          .arg(size)
          .arg(bold ? 700 : 400));
  return label;
}

}  // namespace

QLabel* lbl(const QString& text, int size, const QString& color, bool bold, bool dim) {
  return styled(new QLabel(text), size, color, bold, dim);
}

// The WrappedLabel is handed back as a plain QLabel; both kinds get their look from the same
// helper, so they cannot drift apart.
QLabel* wrapped_lbl(const QString& text, int size, const QString& color, bool bold, bool dim) {
  return styled(new WrappedLabel(text), size, color, bold, dim);
}

QPushButton* secondary(QPushButton* button) {
  // Has to be set before the polishing below, which is when the sheet's [variant="secondary"]
  // rules are matched. Those rules use 7 and 19 px of padding plus a 1 px border, which equals the
  // solid button's 8 and 20 px without one.
  button->setProperty("variant", QStringLiteral("secondary"));
  // A dynamic property does not restyle a widget that is already polished.
  QStyle* style = button->style();
  style->unpolish(button);
  style->polish(button);
  // The matched rules can change the size hint, so the surrounding layout is told to ask for it
  // again.
  button->updateGeometry();
  button->update();
  return button;
}

// A total of 1,000 has a raw step of 200, which is round already, and gives 0, 200, 400, 600, 800
// and 1,000. For 1,100 the raw step of 220 rounds up to 500; the multiple 1,000 is only 100 from
// the end, less than 0.4 × 500 = 200, so the ticks are 0, 500 and 1,100.
QMap<double, QString> hand_axis_ticks(long long total) {
  QMap<double, QString> ticks;
  // Returns before the logarithm and the loop, which need a positive total.
  if (total <= 0) {
    ticks.insert(0.0, QStringLiteral("0"));
    return ticks;
  }
  // The lower bound of 1 keeps the step a whole number of hands for totals under 5. A total of 3
  // gives 0, 1, 2 and 3, where a fraction would be cut to a step of 0 and the loop would not end.
  const double raw = std::max(static_cast<double>(total) / 5.0, 1.0);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // Starts at the largest candidate, so a usable step remains even if rounding in the logarithm
  // let no factor reach raw.
  double step_value = 10.0 * magnitude;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * magnitude >= raw) {
      step_value = factor * magnitude;
      break;
    }
  }
  const auto step = static_cast<long long>(step_value);
  std::vector<long long> values;
  // Stops below total, so adding total afterwards cannot repeat a value.
  for (long long v = 0; v < total; v += step) values.push_back(v);
  // The size test keeps the tick at 0 from being the one removed.
  if (values.size() > 1 && static_cast<double>(total - values.back()) < 0.4 * step_value) {
    values.pop_back();
  }
  values.push_back(total);
  for (long long v : values) {
    ticks.insert(static_cast<double>(v), QString::fromStdString(base::grouped_int(v)));
  }
  return ticks;
}

void prepare_plot(QCustomPlot& plot) {
  // An element listed here is antialiased whatever its own setting says. The opposite list is
  // emptied next, so that no element is named in both.
  plot.setAntialiasedElements(QCP::aeAll);
  plot.setNotAntialiasedElements(QCP::aeNone);
}

}  // namespace quillrake::ui::kit
