#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/sqlite.h"
#include "models/hand.h"

namespace quillrake::database {

/// The hand stored under `hand_id`, rebuilt from its hands, hand_players and actions rows.
std::optional<models::Hand> load_hand(Connection& conn, const std::string& hand_id);

/// Hand id -> hand for the stored ones among `hand_ids` (batches of 500 ids per statement).
std::map<std::string, models::Hand> load_hands_bulk(Connection& conn,
                                                    const std::vector<std::string>& hand_ids);

/// Hand id -> (actions in order, name -> winnings) for every requested id; an id with no
/// stored rows maps to empty values.
std::map<std::string, std::pair<std::vector<models::Action>, models::NameAmounts>>
load_actions_and_winnings(Connection& conn, const std::vector<std::string>& hand_ids);

/// Up to `window` stored hands whose row id is above `after`, in rowid order, with the last row
/// id read (`after` when there are none).
std::pair<std::vector<models::Hand>, long long> load_stored_window(Connection& conn,
                                                                   long long after, size_t window);

/// Every stored hand in rowid order, read in windows of `window` hands so memory stays bounded;
/// `sink` is called once per window.
void for_each_stored_hand(Connection& conn, size_t window,
                          const std::function<void(std::vector<models::Hand>&&)>& sink);

/// Decodes a stored JSON list of card texts ("[]", empty or null give an empty list).
std::vector<models::DisplayCard> decode_cards(const std::optional<std::string>& json);

}  // namespace quillrake::database
