#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/practice_store.h"
#include "ui/pages/improve/card_kit/css_text.h"

// The texts the Focus cards share: verdict wordings, the practice line and link runs, and the
// rules for dates, durations and waiting times. Months are English whatever the locale.
namespace quillrake::ui::card_kit {

/// Verdict id -> the words that end a sentence ("Last check: ...").
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> VERDICT_TEXT{{
    {"on_target", "on target; Quillrake will confirm it at the next check."},
    {"improving", "moving toward the target."},
    {"not_clear", "not clear yet, between where you started and the target."},
    {"no_clear_improvement", "no clear improvement so far."},
}};

/// Verdict id -> a short label.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> VERDICT_LABEL{{
    {"on_target", "on target"},
    {"improving", "improving"},
    {"not_clear", "not clear yet"},
    {"no_clear_improvement", "no clear improvement"},
}};

/// VERDICT_TEXT's entry, or the id itself when the table lacks it.
QString verdict_text(std::string_view verdict);
/// VERDICT_LABEL's entry, or the id itself when the table lacks it.
QString verdict_label(std::string_view verdict);

inline constexpr const char* PRACTICE_REMINDER =
    "Practice helps you prepare. Your status only changes with new hands.";

/// The wait for `remaining` spots coming up `per_1000` times per 1,000 hands at
/// `hands_per_week`: "{approx} a day", "{approx} 7 days", "{approx} 3 weeks" or
/// "{approx} 2 months" (weeks / 4.35). Empty when nothing remains or either rate is not positive.
/// Sentences use "about", tiles "≈".
QString when_text(long long remaining, double per_1000, double hands_per_week,
                  const QString& approx = QStringLiteral("about"));

/// "5 Mar 2024" from an ISO date-time's first 19 characters; "—" when absent or empty; the
/// first 10 characters as they stand when they cannot be read.
QString date(const std::optional<std::string>& iso);
/// "5 Mar"; empty when absent or unreadable.
QString short_date(const std::optional<std::string>& iso);
/// The whole days from `start` to `end`: "under a day", "1 day", "13 days", then "{n} weeks"
/// (days / 7 rounded) from 14 days on. Empty when either is absent or unreadable; an end before
/// the start is "under a day".
QString took(const std::optional<std::string>& start, const std::optional<std::string>& end);

/// "Practice" (bold), then with a summary " · N sessions · N decisions · last {ago}" and, when
/// `last_result` and the last session had answers, " · G of N on the solver's plays last time";
/// then with `on_train` " · " and the link "Train this leak".
std::vector<Run> practice_runs(const std::optional<database::PracticeSummary>& summary,
                               const QString& ago, std::function<void()> on_train = {},
                               bool last_result = true);

/// The bold DIM link run that ends a card's line (sans 13.5 px weight 700).
Run work_link(std::function<void()> callback,
              const QString& label = QStringLiteral("Work on this"));

/// A percentage as a whole number, ties to even: "38".
QString whole(double value);
/// A count with comma thousands: "1,234".
QString count(long long n);

}  // namespace quillrake::ui::card_kit
