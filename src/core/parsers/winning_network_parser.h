#pragma once

#include <string_view>

#include "core/parsers/parser_contract.h"
#include "models/hand.h"

namespace quillrake::core::parsers {

/// A Winning Network hand that cannot be read.
class WinningNetworkParseError : public HandParseError {
 public:
  using HandParseError::HandParseError;
};

/// Reads one hand of a Winning Network export (no-limit Hold'em cash and tournament tables). The
/// first two lines are the game line and the stakes-and-date line; later lines are tried against
/// the play-phase forms up to "** Summary **" and the pot, board and balance forms after it,
/// first fit deciding. A line no form fits is kept in `unmatched_lines`. Money is "$"; all-in
/// moves are recorded as the bet, call or raise they are. Keeps no state between calls.
class WinningNetworkParser {
 public:
  /// The hand with source "winning_network". Throws WinningNetworkParseError ("Empty hand text",
  /// "Hand header not recognised", "Stakes/date header line not recognised", "Unknown suit in
  /// card: <code>", "Unknown rank in card: <code>") or base::ValueError for a number that does not
  /// convert or a date that does not exist (an unknown month word included).
  models::Hand parse(std::string_view text) const;
};

/// The per-hand parse: one hand's text, read by a new WinningNetworkParser.
models::Hand parse_winning_network_hand_history(std::string_view text);

/// The per-file parse: hands start at "***** Hand History For Game " at a line start, an
/// unfinished last hand (no "** Summary **") is skipped, a failed hand becomes an entry named by
/// its game id or "chunk#N". Never throws.
FileParseResult parse_winning_network_hand_history_file(std::string_view text);

}  // namespace quillrake::core::parsers
