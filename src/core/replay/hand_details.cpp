/*
 * Assembles the texts and JSON that describe one finished hand. The payload function takes the
 * winner and final-hand wording from the display helpers, positions from the models and the time
 * text from the replay payload code, and calls the stakes function for its header. Nothing is kept
 * between calls.
 */
#include "core/replay/hand_details.h"

#include <algorithm>
#include <vector>

#include "base/number_text.h"
#include "core/display/hand_texts.h"
#include "core/replay/replay_payload.h"
#include "models/positions.h"

namespace quillrake::core::replay {

using base::Json;

std::string details_stakes(const models::Hand& hand) {
  const std::optional<double> sb =
      hand.native_small_blind ? hand.native_small_blind : hand.small_blind;
  const std::optional<double> bb = hand.native_big_blind ? hand.native_big_blind : hand.big_blind;
  // Only absence is tested, so a blind of zero is still printed; with symbol "$", 0.5 and 1 give
  // "$0.5/$1".
  if (!sb || !bb) return {};
  const std::string symbol = hand.native_currency && !hand.native_currency->empty()
                                 ? *hand.native_currency
                                 : hand.currency;
  return symbol + base::format_g(*sb) + "/" + symbol + base::format_g(*bb);
}

Json hand_details_payload(const models::Hand& hand) {
  const std::string table =
      hand.table_name && !hand.table_name->empty() ? *hand.table_name : std::string("Table");
  const auto [winner, winning_hand] = display::winner_and_hand_text(hand);
  Json summary = nullptr;
  if (!winner.empty())
    summary = winner + " wins" + (winning_hand.empty() ? std::string() : " with " + winning_hand);

  std::vector<const models::Player*> order;
  for (const models::Player& p : hand.players) order.push_back(&p);
  // Pointers are sorted so the hand keeps its own order and no player is copied. A player without
  // a seat counts as seat 0 and so precedes seat 1; being stable, the sort leaves equal seats in
  // recorded order.
  std::stable_sort(order.begin(), order.end(),
                   [](const models::Player* a, const models::Player* b) {
                     return a->seat.value_or(0) < b->seat.value_or(0);
                   });
  const models::PositionMap positions = models::assign_positions(hand);
  Json players = Json::array();
  for (const models::Player* p : order) {
    std::string line = p->name;
    if (const auto pos = positions.find(p->name); pos != positions.end())
      line += " (" + pos->second + ")";
    line += ": " + display::final_hand_text(hand, p->name);
    players.push_back(std::move(line));
  }

  const bool has_raw = hand.raw_text && !hand.raw_text->empty();
  Json out = Json::object();
  out["title"] = "Hand Details — #" + hand.hand_id;
  out["header"] = table + "  ·  " + details_stakes(hand) + "  ·  " + played_minute_text(hand) +
                  "  ·  Hand #" + hand.hand_id;
  out["summary"] = std::move(summary);
  out["players"] = std::move(players);
  out["raw_text"] = has_raw ? *hand.raw_text : std::string(NO_RAW_TEXT);
  // Left empty without a history, so the placeholder shown in raw_text is never offered as text to
  // copy.
  out["copy_text"] = has_raw ? *hand.raw_text : std::string();
  return out;
}

}  // namespace quillrake::core::replay
