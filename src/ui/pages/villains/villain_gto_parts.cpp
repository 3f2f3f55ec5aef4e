/*
 * Builds the pieces of the villain card: labels and chips, the view switch, the clickable rows and
 * two painted comparisons. Row's constructor makes an empty vertical layout, the preflop or
 * postflop constructor fills it from a read, and finish() closes it by attaching the row's own
 * rule. Styling takes two steps: add_rule parks a rule on a widget as a property, and share_rules
 * later joins the distinct rules found below a root into one sheet. Rules of unrelated pieces
 * therefore meet in the same sheet, and a selector has to be narrow enough to hit its own kind of
 * piece.
 */
#include "ui/pages/villains/villain_gto_parts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/rounding.h"
#include "core/coaching/gto_action_mix.h"
#include "ui/filters/filter_pieces.h"
#include "ui/filters/flow_layout.h"
#include "ui/kit/wrapped_label.h"
#include "ui/web/page_template.h"

namespace quillrake::ui::villains::detail {

namespace reads = core::coaching::villain_reads;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Style sheets read a fractional "px" size as no size at all, so such sizes go in points.
QString css_size(double px) {
  // Whole sizes stay in pixels, so 11 gives "11px". Others are converted at 0.75 pt to the pixel,
  // the style sheet ratio of 72 to 96: 10.5 becomes "7.875pt".
  if (px == std::floor(px)) return qs(base::grouped_int(static_cast<long long>(px)) + "px");
  return qs(base::repr_float(px * 0.75) + "pt");
}

struct PosColors {
  const char* text;
  const char* background;
  const char* edge;
};

// The button and the blinds have colours of their own, and other seats share the neutral set. In
// the coloured sets the background and the edge are one colour at 0.14 and 0.4 opacity.
PosColors pos_colors(const std::string& position) {
  if (position == "BTN") return {GOLD, "rgba(227,179,65,0.14)", "rgba(227,179,65,0.4)"};
  if (position == "SB") return {"#58a6ff", "rgba(56,139,253,0.14)", "rgba(56,139,253,0.4)"};
  if (position == "BB") return {RED, "rgba(248,81,73,0.14)", "rgba(248,81,73,0.4)"};
  return {DIM, CHIP_BG, BORDER};
}

// The property the rules of add_rule travel in, and the one a label's look is selected by.
constexpr const char* RULE_PROPERTY = "vgRule";
constexpr const char* TEXT_PROPERTY = "vgText";
// Chips of one kind told apart by their colours.
constexpr const char* TONE_PROPERTY = "vgTone";

// A label with its font and format and no look of its own yet.
QLabel* bare_label(const QString& text, double px, int weight, bool rich, bool wrap = false) {
  QLabel* made = wrap ? new kit::WrappedLabel(text) : new QLabel(text);
  // The format is set outright because a QLabel left to itself guesses, and stored text that looks
  // like markup would then be rendered as such.
  made->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
  made->setFont(filters::filter_font(px, weight));
  return made;
}

QLabel* pos_chip(const std::string& position) {
  const PosColors c = pos_colors(position);
  QLabel* chip = bare_label(qs(position), 10.5, 700, false);
  chip->setObjectName(QStringLiteral("vgPos"));
  // The text colour without its "#" serves as the tone, so #58a6ff gives "58a6ff". Seats with the
  // same tone share one rule, so two colour sets with the same text colour must also agree in
  // background and edge, or the later rule would win for both.
  const QString tone = QLatin1String(c.text).mid(1);
  chip->setProperty(TONE_PROPERTY, tone);
  add_rule(chip,
           QStringLiteral("QLabel#vgPos[vgTone=\"%5\"] { color: %1; background: %2; border: 1px "
                          "solid %3; border-radius: 4px; padding: 0px 7px; font-size: %4; "
                          "font-weight: 700; }")
               .arg(QLatin1String(c.text), QLatin1String(c.background), QLatin1String(c.edge),
                    css_size(10.5), tone));
  chip->setFixedHeight(20);
  return chip;
}

// The arrow, then the bold part and the rest, both escaped: advice is built from seat names
// and other stored text.
QLabel* advice_label(const std::pair<std::string, std::string>& advice) {
  QString html = QStringLiteral("<b style=\"color:%1\">&rarr;</b>&nbsp;").arg(QLatin1String(GREEN));
  // An empty first part adds no bold tags, and the advice then starts with its second part right
  // after the arrow.
  if (!advice.first.empty()) {
    html += QStringLiteral("<b style=\"color:%1\">%2</b>")
                .arg(QLatin1String(TEXT), qs(web::html_escape(advice.first)));
  }
  html += qs(web::html_escape(advice.second));
  return label(html, 12.5, SOFT, 400, true, true);
}

QLabel* shown_chip(const reads::ShownHand& hand) {
  QLabel* chip = bare_label(qs(hand.hand), 10.5, 700, false);
  chip->setObjectName(QStringLiteral("vgHand"));
  // There are two looks, so two tone names are enough: "fold" for a hand the solver folds and
  // "play" for the rest. Colours, edge and tooltip follow the same flag.
  const QString tone = hand.solver_folds ? QStringLiteral("fold") : QStringLiteral("play");
  chip->setProperty(TONE_PROPERTY, tone);
  add_rule(
      chip,
      QStringLiteral("QLabel#vgHand[vgTone=\"%5\"] { color: %1; background: %2; border: 1px "
                     "solid %3; border-radius: 4px; padding: 0px 6px; font-size: %4; "
                     "font-weight: 700; }")
          .arg(QLatin1String(hand.solver_folds ? RED : SOFT),
               hand.solver_folds ? QStringLiteral("rgba(248,81,73,0.10)") : QLatin1String(CHIP_BG),
               hand.solver_folds ? QStringLiteral("rgba(248,81,73,0.45)") : QLatin1String(BORDER),
               css_size(10.5), tone));
  chip->setFixedHeight(18);
  chip->setToolTip(hand.solver_folds ? QStringLiteral("A solver folds this")
                                     : QStringLiteral("A solver plays this"));
  return chip;
}

QWidget* shown_flow(const std::vector<reads::ShownHand>& shown) {
  auto* flow = new QWidget;
  flow->setObjectName(QStringLiteral("vgShown"));
  add_rule(flow, QStringLiteral("QWidget#vgShown { background: transparent; }"));
  auto* layout = new filters::FlowLayout(flow, 5);
  // The heading gives the full number of hands even when fewer chips follow. With 14 hands it says
  // 14, ten chips are shown, and the fold count below also runs over the 14.
  const long long total = static_cast<long long>(shown.size());
  layout->addWidget(
      label(qs("Shown after continuing (" + base::grouped_int(total) + "):"), 11.5, DIM));
  constexpr size_t CHIPS = 10;
  for (size_t i = 0; i < shown.size() && i < CHIPS; ++i) layout->addWidget(shown_chip(shown[i]));
  const auto folds = std::count_if(shown.begin(), shown.end(),
                                   [](const reads::ShownHand& h) { return h.solver_folds; });
  // With no folds among the hands the closing note is left out instead of reporting a zero.
  if (folds > 0) {
    layout->addWidget(label(qs("· " + base::grouped_int(folds) + " a solver folds"), 11.5, DIM));
  }
  return flow;
}

// `unit` has to bring its own leading space, as in " decisions".
QLabel* count_label(long long n, const char* unit) {
  return label(qs(base::grouped_int(n) + unit), 11, FAINT);
}

// Takes a percentage from 0 to 100, not a fraction as segment_label does: 41.6 gives "42%".
QString whole_percent(double percent) {
  return qs(base::grouped_int(base::round_to_int(percent)) + "%");
}

}  // namespace

// Anything other than "call" or "raise" gets the fold colour, so a new action would need a branch
// here to stand out.
QColor action_color(std::string_view action) {
  if (action == "call") return CALL;
  if (action == "raise") return RAISE;
  return FOLD;
}

QFont paint_font(double px, int weight) { return filters::filter_font(px, weight); }

QLabel* label(const QString& text, double px, const char* color, int weight, bool rich, bool wrap) {
  QLabel* made = bare_label(text, px, weight, rich, wrap);
  // The declarations filters::plain_label gives a label of its own, selected by the look.
  const QString size = css_size(px);
  // The key spells out the look: 11 px in #58a6ff at weight 400 gives "11px-58a6ff-400". Labels
  // with the same look end up with the same rule text, which share_rules then stores once.
  const QString key = size + QLatin1Char('-') + QLatin1String(color).mid(1) + QLatin1Char('-') +
                      qs(std::to_string(weight));
  made->setProperty(TEXT_PROPERTY, key);
  add_rule(made, QStringLiteral("QLabel[vgText=\"%1\"] { color: %2; background: transparent; "
                                "border: none; font-family: \"Segoe UI\"; font-size: %3; "
                                "font-weight: %4; }")
                     .arg(key, QLatin1String(color), size, qs(std::to_string(weight))));
  return made;
}

// Nothing changes on screen until share_rules runs on an ancestor. A widget holds one rule string,
// so a second call replaces the first, and a piece with several rules has to pass them together.
void add_rule(QWidget* piece, const QString& rule) { piece->setProperty(RULE_PROPERTY, rule); }

void share_rules(QWidget* root, const QString& own) {
  QStringList rules;
  if (!own.isEmpty()) rules.append(own);
  // findChildren goes through the whole tree below `root` but leaves out `root` itself, which is
  // why a rule of the root's own comes in through `own`. Pieces added after this call aren't
  // covered by the sheet.
  for (const QWidget* piece : root->findChildren<QWidget*>()) {
    const QVariant rule = piece->property(RULE_PROPERTY);
    if (!rule.isValid()) continue;
    const QString text = rule.toString();
    // Keeps the first copy of equal rules, in the order found. Several pills or labels of one look
    // thus add a single rule to the sheet.
    if (!rules.contains(text)) rules.append(text);
  }
  // This replaces whatever sheet `root` had before.
  root->setStyleSheet(rules.join(QLatin1Char(' ')));
}

QBoxLayout* add_box(QBoxLayout* parent, QBoxLayout::Direction direction, int spacing) {
  auto* box = new QBoxLayout(direction);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(spacing);
  parent->addLayout(box);
  return box;
}

std::optional<QString> segment_label(double share) {
  // `share` is a fraction, so segments under 7% go without a label: 0.07 gets one and 0.069
  // doesn't. Written as a negated comparison, the test also turns away a NaN.
  if (!(share >= 0.07)) return std::nullopt;
  return qs(reads::detail::pct(share));
}

double mark_label_left(double width, double x, double label_width) {
  // Centres the label on `x` and then pushes it back inside the widget. With a width of 400 and a
  // label of 60, a mark at 390 would start its label at 360 and is held at 340, while one at 10
  // would start at -20 and is held at 0.
  return std::min(width - label_width, std::max(0.0, x - label_width / 2.0));
}

double gauge_bar_width(double width, double them, double text_width) {
  // The bar is never narrower than 30 px, the value's text plus 12 px, or 3% of the width. At a
  // width of 400 with a 24 px text, 50% gives 200 px, but 1% gives 36 px because the text has to
  // fit, so short bars aren't to scale.
  return std::max({30.0, text_width + 12.0, width * std::max(them, 3.0) / 100.0});
}

// ---- view switch ----------------------------------------------------------------------------

ViewSwitch::ViewSwitch(const QStringList& labels, QWidget* parent)
    : QFrame(parent), group_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("vgViews"));
  setStyleSheet(
      QStringLiteral(
          "QFrame#vgViews { background: %1; border: 1px solid %2; border-radius: 8px; }"
          "QFrame#vgViews QPushButton { border: none; background: transparent; color: "
          "%3; font-size: 12px; font-weight: 600; padding: 6px 14px; border-radius: 6px; }"
          "QFrame#vgViews QPushButton:hover { color: %4; }"
          "QFrame#vgViews QPushButton:checked { background: %5; color: %4; }")
          .arg(QLatin1String(BG), QLatin1String(BORDER), QLatin1String(DIM), QLatin1String(TEXT),
               QLatin1String(CHIP_BG)));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(3);
  group_->setExclusive(true);
  for (int i = 0; i < labels.size(); ++i) {
    auto* button = new QPushButton(labels[i]);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(paint_font(12, 600));
    // The button's id is its place in `labels`, so picked delivers that same index.
    group_->addButton(button, i);
    layout->addWidget(button);
  }
  // With an empty list there is no button 0, hence the null check.
  if (QAbstractButton* first = group_->button(0)) first->setChecked(true);
  // idClicked comes from user clicks and not from setChecked, so set_checked can be called from a
  // slot of picked without starting a loop.
  connect(group_, &QButtonGroup::idClicked, this, &ViewSwitch::picked);
}

// Gives null for an index without a button.
QAbstractButton* ViewSwitch::button(int index) const { return group_->button(index); }

void ViewSwitch::set_checked(int index) {
  // The group is exclusive, so checking one button unchecks the other. An unknown index changes
  // nothing.
  if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

// ---- rows -----------------------------------------------------------------------------------

namespace {

// Rows sit together under one sheet but may differ in edge colour, so each needs an object name of
// its own for its rule to select. Numbers start at 1 and run on across cards.
int next_row_number() {
  static int next = 0;
  return ++next;
}

}  // namespace

Row::Row(bool big, QWidget* parent) : QFrame(parent), big_(big) {
  setObjectName(QStringLiteral("vgRow%1").arg(next_row_number()));
  setCursor(Qt::PointingHandCursor);
  // Tab can reach the row, which makes the keys in keyPressEvent usable, while a mouse click
  // doesn't move the focus to it.
  setFocusPolicy(Qt::TabFocus);
  setToolTip(QStringLiteral("Click for example hands"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 10, 14, 11);
  layout->setSpacing(0);
}

// Has to be the last call of a subclass constructor: for a row without a parent it gathers the
// rules of the pieces present at that moment. A big read gets the red left edge, others the amber
// one.
void Row::finish() {
  add_rule(this, QStringLiteral("QFrame#%1 { background: %2; border: none; border-left: 3px "
                                "solid %3; border-top-right-radius: 6px; "
                                "border-bottom-right-radius: 6px; }"
                                "QFrame#%1:hover { background: %4; }")
                     .arg(objectName(), QLatin1String(ROW), QLatin1String(big_ ? RED : AMBER),
                          QLatin1String(ROW_HOVER)));
  // Inside a card the card's sheet holds these rules: a sheet of the row's own would have its
  // pieces styled again each time the card around it is put together.
  if (parentWidget() == nullptr) share_rules(this, property(RULE_PROPERTY).toString());
}

void Row::mouseReleaseEvent(QMouseEvent* event) {
  // The release has to fall inside the row, so pressing and then dragging off it cancels the
  // click. Nothing in the row is touched after the signal.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void Row::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      Q_EMIT clicked();
      return;
    default:
      // Other keys go to the base class, so they can still travel on to the parent.
      QFrame::keyPressEvent(event);
  }
}

PreflopRow::PreflopRow(const PreflopRead& read, QWidget* parent)
    : Row(read.big(), parent), grid_button_(new QPushButton(QStringLiteral("#"))) {
  // The cast relies on Row's constructor having installed a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  QBoxLayout* head = add_box(layout, QBoxLayout::LeftToRight, 8);
  head->addWidget(pos_chip(read.position));
  // Two situations are worded here: a decision against an open, and otherwise an opener who faces
  // a 3-bet. Another kind of decision would fall into the second wording unless it got its own
  // branch.
  if (read.decision == core::coaching::DECISION_VS_OPEN) {
    head->addWidget(label(QStringLiteral("vs"), 12));
    head->addWidget(pos_chip(read.opponent));
    head->addWidget(label(QStringLiteral("open"), 12));
  } else {
    head->addWidget(label(QStringLiteral("open, facing a 3-bet from"), 12));
    head->addWidget(pos_chip(read.opponent));
  }
  QLabel* verdict = label(qs(read.verdict), 13, TEXT, 700);
  verdict->setContentsMargins(4, 0, 0, 0);
  head->addWidget(verdict);
  head->addStretch(1);
  head->addWidget(count_label(read.n, " decisions"));

  grid_button_->setObjectName(QStringLiteral("vgGrid"));
  grid_button_->setFixedSize(24, 24);
  grid_button_->setCursor(Qt::PointingHandCursor);
  grid_button_->setToolTip(
      QStringLiteral("Range grid: the solver's strategy next to the hands they showed"));
  grid_button_->setFont(paint_font(13));
  add_rule(
      grid_button_,
      QStringLiteral("QPushButton#vgGrid { border: 1px solid %1; border-radius: 5px; background: "
                     "%2; color: %3; font-size: 13px; padding: 0px; }"
                     "QPushButton#vgGrid:hover { color: %4; border-color: %5; }")
          .arg(QLatin1String(BORDER), QLatin1String(CHIP_BG), QLatin1String(DIM),
               QLatin1String(TEXT), QLatin1String(HOVER_EDGE)));
  // The button takes its own mouse clicks, so pressing "#" emits grid_clicked without the row's
  // clicked as well.
  connect(grid_button_, &QPushButton::clicked, this, &PreflopRow::grid_clicked);
  head->addWidget(grid_button_);

  layout->addSpacing(9);
  layout->addWidget(new PreflopBars(read.them, read.solver, read.key));
  layout->addSpacing(8);
  layout->addWidget(advice_label(read.advice));
  if (!read.also.empty()) {
    QLabel* also = label(qs(read.also), 11.5, DIM, 400, false, true);
    // The 17 px indent sets this line in from the edge, below the advice that opens with an arrow.
    also->setContentsMargins(17, 4, 0, 0);
    layout->addWidget(also);
  }
  if (!read.shown.empty()) {
    layout->addSpacing(7);
    layout->addWidget(shown_flow(read.shown));
  }
  finish();
}

PostflopRow::PostflopRow(const PostflopRead& read, QWidget* parent) : Row(read.big(), parent) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  QBoxLayout* head = add_box(layout, QBoxLayout::LeftToRight, 8);
  QLabel* street = bare_label(qs(read.street), 10.5, 700, false);
  street->setObjectName(QStringLiteral("vgStreet"));
  add_rule(
      street,
      QStringLiteral("QLabel#vgStreet { color: %1; background: %2; border: 1px solid %3; "
                     "border-radius: 4px; padding: 2px 7px; font-size: %4; font-weight: 700; }")
          .arg(QLatin1String(SOFT), QLatin1String(CHIP_BG), QLatin1String(BORDER), css_size(10.5)));
  head->addWidget(street);
  head->addWidget(label(qs(read.name), 13, TEXT, 700));
  head->addWidget(label(qs("· " + read.verdict), 12, DIM));
  head->addStretch(1);
  head->addWidget(count_label(read.n, " chances"));

  // When there's a fold ceiling the gauge writes its label above the bar, so a smaller gap goes
  // before it.
  layout->addSpacing(read.mdf ? 6 : 10);
  layout->addWidget(new Gauge(read.them, read.pool, read.mdf));
  layout->addSpacing(3);
  layout->addWidget(advice_label(read.advice));
  finish();
}

// ---- painted comparisons --------------------------------------------------------------------

PreflopBars::PreflopBars(const ActionMix& them, const ActionMix& solver, const std::string& key,
                         QWidget* parent)
    : QWidget(parent), them_(them), solver_(solver), key_(key) {
  // The height has to match paintEvent, which puts the second bar at ROW_H + GAP.
  setFixedHeight(2 * ROW_H + GAP);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PreflopBars::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Bars start at X0, to the right of the names, and the shares are scaled to what is left of the
  // width.
  const double w = width() - X0;
  struct Line {
    const char* name;
    const ActionMix* mix;
    const char* color;
    int weight;
    double opacity;
    double y;
  };
  const Line lines[] = {{"Them", &them_, TEXT, 600, 1.0, 0.0},
                        {"Solver", &solver_, DIM, 400, 0.55, ROW_H + GAP}};
  // Dark text on the light call and raise colours; the fold blue takes near-white.
  const QColor label_colors[] = {QColor(255, 255, 255, 235), QColor(0x05, 0x13, 0x0a),
                                 QColor(0x1a, 0x12, 0x00)};
  for (const Line& line : lines) {
    p.setFont(paint_font(11, line.weight));
    p.setPen(QColor(QLatin1String(line.color)));
    p.drawText(QRectF(0, line.y, LABEL_W, ROW_H), Qt::AlignRight | Qt::AlignVCenter,
               QLatin1String(line.name));

    QPainterPath track;
    track.addRoundedRect(QRectF(X0, line.y, w, ROW_H), 4, 4);
    p.fillPath(track, QColor(QLatin1String(BG)));
    // The clip rounds the outer corners of the square segments. It has to be undone after the bar,
    // or the next line's name and bar would be cut off by it.
    p.save();
    p.setClipPath(track);
    double x = X0;
    // `i` picks the action and also its ink in label_colors, so that array has to keep the order
    // of KEYS.
    for (size_t i = 0; i < ActionMix::KEYS.size(); ++i) {
      const std::string_view action = ActionMix::KEYS[i];
      const double share = *line.mix->find(action);
      // An action without a share draws nothing and doesn't move `x`.
      if (!(share > 0.0)) continue;
      const QRectF segment(x, line.y, w * share, ROW_H);
      QColor fill = action_color(action);
      fill.setAlphaF(static_cast<float>(line.opacity));
      p.fillRect(segment, fill);
      if (action == key_) {
        p.setPen(QPen(Qt::white, 2));
        // A 2 px pen straddles its path, so the rectangle is pulled in by 1 px to keep the outline
        // within the segment, where the next fill can't cover half of it.
        p.setBrush(Qt::NoBrush);
        p.drawRect(segment.adjusted(1, 1, -1, -1));
      }
      if (const std::optional<QString> text = segment_label(share)) {
        QColor ink = label_colors[i];
        // On the faded solver bar the ink fades less than the fill, by 0.75 against 0.55. The
        // near-white at 235 of 255, about 0.92, drops to about 0.69.
        ink.setAlphaF(ink.alphaF() * static_cast<float>(line.opacity < 1.0 ? 0.75 : 1.0));
        p.setPen(ink);
        p.setFont(paint_font(10.5, 700));
        p.drawText(QRectF(x + 6, line.y, segment.width() - 6, ROW_H),
                   Qt::AlignLeft | Qt::AlignVCenter, *text);
      }
      // Segments are laid end to end: over 400 px, shares of 0.5, 0.3 and 0.2 start at 0, 200 and
      // 320 from X0. If they add up to less than 1, the track shows through at the end.
      x += segment.width();
    }
    p.restore();
  }
}

Gauge::Gauge(double them, double pool, std::optional<double> mdf, QWidget* parent)
    : QWidget(parent), them_(them), pool_(pool), mdf_(mdf) {
  // Height and painting both start from bar_top(), so the two have to stay in step.
  setFixedHeight(bar_top() + BAR_H + 17);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double w = width();
  const double top = bar_top();
  p.setBrush(QColor(QLatin1String(BG)));
  p.drawRoundedRect(QRectF(0, top, w, BAR_H), 4, 4);
  const QFont value_font = paint_font(10.5, 700);
  const QString value = qs(reads::detail::pc(them_));
  // The text is measured in the font it is drawn with, because the bar's minimum width depends on
  // it. Drawing it right-aligned in fw - 6 leaves 6 px between the text and the bar's end.
  const double fw = gauge_bar_width(w, them_, QFontMetricsF(value_font).horizontalAdvance(value));
  p.setBrush(QColor(QLatin1String(PURPLE)));
  p.drawRoundedRect(QRectF(0, top, fw, BAR_H), 4, 4);
  p.setPen(Qt::white);
  p.setFont(value_font);
  p.drawText(QRectF(0, top, fw - 6, BAR_H), Qt::AlignRight | Qt::AlignVCenter, value);

  struct Mark {
    double value;
    const char* color;
    QString text;
    bool below;
  };
  // The Pool mark is drawn in every case with its label under the bar. The fold ceiling joins when
  // there is one and is labelled above, so close values don't write over each other.
  std::vector<Mark> marks{{pool_, SOFT, QStringLiteral("Pool ") + whole_percent(pool_), true}};
  if (mdf_)
    marks.push_back({*mdf_, GOLD, QStringLiteral("Max fold ") + whole_percent(*mdf_), false});
  const QFont font = paint_font(10);
  const QFontMetricsF metrics(font);
  p.setFont(font);
  for (const Mark& mark : marks) {
    const QColor colour(QLatin1String(mark.color));
    // Values are percentages of the full width: 45 on a gauge of 400 px puts the mark at 180,
    // drawn from 179 to 181. Unlike its label the mark isn't pushed inward near the edges.
    const double x = w * mark.value / 100.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(x - 1, top - 3, 2, 22), 1, 1);
    const double tw = metrics.horizontalAdvance(mark.text);
    const double left = mark_label_left(w, x, tw);
    p.setPen(colour);
    // The box is 1 px wider than the measured text, which leaves a little room for rounding.
    p.drawText(QRectF(left, mark.below ? top + 20 : 0, tw + 1, 13),
               Qt::AlignLeft | Qt::AlignVCenter, mark.text);
  }
}

}  // namespace quillrake::ui::villains::detail
