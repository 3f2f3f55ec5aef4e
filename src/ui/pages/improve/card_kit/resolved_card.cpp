/*
 * Builds the card of a resolved finding and the text that shares it. record_tiles turns a history
 * row into labelled figures, and both ResolvedCard and summary_text take them from there, so the
 * card and the shared text give the same numbers. ResolvedCard ties its two buttons to the
 * caller's callbacks and leaves the arrangement to resolved_card.
 */
#include "ui/pages/improve/card_kit/resolved_card.h"

#include <QVBoxLayout>

#include "core/coaching/focus_questions.h"
#include "core/coaching/focus_tracks.h"
#include "ui/kit/guarded.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

namespace {

// The finding's short title, or the track key when the row holds no finding.
QString row_title(const database::HistoryEntry& row) {
  const database::TrackRow& track = row.track;
  return QString::fromStdString(track.leak ? core::coaching::short_title(*track.leak)
                                           : track.key());
}

}  // namespace

// The card is returned without a parent, so the caller has to give it one; ResolvedCard does so by
// adding it to its layout.
Card* resolved_card(const QString& title, std::vector<Tile> tiles, const QString& line,
                    const std::vector<QWidget*>& buttons) {
  auto* card = new Card;
  QVBoxLayout* body = card->body();
  body->addWidget(title_row({Run{title, sans(16, 600), QString::fromLatin1(TEXT), {}}},
                            QStringLiteral("resolved")));
  body->addWidget(spacer(10));
  body->addWidget(new Tiles(std::move(tiles), QString::fromLatin1(TEXT)));
  body->addWidget(spacer(10));
  body->addWidget(sub({Run{line, sans(13.5), QString::fromLatin1(DIM), {}}}));
  body->addWidget(button_row(buttons));
  return card;
}

std::vector<Tile> record_tiles(const database::HistoryEntry& row) {
  const database::StoredTrack& s = row.track.stored;
  std::vector<Tile> tiles;
  // A missing count and a zero count are treated alike: no tile, and no division by zero. With
  // baseline_k 9 and baseline_n 20, `before` is 45.0.
  const long long baseline_n = s.baseline_n.value_or(0);
  if (baseline_n != 0) {
    const double before =
        100.0 * static_cast<double>(s.baseline_k.value_or(0)) / static_cast<double>(baseline_n);
    tiles.push_back({QStringLiteral("Before"), whole(before) + QLatin1Char('%'),
                     QStringLiteral("of ") + count(baseline_n)});
  }
  // final_rate is already a percentage, unlike the baseline, which is worked out from its counts
  // above.
  if (row.final_rate) {
    tiles.push_back({QStringLiteral("Now"), whole(*row.final_rate) + QLatin1Char('%'),
                     QStringLiteral("of ") + count(row.final_n.value_or(0))});
  }
  // The target is put together again from its stored fields so that describe() can word it. A
  // missing target_value becomes 0.0, while the bounds are passed on as stored.
  if (s.target_source) {
    const core::coaching::Target target{*s.target_source, s.target_value.value_or(0.0), s.target_lo,
                                        s.target_hi};
    tiles.push_back({QStringLiteral("Target"), QString::fromStdString(target.describe()), {}});
  }
  const QString took_text = took(s.focus_started_at, s.resolved_at);
  if (!took_text.isEmpty()) tiles.push_back({QStringLiteral("Took"), took_text, {}});
  return tiles;
}

QString summary_text(const database::HistoryEntry& row) {
  QString out = QStringLiteral("Resolved in Quillrake: ") + row_title(row) + QLatin1Char('.');
  // A tile of "Before", "45%" and "of 20" adds " Before: 45% of 20."; without a note the sentence
  // ends after the value.
  for (const Tile& tile : record_tiles(row)) {
    out += QLatin1Char(' ') + tile.key + QStringLiteral(": ") + tile.value;
    if (!tile.small.isEmpty()) out += QLatin1Char(' ') + tile.small;
    out += QLatin1Char('.');
  }
  return out;
}

ResolvedCard::ResolvedCard(const database::HistoryEntry& row, std::function<void()> on_next,
                           std::function<void()> on_share, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* next = new CssButton(QStringLiteral("Start the next one"), true);
  // The button is also the connection's context, so the connection ends with it. An empty callback
  // is tested for because calling an empty std::function throws; the click then does nothing.
  connect(next, &QAbstractButton::clicked, next, [on_next = std::move(on_next)] {
    if (on_next) kit::run_guarded(on_next);
  });
  auto* share = new CssButton(QStringLiteral("Share this"));
  share->setToolTip(QStringLiteral("Copies a short summary you can paste anywhere"));
  connect(share, &QAbstractButton::clicked, share, [on_share = std::move(on_share)] {
    if (on_share) kit::run_guarded(on_share);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The card is given texts made from `row`, not the row itself, so the caller's entry need not
  // outlive this widget.
  layout->addWidget(resolved_card(
      QStringLiteral("\u2713 Resolved: ") + row_title(row), record_tiles(row),
      QStringLiteral("It held across two checks. Quillrake will keep an eye on it quietly and "
                     "only say something if it clearly comes back."),
      {next, share}));
}

}  // namespace quillrake::ui::card_kit
