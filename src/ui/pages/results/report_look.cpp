#include "ui/pages/results/report_look.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/kit/theme.h"

namespace quillrake::ui::results {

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

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString tone_span(const core::reports::ToneText& text, const QString& style) {
  return QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
      .arg(tone_color(text.tone), style, qs(text.text).toHtmlEscaped());
}

LoadingLine add_loading_line(QVBoxLayout* layout, const QString& text, QWidget* parent) {
  LoadingLine line;
  line.status = kit::lbl(text, 13, QLatin1String(kit::TEXT), false, true);
  line.status->setWordWrap(true);
  layout->addWidget(line.status);
  line.busy = new QProgressBar(parent);
  line.busy->setRange(0, 0);  // no range: it keeps moving
  line.busy->setTextVisible(false);
  layout->addWidget(line.busy);
  return line;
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

}  // namespace quillrake::ui::results
