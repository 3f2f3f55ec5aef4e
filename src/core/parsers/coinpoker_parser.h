#pragma once

#include <string_view>

#include "core/parsers/parser_contract.h"
#include "models/hand.h"

namespace quillrake::core::parsers {

/// A CoinPoker hand that cannot be read.
class CoinPokerParseError : public HandParseError {
 public:
  using HandParseError::HandParseError;
};

/// Reads one hand of a CoinPoker export (cash tables only, every amount in "₮"). The first line
/// must be the header; later lines are tried against the play-phase forms up to the first
/// showdown marker, the show, collect and muck forms from there to "*** SUMMARY ***", and the pot
/// and recap forms after it, first fit deciding. A line no form fits is kept in
/// `unmatched_lines`. All-in moves are "Allin" actions; a "RETURN" is an "Uncalled Return".
/// Keeps no state between calls.
class CoinPokerParser {
 public:
  /// The hand with source "coinpoker", currency "₮" and the header's blinds. Throws
  /// CoinPokerParseError ("Empty hand text", "Hand header not recognised", "Unknown suit in card:
  /// <code>", "Unknown rank in card: <code>") or base::ValueError for a number, date or time that
  /// does not convert.
  models::Hand parse(std::string_view text) const;
};

/// The per-hand parse: one hand's text, read by a new CoinPokerParser.
models::Hand parse_coinpoker_hand_history(std::string_view text);

/// The per-file parse: hands start at "Hand #<digits>:" at a line start, an unfinished last hand
/// (no "*** SUMMARY ***") is skipped, a failed hand becomes an entry named by the digits after
/// "Hand #" (when a ":" follows them) or "chunk#N". Never throws.
FileParseResult parse_coinpoker_hand_history_file(std::string_view text);

}  // namespace quillrake::core::parsers
