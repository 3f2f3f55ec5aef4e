/*
 * Turns report tones and UTF-8 texts into coloured rich text and provides the frame of a
 * background-loading report dialog. The constructor stacks heading, loading line and moving bar in
 * one layout. A subclass then calls begin_render, which hides the two waiting widgets, or
 * show_error, which reuses the loading line for its message.
 */
#include "ui/pages/results/report_look.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/kit/theme.h"

namespace quillrake::ui::pages::results {

QString tone_color(core::reports::Tone tone) {
  using core::reports::Tone;
  switch (tone) {
    case Tone::dim:
      return QLatin1String(kit::DIM);
    case Tone::green:
      return QLatin1String(kit::GREEN);
    case Tone::red:
      return QLatin1String(kit::RED);
    case Tone::orange:
      return QLatin1String(kit::ORANGE);
    case Tone::text:
      break;
  }
  return QLatin1String(kit::TEXT);
}

// The size is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One arg call fills all three places, so a "%1" inside the text itself is not taken for a
// placeholder. Only the text is escaped; `style` goes in as it stands.
QString tone_span(const core::reports::ToneText& text, const QString& style) {
  return QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
      .arg(tone_color(text.tone), style, qs(text.text).toHtmlEscaped());
}

QLabel* report_card(const QString& html) {
  auto* card = new QLabel;
  card->setTextFormat(Qt::RichText);
  card->setWordWrap(true);
  card->setStyleSheet(
      QStringLiteral("background:%1;border-radius:6px;").arg(QLatin1String(kit::BG3)));
  card->setText(html);
  return card;
}

ReportDialog::ReportDialog(const QString& title, QSize size, std::string_view heading,
                           const QString& loading, QWidget* parent)
    : QDialog(parent) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(title);
  resize(size);
  setModal(true);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(20, 20, 20, 20);
  layout_->setSpacing(10);
  heading_ = kit::lbl(qs(heading), 11, QLatin1String(kit::TEXT), false, true);
  heading_->setWordWrap(true);
  layout_->addWidget(heading_);
  // Starts empty because add_dim_line takes UTF-8 text while `loading` is already a QString.
  status_ = add_dim_line({});
  status_->setText(loading);
  busy_ = new QProgressBar(this);
  busy_->setRange(0, 0);  // no range: it keeps moving
  busy_->setTextVisible(false);
  layout_->addWidget(busy_);
}

// accept() and reject() both end here, so the callbacks are cancelled before QDialog finishes,
// whichever of them closed the report.
void ReportDialog::done(int result) {
  cancel_async_callbacks();
  QDialog::done(result);
}

void ReportDialog::show_error(const QString& message) {
  status_->setText(qs(core::reports::report_error_text(message.toStdString())));
  busy_->hide();
}

void ReportDialog::begin_render() {
  ++renders_;
  status_->hide();
  busy_->hide();
}

QLabel* ReportDialog::add_dim_line(std::string_view text) {
  QLabel* label = kit::lbl(qs(text), 13, QLatin1String(kit::TEXT), false, true);
  label->setWordWrap(true);
  layout_->addWidget(label);
  return label;
}

}  // namespace quillrake::ui::pages::results
