#pragma once

#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/position_leak_finder.h"

/// A short "what to study today" list drawn from the position leaks, and the run of consecutive
/// study days. Focus has taken its place in the pages; kept small and pure.
namespace quillrake::core::coaching::study_queue {

/// Entries in the list.
inline constexpr int MAX_PRIORITIES = 3;
/// Most recent hands offered per entry.
inline constexpr int HANDS_PER_STUDY_SESSION = 20;
/// Days within which an entry counts as studied.
inline constexpr int STUDIED_RECENTLY_DAYS = 7;

/// At most `limit` of `entries` (already sorted by score), at most one per stat id, in order.
std::vector<leak_finder::LeakEntry> build_study_queue(
    const std::vector<leak_finder::LeakEntry>& entries, int limit = MAX_PRIORITIES);

/// Consecutive calendar days with at least one completion, ending today, or yesterday when there
/// is none today yet; 0 when neither day has one. Repeated dates count once.
int compute_streak_days(const std::vector<base::Date>& completions, const base::Date& today);

/// The same, ending at the current local date.
int compute_streak_days(const std::vector<base::Date>& completions);

}  // namespace quillrake::core::coaching::study_queue
