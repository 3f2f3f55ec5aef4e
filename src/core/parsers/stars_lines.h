#pragma once

// Line forms shared by the PokerStars-style exports (PokerStars and GGPoker print the same table,
// seat, post, deal, street, uncalled, show and action lines; only their currency symbols and a
// few endings differ). Every matcher must cover the whole trimmed line, returns views into it and
// leaves amounts and card codes as text, so matching never throws: the caller converts what it
// keeps. Names are the shortest text that lets the rest of the form fit.

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/text.h"
#include "core/parsers/line_match.h"
#include "models/hand.h"

namespace quillrake::core::parsers::stars {

/// How a format prints money: the currency symbols it accepts, tried in order, and whether the
/// digits of an amount may be grouped in threes with commas (tournament chips: "45,152").
struct MoneyForm {
  std::span<const std::string_view> symbols;
  bool grouped_digits = false;
};

/// Consumes one of the format's currency symbols.
inline std::optional<std::string_view> eat_currency(std::string_view& s, const MoneyForm& money) {
  for (std::string_view c : money.symbols)
    if (eat(s, c)) return c;
  return std::nullopt;
}

/// Consumes an amount as the format prints it (eat_amount, or eat_grouped_amount when its digits
/// may be grouped).
inline std::optional<std::string_view> eat_money(std::string_view& s, const MoneyForm& money) {
  return money.grouped_digits ? eat_grouped_amount(s) : eat_amount(s);
}

/// Reads amount text that eat_money took; throws base::ValueError as to_amount does.
inline double to_money(std::string_view text) { return to_grouped_amount(text); }

/// Consumes a card code as printed: a run without blanks or brackets ("Ah", also "1h" or "Xx",
/// which fail only when converted).
std::optional<std::string_view> eat_card_code(std::string_view& s);

/// Consumes a run-of-the-board label: "FIRST ", "SECOND " or "THIRD ".
std::optional<std::string_view> eat_run_label(std::string_view& s);

/// "Table '<name>' <size>-max Seat #<button> is the button".
struct TableLine {
  std::string_view name, size, button;
};
std::optional<TableLine> match_table(std::string_view line);

/// "Seat <n>: <name> (<currency?><stack> in chips)" followed by exactly one of `endings` (an
/// empty ending for nothing after the parenthesis); `ending` says which.
struct SeatLine {
  std::string_view seat, name, stack, ending;
};
std::optional<SeatLine> match_seat(std::string_view line, const MoneyForm& money,
                                   std::initializer_list<std::string_view> endings);

/// "<name>: posts small blind|big blind <currency?><amount>" followed by one of `endings`.
struct PostLine {
  std::string_view name;
  bool big_blind = false;
  std::string_view amount, ending;
};
/// `colon`, when given, is the line's find_name_colon and spares the name search.
std::optional<PostLine> match_post(std::string_view line, const MoneyForm& money,
                                   std::initializer_list<std::string_view> endings,
                                   const NameColon& colon = {});

/// Two card codes as printed.
using CodePair = std::pair<std::string_view, std::string_view>;

/// "Dealt to <name>", optionally " [<card> <card>]". Any other bracket makes the whole rest the
/// name (a name-only deal line, as Omaha's four cards read).
struct DealtLine {
  std::string_view name;
  std::optional<CodePair> cards;
};
std::optional<DealtLine> match_dealt(std::string_view line);

/// "*** [FIRST |SECOND |THIRD ]FLOP|TURN|RIVER *** [<cards>]", optionally " [<new cards>]".
struct StreetLine {
  std::string_view run;     ///< "" without a run label
  std::string_view street;  ///< "FLOP", "TURN" or "RIVER"
  std::string_view cards;
  std::optional<std::string_view> new_cards;
  /// The board cards this line adds: none for a second or third run, else the new cards when
  /// printed, else the bracket's cards. Split at white space.
  std::vector<std::string_view> added_codes() const;
  /// Calls `take(code)` for each of added_codes() in order, without building the list.
  template <class Take>
  void each_added_code(Take&& take) const;
};

template <class Take>
void StreetLine::each_added_code(Take&& take) const {
  if (run == "SECOND " || run == "THIRD ") return;
  const std::string_view text = new_cards ? *new_cards : cards;
  // Split at white space as str.split() does.
  size_t start = 0, pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    // ASCII bytes, nearly all of them, need no decoding.
    const auto byte = static_cast<unsigned char>(text[pos]);
    bool space = false;
    if (byte < 0x80) {
      ++next;
      space = base::is_space(byte);
    } else {
      space = base::is_space(base::next_code_point(text, next));
    }
    if (space) {
      if (pos > start) take(text.substr(start, pos - start));
      start = next;
    }
    pos = next;
  }
  if (pos > start) take(text.substr(start, pos - start));
}
std::optional<StreetLine> match_street(std::string_view line);

/// A name with the amount text of its line.
struct NamedAmount {
  std::string_view name, amount;
};

/// "Uncalled bet (<currency?><amount>) returned to <name>".
std::optional<NamedAmount> match_uncalled(std::string_view line, const MoneyForm& money);

/// "<name>: shows [<card> <card>]", optionally white space and "(<text>)".
struct ShowsLine {
  std::string_view name;
  CodePair cards;
};
std::optional<ShowsLine> match_shows(std::string_view line, const NameColon& colon = {});

/// "<name>: folds|checks|calls|bets|raises", optionally a blank, a currency symbol and an amount,
/// optionally " to ", a currency symbol and a second amount, optionally " and is all-in".
/// `kind` is the ActionKind text; `amount` is the figure after " to " for a raise (absent without
/// one) and the first figure for the other verbs. The all-in ending is dropped.
struct ActionLine {
  std::string_view name, kind;
  std::optional<std::string_view> amount;
};
std::optional<ActionLine> match_action(std::string_view line, const MoneyForm& money,
                                       const NameColon& colon = {});

/// True when the line is a name (one or more characters) followed by exactly `suffix`.
inline bool is_name_then(std::string_view line, std::string_view suffix) {
  return line.size() > suffix.size() && has_at(line, line.size() - suffix.size(), suffix);
}

/// Summary lines that add nothing: "[FIRST |SECOND |THIRD ]Board [...", "Seat ...",
/// "Hand was run ...".
bool is_summary_recap(std::string_view line);

/// The date and time text of a header.
struct DateTimeText {
  std::string_view date, time;
};
/// Consumes "<YYYY/MM/DD> <digits and colons>" from the front of `s`.
std::optional<DateTimeText> eat_date_time(std::string_view& s);

/// The hand id of a header: everything up to (not including) the first ":" of the line, at least
/// one character. Consumed from the front of `s`; nullopt without a ":" on the line.
std::optional<std::string_view> eat_id_to_colon(std::string_view& s);

/// What a cash or tournament header line gives, as text.
struct HeaderText {
  bool tournament = false;
  std::string_view hand_id, game, currency, small_blind, big_blind, date, time;
  std::string_view tournament_id;
  /// Absent when a tournament header prints no buy-in; the fee only with a buy-in.
  std::optional<std::string_view> buy_in, fee;
};

/// Consumes ": Tournament #<id>, <cur><buy-in>[+<cur><fee>]" into `h`; false when it does not
/// fit.
bool eat_tournament_buy_in(std::string_view& s, const MoneyForm& money, HeaderText& h);

/// Consumes " - <YYYY/MM/DD> <digits and colons>", the end of every header, into `h`.
bool eat_when(std::string_view& s, HeaderText& h);

/// The header's game-type text as stored: "Texas Hold'em" for any text containing "Hold'em",
/// else "Omaha" for text containing "Omaha", else the text as printed.
std::string_view game_type_of(std::string_view printed);

/// Reads a "YYYY/MM/DD" date and an "H:M:S" time (one or two digits each). Throws
/// base::ValueError "invalid date or time: '<date> <time>'" for a missing field or an
/// impossible date or time.
base::DateTime read_date_hms(std::string_view date, std::string_view time);

/// The message of a date or time that does not convert.
std::string date_time_error(std::string_view date, std::string_view time);

/// Hole cards by player name; a later line for a name replaces an earlier one.
class KnownCards {
 public:
  void set(std::string_view name, std::vector<models::DisplayCard> cards);
  /// Every seated player gets the cards known for its name; cards of unseated names are dropped.
  /// The cards are handed over: nothing is known afterwards.
  void give_to(std::vector<models::Player>& players);

 private:
  std::vector<std::pair<std::string, std::vector<models::DisplayCard>>> cards_;
};

/// Appends an action on `street`; `amount` is converted (absent stays absent).
void add_action(models::Hand& hand, std::string_view street, std::string_view name,
                std::string_view kind, std::optional<std::string_view> amount);

/// Fills the fields a header decides: id, game type, `played_at`, blinds (the first "Post SB" and
/// "Post BB" amounts when posted, so a short all-in post sets its blind, else the header's),
/// currency ("$" for every tournament), session type and the tournament's id, buy-in and fee (a
/// fee of 0 when only the buy-in is printed; both absent when the header prints no buy-in).
/// Amounts may group their digits with commas. Call after the actions are read.
void fill_from_header(models::Hand& hand, const HeaderText& header,
                      const base::DateTime& played_at);

}  // namespace quillrake::core::parsers::stars
