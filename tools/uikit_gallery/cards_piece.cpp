/*
 * Builds a scrollable sample column of card widgets from fixed data, so their look can be checked
 * without a database of hands. cards_piece() opens two layers in shared state, then stacks
 * kit_widgets() above cards() on one page inside a scroll area. fold_leak(), river_fold_leak() and
 * track() make the records that the full cards show. Several figures are repeated by hand across
 * texts, tracks and progress, so a change to one needs the same change in the others. cards_shot()
 * takes the widget that cards_piece() returned and renders the page held by the scroll area.
 */
#include "cards_piece.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/kit/theme.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/card_kit/compact_card.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/disclosure.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/leak_card.h"
#include "ui/pages/improve/card_kit/legend.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/card_kit/pill.h"
#include "ui/pages/improve/card_kit/practice_note.h"
#include "ui/pages/improve/card_kit/rate_bar.h"
#include "ui/pages/improve/card_kit/resolved_card.h"
#include "ui/pages/improve/card_kit/tiles.h"

namespace gallery {

namespace {

namespace ck = quillrake::ui::card_kit;
namespace coaching = quillrake::core::coaching;
namespace db = quillrake::database;

// Width in pixels, used as both minimum and maximum in cards_piece(), so wrapped texts break at
// the same places whatever the window's width.
constexpr int COLUMN = 726;

// Upper-cases the text itself, so callers pass headings in sentence case.
QWidget* caption(const QString& s) {
  return ck::text(s.toUpper(), ck::mono(11, 600, 0.1), ck::DIMMER, 14, true);
}

// The matchup goes into both leak_id and where, so the two agree: "SB vs CO" gives the id
// "fold_vs_open:matchup=SB vs CO". The figures stay the same for each matchup. The direction
// "high" fits them, as the hero rate of 44.0 lies above both the pool's 37.2 and the benchmark's
// 36.0.
coaching::Leak fold_leak(const std::string& where = "BB vs BTN") {
  coaching::Leak l;
  l.leak_id = "fold_vs_open:matchup=" + where;
  l.family = "fold_vs_open";
  l.where = where;
  l.direction = "high";
  l.level = 3;
  l.level_name = "Potential strategic leak";
  l.confidence = "High";
  l.sample = 1420;
  l.frequency_per_1000 = 12.5;
  l.hero_rate = 44.0;
  l.pool_rate = 37.2;
  l.benchmark_rate = 36.0;
  l.benchmark_name = "Solver";
  l.comparison = "solver";
  l.total_opportunities = 1610;
  l.pool_hero_rate = 45.1;
  l.hotspots = {"K9o", "Q8s", "J7s"};
  // The 7 after the list equals the number of hand ids in it; keep the two in step when adding or
  // removing ids.
  l.evidence = coaching::Evidence{{"h1", "h2", "h3", "h4", "h5", "h6", "h7"}, 7, {}, -4.5};
  return l;
}

// A sparser leak than fold_leak(): it is compared with the pool, and its benchmark, hotspots and
// evidence keep their defaults, so the cards are also seen with those parts unfilled.
coaching::Leak river_fold_leak() {
  coaching::Leak l;
  l.leak_id = "fold_river_bet:all=all";
  l.family = "fold_river_bet";
  l.where = "across the board";
  l.direction = "high";
  l.level = 2;
  l.level_name = "Behavioural pattern";
  l.confidence = "Medium";
  l.sample = 310;
  l.frequency_per_1000 = 3.2;
  l.hero_rate = 52.0;
  l.pool_rate = 41.0;
  l.comparison = "pool";
  l.total_opportunities = 310;
  return l;
}

// Fills a stored track with a fixed solver target of 36 in the range 33 to 39; only the key,
// status and baseline vary. The baseline is a count k out of n, so 264 of 600 stands for 44%, the
// hero rate in fold_leak(). The row's leak is left unset, and a caller that needs it there assigns
// it afterwards.
db::TrackRow track(const std::string& key, const std::string& status, long long k, long long n) {
  db::TrackRow t;
  t.stored.key = key;
  t.stored.status = status;
  t.stored.baseline_k = k;
  t.stored.baseline_n = n;
  t.stored.target_source = "solver";
  t.stored.target_value = 36.0;
  t.stored.target_lo = 33.0;
  t.stored.target_hi = 39.0;
  t.stored.required_n = 250;
  t.stored.focus_started_at = "2024-03-05T10:00:00";
  return t;
}

// Shows the small widgets under captions, in one column without margins of its own, since the page
// supplies them. The background is translucent to let the page colour through.
QWidget* kit_widgets() {
  auto* box = new QWidget;
  box->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  column->addWidget(caption(QStringLiteral("Status pills")));
  std::vector<QWidget*> pills;
  // Walks the kit's own status table, so a status added there gets its pill here without a change
  // to this code.
  for (const ck::StatusLook& look : ck::STATUS)
    pills.push_back(new ck::Pill(QString::fromLatin1(look.id)));
  column->addWidget(ck::button_row(pills));
  // These two go beyond the table loop: one pill replaces the status text with its own label, the
  // other is given an id written here instead of one from the table.
  column->addWidget(
      ck::button_row({new ck::Pill(QStringLiteral("improving"), QStringLiteral("Practice")),
                      new ck::Pill(QStringLiteral("unknown_status"))}));

  column->addWidget(caption(QStringLiteral("Buttons")));
  // Both button styles are also shown disabled. They need variables because setEnabled() has to be
  // called before they are handed to the row.
  auto* off_primary = new ck::CssButton(QStringLiteral("Work on this"), true);
  off_primary->setEnabled(false);
  auto* off_plain = new ck::CssButton(QStringLiteral("See the hands"));
  off_plain->setEnabled(false);
  column->addWidget(
      ck::button_row({new ck::CssButton(QStringLiteral("Start the next one"), true),
                      new ck::CssButton(QStringLiteral("Share this")), off_primary, off_plain}));

  column->addWidget(caption(QStringLiteral("Rate bars and legends")));
  auto* bars = new ck::Card;
  // The bar and the legend below it get their numbers separately: 44 before, 38 now and a target
  // from 33 to 39. Nothing ties them together, so edit both.
  bars->body()->addWidget(new ck::RateBar(44, 38, 33, 39, QStringLiteral("fold")));
  bars->body()->addWidget(
      new ck::Legend({{QStringLiteral("before"), QStringLiteral("Before: 44%")},
                      {QStringLiteral("now"), QStringLiteral("Since you started: 38%")},
                      {QStringLiteral("target"), QStringLiteral("Target: 33\u201339%")}}));
  bars->body()->addWidget(ck::spacer(10));
  // An empty value leaves out that part of the bar's data. Here there is no earlier rate and no
  // lower target bound, which matches the legend's "at most 40%".
  bars->body()->addWidget(new ck::RateBar({}, 55, {}, 40, QStringLiteral("call")));
  bars->body()->addWidget(
      new ck::Legend({{QStringLiteral("now"), QStringLiteral("You now: 55%")},
                      {QStringLiteral("target"), QStringLiteral("Target: at most 40%")}}));
  bars->body()->addWidget(ck::spacer(10));
  // The extreme case, a bar with no rates and no target bounds at all.
  bars->body()->addWidget(new ck::RateBar({}, {}, {}, {}, QString()));
  column->addWidget(bars);

  column->addWidget(caption(QStringLiteral("Tiles")));
  // The figures follow the active leak card further down: 264 of 600 is 44%, 52 of 130 is 40%, and
  // 250 less 130 leaves 120 to the next check. The confidence tile has no third text, to show a
  // tile without one beside fuller ones.
  column->addWidget(new ck::Tiles(
      {{QStringLiteral("Before"), QStringLiteral("44%"), QStringLiteral("of 600")},
       {QStringLiteral("Since 5 Mar"), QStringLiteral("40%"), QStringLiteral("of 130")},
       {QStringLiteral("Target"), QStringLiteral("33\u201339%"), QStringLiteral("solver")},
       {QStringLiteral("Confidence"), QStringLiteral("High"), {}},
       {QStringLiteral("Next check"), QStringLiteral("~120 more"),
        QStringLiteral("\u2248 2 weeks")}}));

  column->addWidget(caption(QStringLiteral("Title row, sub-line and practice note")));
  auto* parts = new ck::Card;
  parts->body()->addWidget(
      ck::title_row({ck::Run{QStringLiteral("A title long enough to wrap onto a second line "
                                            "beside its status pill, as titles do"),
                             ck::sans(16, 600),
                             ck::TEXT,
                             {}}},
                    QStringLiteral("deliberate")));
  parts->body()->addWidget(ck::spacer(6));
  // Mixes a plain text run with a link in one sub-line, so the link has to flow with the wrapped
  // text. Its handler does nothing.
  parts->body()->addWidget(
      ck::sub({ck::Run{QStringLiteral("Marked deliberate: NL25 pool under-bluffs this river line. "
                                      "Still tracked, not suggested. "),
                       ck::sans(13.5),
                       ck::DIM,
                       {}},
               ck::work_link([] {}, QStringLiteral("Undo"))}));
  parts->body()->addWidget(new ck::PracticeNote(QString::fromLatin1(ck::PRACTICE_REMINDER)));
  column->addWidget(parts);
  return box;
}

// Shows whole cards from the fixtures, from compact to full. The callbacks do no work on tracks or
// hands, so clicking a button here changes no stored data.
QWidget* cards() {
  auto* box = new QWidget;
  box->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // A key is the leak's id, its direction and a suffix after "@". The first part has to match the
  // leak shown with it: fold_leak() has the id "fold_vs_open:matchup=BB vs BTN" and the direction
  // "high", which gives the start of working_key.
  const std::string working_key = "fold_vs_open:matchup=BB vs BTN:high@812fce80";
  const std::string suggested_key = "fold_vs_open:matchup=SB vs CO:high@4c1d03aa";
  const std::string returned_key = "fold_river_bet:all=all:high@0badf00d";

  column->addWidget(caption(QStringLiteral("Compact card")));
  // Shared by the compact card and the training block of the active card, so both describe the
  // same practice.
  db::PracticeSummary summary{2, 24, "2024-03-18T20:15:00", 9, 12, 7};
  column->addWidget(new ck::CompactCard(
      1, QString::fromStdString(coaching::short_title(fold_leak())), QStringLiteral("working"),
      {ck::Run{QStringLiteral(
                   "Next check after ~120 more spots (about 2 weeks). Last check: improving."),
               ck::sans(13.5),
               ck::DIM,
               {}}},
      ck::practice_runs(
          summary, QStringLiteral("yesterday"), [] {}, false)));
  // The contrast to the first card: no practice lines, and a work link called without a text of
  // its own.
  column->addWidget(new ck::CompactCard(
      2, QString::fromStdString(coaching::short_title(river_fold_leak())), QStringLiteral("found"),
      {ck::Run{QStringLiteral("Comes up 3 times per 1,000 hands. "), ck::sans(13.5), ck::DIM, {}},
       ck::work_link([] {})}));

  column->addWidget(caption(QStringLiteral("Resolved card")));
  db::HistoryEntry resolved;
  // The baseline of 555 out of 1234 is about 45.0%, and the final rate of 38.4 falls inside the
  // track's target of 33 to 39, so the numbers tell a believable story of a resolved leak.
  resolved.track = track(working_key, "resolved", 555, 1234);
  resolved.track.leak = fold_leak();
  resolved.track.stored.resolved_at = "2024-03-21T18:30:00";
  resolved.final_rate = 38.4;
  resolved.final_n = 210;
  column->addWidget(new ck::ResolvedCard(
      resolved, [] {}, [] {}));

  ck::LeakCardCallbacks callbacks;
  callbacks.work = [](const std::string&) {};
  callbacks.stop = [](const std::string&) {};
  callbacks.hands = [](const coaching::Leak&) {};
  callbacks.grid = [](const coaching::Leak&) {};
  callbacks.deliberate = [](const std::string&) {};
  // Only the working track has a checkpoint; other keys get an empty list. The key is captured by
  // value because the cards keep the callback after cards() has returned and its local strings are
  // gone.
  callbacks.checkpoints = [working_key](const std::string& key) {
    if (key != working_key) return std::vector<db::StoredEvent>{};
    db::StoredEvent check;
    check.n = 250;
    check.rate = 41.6;
    check.verdict = "improving";
    return std::vector<db::StoredEvent>{check};
  };

  column->addWidget(caption(QStringLiteral("Leak card, active")));
  db::TrackProgress progress;
  // These fields are not computed from each other here: 52 of 130 is 40%, and next_at 250 minus n
  // 130 leaves 120. Keep them consistent when changing one.
  progress.k = 52;
  progress.n = 130;
  progress.rate = 40.0;
  progress.next_at = 250;
  progress.remaining = 120;
  progress.last_checkpoint = db::CheckpointSummary{{}, {}, {}, std::string("improving"), {}};
  ck::Training training;
  training.ok = true;
  training.summary = summary;
  training.ago = QStringLiteral("yesterday");
  training.on_train = [] {};
  ck::LeakCardOptions active;
  active.progress = progress;
  active.hands_per_week = 4000;
  active.training = training;
  // The leak and its track are passed separately, so the track's own leak stays unset, unlike in
  // the resolved entry above.
  column->addWidget(new ck::LeakCard(ck::LeakCardKind::active, fold_leak(),
                                     track(working_key, "working", 264, 600), callbacks, active));

  column->addWidget(caption(QStringLiteral("Leak card, suggestion")));
  // The suggestion's key and the found track's key must be the same string, and both belong to the
  // SB vs CO leak. The related leak differs only in its matchup.
  coaching::Suggestion suggestion;
  suggestion.leak = fold_leak("SB vs CO");
  suggestion.key = suggested_key;
  suggestion.required = 180;
  suggestion.related = {fold_leak("BB vs CO")};
  // Only key and status are set: a found leak has not been started, so there is no baseline or
  // target to give.
  db::TrackRow found;
  found.stored.key = suggested_key;
  found.stored.status = "found";
  ck::LeakCardOptions suggested;
  suggested.suggestion = suggestion;
  suggested.hands_per_week = 4000;
  suggested.slots_free = 1;
  column->addWidget(
      new ck::LeakCard(ck::LeakCardKind::suggestion, suggestion.leak, found, callbacks, suggested));

  column->addWidget(caption(QStringLiteral("Leak card, returned")));
  db::TrackRow returned;
  returned.stored.key = returned_key;
  returned.stored.status = "returned";
  ck::LeakCardOptions back;
  back.hands_per_week = 4000;
  // No free slot, while the suggestion above has one, so the two cards show both situations.
  back.slots_free = 0;
  column->addWidget(
      new ck::LeakCard(ck::LeakCardKind::returned, river_fold_leak(), returned, callbacks, back));
  return box;
}

}  // namespace

QWidget* cards_piece() {
  // Both layers open, so the look of their content shows too.
  ck::OPEN_LAYERS["numbers"] = true;
  // The map belongs to the kit, not to this page, so the layers stay marked open after this
  // function returns. It is set before cards() builds the leak cards.
  ck::OPEN_LAYERS["method"] = true;
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cardsPiece"));
  // The selector names the page's object name, so the background applies to the page alone and is
  // not inherited by the widgets inside it. Renaming the object without changing the selector
  // would lose the colour.
  page->setStyleSheet(QStringLiteral("QWidget#cardsPiece { background: %1; }")
                          .arg(QString::fromLatin1(quillrake::ui::kit::BG)));
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(24, 20, 24, 24);
  auto* column_widget = new QWidget;
  column_widget->setAttribute(Qt::WA_TranslucentBackground);
  column_widget->setMaximumWidth(COLUMN);
  column_widget->setMinimumWidth(COLUMN);
  auto* column = new QVBoxLayout(column_widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(kit_widgets());
  column->addWidget(ck::spacer(8));
  column->addWidget(cards());
  column->addStretch(1);
  outer->addWidget(column_widget, 1);
  outer->addStretch(0);

  auto* scroll = new QScrollArea;
  scroll->setWidget(page);
  // Lets the page follow the width of the viewport; without it the page would keep its own size.
  // The scroll area owns the page from setWidget() on.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  return scroll;
}

// A widget that is not a scroll area is grabbed as it stands. Otherwise the page inside is grown
// to its full height first, because grabbing the scroll area would give just the visible part.
QPixmap cards_shot(QWidget* piece) {
  auto* scroll = qobject_cast<QScrollArea*>(piece);
  if (scroll == nullptr) return piece->grab();
  QWidget* page = scroll->widget();
  // heightForWidth() gives -1 when the layout's height does not depend on its width; the maximum
  // with the size hint below then picks the hint.
  const int height = page->heightForWidth(page->width());
  page->resize(page->width(), std::max(height, page->sizeHint().height()));
  return page->grab();
}

}  // namespace gallery
