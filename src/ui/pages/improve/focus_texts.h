#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/coaching/focus_tracks.h"
#include "core/coaching/leak_records.h"
#include "core/coaching/practice_spots.h"
#include "database/focus_store.h"
#include "ui/pages/improve/card_kit/css_text.h"

// The words of the Focus list: the one-line texts of its compact cards, the history records and
// the title and intro of a practice session. Pure: they read only what they are given.
namespace quillrake::ui::improve {

/// The column's caption: `s` upper-cased in mono 11 px semi-bold with 0.1 em spacing, DIMMER,
/// 14 px lines, never wrapped.
card_kit::CssText* focus_caption(const QString& s);
/// A line in sans 13.5 px, DIM.
card_kit::CssText* dim_line(const QString& s);
/// The held notice in sans 13.5 px, TEXT.
card_kit::CssText* notice_line(const QString& s);

/// The run that starts every compact card's line (sans 13.5 px, DIM).
card_kit::Run line_run(const QString& s);

/// "Paused: ..." for a paused track; else when the next check falls and what the last one said.
QString active_line(const database::TrackRow& track, double hands_per_week);

/// How often the suggestion comes up and how long a re-check takes at the player's pace; a
/// rate below 1 per 1,000 keeps one decimal.
QString suggestion_line(const core::coaching::Suggestion& suggestion, double hands_per_week);

/// Why a watched finding is not suggested.
QString watching_text(const std::optional<core::coaching::Leak>& leak);

/// The record of a resolved or returned finding: before, at resolution, target and dates.
QString record_text(const database::HistoryEntry& row);

/// The theme a related finding shares with its suggestion: the cluster title (or the tag) of
/// the first of the related finding's tags the suggestion also carries; "a similar pattern"
/// when none.
QString related_theme(const core::coaching::Leak& related, const core::coaching::Leak& home);

/// "Defending against opens (BB vs BTN)", "... with suited aces", or the bare title.
QString training_title(const core::coaching::Leak& leak);
/// The intro lines of a session: the fold rates, where the excess folds are largest (when
/// anywhere), and what a session holds.
QStringList training_intro(const core::coaching::Leak& leak,
                           const std::vector<core::coaching::Spot>& pool);

}  // namespace quillrake::ui::improve
