/*
 * Cuts score-sorted leaks down to a short study list and counts the run of study days, keeping no
 * state; only the one-argument streak overload reads the clock.
 */
#include "core/coaching/study_queue.h"

#include <algorithm>
#include <set>

namespace quillrake::core::coaching::study_queue {

std::vector<leak_finder::LeakEntry> build_study_queue(
    const std::vector<leak_finder::LeakEntry>& entries, int limit) {
  std::vector<leak_finder::LeakEntry> queue = leak_finder::diversify_leaks(entries, 1);
  // A negative limit counts as 0; cast directly to size_t it would become a huge bound and keep
  // the whole list.
  if (queue.size() > static_cast<size_t>(std::max(limit, 0)))
    queue.resize(static_cast<size_t>(std::max(limit, 0)));
  return queue;
}

int compute_streak_days(const std::vector<base::Date>& completions, const base::Date& today) {
  const std::set<base::Date> days(completions.begin(), completions.end());
  base::Date day = today;
  // The streak survives until a whole day passes without a completion.
  if (!days.contains(day)) day = base::add_days(day, -1);
  int streak = 0;
  // With today the 10th and completions on the 9th, 8th and 6th, counting starts at the 9th and
  // stops at the 7th, giving 2.
  while (days.contains(day)) {
    ++streak;
    day = base::add_days(day, -1);
  }
  return streak;
}

int compute_streak_days(const std::vector<base::Date>& completions) {
  return compute_streak_days(completions, base::now_local().date());
}

}  // namespace quillrake::core::coaching::study_queue
