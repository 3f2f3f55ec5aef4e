#include "core/parsers/winning_network_parser.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/iso_datetime.h"
#include "core/parsers/line_match.h"
#include "core/parsers/stars_cards.h"
#include "core/parsers/stars_lines.h"
#include "models/sites.h"

// Winning Network quirks worth knowing:
// - Two header lines: "***** Hand History For Game <id> *****", then the stakes, the table kind
//   and the date ("Fri Mar 15 20:15:33 EDT 2024"; the clock is kept as printed, the zone ignored).
// - Names are followed straight by the verb, with no colon; amounts stand in parentheses and may
//   carry "$" (tournament chips carry none); cards are "[ Ah, Kd ]".
// - The summary pays through balance lines: a winner's "collected" figure is the gross amount,
//   and its "net" may be negative when a player wins a split or a small side pot but lost more.
// - There are no uncalled-bet lines; all-ins are printed as notices beside the action lines.

namespace quillrake::core::parsers {
namespace {

using Cards = std::vector<models::DisplayCard>;

constexpr std::string_view HAND_MARKER = "***** Hand History For Game ";
constexpr std::string_view SUMMARY_MARKER = "** Summary **";

constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

models::DisplayCard _card(std::string_view code) {
  return stars_card<WinningNetworkParseError>(code);
}

// The inside of a card bracket, cut at every ", ".
Cards _cards(std::string_view inner) {
  Cards cards;
  for (size_t pos = 0;;) {
    const size_t cut = inner.find(", ", pos);
    cards.push_back(_card(inner.substr(pos, cut == std::string_view::npos ? cut : cut - pos)));
    if (cut == std::string_view::npos) break;
    pos = cut + 2;
  }
  return cards;
}

bool is_word_byte(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_id_byte(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z'); }

// An optional "$" directly before an amount.
std::optional<std::string_view> eat_money(std::string_view& s) {
  std::string_view t = s;
  eat(t, "$");
  const auto amount = eat_amount(t);
  if (amount) s = t;
  return amount;
}

// "$" and an amount, where the dollar is required (buy-in, fee, rake).
std::optional<std::string_view> eat_dollars(std::string_view& s) {
  std::string_view t = s;
  if (!eat(t, "$")) return std::nullopt;
  const auto amount = eat_amount(t);
  if (amount) s = t;
  return amount;
}

// "[ <text> ]" at the front, the text holding no "]": the text.
std::optional<std::string_view> eat_bracket(std::string_view& s) {
  if (!s.starts_with("[ ")) return std::nullopt;
  const size_t close = s.find(']');
  if (close == std::string_view::npos || close < 4 || s[close - 1] != ' ') return std::nullopt;
  const std::string_view inner = s.substr(2, close - 3);
  s.remove_prefix(close + 1);
  return inner;
}

// A card bracket that is the whole of `s`.
std::optional<std::string_view> whole_bracket(std::string_view s) {
  const auto inner = eat_bracket(s);
  if (!inner || !s.empty()) return std::nullopt;
  return inner;
}

// "<card bracket> [ <description> ]" to the end: the cards' text.
std::optional<std::string_view> eat_shown_cards(std::string_view s) {
  const auto cards = eat_bracket(s);
  if (!cards || !eat(s, " ") || !s.starts_with("[ ") || !s.ends_with(" ]") || s.size() < 5)
    return std::nullopt;
  return cards;
}

// "***** Hand History For Game <id> *****" at the front: the id.
std::optional<std::string_view> eat_game_id(std::string_view& s) {
  std::string_view t = s;
  if (!eat(t, HAND_MARKER)) return std::nullopt;
  const auto id = eat_while(t, is_id_byte);
  if (!id || !eat(t, " *****")) return std::nullopt;
  s = t;
  return id;
}

struct Stakes {
  std::string_view small_blind, big_blind;
  bool tournament = false;
  std::string_view tournament_id, buy_in;
  std::optional<std::string_view> fee;
  std::string_view when;  // the date text as printed, for the error message
  std::string_view month, day, time, year;
};

// " - <weekday> <month> <day> <time> <zone> <year>", nothing after.
bool match_when(std::string_view s, Stakes& out) {
  if (!eat(s, " - ")) return false;
  const std::string_view when = s;
  const auto weekday = eat_while(s, is_word_byte);
  if (!weekday || !eat(s, " ")) return false;
  const auto month = eat_while(s, is_word_byte);
  if (!month || !eat(s, " ")) return false;
  const auto day = eat_digits(s);
  if (!day || !eat(s, " ")) return false;
  const auto time = eat_while(s, [](char c) { return is_ascii_digit(c) || c == ':'; });
  if (!time || !eat(s, " ")) return false;
  const auto zone = eat_while(s, is_word_byte);
  if (!zone || !eat(s, " ")) return false;
  const auto year = eat_digits(s);
  if (!year || !s.empty()) return false;
  out.when = when;
  out.month = *month;
  out.day = *day;
  out.time = *time;
  out.year = *year;
  return true;
}

// " (<text> Tournament #<id>) (Buyin $<buy-in>[ + $<fee>])" and the date part.
bool match_tournament(std::string_view s, Stakes& out) {
  if (!eat(s, " (")) return false;
  return shortest_name(s, " Tournament #",
                       [&](std::string_view r) {
                         const auto id = eat_digits(r);
                         if (!id || !eat(r, ") (Buyin ")) return false;
                         const auto buy_in = eat_dollars(r);
                         if (!buy_in) return false;
                         std::optional<std::string_view> fee;
                         {
                           std::string_view t = r;
                           if (eat(t, " + ") && (fee = eat_dollars(t))) r = t;
                         }
                         if (!eat(r, ")") || !match_when(r, out)) return false;
                         out.tournament = true;
                         out.tournament_id = *id;
                         out.buy_in = *buy_in;
                         out.fee = fee;
                         return true;
                       })
      .has_value();
}

// "<sb>/<bb> [Tourney ]Texas Holdem Game Table (NL)", the tournament part when present, the date.
std::optional<Stakes> match_stakes_line(std::string_view s) {
  Stakes out;
  const auto sb = eat_money(s);
  if (!sb || !eat(s, "/")) return std::nullopt;
  const auto bb = eat_money(s);
  if (!bb || !eat(s, " ")) return std::nullopt;
  eat(s, "Tourney ");
  if (!eat(s, "Texas Holdem Game Table (NL)")) return std::nullopt;
  out.small_blind = *sb;
  out.big_blind = *bb;
  if (match_tournament(s, out) || match_when(s, out)) return out;
  return std::nullopt;
}

std::string date_error(std::string_view when) {
  return "invalid date or time: '" + std::string(when) + "'";
}

// The printed date, the clock time as printed. An unknown month word is a date that does not
// convert, not January.
base::DateTime played_at(const Stakes& st) {
  base::DateTime dt;
  dt.month = 0;
  for (size_t i = 0; i < MONTHS.size(); ++i)
    if (st.month == MONTHS[i]) dt.month = static_cast<int>(i) + 1;
  if (dt.month == 0) throw base::ValueError(date_error(st.when));
  dt.year = to_int(st.year);
  dt.day = to_int(st.day);
  std::string_view time = st.time;
  int* fields[] = {&dt.hour, &dt.minute, &dt.second};
  for (size_t i = 0; i < 3; ++i) {
    const auto digits = eat_digits(time);
    if (!digits || (i < 2 && !eat(time, ":"))) throw base::ValueError(date_error(st.when));
    *fields[i] = to_int(*digits);
  }
  if (!time.empty() || !base::is_valid_datetime(dt)) throw base::ValueError(date_error(st.when));
  return dt;
}

// "<name> is all-In." or "<name> is all-in.".
bool is_all_in_notice(std::string_view line) {
  for (std::string_view tail : {" is all-In.", " is all-in."})
    if (line.size() > tail.size() && line.ends_with(tail)) return true;
  return false;
}

// "Creating Main Pot with ..." or "Creating Side Pot <n> with ...".
bool is_pot_creation(std::string_view line) {
  if (!eat(line, "Creating ")) return false;
  if (!eat(line, "Main Pot")) {
    if (!eat(line, "Side Pot ") || !eat_digits(line)) return false;
  }
  return line.starts_with(" with");
}

// "<name> could not respond in time.(disconnected)", or a cash-out offer or choice.
bool is_disconnect_or_cashout(std::string_view line) {
  constexpr std::string_view DISCONNECTED = " could not respond in time.(disconnected)";
  if (line.size() > DISCONNECTED.size() && line.ends_with(DISCONNECTED)) return true;
  for (std::string_view phrase :
       {" Cash-out Premium % is", " opted for cash-out", " probabilty is", " Cashout Amount is"}) {
    const size_t at = line.find(phrase, 1);
    if (at != std::string_view::npos) return true;
  }
  return false;
}

struct Table {
  std::string_view name, button;
};

// "Table <name> (Real Money) -- Seat <n> is the button".
std::optional<Table> match_table(std::string_view line) {
  Table out;
  if (!eat(line, "Table ")) return std::nullopt;
  const auto name = shortest_name(line, " (Real Money) -- Seat ", [&](std::string_view r) {
    const auto button = eat_digits(r);
    if (!button || r != " is the button") return false;
    out.button = *button;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

struct NamedAmount {
  std::string_view name, word, amount;
};

// "Seat <n>: <name> (<$?><stack>)": the name, the seat number as word and the stack.
std::optional<NamedAmount> match_seat(std::string_view line) {
  NamedAmount out;
  if (!eat(line, "Seat ")) return std::nullopt;
  const auto seat = eat_digits(line);
  if (!seat || !eat(line, ": ")) return std::nullopt;
  out.word = *seat;
  const auto name = shortest_name(line, " (", [&](std::string_view r) {
    const auto stack = eat_money(r);
    if (!stack || r != ")") return false;
    out.amount = *stack;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

// "<name> posts small blind|big blind|ante (<$?><amount>)".
std::optional<NamedAmount> match_post(std::string_view line) {
  NamedAmount out;
  const auto name = shortest_name(line, " posts ", [&](std::string_view r) {
    const auto what = eat_one_of(r, {"small blind", "big blind", "ante"});
    if (!what || !eat(r, " (")) return false;
    const auto amount = eat_money(r);
    if (!amount || r != ")") return false;
    out.word = *what;
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

struct Dealt {
  std::string_view name;
  std::optional<std::string_view> cards;
};

// "Dealt to <name>", optionally " [ <cards> ]".
std::optional<Dealt> match_dealt(std::string_view line) {
  if (!eat(line, "Dealt to ") || line.empty()) return std::nullopt;
  Dealt out{line, std::nullopt};
  if (!line.ends_with(" ]")) return out;
  // The bracket holds no "]" but its last, so it opens after any earlier "]": the first " [ "
  // from there gives the shortest name (a scan per blank would be quadratic on long lines).
  const size_t close = line.rfind(']', line.size() - 2);
  const size_t from = close == std::string_view::npos ? 1 : std::max<size_t>(close, 1);
  const size_t at = line.find(" [ ", from);
  if (at == std::string_view::npos) return out;
  if (const auto cards = whole_bracket(line.substr(at + 1))) {
    out.name = line.substr(0, at);
    out.cards = cards;
  }
  return out;
}

struct Street {
  std::string_view street, cards;
};

// "** Dealing Flop|Turn|River **", optional white space, ":", optional white space, a card bracket.
std::optional<Street> match_street(std::string_view line) {
  Street out;
  if (!eat(line, "** Dealing ")) return std::nullopt;
  const auto word = eat_one_of(line, {"Flop", "Turn", "River"});
  if (!word || !eat(line, " **")) return std::nullopt;
  skip_space(line);
  if (!eat(line, ":")) return std::nullopt;
  skip_space(line);
  const auto cards = whole_bracket(line);
  if (!cards) return std::nullopt;
  out.street = *word == "Flop"   ? models::Street::FLOP
               : *word == "Turn" ? models::Street::TURN
                                 : models::Street::RIVER;
  out.cards = *cards;
  return out;
}

constexpr std::pair<std::string_view, std::string_view> VERBS[] = {
    {"folds", models::ActionKind::FOLD},   {"checks", models::ActionKind::CHECK},
    {"calls", models::ActionKind::CALL},   {"bets", models::ActionKind::BET},
    {"raises", models::ActionKind::RAISE},
};

struct ActionLine {
  std::string_view name, kind;
  std::optional<std::string_view> amount;
};

// "<name> <verb>", optionally " [(]<$?><amount>[)]", optionally " to <$?><amount>", optional
// white space.
std::optional<ActionLine> match_action(std::string_view line) {
  ActionLine out;
  const auto name = shortest_name(line, " ", [&](std::string_view r) {
    std::string_view kind;
    for (const auto& [verb, k] : VERBS)
      if (eat(r, verb)) {
        kind = k;
        break;
      }
    if (kind.empty()) return false;
    std::optional<std::string_view> first, second;
    {
      std::string_view t = r;
      if (eat(t, " ")) {
        eat(t, "(");
        if ((first = eat_money(t))) {
          eat(t, ")");
          r = t;
        }
      }
    }
    {
      std::string_view t = r;
      if (eat(t, " to ") && (second = eat_money(t))) r = t;
    }
    skip_space(r);
    if (!r.empty()) return false;
    out.kind = kind;
    out.amount = kind == models::ActionKind::RAISE ? second : first;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

struct Pot {
  double total = 0.0;
  std::optional<double> rake;
};

// "Main Pot: ...": every pot figure summed, and the first dollar rake.
Pot read_pot_line(std::string_view line) {
  Pot out;
  for (size_t pos = 0; pos < line.size();) {
    std::string_view r = line.substr(pos);
    bool pot = eat(r, "Main Pot");
    if (!pot) pot = eat(r, "Side Pot ") && eat_digits(r);
    std::optional<std::string_view> amount;
    if (pot && eat(r, ": ") && (amount = eat_money(r))) {
      out.total += to_amount(*amount);
      pos = line.size() - r.size();
    } else {
      ++pos;
    }
  }
  for (size_t at = line.find("Rake: $"); at != std::string_view::npos;
       at = line.find("Rake: $", at + 1)) {
    std::string_view r = line.substr(at + 6);
    if (const auto rake = eat_dollars(r)) {
      out.rake = to_amount(*rake);
      break;
    }
  }
  return out;
}

// "<name> balance <$?><amount>, " and what `rest_fits` reads after it, with the shortest name.
template <class RestFits>
std::optional<std::string_view> match_balance(std::string_view line, RestFits&& rest_fits) {
  return shortest_name(line, " balance ", [&](std::string_view r) {
    return eat_money(r) && eat(r, ", ") && rest_fits(r);
  });
}

bool is_folded_or_sitting_out(std::string_view line) {
  return match_balance(line,
                       [](std::string_view r) {
                         if (r == "sits out") return true;
                         if (eat(r, "lost ")) {
                           if (!eat_money(r)) return false;
                         } else if (!eat(r, "didn't bet")) {
                           return false;
                         }
                         return r == " (folded)";
                       })
      .has_value();
}

struct Balance {
  std::string_view name;
  std::optional<std::string_view> collected;
  std::optional<std::string_view> cards;
};

// "... bet <$?><a>, collected <$?><c>, net <sign?><$?><n>", optionally followed directly by the
// shown cards. The net may be negative: a split or a small side pot still pays its collected
// amount.
std::optional<Balance> match_won(std::string_view line) {
  Balance out;
  const auto name = match_balance(line, [&](std::string_view r) {
    if (!eat(r, "bet ") || !eat_money(r) || !eat(r, ", collected ")) return false;
    const auto collected = eat_money(r);
    if (!collected || !eat(r, ", net ")) return false;
    const bool signed_first = eat_one_of(r, {"+", "-"}).has_value();
    std::string_view t = r;
    if (eat(t, "$") && !signed_first) eat_one_of(t, {"+", "-"});
    if (!eat_amount(t)) return false;
    r = t;
    std::optional<std::string_view> cards;
    if (!r.empty() && !(cards = eat_shown_cards(r))) return false;
    out.collected = *collected;
    out.cards = cards;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

// "... lost <$?><amount>" directly followed by the shown cards.
std::optional<Balance> match_lost(std::string_view line) {
  Balance out;
  const auto name = match_balance(line, [&](std::string_view r) {
    if (!eat(r, "lost ") || !eat_money(r)) return false;
    out.cards = eat_shown_cards(r);
    return out.cards.has_value();
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

}  // namespace

models::Hand WinningNetworkParser::parse(std::string_view text) const {
  const auto lines = prepare_lines(text);
  if (lines.size() < 2) throw WinningNetworkParseError("Empty hand text");
  std::string_view first = lines[0];
  const auto id = eat_game_id(first);
  if (!id || !first.empty()) throw WinningNetworkParseError("Hand header not recognised");
  const auto stakes = match_stakes_line(lines[1]);
  if (!stakes) throw WinningNetworkParseError("Stakes/date header line not recognised");

  models::Hand hand;
  hand.actions.reserve(lines.size());
  std::string street(models::Street::PREFLOP);
  bool in_summary = false;
  stars::KnownCards known;

  const auto add_action = [&](std::string_view name, std::string_view kind,
                              std::optional<std::string_view> amount) {
    stars::add_action(hand, street, name, kind, amount);
  };

  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line == "** Dealing down cards **" || is_all_in_notice(line)) continue;
    if (line == SUMMARY_MARKER) {
      in_summary = true;
      continue;
    }
    if (is_pot_creation(line) || is_disconnect_or_cashout(line)) continue;

    if (in_summary) {
      if (line.starts_with("Main Pot: ")) {
        const Pot pot = read_pot_line(line);
        hand.total_pot = pot.total;
        if (pot.rake) hand.rake = pot.rake;
      } else if (line.starts_with("Board: ") && whole_bracket(line.substr(7))) {
        if (hand.board.empty()) hand.board = _cards(*whole_bracket(line.substr(7)));
      } else if (is_folded_or_sitting_out(line)) {
        // Folded and sitting-out players collect nothing.
      } else if (auto won = match_won(line)) {
        const double collected = to_amount(*won->collected);
        if (collected != 0.0) hand.winnings.add(won->name, collected);
        if (won->cards) known.set(won->name, _cards(*won->cards));
      } else if (auto lost = match_lost(line)) {
        known.set(lost->name, _cards(*lost->cards));
      } else {
        hand.unmatched_lines.emplace_back(line);
      }
      continue;
    }

    if (auto table = match_table(line)) {
      hand.table_name = std::string(table->name);
      hand.button_seat = to_int(table->button);
    } else if (auto seat = match_seat(line)) {
      hand.players.push_back(
          {std::string(seat->name), to_int(seat->word), to_amount(seat->amount), {}});
    } else if (line.starts_with("Total number of players")) {
      // The count is not used.
    } else if (auto post = match_post(line)) {
      if (post->word != "ante")
        add_action(
            post->name,
            post->word == "small blind" ? models::ActionKind::POST_SB : models::ActionKind::POST_BB,
            post->amount);
    } else if (auto dealt = match_dealt(line)) {
      if (dealt->cards) known.set(dealt->name, _cards(*dealt->cards));
    } else if (auto st = match_street(line)) {
      street = std::string(st->street);
      for (auto& card : _cards(st->cards)) hand.board.push_back(std::move(card));
    } else if (auto action = match_action(line)) {
      add_action(action->name, action->kind, action->amount);
    } else {
      hand.unmatched_lines.emplace_back(line);
    }
  }

  known.give_to(hand.players);
  hand.hand_id = std::string(*id);
  hand.game_type = "Texas Hold'em";
  hand.currency = "$";
  hand.small_blind = to_amount(stakes->small_blind);
  hand.big_blind = to_amount(stakes->big_blind);
  hand.played_at = played_at(*stakes);
  hand.raw_text = std::string(text);
  hand.source = std::string(models::SiteKey::WINNING_NETWORK);
  if (stakes->tournament) {
    hand.session_type = "tournament";
    hand.tournament_id = std::string(stakes->tournament_id);
    hand.buy_in = to_amount(stakes->buy_in);
    hand.fee = stakes->fee ? to_amount(*stakes->fee) : 0.0;
  }
  return hand;
}

models::Hand parse_winning_network_hand_history(std::string_view text) {
  return WinningNetworkParser{}.parse(text);
}

FileParseResult parse_winning_network_hand_history_file(std::string_view text) {
  static const TextFormat format{starts_with_marker(std::string(HAND_MARKER)),
                                 std::string(SUMMARY_MARKER),
                                 [](std::string_view piece) -> std::optional<std::string> {
                                   if (const auto id = eat_game_id(piece)) return std::string(*id);
                                   return std::nullopt;
                                 }};
  return parse_text_file(text, format, [](std::string_view piece) {
    return parse_winning_network_hand_history(piece);
  });
}

}  // namespace quillrake::core::parsers
