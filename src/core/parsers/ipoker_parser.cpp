/*
 * Reads iPoker hand text line by line: each small matcher recognises one line form and returns
 * views, and parse applies the first form that fits to the hand. The summary marker switches parse
 * to a second, shorter set of forms. Hole cards are gathered by player name during the loop and
 * attached to the seats afterwards. The header fields are converted last, once it is certain that
 * a header was found. parse_hand_history_file cuts an export into pieces and runs the same parse
 * on each.
 */
#include "core/parsers/ipoker_parser.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/iso_datetime.h"
#include "core/parsers/line_match.h"
#include "models/card_utils.h"
#include "models/sites.h"

namespace quillrake::core::parsers {
namespace {

using Cards = std::vector<models::DisplayCard>;

constexpr std::string_view HAND_MARKER = "GAME #";
constexpr std::string_view SUMMARY_MARKER = "*** SUMMARY ***";
constexpr std::string_view HOLE_CARDS_MARKER = "*** HOLE CARDS ***";

std::optional<std::string_view> eat_currency(std::string_view& s) {
  return eat_one_of(s, {"£", "€"});
}

// A card code: a run without blanks or brackets ("S8", "H10", "X"); checked when converted.
std::optional<std::string_view> eat_card_code(std::string_view& s) {
  return eat_while(s, [](char c) { return c != ' ' && c != '\t' && c != '[' && c != ']'; });
}

// Takes exactly n digits and leaves s untouched on failure. A longer run is not refused here: the
// digit left over makes the caller's next test fail, as the "5" of "20245-" does where a "-" is
// expected.
bool eat_exact_digits(std::string_view& s, size_t n) {
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!is_ascii_digit(s[i])) return false;
  s.remove_prefix(n);
  return true;
}

// "YYYY-MM-DD" or "MM-DD-YYYY".
std::optional<std::string_view> eat_date(std::string_view& s) {
  // Each layout is tried on a copy, so a failed try costs s nothing. "2024-03-15" fits the first
  // widths; "03-15-2024" fails them at its third byte, a "-", and fits the second.
  for (const auto& widths : {std::to_array<size_t>({4, 2, 2}), std::to_array<size_t>({2, 2, 4})}) {
    std::string_view t = s;
    if (eat_exact_digits(t, widths[0]) && eat(t, "-") && eat_exact_digits(t, widths[1]) &&
        eat(t, "-") && eat_exact_digits(t, widths[2])) {
      const auto date = s.substr(0, s.size() - t.size());
      s = t;
      return date;
    }
  }
  return std::nullopt;
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as word bytes without being
// decoded.
bool is_word_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         u >= 0x80;
}

struct Header {
  std::string_view hand_id, game_type, currency, small_blind, big_blind, date, time;
};

struct Stakes {
  std::string_view currency, small_blind, big_blind, date, time;
};

// The money-and-date tail of the header: "£0.01/£0.02 2024-03-15 20:15:33/GMT".
std::optional<Stakes> header_tail_at(std::string_view s) {
  // s is this function's own copy, so giving up halfway leaves the caller's position in the line
  // alone.
  Stakes t;
  std::optional<std::string_view> v;
  if (!(v = eat_currency(s))) return std::nullopt;
  t.currency = *v;
  if (!(v = eat_amount(s))) return std::nullopt;
  t.small_blind = *v;
  // The second currency symbol must be there but is not compared with the first, which is the one
  // kept.
  if (!eat(s, "/") || !eat_currency(s)) return std::nullopt;
  if (!(v = eat_amount(s))) return std::nullopt;
  t.big_blind = *v;
  if (!eat_space(s)) return std::nullopt;
  if (!(v = eat_date(s))) return std::nullopt;
  t.date = *v;
  if (!eat_space(s)) return std::nullopt;
  // Any run of digits and colons passes here. A time such as "20:15" still gives a header and is
  // refused later by split_time, so it ends in a ValueError and not in a missing header.
  if (!(v = eat_while(s, [](char c) { return is_ascii_digit(c) || c == ':'; })))
    return std::nullopt;
  t.time = *v;
  // Only the first byte of the zone is tested and the zone is not kept, so the hand stores the
  // clock time as printed.
  if (!eat(s, "/") || s.empty() || !is_word_byte(s.front())) return std::nullopt;
  return t;
}

// HEADER may stand anywhere in the line: "GAME #<id>", later the game type, later the stakes and
// the date. Each "further on" takes the earliest place that still lets the rest fit. Only the
// first "GAME #" with digits can match: any later one sees a subset of the same game types and
// tails, so one pass over the line decides.
std::optional<Header> match_header(std::string_view line) {
  size_t g = line.find(HAND_MARKER);
  std::optional<std::string_view> id;
  std::string_view rest;
  // A marker without digits is passed over: in "GAME #x GAME #12" the second one gives the id. On
  // the break, rest stands just behind the digits, where the search for the game type begins.
  for (; g != std::string_view::npos; g = line.find(HAND_MARKER, g + 1)) {
    rest = line.substr(g + HAND_MARKER.size());
    if ((id = eat_digits(rest))) break;
  }
  if (!id) return std::nullopt;
  // The earliest game type after the id; "Texas Hold'em" and "Omaha" cannot overlap, so a later
  // one starts after this one ends and leaves fewer places for the tail.
  std::optional<std::string_view> game;
  for (; !rest.empty(); rest.remove_prefix(1))
    if ((game = eat_one_of(rest, {"Texas Hold'em", "Omaha"}))) break;
  if (!game) return std::nullopt;
  // A currency sign whose tail does not fit is skipped like other text. In "Omaha €5 €0.01/€0.02
  // 2024-03-15 20:15:33/GMT" the first sign fails for want of a "/" and the second gives the
  // stakes.
  for (; !rest.empty(); rest.remove_prefix(1)) {
    const auto c = static_cast<unsigned char>(rest.front());
    if (c != 0xC2 && c != 0xE2) continue;  // first bytes of "£" and "€"
    if (auto t = header_tail_at(rest))
      return Header{*id, *game, t->currency, t->small_blind, t->big_blind, t->date, t->time};
  }
  return std::nullopt;
}

struct Seat {
  std::string_view seat, name, stack;
  bool dealer = false;
};

std::optional<Seat> match_seat(std::string_view line) {
  Seat seat;
  if (!eat(line, "Seat ")) return std::nullopt;
  const auto number = eat_digits(line);
  if (!number || !eat(line, ": ")) return std::nullopt;
  seat.seat = *number;
  std::string_view after;
  // A name may itself contain " (". For "Seat 3: Al (UK) (£5.00 in chips)" the first split leaves
  // "UK) ...", which has no currency sign, so the second is used and the name is "Al (UK)".
  const auto name = shortest_name(line, " (", [&](std::string_view r) {
    if (!eat_currency(r)) return false;
    const auto stack = eat_amount(r);
    if (!stack || !eat(r, " in chips)")) return false;
    seat.stack = *stack;
    after = r;
    return true;
  });
  if (!name) return std::nullopt;
  seat.name = *name;
  // Of the text behind the chips only a leading "DEALER" matters; anything else there is ignored
  // and does not stop the line from being a seat.
  skip_space(after);
  seat.dealer = after.starts_with("DEALER");
  return seat;
}

// Shared by four matchers. word stays empty for uncalled bets and wins, and amount stays unset for
// an action printed without a number.
struct NamedAmount {
  std::string_view name, word;
  std::optional<std::string_view> amount;
};

std::optional<NamedAmount> match_post(std::string_view line) {
  NamedAmount post;
  const auto name = shortest_name(line, ": Post ", [&](std::string_view r) {
    const auto blind = eat_one_of(r, {"SB", "BB"});
    if (!blind || !eat(r, " ") || !eat_currency(r)) return false;
    const auto amount = eat_amount(r);
    // The line must end with the amount; with more text behind it, this split is refused and the
    // next ": Post " is tried.
    if (!amount || !r.empty()) return false;
    post.word = *blind;
    post.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  post.name = *name;
  return post;
}

struct TwoCards {
  std::string_view name, first, second;
};

// code, " ", code, "]": the end of DEALT and REVEAL after their " [".
bool eat_two_codes(std::string_view& r, TwoCards& out) {
  const auto a = eat_card_code(r);
  if (!a || !eat(r, " ")) return false;
  const auto b = eat_card_code(r);
  if (!b || !eat(r, "]")) return false;
  out.first = *a;
  out.second = *b;
  return true;
}

std::optional<TwoCards> match_dealt(std::string_view line) {
  TwoCards dealt;
  if (!eat(line, "Dealt to ")) return std::nullopt;
  const auto name = shortest_name(
      line, " [", [&](std::string_view r) { return eat_two_codes(r, dealt) && r.empty(); });
  if (!name) return std::nullopt;
  dealt.name = *name;
  return dealt;
}

struct StreetLine {
  std::string_view street;
  std::vector<std::string_view> codes;
};

std::optional<StreetLine> match_street(std::string_view line) {
  StreetLine out;
  if (!eat(line, "*** ")) return std::nullopt;
  const auto street = eat_one_of(line, {"FLOP", "TURN", "RIVER"});
  if (!street || !eat(line, " *** [")) return std::nullopt;
  out.street = *street;
  // Reads codes until the closing bracket: "[S8 H10 C2]" gives three. Empty brackets, or a blank
  // just before "]", leave no code to read and refuse the whole line.
  while (true) {
    const auto code = eat_card_code(line);
    if (!code) return std::nullopt;
    out.codes.push_back(*code);
    if (eat(line, "]")) break;
    if (!eat_while(line, [](char c) { return c == ' '; })) return std::nullopt;
  }
  if (!line.empty()) return std::nullopt;
  return out;
}

std::optional<NamedAmount> match_uncalled(std::string_view line) {
  NamedAmount out;
  if (!eat(line, "Uncalled bet (") || !eat_currency(line)) return std::nullopt;
  out.amount = eat_amount(line);
  // The name is the last thing on the line and takes all that remains, so no separator search is
  // needed; an empty remainder is refused.
  if (!out.amount || !eat(line, ") returned to ") || line.empty()) return std::nullopt;
  out.name = line;
  return out;
}

// Text after the action word: nothing, or optional white space, a currency symbol and the amount.
bool eat_optional_amount(std::string_view r, std::optional<std::string_view>& amount) {
  // "Fold" leaves nothing and succeeds with amount unset; "Call £0.02" leaves " £0.02" and sets
  // it. Anything left after the amount refuses the line.
  if (r.empty()) return true;
  skip_space(r);
  if (!eat_currency(r)) return false;
  const auto a = eat_amount(r);
  if (!a || !r.empty()) return false;
  amount = *a;
  return true;
}

std::optional<NamedAmount> match_action(std::string_view line) {
  NamedAmount out;
  const auto name = shortest_name(line, ": ", [&](std::string_view r) {
    // The order matters: eat_one_of takes the first word that fits, so with "Raise" ahead of
    // "Raise (NF)" the rest would start with " (NF)" and be refused as an amount.
    const auto word =
        eat_one_of(r, {"Fold", "Check", "Call", "Bet", "Raise (NF)", "Raise", "Allin"});
    if (!word) return false;
    std::optional<std::string_view> amount;
    if (!eat_optional_amount(r, amount)) return false;
    // Both spellings are stored as "Raise", so readers of the actions meet one kind.
    out.word = *word == "Raise (NF)" ? std::string_view("Raise") : *word;
    out.amount = amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

std::optional<std::string_view> match_table_info(std::string_view line) {
  // Whatever follows the size digits is ignored.
  if (!eat(line, "Table Info: Size: ")) return std::nullopt;
  return eat_digits(line);
}

std::optional<std::string_view> match_table_name(std::string_view line) {
  if (!eat(line, "Table ")) return std::nullopt;
  // A comma inside the name is no obstacle. "Table A, B, 12" fails at the first comma, because "B,
  // 12" is not a number, and gives "A, B" at the second.
  return shortest_name(line, ",", [](std::string_view r) {
    skip_space(r);
    return eat_digits(r) && r.empty();
  });
}

struct Pot {
  std::string_view pot;
  std::optional<std::string_view> rake;
};

std::optional<Pot> match_pot(std::string_view line) {
  Pot out;
  if (!eat(line, "Total pot ") || !eat_currency(line)) return std::nullopt;
  const auto pot = eat_amount(line);
  if (!pot) return std::nullopt;
  out.pot = *pot;
  // The rake part is optional, but whatever follows the pot must be exactly that part, or the line
  // is refused.
  if (line.empty()) return out;
  if (!eat(line, " Rake ") || !eat_currency(line)) return std::nullopt;
  out.rake = eat_amount(line);
  if (!out.rake || !line.empty()) return std::nullopt;
  return out;
}

std::optional<TwoCards> match_reveal(std::string_view line) {
  TwoCards out;
  const auto name = shortest_name(line, ": ", [&](std::string_view r) {
    if (!eat_one_of(r, {"Shows", "Mucks"}) || !eat(r, " [")) return false;
    if (!eat_two_codes(r, out)) return false;
    // Text may follow the cards if white space separates it, whereas a dealt line must end at the
    // bracket.
    return r.empty() || eat_space(r);
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

std::optional<NamedAmount> match_wins(std::string_view line) {
  NamedAmount out;
  const auto name = shortest_name(line, ": wins", [&](std::string_view r) {
    // The board wording is tried on a copy, and r moves on only when all of it fits. Both "bob:
    // wins £2.00" and "bob: wins first board £2.00" then continue at the blank before the amount.
    std::string_view board = r;
    if (eat(board, " ") && eat_one_of(board, {"first", "second"}) && eat(board, " board"))
      r = board;
    if (!eat(r, " ") || !eat_currency(r)) return false;
    const auto amount = eat_amount(r);
    if (!amount || !r.empty()) return false;
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

// A code for which the conversion yields no card is left out, so the result can be shorter than
// the list passed in.
Cards convert_codes(std::initializer_list<std::string_view> codes) {
  Cards cards;
  for (std::string_view c : codes)
    if (auto card = models::hh_card_to_display(c)) cards.push_back(std::move(*card));
  return cards;
}

// Keeps one entry per name and lets the latest cards win, so a reveal in the summary replaces what
// a dealt line gave.
void set_cards(std::vector<std::pair<std::string, Cards>>& known, std::string_view name,
               Cards cards) {
  for (auto& [n, c] : known)
    if (n == name) {
      c = std::move(cards);
      return;
    }
  known.emplace_back(std::string(name), std::move(cards));
}

// Strict "H:M:S" with one or two digits each, as the time was printed.
bool split_time(std::string_view time, int& h, int& m, int& s) {
  int* fields[] = {&h, &m, &s};
  for (size_t i = 0; i < 3; ++i) {
    // eat_digits takes the whole run, so "120" is refused for its three digits and not split.
    // "9:05:00" gives 9, 5 and 0; ranges are left to the check in played_at.
    const auto digits = eat_digits(time);
    if (!digits || digits->size() > 2) return false;
    *fields[i] = to_int(*digits);
    if (i < 2 && !eat(time, ":")) return false;
  }
  return time.empty();
}

base::DateTime played_at(std::string_view date, std::string_view time) {
  // The fixed positions rely on eat_date having accepted the text, which guarantees ten bytes in
  // one of two layouts. The byte at index 2 is "-" only when the month comes first.
  const auto num = [&](size_t pos, size_t len) { return to_int(date.substr(pos, len)); };
  base::DateTime dt;
  if (date[2] == '-') {  // month-day-year
    dt.month = num(0, 2);
    dt.day = num(3, 2);
    dt.year = num(6, 4);
  } else {
    dt.year = num(0, 4);
    dt.month = num(5, 2);
    dt.day = num(8, 2);
  }
  // split_time must run first, since it fills the time fields that the validity check reads. The
  // header form only counts digits, so a month of 13 gets as far as this.
  if (!split_time(time, dt.hour, dt.minute, dt.second) || !base::is_valid_datetime(dt))
    throw base::ValueError("invalid date or time: '" + std::string(date) + " " + std::string(time) +
                           "'");
  return dt;
}

}  // namespace

models::Hand IPokerParser::parse(std::string_view text) const {
  models::Hand hand;
  // Actions met before the first street line, the blinds included, belong to this street.
  std::string street(models::Street::PREFLOP);
  bool in_summary = false;
  std::optional<Header> header;
  std::vector<std::pair<std::string, Cards>> known_cards;

  // Captures street by reference, so an action is stamped with the street reached when its line is
  // read.
  const auto add_action = [&](std::string_view name, std::string_view kind,
                              std::optional<std::string_view> amount) {
    std::optional<double> value;
    if (amount) value = to_amount(*amount);
    hand.actions.push_back({street, std::string(name), std::string(kind), value});
  };

  for (std::string_view line : prepare_lines(text)) {
    // Changes no state, as the street is already set; skipping it keeps the marker out of
    // unmatched_lines.
    if (line == HOLE_CARDS_MARKER) continue;
    if (line == SUMMARY_MARKER) {
      in_summary = true;
      continue;
    }
    // From the marker to the end of the text only the summary forms are tried, and nothing
    // switches back.
    if (in_summary) {
      if (auto pot = match_pot(line)) {
        hand.total_pot = to_amount(pot->pot);
        hand.rake = pot->rake ? to_amount(*pot->rake) : 0.0;
      } else if (auto reveal = match_reveal(line)) {
        // A hidden card is printed as "X". Such a line is skipped whole, so it cannot overwrite
        // cards already known for that player.
        if (reveal->first != "X" && reveal->second != "X")
          set_cards(known_cards, reveal->name, convert_codes({reveal->first, reveal->second}));
      } else if (auto wins = match_wins(line)) {
        // Adds instead of setting, because a player may win on both boards: lines of £2.00 and
        // £1.50 make 3.50.
        hand.winnings.add(wins->name, to_amount(*wins->amount));
      } else {
        hand.unmatched_lines.emplace_back(line);
      }
      continue;
    }
    if (auto h = match_header(line)) {
      // A later header line replaces an earlier one. The views are read after the loop, so the
      // lines must point into text and not into storage that ends with the loop.
      header = h;
    } else if (auto seat = match_seat(line)) {
      const int number = to_int(seat->seat);
      hand.players.push_back({std::string(seat->name), number, to_amount(seat->stack), {}});
      if (seat->dealer) hand.button_seat = number;
    } else if (auto post = match_post(line)) {
      add_action(post->name,
                 post->word == "SB" ? models::ActionKind::POST_SB : models::ActionKind::POST_BB,
                 post->amount);
    } else if (auto dealt = match_dealt(line)) {
      if (dealt->first != "X" && dealt->second != "X")
        set_cards(known_cards, dealt->name, convert_codes({dealt->first, dealt->second}));
    } else if (auto st = match_street(line)) {
      street = std::string(st->street);
      // Codes are appended, so the board grows street by street in the order printed.
      for (std::string_view code : st->codes)
        if (auto card = models::hh_card_to_display(code)) hand.board.push_back(std::move(*card));
    } else if (auto uncalled = match_uncalled(line)) {
      add_action(uncalled->name, models::ActionKind::UNCALLED_RETURN, uncalled->amount);
    } else if (auto action = match_action(line)) {
      add_action(action->name, action->word, action->amount);
    } else if (auto size = match_table_info(line)) {
      hand.table_size = to_int(*size);
    } else if (auto table = match_table_name(line)) {
      hand.table_name = std::string(*table);
    } else if (!line.starts_with("Table ")) {
      // A line that starts with "Table " but fits neither table form is dropped without being
      // recorded.
      hand.unmatched_lines.emplace_back(line);
    }
  }

  // Checked only after the loop, since the header need not be the first line, and before the
  // header is dereferenced below.
  if (!header) throw ParseError("Hand header not recognised");
  // Done after the loop because reveals come later than seats. Cards for a name that has no seat
  // are dropped.
  for (models::Player& p : hand.players)
    for (const auto& [name, cards] : known_cards)
      if (name == p.name) p.hole_cards = cards;

  hand.hand_id = std::string(header->hand_id);
  hand.game_type = std::string(header->game_type);
  hand.currency = std::string(header->currency);
  hand.small_blind = to_amount(header->small_blind);
  hand.big_blind = to_amount(header->big_blind);
  hand.played_at = played_at(header->date, header->time);
  hand.raw_text = std::string(text);
  hand.source = std::string(models::SiteKey::IPOKER);
  return hand;
}

models::Hand parse_hand_history(std::string_view text) { return IPokerParser{}.parse(text); }

FileParseResult parse_hand_history_file(std::string_view text) {
  // Built once, on the first call, and reused by later ones.
  static const TextFormat format{
      starts_with_marker(std::string(HAND_MARKER)), std::string(SUMMARY_MARKER),
      [](std::string_view piece) { return digits_after(piece, HAND_MARKER); }};
  return parse_text_file(text, format,
                         [](std::string_view piece) { return parse_hand_history(piece); });
}

}  // namespace quillrake::core::parsers
