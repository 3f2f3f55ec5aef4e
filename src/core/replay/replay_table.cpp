#include "core/replay/replay_table.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/text.h"
#include "models/sites.h"
#include "models/stakes.h"

namespace quillrake::core::replay {

models::NameAmounts seat_angles(const models::Hand& hand, std::string_view hero,
                                std::string_view preferred_seat) {
  std::vector<const models::Player*> order;
  order.reserve(hand.players.size());
  for (const models::Player& p : hand.players) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(),
                   [](const models::Player* a, const models::Player* b) {
                     return a->seat.value_or(0) < b->seat.value_or(0);
                   });
  const double n = static_cast<double>(std::max<size_t>(order.size(), 1));

  const double* anchor = nullptr;
  for (const auto& [name, angle] : SEAT_ANCHOR_ANGLE)
    if (name == preferred_seat) anchor = &angle;
  std::optional<size_t> hero_place;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i]->name == hero) {
      hero_place = i;
      break;
    }

  models::NameAmounts angles;
  for (size_t i = 0; i < order.size(); ++i) {
    const double place = static_cast<double>(i);
    const double deg = anchor != nullptr && hero_place
                           ? *anchor + 360.0 * (place - static_cast<double>(*hero_place)) / n
                           : 90.0 + 360.0 * place / n;
    angles.set(order[i]->name, deg);
  }
  return angles;
}

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Steps back over white space from `end`; returns the new end.
size_t skip_space_back(std::string_view s, size_t end) {
  while (end > 0) {
    // Walk back to the start of the code point before `end`.
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t pos = start;
    if (!base::is_space(base::next_code_point(s, pos)) || pos != end) break;
    end = start;
  }
  return end;
}

// Steps back over an amount ending at `end`: digits or commas, optionally followed by "." and
// digits. Every character the amount may hold differs from what may stand before it, so the
// amount is the whole run of such characters. Returns its start, or npos when it is no amount.
size_t amount_back(std::string_view s, size_t end) {
  size_t start = end;
  while (start > 0 && (is_ascii_digit(s[start - 1]) || s[start - 1] == ',' || s[start - 1] == '.'))
    --start;
  const std::string_view run = s.substr(start, end - start);
  const size_t dot = run.find('.');
  const std::string_view whole = run.substr(0, dot);
  if (whole.empty()) return std::string_view::npos;
  if (dot != std::string_view::npos) {
    const std::string_view frac = run.substr(dot + 1);
    if (!std::all_of(frac.begin(), frac.end(), is_ascii_digit)) return std::string_view::npos;
  }
  return start;
}

// Steps back over an optional currency symbol (£, $ or €).
size_t currency_back(std::string_view s, size_t end) {
  for (std::string_view sym : {"£", "$", "€"})
    if (end >= sym.size() && s.substr(end - sym.size(), sym.size()) == sym) return end - sym.size();
  return end;
}

}  // namespace

std::string clean_game_type(std::string_view game_type) {
  // Read the blind pair from the end: blanks, amount, symbol, blanks, "/", blanks, amount,
  // symbol, then at least one blank.
  size_t pos = skip_space_back(game_type, game_type.size());
  pos = amount_back(game_type, pos);
  if (pos == std::string_view::npos) return std::string(game_type);
  pos = skip_space_back(game_type, currency_back(game_type, pos));
  if (pos == 0 || game_type[pos - 1] != '/') return std::string(game_type);
  pos = skip_space_back(game_type, pos - 1);
  pos = amount_back(game_type, pos);
  if (pos == std::string_view::npos) return std::string(game_type);
  pos = currency_back(game_type, pos);
  const size_t before_blanks = skip_space_back(game_type, pos);
  if (before_blanks == pos) return std::string(game_type);
  const std::string_view kept = base::trim(game_type.substr(0, before_blanks));
  if (kept.empty()) return std::string(game_type);
  return std::string(kept);
}

std::string window_title(const models::Hand& hand) {
  const std::string site =
      hand.source && !hand.source->empty() ? models::site_label(*hand.source) : std::string();
  std::string context;
  if (hand.session_type == "tournament") {
    context = hand.tournament_id && !hand.tournament_id->empty()
                  ? "Tournament #" + *hand.tournament_id
                  : std::string("Tournament");
  } else if (hand.table_size && *hand.table_size != 0) {
    context = std::to_string(*hand.table_size) + "-max";
  }
  return "Replayer for " + site + " Hand #" + hand.hand_id + " - " + models::stakes_label(hand) +
         " " + context + " - " + clean_game_type(hand.game_type);
}

}  // namespace quillrake::core::replay
