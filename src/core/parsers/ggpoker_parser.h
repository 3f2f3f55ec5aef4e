#pragma once

#include <string_view>

#include "core/parsers/parser_contract.h"
#include "models/hand.h"
#include "models/sites.h"

namespace quillrake::core::parsers {

/// The seat name a GGPoker-style export gives the exporting account. The same label stands for
/// the hero in the exports that rename opponents hand by hand ("ggpoker", "coinpoker",
/// "winning_network") when no hero name is given.
using models::GGPOKER_HERO_LABEL;

/// A GGPoker hand that cannot be read.
class GGParseError : public HandParseError {
 public:
  using HandParseError::HandParseError;
};

/// Reads one hand of a GGPoker export (cash and tournament hands). Like the PokerStars export,
/// but the pot is paid in a showdown phase (from "*** SHOWDOWN ***" or a run's "*** FIRST
/// SHOWDOWN ***"), early cash-outs pay through "Receives Cashout" lines, and only "$" and "€"
/// price a hand. Names are kept as printed. Keeps no state between calls.
class GGPokerParser {
 public:
  /// The hand with source "ggpoker". Throws GGParseError ("Empty hand text", "Hand header not
  /// recognised", "Unknown suit in card: <code>", "Unknown rank in card: <code>") or
  /// base::ValueError for a number, date or time that does not convert.
  models::Hand parse(std::string_view text) const;
};

/// The per-hand parse: one hand's text, read by a new GGPokerParser.
models::Hand parse_ggpoker_hand_history(std::string_view text);

/// The per-file parse: hands start at "Poker Hand #" at a line start, an unfinished last hand (no
/// "*** SUMMARY ***") is skipped, a failed hand becomes an entry named by the text between
/// "Poker Hand #" and the first ":" or "chunk#N". Never throws.
FileParseResult parse_ggpoker_hand_history_file(std::string_view text);

}  // namespace quillrake::core::parsers
