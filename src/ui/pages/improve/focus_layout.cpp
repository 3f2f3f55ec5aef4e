// What the Focus page draws in its column: the single lines, the incomplete state and the list.
#include <QLayoutItem>
#include <QVBoxLayout>
#include <set>
#include <string>

#include "core/coaching/focus_tracks.h"
#include "database/engine_store.h"
#include "ui/kit/empty_state.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/card_kit/compact_card.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/leak_card.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/card_kit/resolved_card.h"
#include "ui/pages/improve/focus_page.h"
#include "ui/pages/improve/focus_texts.h"
#include "ui/pages/improve/practice_texts.h"

namespace quillrake::ui::improve {

namespace {

namespace coaching = core::coaching;
using card_kit::LeakCard;
using card_kit::LeakCardKind;
using card_kit::LeakCardOptions;
using card_kit::Run;
using database::TrackRow;

// Detached at once so nothing can still see the old drawing; deleted once the event that led
// here (a click on one of its links) has finished with it.
void discard(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

// Empties a layout and everything nested in it. takeAt hands each item over to the caller, so the
// loop ends when none is left and has to delete the items itself.
void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      discard(widget);
    } else if (QLayout* nested = item->layout()) {
      clear(nested);
    }
    // Deleting a widget's item leaves the widget alone, which is why discard deals with that
    // separately. For a nested layout the item is the layout itself, so it must be emptied before
    // this line.
    delete item;
  }
}

// Puts `fresh` where `old` is in `layout` and discards `old`.
void swap_in(QLayout* layout, QWidget* old, QWidget* fresh) {
  // replaceWidget returns the layout item that held `old`, now the caller's to delete. The widget
  // is not deleted with it and goes through discard instead.
  delete layout->replaceWidget(old, fresh);
  discard(old);
}

// Falls back to the track key when the row holds no finding.
QString title_of(const TrackRow& row) {
  return row.leak ? utf8(coaching::short_title(*row.leak)) : utf8(row.key());
}

/// A related finding waiting to be drawn: the finding, its suggestion's finding and number.
struct Related {
  coaching::Leak leak;
  coaching::Leak home;
  int number = 0;
};

}  // namespace

// The slots and the two pointers refer to widgets that are about to be discarded, so they are
// forgotten first. Otherwise _redraw_card could later reach a deleted widget.
void FocusPage::_clear_layout() {
  card_slots_.clear();
  updating_caption_ = nullptr;
  notice_widget_ = nullptr;
  clear(column_layout_);
}

// Builds the card once for the column and keeps `build` with it, so that _redraw_card can make the
// same card again without redrawing the page. `build` must therefore own what it captures, since
// it runs again after the caller has returned.
void FocusPage::_place_card(const std::string& key, std::function<QWidget*()> build) {
  QWidget* card = build();
  column_layout_->addWidget(card);
  const auto [slot, fresh] = card_slots_.try_emplace(key, CardSlot{card, std::move(build)});
  // A key drawn twice cannot be drawn again alone.
  if (!fresh) slot->second.widget = nullptr;
}

// Replaces one card in place. It returns false before touching anything when the key has no slot
// or was placed twice.
bool FocusPage::_redraw_card(const std::string& key) {
  const auto slot = card_slots_.find(key);
  if (slot == card_slots_.end() || slot->second.widget == nullptr) return false;
  // The page is left as _render(false) would leave it: the caption loses its "updating" part and
  // the notice goes. Each pointer is cleared as its widget is taken out, so a second redraw skips
  // both steps.
  if (updating_caption_) {
    QWidget* plain = focus_caption(QStringLiteral("Focus · all your cash hands"));
    swap_in(column_layout_, std::exchange(updating_caption_, nullptr), plain);
  }
  if (notice_widget_) {
    QWidget* notice = std::exchange(notice_widget_, nullptr);
    column_layout_->removeWidget(notice);
    discard(notice);
  }
  // `build` reads expanded_ when it is called, so a card opened or shut since then comes out in
  // its new form. Its number, free slots and training remain those of the last _render.
  QWidget* fresh = slot->second.build();
  swap_in(column_layout_, slot->second.widget, fresh);
  slot->second.widget = fresh;
  return true;
}

void FocusPage::_message(const QString& line) {
  _clear_layout();
  column_layout_->addWidget(dim_line(line));
  column_layout_->addStretch();
}

// The status "stale" chooses the text about improved analysis; any other status is worded as hands
// not analysed yet. The time estimate is added only when there are hands to count.
void FocusPage::_render_incomplete(const std::string& status, long long hands) {
  _drop_panel();
  _clear_layout();
  QString text =
      status == "stale"
          ? QStringLiteral(
                "Quillrake's hand analysis has improved since your hands were last analysed.")
          : QStringLiteral(
                "Quillrake needs to analyse your existing hands decision by decision before "
                "Focus can judge your whole history.");
  if (hands > 0)
    text += QStringLiteral(" It takes about %1 min for your %2 hands, once.")
                .arg(card_kit::count(database::rebuild_minutes(hands)), card_kit::count(hands));
  text +=
      QStringLiteral(" Until then Focus shows nothing, rather than judge part of your history.");
  auto* state = new kit::EmptyState(
      QStringLiteral("improve"), QStringLiteral("Analyse your hands first"), text,
      {{QStringLiteral("Rebuild Stats Database"), [this] { Q_EMIT rebuildRequested(); }}});
  column_layout_->addWidget(state);
  column_layout_->addStretch();
}

// Makes a shut card that asks to be toggled when opened. An empty `status` shows the row's own;
// the deliberate rows pass theirs explicitly.
QWidget* FocusPage::_compact(std::optional<int> number, const TrackRow& row, std::vector<Run> runs,
                             const QString& status,
                             const std::optional<card_kit::Training>& training) {
  std::optional<std::vector<Run>> practice;
  // Without a summary and without `ok` there is no practice line. A summary alone gives the line
  // with an empty train callback.
  if (training && (training->summary || training->ok))
    practice =
        card_kit::practice_runs(training->summary, training->ago,
                                training->ok ? training->on_train : std::function<void()>{}, false);
  auto* card = new card_kit::CompactCard(number, title_of(row),
                                         status.isEmpty() ? utf8(row.status()) : status,
                                         std::move(runs), std::move(practice));
  // The key is copied into the handler because `row` is a reference that may be gone by the time
  // of the click.
  connect(card, &card_kit::CompactCard::open_requested, this,
          [this, key = row.key()] { _toggle(key); });
  return card;
}

// Redraws the whole column from model_, top to bottom. The order of the sections matters: `number`
// counts on from one to the next, the related patterns need the suggestions' numbers, and the
// closing list leaves out what was drawn as related.
void FocusPage::_render(bool updating) {
  _clear_layout();
  QVBoxLayout* col = column_layout_;
  // Returning here leaves notice_ unread, so it waits for the first drawing that has a model.
  if (!model_) {
    col->addWidget(dim_line(QStringLiteral("Analysing your decisions…")));
    col->addStretch();
    return;
  }
  const database::FocusModel& model = *model_;
  const int slots = model.slots_free();
  const double per_week = model.hands_per_week;

  QString caption = QStringLiteral("Focus · all your cash hands");
  if (updating) caption += QStringLiteral(" · updating with your latest hands");
  QWidget* caption_line = focus_caption(caption);
  col->addWidget(caption_line);
  // Remembered only while it says "updating", so that _redraw_card knows whether there is a
  // caption to replace.
  if (updating) updating_caption_ = caption_line;

  if (notice_) {
    // notice_ is emptied as it is drawn, so a notice appears in one drawing only. The widget is
    // kept for _redraw_card to remove.
    notice_widget_ = notice_line(*std::exchange(notice_, std::nullopt));
    col->addWidget(notice_widget_);
  }

  // These cards take no number. Their callbacks copy the key and the entry, so they do not depend
  // on the model's list staying in place.
  for (const database::HistoryEntry& entry : model.just_resolved) {
    const std::string key = entry.track.key();
    col->addWidget(new card_kit::ResolvedCard(
        entry, [this, key] { _acknowledge(key); }, [this, entry] { _share(entry); }));
  }

  // Shared by sections 1 to 4. With two areas being worked on and one returned finding, the first
  // suggestion is number 4.
  int number = 0;
  // Both helpers return closures that copy the key and hold `this`, so they can be stored in cards
  // and in the builders kept by _place_card.
  auto title_toggle = [this](const std::string& key) { return [this, key] { _toggle(key); }; };
  auto work = [this](const std::string& key,
                     const QString& label = QStringLiteral("Work on this")) {
    return card_kit::work_link([this, key] { _work(key); }, label);
  };

  // 1. The areas being worked on, and the paused ones.
  for (const auto* rows : {&model.active, &model.paused}) {
    for (const TrackRow& track : *rows) {
      // Skipped before the count goes up, so a row without a finding leaves no gap in the numbers.
      if (!track.leak) continue;
      ++number;
      const std::optional<card_kit::Training> training = training_info(track.leak, &track);
      // The builder copies the row and the locals because it is kept in card_slots_ and can run
      // after _render has ended. An expanded key gets the full card and any other the compact one.
      _place_card(
          track.key(),
          [this, track, training, number, per_week, slots, title_toggle]() -> QWidget* {
            if (expanded_.contains(track.key())) {
              LeakCardOptions options;
              options.progress = track.progress;
              options.hands_per_week = per_week;
              options.slots_free = slots;
              options.on_title = title_toggle(track.key());
              options.training = training;
              return new LeakCard(LeakCardKind::active, *track.leak, track, _callbacks(), options);
            }
            return _compact(number, track, {line_run(active_line(track, per_week))}, {}, training);
          });
    }
  }

  // 2. Findings back after being resolved.
  for (const TrackRow& track : model.returned) {
    if (!track.leak) continue;
    ++number;
    _place_card(
        track.key(), [this, track, number, per_week, slots, title_toggle, work]() -> QWidget* {
          if (expanded_.contains(track.key())) {
            LeakCardOptions options;
            options.hands_per_week = per_week;
            options.slots_free = slots;
            options.on_title = title_toggle(track.key());
            return new LeakCard(LeakCardKind::returned, *track.leak, track, _callbacks(), options);
          }
          std::vector<Run> runs{
              line_run(QStringLiteral("It looks to be back after being resolved. "))};
          // The link is offered only while a slot is free; the expanded card is given the count
          // through its options.
          if (slots > 0) runs.push_back(work(track.key(), QStringLiteral("Work on this again")));
          return _compact(number, track, std::move(runs), {}, std::nullopt);
        });
  }

  // 3. Suggestions for the free slots, best first.
  std::vector<Related> related;
  for (const coaching::Suggestion& suggestion : model.suggestions) {
    ++number;
    const auto stored = model.found_by_key.find(suggestion.key);
    TrackRow track;
    std::optional<card_kit::Training> training;
    // A suggestion with a stored row uses that row and its training. Otherwise a bare row with the
    // key and the status "found" stands in, so both card forms still have a row to work from, and
    // there is no training.
    if (stored != model.found_by_key.end()) {
      track = stored->second;
      training = training_info(suggestion.leak, &stored->second);
    } else {
      track.stored.key = suggestion.key;
      track.stored.status = "found";
    }
    _place_card(suggestion.key,
                [this, suggestion, track, training, number, per_week, slots, title_toggle,
                 work]() -> QWidget* {
                  if (expanded_.contains(suggestion.key)) {
                    LeakCardOptions options;
                    options.suggestion = suggestion;
                    options.hands_per_week = per_week;
                    options.slots_free = slots;
                    options.on_title = title_toggle(suggestion.key);
                    options.training = training;
                    return new LeakCard(LeakCardKind::suggestion, suggestion.leak, track,
                                        _callbacks(), options);
                  }
                  // The finding is set on a copy so that title_of shows its short title even when
                  // the row holds none. `track` cannot be changed here, as the lambda is not
                  // mutable.
                  TrackRow shown = track;
                  shown.leak = suggestion.leak;
                  std::vector<Run> runs{line_run(suggestion_line(suggestion, per_week))};
                  if (slots > 0) runs.push_back(work(suggestion.key));
                  return _compact(number, shown, std::move(runs), {}, training);
                });
    // Held back until all suggestions are numbered. If suggestions 3 and 4 are the last and the
    // first of them has a related finding, that finding becomes number 5 and reads "Related to
    // #3".
    for (const coaching::Leak& leak : suggestion.related)
      related.push_back({leak, suggestion.leak, number});
  }

  // 4. Patterns related to a suggestion, each key once.
  std::set<std::string> related_keys;
  for (const Related& r : related) {
    std::string key;
    try {
      key = database::question_for_leak(r.leak).key();
    } catch (const std::exception&) {
      continue;  // a finding of a kind this program cannot measure
    }
    // A pattern related to two suggestions is drawn once, for the one that comes first. The set is
    // used again in section 7.
    if (!related_keys.insert(key).second) continue;
    ++number;
    std::vector<Run> runs{
        line_run(QStringLiteral("Related to #%1: both are \"%2\". ")
                     .arg(card_kit::count(r.number), related_theme(r.leak, r.home).toLower()))};
    if (slots > 0) runs.push_back(work(key));
    // Added without _place_card and without a toggle, so this card has no slot of its own and does
    // not open.
    col->addWidget(new card_kit::CompactCard(number, utf8(coaching::short_title(r.leak)),
                                             QStringLiteral("found"), std::move(runs)));
  }

  // 5. Nothing to work on.
  if (number == 0 && model.just_resolved.empty()) {
    if (result_ && result_->opportunities.empty()) {
      col->addWidget(new kit::EmptyState(
          QStringLiteral("improve"), QStringLiteral("No strong leaks found"),
          QStringLiteral("Quillrake hasn't found a high-confidence leak in your hands. That's it "
                         "refusing to guess, not a clean bill of health: it checks again as new "
                         "hands arrive.")));
    } else if (!result_) {
      col->addWidget(dim_line(QStringLiteral(
          "Analysing your decisions… The first run on a large database can take a minute.")));
    }
  }

  // 6. Every slot taken.
  if (slots == 0)
    col->addWidget(dim_line(QStringLiteral(
        "You're working on three areas. Resolve or stop one before adding another.")));

  // 7. Everything else the engine found, shut at first.
  std::vector<const TrackRow*> others;
  // Patterns already drawn in section 4 are left out so that they are not listed twice. The
  // pointers refer into the model and are used only within this call.
  for (const TrackRow& track : model.found_other)
    if (!related_keys.contains(track.key())) others.push_back(&track);
  const long long total =
      static_cast<long long>(others.size() + model.deliberate.size() + model.watching.size());
  if (total > 0) {
    const QString heading = QStringLiteral("Everything Quillrake found (%1)  %2")
                                .arg(card_kit::count(total),
                                     show_everything_ ? QStringLiteral("▴") : QStringLiteral("▾"));
    // The heading is its own link: a click flips show_everything_ and redraws the page. That
    // discards this very heading during its click, which works because discard puts off the
    // deletion.
    col->addWidget(new card_kit::CssText(
        {{heading, card_kit::sans(13, 700), QString::fromLatin1(card_kit::TEXT),
          [this] {
            show_everything_ = !show_everything_;
            _render(false);
          }}},
        21.06));
    if (show_everything_) {
      // These rows have no number and are added without _place_card, so _redraw_card finds no slot
      // for them through this section.
      for (const TrackRow* track : others) {
        std::vector<Run> runs{
            line_run((track->leak ? utf8(coaching::why_it_matters(*track->leak)) : QString()) +
                     QLatin1Char(' '))};
        if (slots > 0) runs.push_back(work(track->key()));
        col->addWidget(_compact(std::nullopt, *track, std::move(runs), {}, std::nullopt));
      }
      for (const TrackRow& track : model.deliberate) {
        QString line = QStringLiteral("Marked deliberate");
        // An empty note counts as none. A note "by choice" gives "Marked deliberate: by choice.
        // Still tracked, not suggested."
        if (track.stored.deliberate_note && !track.stored.deliberate_note->empty())
          line += QStringLiteral(": ") + utf8(*track.stored.deliberate_note);
        line += QStringLiteral(". Still tracked, not suggested. ");
        std::vector<Run> runs{
            line_run(line),
            card_kit::work_link([this, key = track.key()] { _undo(key); }, QStringLiteral("Undo"))};
        col->addWidget(_compact(std::nullopt, track, std::move(runs), QStringLiteral("deliberate"),
                                std::nullopt));
      }
      for (const TrackRow& track : model.watching)
        col->addWidget(new card_kit::CompactCard(std::nullopt, title_of(track),
                                                 QStringLiteral("watching"),
                                                 {line_run(watching_text(track.leak))}));
    }
  }

  // 8. What was resolved, newest first.
  col->addSpacing(8);
  col->addWidget(focus_caption(QStringLiteral("Improvement history")));
  // The entries keep the order of model.history; nothing is sorted here.
  for (const database::HistoryEntry& entry : model.history) {
    col->addWidget(
        new card_kit::CompactCard(std::nullopt, QStringLiteral("✓ ") + title_of(entry.track),
                                  utf8(entry.track.status()), {line_run(record_text(entry))}));
  }
  if (model.history.empty())
    col->addWidget(dim_line(QStringLiteral(
        "Nothing resolved yet. When a focus area holds its target at two checks in a row, it's "
        "recorded here with its before and after.")));
  // Takes up the spare height, so the content stays at the top of the column.
  col->addStretch();
}

}  // namespace quillrake::ui::improve
