#pragma once

#include <string_view>

#include "core/parsers/parser_contract.h"
#include "models/hand.h"

namespace quillrake::core::parsers {

/// An iPoker hand that cannot be read.
class ParseError : public HandParseError {
 public:
  using HandParseError::HandParseError;
};

/// Reads one hand of an iPoker text export. Before the summary a line is tried against HEADER
/// (anywhere in the line), SEAT, POST, DEALT, STREET, UNCALLED, ACTION, TABLE_INFO and TABLE_NAME
/// in that order; in the summary against POT, REVEAL and WINS. A line no form fits is kept in
/// `unmatched_lines`. Keeps no state between calls.
class IPokerParser {
 public:
  /// The hand with source "ipoker" and session type "cash". Throws ParseError "Hand header not
  /// recognised" without a header line, base::ValueError for a card, number or date that does not
  /// convert.
  models::Hand parse(std::string_view text) const;
};

/// The per-hand parse: one hand's text.
models::Hand parse_hand_history(std::string_view text);

/// The per-file parse: hands start at "GAME #" at a line start, an unfinished last hand (no
/// "*** SUMMARY ***") is skipped, a failed hand becomes an entry named by the digits after
/// "GAME #" or "chunk#N".
FileParseResult parse_hand_history_file(std::string_view text);

}  // namespace quillrake::core::parsers
