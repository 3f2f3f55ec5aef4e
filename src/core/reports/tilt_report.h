#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/reports/report_texts.h"

// Does the hero's VPIP change in the half hour after losing a big pot? The VPIP of the hands
// played within a window after a big loss against the VPIP of all hands, from the time, profit
// and big blind every hand already carries.
namespace quillrake::core::reports {

/// A hand whose profit is this many big blinds below 0, or more, is a big loss.
inline constexpr double BIG_LOSS_BB = 30.0;
/// How long after a big loss a hand counts as post-loss, both ends' minutes included.
inline constexpr int WINDOW_MINUTES = 30;
/// The fewest VPIP opportunities each group needs before the report is shown.
inline constexpr long long MIN_SAMPLE = 20;
/// The smallest change of VPIP, in points, that counts as a shift.
inline constexpr double SHIFT_POINTS = 3.0;

/// One of the hero's cash hands.
struct TiltRow {
  /// ISO date-time; a row without a readable time is left out.
  std::optional<std::string> played_at;
  /// In money, like the big blind; absent: the hand is no big loss.
  std::optional<double> profit;
  /// A row without one (absent or 0) is left out.
  std::optional<double> big_blind;
  bool vpip = false;
  bool vpip_opportunity = false;
};

struct PostLossVpipShift {
  /// VPIP over every usable hand with an opportunity, percent, one decimal; absent without one.
  std::optional<double> baseline_rate;
  long long baseline_sample = 0;
  /// The same over the post-loss hands only.
  std::optional<double> post_loss_rate;
  long long post_loss_sample = 0;
  double big_loss_bb = BIG_LOSS_BB;
  int window_minutes = WINDOW_MINUTES;
  bool operator==(const PostLossVpipShift&) const = default;
};

/// VPIP after a big loss against VPIP overall. Rows are taken in time order (equal times in the
/// given order). A hand is post-loss when the latest big loss strictly before it lies at most
/// `window_minutes` earlier (exactly the window counts): a hand at the same time as a big loss
/// is not post-loss of it, and a big-loss hand is post-loss only of an earlier one. A hand
/// without an opportunity counts in neither group though its big loss still opens a window.
/// Linear after the sort (which input already in time order skips).
///
/// The page fills the rows from the hero's VPIP sequence query, moving the time texts over.
PostLossVpipShift compute_post_loss_vpip_shift(const std::vector<TiltRow>& hand_rows,
                                               double big_loss_bb = BIG_LOSS_BB,
                                               int window_minutes = WINDOW_MINUTES);

// The texts of the dialog.

/// "VPIP IN THE 30 MINUTES AFTER A 30BB+ LOSS  ·  vs. your normal baseline".
std::string tilt_heading();

/// Shown (dim) in place of the card when either group has fewer than MIN_SAMPLE hands.
std::string tilt_not_enough_text();

inline constexpr std::string_view NORMAL_VPIP_LABEL = "NORMAL VPIP";
inline constexpr std::string_view POST_LOSS_VPIP_LABEL = "VPIP AFTER A BIG LOSS";

/// The card's figures and the note under it.
struct TiltReportTexts {
  /// "40.1%" (`Tone::text`) and "2,560 hands".
  std::string baseline_rate;
  std::string baseline_hands;
  /// "44.9%" orange for a shift upwards, green downwards, dim otherwise, and "78 hands".
  ToneText post_loss_rate;
  std::string post_loss_hands;
  /// "You play +3.0 points looser …", "You play 4.0 points tighter …" or the no-shift note.
  std::string note;
  bool operator==(const TiltReportTexts&) const = default;
};

/// The post-loss rate less the baseline rate (both as shown), in points, one decimal: a shift
/// when its size is SHIFT_POINTS or more. Absent unless both rates are.
std::optional<double> vpip_shift(const PostLossVpipShift& result);

/// The card's texts; absent when either sample is below MIN_SAMPLE (then only
/// tilt_not_enough_text is shown).
std::optional<TiltReportTexts> tilt_report_texts(const PostLossVpipShift& result);

}  // namespace quillrake::core::reports
