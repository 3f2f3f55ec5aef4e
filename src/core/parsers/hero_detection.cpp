/*
 * Tallies names and currencies over a batch of hands to guess who the hero is, and folds the
 * hero's other names into one. Both guesses, detect_hero and dominant_currency, feed a counter in
 * hand order and read its winner, falling back to a constant when it stayed empty. The share and
 * the currency guess test a hand through seats, an exact name comparison. Only
 * normalize_hero_aliases changes its input, so guesses made after it see the merged name.
 */
#include "core/parsers/hero_detection.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

namespace quillrake::core::parsers {
namespace {

constexpr std::string_view ANON_PREFIX = "Player ";

/// Counts texts, remembering the order each was first met, so ties go to the earliest.
class FirstMetCounter {
 public:
  // index_ maps a text to its slot in counts_, and the size passed here is the slot a new text is
  // about to get. Adding A, B, A leaves A in slot 0 with 2 and B in slot 1 with 1.
  void add(const std::string& text) {
    auto [it, inserted] = index_.try_emplace(text, counts_.size());
    if (inserted) counts_.emplace_back(text, 0);
    ++counts_[it->second].second;
  }
  /// The most frequent text (earliest on a tie), or nullptr when nothing was counted.
  const std::string* most_common() const {
    const std::pair<std::string, size_t>* best = nullptr;
    for (const auto& entry : counts_)
      if (best == nullptr || entry.second > best->second) best = &entry;
    return best ? &best->first : nullptr;
  }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::vector<std::pair<std::string, size_t>> counts_;
};

bool seats(const models::Hand& hand, std::string_view name) {
  return std::any_of(hand.players.begin(), hand.players.end(),
                     [&](const models::Player& p) { return p.name == name; });
}

}  // namespace

bool is_anon_placeholder(std::string_view name) {
  // The size test is needed because all_of is true for an empty range, which would accept the bare
  // prefix.
  if (!name.starts_with(ANON_PREFIX) || name.size() == ANON_PREFIX.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(ANON_PREFIX.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string detect_hero(const std::vector<models::Hand>& hands) {
  FirstMetCounter counter;
  for (const auto& hand : hands)
    for (const auto& player : hand.players) counter.add(player.name);
  const std::string* best = counter.most_common();
  return best ? *best : std::string(DEFAULT_HERO_NAME);
}

double hero_hand_share(const std::vector<models::Hand>& hands, std::string_view hero) {
  // Avoids dividing zero by zero, which would give NaN.
  if (hands.empty()) return 0.0;
  const auto seated = std::count_if(hands.begin(), hands.end(),
                                    [&](const models::Hand& h) { return seats(h, hero); });
  return static_cast<double>(seated) / static_cast<double>(hands.size());
}

std::string dominant_currency(const std::vector<models::Hand>& hands, std::string_view hero) {
  FirstMetCounter counter;
  for (const auto& hand : hands)
    if (seats(hand, hero)) counter.add(hand.currency);
  const std::string* best = counter.most_common();
  return best ? *best : std::string("$");
}

void normalize_hero_aliases(std::vector<models::Hand>& hands, std::string_view primary_hero,
                            const std::vector<std::string>& aliases) {
  std::vector<std::string_view> others;
  for (const auto& alias : aliases)
    if (alias != primary_hero) others.emplace_back(alias);
  if (others.empty()) return;
  const auto is_alias = [&](std::string_view name) {
    return std::find(others.begin(), others.end(), name) != others.end();
  };
  for (auto& hand : hands) {
    for (auto& player : hand.players)
      if (is_alias(player.name)) player.name = std::string(primary_hero);
    for (auto& action : hand.actions)
      if (is_alias(action.player)) action.player = std::string(primary_hero);
    // The winnings are rebuilt, not edited while being iterated. With primary A at 5 and aliases B
    // at 3 and C at 2, kept holds A at 5 and then gains 5.
    double moved = 0.0;
    bool any = false;
    models::NameAmounts kept;
    for (const auto& [name, amount] : hand.winnings) {
      if (is_alias(name)) {
        moved += amount;
        any = true;
      } else {
        kept.set(name, amount);
      }
    }
    // Tests the flag, not the sum, so an alias entry worth 0 is still moved.
    if (!any) continue;
    kept.add(primary_hero, moved);
    hand.winnings = std::move(kept);
  }
}

}  // namespace quillrake::core::parsers
