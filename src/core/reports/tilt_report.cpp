#include "core/reports/tilt_report.h"

#include <algorithm>

#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "base/rounding.h"

namespace quillrake::core::reports {

namespace {

// Profit over big blind is a quotient of two money amounts: a loss of exactly 30 big blinds at
// 0.01 reads -29.999999999999996, so the threshold gives a hair of room.
constexpr double BIG_LOSS_ROOM = 1e-9;

constexpr long long MICROS_PER_MINUTE = 60LL * 1'000'000;

// What the pass needs of a usable row.
struct Hand {
  long long at = 0;  // microseconds on the hands' own clock
  bool big_loss = false;
  bool vpip = false;
  bool opportunity = false;
};

std::optional<double> rate_of(long long made, long long sample) {
  if (sample == 0) return std::nullopt;
  return base::round_to(100.0 * static_cast<double>(made) / static_cast<double>(sample), 1);
}

std::string whole(long long n) { return base::fixed(static_cast<double>(n), 0); }

std::string percent(double rate) { return base::fixed(rate, 1) + "%"; }

std::string hands_text(long long n) { return base::grouped_int(n) + " hands"; }

}  // namespace

PostLossVpipShift compute_post_loss_vpip_shift(const std::vector<TiltRow>& hand_rows,
                                               double big_loss_bb, int window_minutes) {
  std::vector<Hand> hands;
  hands.reserve(hand_rows.size());
  for (const TiltRow& row : hand_rows) {
    if (!row.played_at || !row.big_blind || *row.big_blind == 0) continue;
    const std::optional<base::DateTime> at = base::parse_iso(*row.played_at);
    if (!at) continue;
    const bool big_loss =
        row.profit && *row.profit / *row.big_blind <= -big_loss_bb + BIG_LOSS_ROOM;
    hands.push_back({base::to_epoch_seconds(*at) * 1'000'000 + at->microsecond, big_loss, row.vpip,
                     row.vpip_opportunity});
  }
  const auto earlier = [](const Hand& a, const Hand& b) { return a.at < b.at; };
  // The query already gives time order; the sort is for rows from anywhere else.
  if (!std::is_sorted(hands.begin(), hands.end(), earlier))
    std::stable_sort(hands.begin(), hands.end(), earlier);

  const long long window = window_minutes * MICROS_PER_MINUTE;
  long long made = 0;
  long long sample = 0;
  long long post_made = 0;
  long long post_sample = 0;
  std::optional<long long> last_loss;  // the latest big loss before the current time
  for (std::size_t first = 0; first < hands.size();) {
    std::size_t end = first;
    while (end < hands.size() && hands[end].at == hands[first].at) ++end;
    // Hands at one time are judged before any big loss among them opens a window.
    const bool after_loss = last_loss && hands[first].at - *last_loss <= window;
    for (std::size_t i = first; i < end; ++i) {
      if (!hands[i].opportunity) continue;
      ++sample;
      made += hands[i].vpip;
      if (!after_loss) continue;
      ++post_sample;
      post_made += hands[i].vpip;
    }
    for (std::size_t i = first; i < end; ++i)
      if (hands[i].big_loss) last_loss = hands[i].at;
    first = end;
  }
  return {rate_of(made, sample), sample,      rate_of(post_made, post_sample),
          post_sample,           big_loss_bb, window_minutes};
}

std::string tilt_heading() {
  return "VPIP IN THE " + whole(WINDOW_MINUTES) + " MINUTES AFTER A " +
         base::fixed(BIG_LOSS_BB, 0) + "BB+ LOSS  ·  vs. your normal baseline";
}

std::string tilt_not_enough_text() {
  return "Not enough hands after a big loss in this period to build this report yet (need at "
         "least " +
         whole(MIN_SAMPLE) + " in each bucket).";
}

std::optional<double> vpip_shift(const PostLossVpipShift& result) {
  if (!result.baseline_rate || !result.post_loss_rate) return std::nullopt;
  // Both rates have one decimal: so has their difference, whatever binary noise it picks up
  // (24.9 - 21.9 is 2.9999999999999982, read as the 3.0 the card shows).
  return base::round_to(*result.post_loss_rate - *result.baseline_rate, 1);
}

std::optional<TiltReportTexts> tilt_report_texts(const PostLossVpipShift& result) {
  if (result.baseline_sample < MIN_SAMPLE || result.post_loss_sample < MIN_SAMPLE)
    return std::nullopt;
  const std::optional<double> shift = vpip_shift(result);
  if (!shift) return std::nullopt;
  const std::string window = whole(result.window_minutes);
  const std::string loss = base::fixed(result.big_loss_bb, 0);
  TiltReportTexts texts;
  texts.baseline_rate = percent(*result.baseline_rate);
  texts.baseline_hands = hands_text(result.baseline_sample);
  texts.post_loss_rate = {percent(*result.post_loss_rate), Tone::dim};
  texts.post_loss_hands = hands_text(result.post_loss_sample);
  if (*shift >= SHIFT_POINTS) {
    texts.post_loss_rate.tone = Tone::orange;
    texts.note = "You play " + base::signed_fixed(*shift, 1) + " points looser in the " + window +
                 " minutes after dropping " + loss +
                 "bb+ in a hand — a pattern worth watching for.";
  } else if (*shift <= -SHIFT_POINTS) {
    // The size alone: "-4.0 points tighter" would read as looser.
    texts.post_loss_rate.tone = Tone::green;
    texts.note = "You play " + base::fixed(-*shift, 1) + " points tighter in the " + window +
                 " minutes after dropping " + loss + "bb+ in a hand.";
  } else {
    texts.note = "No meaningful shift detected — your VPIP holds steady after a big loss.";
  }
  return texts;
}

}  // namespace quillrake::core::reports
