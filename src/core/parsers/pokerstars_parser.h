#pragma once

#include <string_view>

#include "core/parsers/parser_contract.h"
#include "models/hand.h"

namespace quillrake::core::parsers {

/// A PokerStars hand that cannot be read.
class PokerStarsParseError : public HandParseError {
 public:
  using HandParseError::HandParseError;
};

/// Reads one hand of a PokerStars export (ring, Zoom and tournament hands). The first line must
/// be a cash or tournament header; every later line is tried against the play-phase forms up to
/// "*** SUMMARY ***" and the summary forms after it, first fit deciding. A line no form fits is
/// kept in `unmatched_lines`. All-in moves are recorded as the bet, call or raise they are.
/// Keeps no state between calls.
class PokerStarsParser {
 public:
  /// The hand with source "pokerstars". Throws PokerStarsParseError ("Empty hand text", "Hand
  /// header not recognised", "Unknown suit in card: <code>", "Unknown rank in card: <code>") or
  /// base::ValueError for a number, date or time that does not convert.
  models::Hand parse(std::string_view text) const;
};

/// The per-hand parse: one hand's text, read by a new PokerStarsParser.
models::Hand parse_pokerstars_hand_history(std::string_view text);

/// The per-file parse: hands start at "PokerStars" at a line start, an unfinished last hand (no
/// "*** SUMMARY ***") is skipped, a failed hand becomes an entry named by the hand id of its
/// first line ("PokerStars[ Zoom] Hand|Game #<id>:") or "chunk#N". Never throws.
FileParseResult parse_pokerstars_hand_history_file(std::string_view text);

}  // namespace quillrake::core::parsers
