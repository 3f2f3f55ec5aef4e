#include "ui/pages/improve/card_kit/css_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/rounding.h"
#include "ui/kit/guarded.h"
#include "ui/pages/improve/card_kit/fonts.h"

namespace quillrake::ui::card_kit {

namespace {

// How much wider than the runs' summed advances a width must be to be taken as one line without
// laying the text out: joined runs may kern a little closer or wider than each measured alone.
constexpr double FIT_SLACK = 1.0;

// What a font is measured and drawn by: its description, fallback families and hinting.
QString font_key(const QFont& font) {
  QString key = font.key();
  key += QChar(0x1f);
  key += font.families().join(QChar(0x1e));
  key += QChar(0x1f);
  key += QChar(u'0' + static_cast<int>(font.hintingPreference()));
  return key;
}

// Pages build new widgets for new text, and a page drawn again asks the same texts in the same
// fonts: each answer is kept (the widths asked of a run, a pill, a button), up to a bound.
class AdvanceCache {
 public:
  double get(const QFont& font, const QString& s) {
    QString key = font_key(font);
    key += QChar(0x1f);
    key += s;
    {
      const std::lock_guard hold(mutex_);
      if (auto it = widths_.constFind(key); it != widths_.constEnd()) return *it;
    }
    const double width = QFontMetricsF(supersampled(font)).horizontalAdvance(s) / S;
    const std::lock_guard hold(mutex_);
    if (static_cast<size_t>(widths_.size()) >= KEPT) widths_.clear();
    widths_.insert(key, width);
    return width;
  }

 private:
  static constexpr size_t KEPT = 4096;
  std::mutex mutex_;
  QHash<QString, double> widths_;
};

AdvanceCache& advances() {
  static AdvanceCache cache;
  return cache;
}

// The laid-out texts of the widths asked last, shared by every CssText of the same runs; only
// the UI thread lays text out.
class LayoutCache {
 public:
  std::shared_ptr<const QTextLayout> find(const QString& key) const {
    const auto it = layouts_.constFind(key);
    return it == layouts_.constEnd() ? nullptr : *it;
  }
  void keep(const QString& key, std::shared_ptr<const QTextLayout> layout) {
    if (static_cast<size_t>(layouts_.size()) >= KEPT) layouts_.clear();
    layouts_.insert(key, std::move(layout));
  }

 private:
  static constexpr size_t KEPT = 256;
  QHash<QString, std::shared_ptr<const QTextLayout>> layouts_;
};

LayoutCache& layouts() {
  static LayoutCache cache;
  return cache;
}

}  // namespace

QFont supersampled(const QFont& font) {
  QFont big(font);
  big.setPixelSize(static_cast<int>(base::round_to_int(px_of(font) * S)));
  if (font.letterSpacing() != 0.0) {
    big.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * S);
  }
  return big;
}

double advance(const QFont& font, const QString& s) { return advances().get(font, s); }

std::pair<int, int> ascent_descent(const QFont& font) {
  const QFontMetricsF metrics(supersampled(font));
  return {static_cast<int>(base::round_to_int(metrics.ascent() / S)),
          static_cast<int>(base::round_to_int(metrics.descent() / S))};
}

int half_leading(double line_height, int content) {
  return static_cast<int>(std::floor((line_height - content) / 2.0));
}

double line_baseline(const QFont& font, double top, double line_height) {
  const auto [ascent, descent] = ascent_descent(font);
  return top + half_leading(line_height, ascent + descent) + ascent;
}

void draw_text(QPainter& p, const QFont& font, const QRectF& rect, int flags, const QString& s) {
  p.save();
  p.scale(1.0 / S, 1.0 / S);
  p.setFont(supersampled(font));
  p.drawText(QRectF(rect.x() * S, rect.y() * S, rect.width() * S, rect.height() * S), flags, s);
  p.restore();
}

void draw_baseline(QPainter& p, const QFont& font, double x, double baseline, const QString& s) {
  p.save();
  p.scale(1.0 / S, 1.0 / S);
  p.setFont(supersampled(font));
  p.drawText(QPointF(x * S, baseline * S), s);
  p.restore();
}

CssText::CssText(std::vector<Run> runs, double line_height, QWidget* parent, bool nowrap)
    : QWidget(parent), line_height_(line_height), nowrap_(nowrap) {
  for (Run& run : runs) {
    if (run.text.isEmpty()) continue;
    has_break_ = has_break_ || std::any_of(run.text.begin(), run.text.end(), [](QChar c) {
                   return c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
                          c == QChar::ParagraphSeparator;
                 });
    runs_.push_back(std::move(run));
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const bool links =
      std::any_of(runs_.begin(), runs_.end(), [](const Run& r) { return bool(r.link); });
  setMouseTracking(links);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(text());
}

CssText::~CssText() = default;

QString CssText::text() const {
  QString all;
  for (const Run& run : runs_) all += run.text;
  return all;
}

const QTextLayout& CssText::layout_for(int w) const {
  if (cached_ && cached_width_ == w) return *cached_;
  if (layout_key_.isEmpty()) {
    for (const Run& run : runs_) {
      layout_key_ += run.text;
      layout_key_ += QChar(0x1d);
      layout_key_ += font_key(run.font);
      layout_key_ += QChar(0x1d);
      layout_key_ += run.color;
      layout_key_ += QChar(0x1c);
    }
    layout_key_ += QString::fromLatin1(QByteArray::number(line_height_, 'g', 17));
    layout_key_ += nowrap_ ? u'n' : u'w';
    layout_key_ += QChar(0x1c);
  }
  const QString key = layout_key_ + QString::fromLatin1(QByteArray::number(w));
  if (std::shared_ptr<const QTextLayout> known = layouts().find(key)) {
    cached_ = std::move(known);
    cached_width_ = w;
    return *cached_;
  }
  const QFont base_font = runs_.empty() ? sans(13) : runs_.front().font;
  auto layout = std::make_unique<QTextLayout>(text(), supersampled(base_font));
  QList<QTextLayout::FormatRange> ranges;
  int start = 0;
  for (const Run& run : runs_) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = static_cast<int>(run.text.size());
    range.format.setFont(supersampled(run.font));
    range.format.setForeground(QColor(run.color));
    ranges.append(range);
    start += range.length;
  }
  layout->setFormats(ranges);
  QTextOption option;
  option.setWrapMode(nowrap_ ? QTextOption::NoWrap : QTextOption::WordWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);

  const auto [ascent, descent] = ascent_descent(base_font);
  const double first_baseline = half_leading(line_height_, ascent + descent) + ascent;
  layout->beginLayout();
  for (int i = 0;; ++i) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(1, w) * S);
    // Every baseline sits where the base font's rounded metrics put it, so a run in another size
    // shares it and never changes the height of a line box.
    const double baseline = i * line_height_ + first_baseline;
    line.setPosition(QPointF(0.0, baseline * S - line.ascent()));
  }
  layout->endLayout();
  cached_ = std::move(layout);
  cached_width_ = w;
  layouts().keep(key, cached_);
  return *cached_;
}

int CssText::line_count(int w) const {
  // Below 1 every width lays out alike.
  const int width = std::max(1, w);
  const auto known = std::find_if(line_counts_.begin(), line_counts_.end(),
                                  [width](const auto& entry) { return entry.first == width; });
  if (known != line_counts_.end()) return known->second;
  // Layouts probe widths the text fits in with room to spare (a row's natural width, say): one
  // line there, without shaping the text again.
  const int lines =
      !has_break_ && width >= natural_width() + FIT_SLACK ? 1 : layout_for(width).lineCount();
  // A window being resized asks a new width at every step: only the latest few are kept.
  constexpr size_t KEPT_WIDTHS = 8;
  if (line_counts_.size() == KEPT_WIDTHS) line_counts_.erase(line_counts_.begin());
  line_counts_.emplace_back(width, lines);
  return lines;
}

std::vector<double> CssText::baselines(int w) const {
  const QTextLayout& layout = layout_for(w);
  std::vector<double> out;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    out.push_back((line.y() + line.ascent()) / S);
  }
  return out;
}

int CssText::heightForWidth(int w) const {
  return static_cast<int>(std::ceil(std::max(1, line_count(w)) * line_height_));
}

double CssText::natural_width() const {
  if (!natural_width_) {
    double total = 0.0;
    for (const Run& run : runs_) total += advance(run.font, run.text);
    natural_width_ = total;
  }
  return *natural_width_;
}

QSize CssText::sizeHint() const {
  return {static_cast<int>(std::ceil(natural_width())), static_cast<int>(std::ceil(line_height_))};
}

QSize CssText::minimumSizeHint() const { return {40, static_cast<int>(std::ceil(line_height_))}; }

void CssText::draw_at(QPainter& p, double x, double y, int width) const {
  const QTextLayout& layout = layout_for(width);
  p.save();
  p.translate(x, y);
  p.scale(1.0 / S, 1.0 / S);
  layout.draw(&p, QPointF(0.0, 0.0));
  p.restore();
}

void CssText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  draw_at(p, 0.0, 0.0, width());
}

const Run* CssText::link_at(const QPointF& pos) const {
  const QTextLayout& layout = layout_for(width());
  const QPointF at = pos * S;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    // The glyph box the line's own ascent and descent span, not the whole line box.
    if (at.y() < line.y() || at.y() > line.y() + line.height()) continue;
    if (at.x() > line.naturalTextWidth()) continue;
    const int index = line.xToCursor(at.x());
    int start = 0;
    for (const Run& run : runs_) {
      const int length = static_cast<int>(run.text.size());
      if (index >= start && index < start + length && run.link) return &run;
      start += length;
    }
  }
  return nullptr;
}

void CssText::mouseMoveEvent(QMouseEvent* event) {
  setCursor(link_at(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}

void CssText::mousePressEvent(QMouseEvent* event) {
  if (link_at(event->position()) != nullptr) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CssText::mouseReleaseEvent(QMouseEvent* event) {
  const Run* run = event->button() == Qt::LeftButton ? link_at(event->position()) : nullptr;
  if (run == nullptr) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  // The link may rebuild the page and so delete this widget: call a copy, touch nothing after.
  const std::function<void()> link = run->link;
  kit::run_guarded(link);
}

CssText* text(const QString& s, const QFont& font, const QString& color, double line_height,
              bool nowrap) {
  return new CssText({Run{s, font, color, {}}}, line_height, nullptr, nowrap);
}

}  // namespace quillrake::ui::card_kit
