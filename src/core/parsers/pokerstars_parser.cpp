#include "core/parsers/pokerstars_parser.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/parsers/line_match.h"
#include "core/parsers/stars_cards.h"
#include "core/parsers/stars_lines.h"
#include "models/sites.h"

// PokerStars quirks worth knowing:
// - Zoom hands say "PokerStars Zoom Hand #"; old exports say "Game #" for "Hand #".
// - Tournament chips carry no currency symbol; a tournament's money is always taken as dollars.
// - A hand run two or three times prints "*** FIRST FLOP ***", "*** SECOND FLOP ***" ...; only
//   the first run's cards make the board, every run's collected lines count.
// - With several all-ins the pot line lists "Main pot", then "Side pot-1", "Side pot-2", ... and
//   the winners "collected ... from side pot-1".

namespace quillrake::core::parsers {
namespace {

using Cards = std::vector<models::DisplayCard>;

constexpr std::string_view HAND_MARKER = "PokerStars";
constexpr std::string_view SUMMARY_MARKER = "*** SUMMARY ***";
constexpr std::string_view HOLE_CARDS_MARKER = "*** HOLE CARDS ***";
constexpr std::array<std::string_view, 3> CURRENCY_SYMBOLS = {"$", "€", "£"};
constexpr stars::MoneyForm CURRENCIES{CURRENCY_SYMBOLS};

models::DisplayCard _card(std::string_view code) { return stars_card<PokerStarsParseError>(code); }

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// "PokerStars[ Zoom] Hand|Game #<id>" up to (not including) the first ":" of the line.
std::optional<std::string_view> eat_hand_id(std::string_view& s) {
  std::string_view t = s;
  if (!eat(t, HAND_MARKER)) return std::nullopt;
  eat(t, " Zoom");
  if (!eat(t, " ") || !eat_one_of(t, {"Hand", "Game"}) || !eat(t, " #")) return std::nullopt;
  const auto id = stars::eat_id_to_colon(t);
  if (id) s = t;
  return id;
}

using Header = stars::HeaderText;

// Optionally a blank and a currency code of capital letters ("USD"), read and not used.
void eat_currency_code(std::string_view& s) {
  std::string_view t = s;
  if (eat(t, " ") && eat_while(t, is_capital)) s = t;
}

// ": <game> (<cur><sb>/<cur><bb>[ USD]) - <date> <time>..." after the hand id.
bool match_cash_rest(std::string_view s, Header& h) {
  if (!eat(s, ":") || !eat_space(s)) return false;
  const auto game = shortest_name(s, " (", [&](std::string_view r) {
    const auto currency = stars::eat_currency(r, CURRENCIES);
    if (!currency) return false;
    const auto sb = eat_amount(r);
    if (!sb || !eat(r, "/") || !stars::eat_currency(r, CURRENCIES)) return false;
    const auto bb = eat_amount(r);
    if (!bb) return false;
    eat_currency_code(r);
    if (!eat(r, ")") || !stars::eat_when(r, h)) return false;
    h.currency = *currency;
    h.small_blind = *sb;
    h.big_blind = *bb;
    return true;
  });
  if (!game) return false;
  h.game = *game;
  return true;
}

// " <game> - Level <level> (<sb>/<bb>) - <date> <time>..." after the buy-in part.
bool match_level_rest(std::string_view s, Header& h) {
  if (!eat(s, " ")) return false;
  const auto game = shortest_name(s, " - Level ", [&](std::string_view r) {
    if (!eat_while(r, [](char c) { return c != ' ' && c != '\t'; }) || !eat(r, " (")) return false;
    const auto sb = eat_amount(r);
    if (!sb || !eat(r, "/")) return false;
    const auto bb = eat_amount(r);
    if (!bb || !eat(r, ")") || !stars::eat_when(r, h)) return false;
    h.small_blind = *sb;
    h.big_blind = *bb;
    return true;
  });
  if (!game) return false;
  h.game = *game;
  return true;
}

// ": Tournament #<id>, <cur><buy-in>[+<cur><fee>][ USD] <game> - Level ..." after the hand id.
bool match_tournament_rest(std::string_view s, Header& h) {
  if (!stars::eat_tournament_buy_in(s, CURRENCIES, h)) return false;
  // The currency code is optional and a game text may start with capitals: try both readings.
  std::string_view with_code = s;
  eat_currency_code(with_code);
  if (with_code.size() != s.size() && match_level_rest(with_code, h)) return true;
  return match_level_rest(s, h);
}

std::optional<Header> match_header(std::string_view line) {
  Header h;
  const auto id = eat_hand_id(line);
  if (!id) return std::nullopt;
  h.hand_id = *id;
  if (match_cash_rest(line, h)) return h;
  h = Header{};
  h.hand_id = *id;
  h.tournament = true;
  if (match_tournament_rest(line, h)) return h;
  return std::nullopt;
}

// Seat changes and connection notices: they change nothing in the hand.
constexpr std::string_view TABLE_EVENT_SUFFIXES[] = {": sits out",
                                                     ": is sitting out",
                                                     " is connected",
                                                     " is disconnected",
                                                     " has timed out",
                                                     " has timed out while disconnected",
                                                     " has timed out while being disconnected",
                                                     " leaves the table",
                                                     " will be allowed to play after the button"};

bool is_table_event(std::string_view line) {
  if (line.empty()) return false;
  // Every form ends in a known letter or a digit; most lines are ruled out by their last one.
  const auto ends_in = [&](std::initializer_list<size_t> which) {
    for (size_t i : which)
      if (stars::is_name_then(line, TABLE_EVENT_SUFFIXES[i])) return true;
    return false;
  };
  switch (line.back()) {
    case 't':
      return ends_in({0, 1, 4});
    case 'd':
      return ends_in({2, 3, 5, 6});
    case 'e':
      return ends_in({7});
    case 'n':
      return ends_in({8});
    default:
      break;
  }
  if (!is_ascii_digit(line.back())) return false;
  // "<name> joins the table at seat #<digits>": the digits run to the end, so the marker can only
  // sit right before the line's last run of digits.
  constexpr std::string_view JOINS = " joins the table at seat #";
  size_t digits_from = line.size();
  while (digits_from > 0 && is_ascii_digit(line[digits_from - 1])) --digits_from;
  return digits_from > JOINS.size() && line[digits_from - 1] == '#' &&
         has_at(line, digits_from - JOINS.size(), JOINS);
}

// "*** [FIRST |SECOND |THIRD ]SHOW DOWN ***".
bool is_showdown_marker(std::string_view line) {
  if (!eat(line, "*** ")) return false;
  stars::eat_run_label(line);
  return line == "SHOW DOWN ***";
}

// "<name>: posts the ante <cur?><amount>" or "<name>: posts small & big blinds <cur><amount>".
// A tournament's ante is chips, printed without a currency symbol.
bool is_ante_or_combined(std::string_view line, const NameColon& colon) {
  return shortest_name(line, ": posts ", colon,
                       [](std::string_view r) {
                         const auto what = eat_one_of(r, {"the ante ", "small & big blinds "});
                         if (!what) return false;
                         if (!stars::eat_currency(r, CURRENCIES) && *what != "the ante ")
                           return false;
                         return eat_amount(r) && r.empty();
                       })
      .has_value();
}

constexpr std::string_view CASHED_OUT = " cashed out the hand for ";
constexpr std::string_view COLLECTED = " collected ";

// Whether `sep` (which holds no ':') may occur in the line from 1 on. With the line's only ": "
// known, an occurrence lies wholly before that ':' or wholly after it, so two short looks decide.
// With `acts`, the text after the ": " fits the action form, whose words hold neither separator,
// so only the name is looked at.
bool may_hold(std::string_view line, const NameColon& colon, std::string_view sep, bool acts) {
  if (colon.pos == std::string_view::npos) return true;
  const std::string_view before = line.substr(0, colon.pos);
  if (before.size() > sep.size() && find_text(before, sep, 1) != std::string_view::npos)
    return true;
  if (acts) return false;
  const std::string_view after = line.substr(colon.pos + 1);
  return find_text(after, sep, 0) != std::string_view::npos;
}

// "<name> cashed out the hand for <cur><amount>", optionally " |" and anything.
std::optional<stars::NamedAmount> match_cashed_out(std::string_view line) {
  stars::NamedAmount out;
  const auto name = shortest_name(line, CASHED_OUT, [&](std::string_view r) {
    if (!stars::eat_currency(r, CURRENCIES)) return false;
    const auto amount = eat_amount(r);
    if (!amount || !(r.empty() || r.starts_with(" |"))) return false;
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

// "<name> collected <cur?><amount> from pot|main pot|side pot|side pot-<n>". The numbered side
// pots are printed when more than one side pot was played for.
std::optional<stars::NamedAmount> match_collected(std::string_view line) {
  stars::NamedAmount out;
  const auto name = shortest_name(line, COLLECTED, [&](std::string_view r) {
    stars::eat_currency(r, CURRENCIES);
    const auto amount = eat_amount(r);
    if (!amount || !eat(r, " from ")) return false;
    if (eat(r, "side pot-")) {
      if (!eat_digits(r) || !r.empty()) return false;
    } else if (r != "main pot" && r != "side pot" && r != "pot") {
      return false;
    }
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

bool is_no_show(std::string_view line) {
  return stars::is_name_then(line, ": doesn't show hand") ||
         stars::is_name_then(line, ": mucks hand");
}

// "<name>: folds [<card>]" or "<name>: folds [<card> <card>]".
struct FoldShow {
  std::string_view name;
  std::optional<stars::CodePair> cards;
};

std::optional<FoldShow> match_fold_show(std::string_view line, const NameColon& colon) {
  FoldShow out;
  const auto name = shortest_name(line, ": folds [", colon, [&](std::string_view r) {
    const auto first = stars::eat_card_code(r);
    if (!first) return false;
    if (r == "]") {
      out.cards.reset();
      return true;
    }
    if (!eat(r, " ")) return false;
    const auto second = stars::eat_card_code(r);
    if (!second || r != "]") return false;
    out.cards = stars::CodePair{*first, *second};
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

struct Pot {
  std::string_view total, rake;
};

// "Total pot <cur?><total>", any number of " Main pot <cur?><amount>." and
// " Side pot[-<n>] <cur?><amount>." parts, " | Rake <cur?><rake>" then anything.
std::optional<Pot> match_pot(std::string_view line) {
  Pot out;
  if (!eat(line, "Total pot ")) return std::nullopt;
  stars::eat_currency(line, CURRENCIES);
  const auto total = eat_amount(line);
  if (!total) return std::nullopt;
  out.total = *total;
  while (true) {
    std::string_view t = line;
    if (!eat(t, " Main pot ")) {
      if (!eat(t, " Side pot")) break;
      if (eat(t, "-") && !eat_digits(t)) break;
      if (!eat(t, " ")) break;
    }
    stars::eat_currency(t, CURRENCIES);
    // The amount's run swallows the part's closing "."; give it back.
    const auto amount = eat_amount(t);
    if (!amount || amount->size() < 2 || amount->back() != '.') break;
    line = t;
  }
  if (!eat(line, " | Rake ")) return std::nullopt;
  stars::eat_currency(line, CURRENCIES);
  const auto rake = eat_amount(line);
  if (!rake) return std::nullopt;
  out.rake = *rake;
  return out;
}

// Converts into a Player built straight in the list's storage: no temporary to move and destroy.
struct SeatedPlayer {
  const stars::SeatLine& line;
  operator models::Player() const {  // NOLINT: implicit on purpose, for emplace_back
    return {std::string(line.name), to_int(line.seat), to_amount(line.stack), {}};
  }
};

}  // namespace

models::Hand PokerStarsParser::parse(std::string_view text) const {
  LineCursor lines(text);
  std::string_view first_line;
  if (!lines.next(first_line)) throw PokerStarsParseError("Empty hand text");
  const auto header = match_header(first_line);
  if (!header) throw PokerStarsParseError("Hand header not recognised");

  models::Hand hand;
  // About one action per 64 bytes of hand text: enough for most hands without holding much
  // spare; a huge piece of text grows the list instead.
  hand.actions.reserve(std::min<size_t>(text.size() / 64 + 4, 512));
  hand.players.reserve(9);
  std::string street(models::Street::PREFLOP);
  bool in_summary = false;
  stars::KnownCards known_cards;
  const auto add_action = [&](std::string_view name, std::string_view kind,
                              std::optional<std::string_view> amount) {
    stars::add_action(hand, street, name, kind, amount);
  };
  const auto pair_cards = [](const stars::CodePair& codes) {
    return Cards{_card(codes.first), _card(codes.second)};
  };

  for (std::string_view line; lines.next(line);) {
    // The section markers all start with '*': other lines skip their three checks.
    if (line.front() == '*') {
      if (line == HOLE_CARDS_MARKER || is_showdown_marker(line)) continue;
      if (line == SUMMARY_MARKER) {
        in_summary = true;
        continue;
      }
    }
    // Every summary line from "Seat " on is a recap, table event or not: skip it at once.
    if (in_summary && has_at(line, 0, "Seat ")) continue;
    if (is_table_event(line)) continue;

    if (in_summary) {
      if (auto pot = match_pot(line)) {
        hand.total_pot = to_amount(pot->total);
        hand.rake = to_amount(pot->rake);
      } else if (!stars::is_summary_recap(line)) {
        hand.unmatched_lines.emplace_back(line);
      }
      continue;
    }

    // Each matcher below is tried only when the line's first and last characters and its ": "
    // allow its form: the order of the matchers still decides, the gates only skip ones that
    // cannot fit, so most lines meet one matcher.
    const char first = line.front();
    const char last = line.back();
    const bool amount_end = is_ascii_digit(last) || last == '.';
    // Of the forms tried before the deal and street lines only the posts need the ": ", and
    // they end in a digit, '.' or 'n': other lines look for it after those forms.
    const bool may_post = amount_end || last == 'n';
    NameColon colon;
    if (may_post) colon = find_name_colon(line);
    // For the "<name>: <word>..." forms: with the only ": " known, the word must follow it.
    const auto may_say = [&](std::string_view word) {
      if (colon.pos == std::string_view::npos) return !colon.none;
      return has_at(line, colon.pos + 2, word);
    };
    if (auto table = first == 'T' ? stars::match_table(line) : std::nullopt) {
      hand.table_name = std::string(table->name);
      hand.table_size = to_int(table->size);
      hand.button_seat = to_int(table->button);
    } else if (auto seat = first == 'S'
                               ? stars::match_seat(line, CURRENCIES, {"", " is sitting out"})
                               : std::nullopt) {
      if (seat->ending.empty()) hand.players.emplace_back(SeatedPlayer{*seat});
    } else if (auto post = may_post && may_say("posts ")
                               ? stars::match_post(line, CURRENCIES, {"", " and is all-in"}, colon)
                               : std::nullopt) {
      add_action(post->name,
                 post->big_blind ? models::ActionKind::POST_BB : models::ActionKind::POST_SB,
                 post->amount);
    } else if (amount_end && may_say("posts ") && is_ante_or_combined(line, colon)) {
      // Antes and combined blind posts are not actions.
    } else if (auto dealt = first == 'D' ? stars::match_dealt(line) : std::nullopt) {
      if (dealt->cards) known_cards.set(dealt->name, pair_cards(*dealt->cards));
    } else if (auto st = first == '*' ? stars::match_street(line) : std::nullopt) {
      street.assign(st->street);
      // Reserved at the first street line: a hand folded before the flop allocates no board.
      if (hand.board.capacity() == 0) hand.board.reserve(5);
      st->each_added_code([&](std::string_view code) { hand.board.push_back(_card(code)); });
    } else if (auto uncalled =
                   first == 'U' ? stars::match_uncalled(line, CURRENCIES) : std::nullopt) {
      add_action(uncalled->name, models::ActionKind::UNCALLED_RETURN, uncalled->amount);
    } else {
      if (!may_post) colon = find_name_colon(line);
      const bool one_colon = colon.pos != std::string_view::npos;
      // The action form is matched first (it is the commonest line left) but still decides
      // last: when it fits, the forms before it can only fit through their separator in the name.
      const char verb = one_colon && colon.pos + 2 < line.size() ? line[colon.pos + 2] : '\0';
      const bool may_act =
          one_colon ? verb == 'f' || verb == 'c' || verb == 'b' || verb == 'r' : !colon.none;
      const auto action = may_act ? stars::match_action(line, CURRENCIES, colon) : std::nullopt;
      const bool acts = one_colon && action;
      // An acting line with a short name holds neither separator (see may_hold).
      const bool may_hold_sep = !acts || colon.pos > COLLECTED.size();
      if (auto cashed = may_hold_sep && may_hold(line, colon, CASHED_OUT, acts)
                            ? match_cashed_out(line)
                            : std::nullopt) {
        hand.winnings.add(cashed->name, to_amount(cashed->amount));
      } else if (auto collected = (last == 't' || is_ascii_digit(last)) && may_hold_sep &&
                                          may_hold(line, colon, COLLECTED, acts)
                                      ? match_collected(line)
                                      : std::nullopt) {
        hand.winnings.add(collected->name, to_amount(collected->amount));
      } else if (last == 'd' && is_no_show(line)) {
        // A muck without cards tells nothing.
      } else if (auto shows = (last == ']' || last == ')') && may_say("shows [")
                                  ? stars::match_shows(line, colon)
                                  : std::nullopt) {
        known_cards.set(shows->name, pair_cards(shows->cards));
      } else if (auto fold = last == ']' && may_say("folds [") ? match_fold_show(line, colon)
                                                               : std::nullopt) {
        add_action(fold->name, models::ActionKind::FOLD, std::nullopt);
        if (fold->cards) known_cards.set(fold->name, pair_cards(*fold->cards));
      } else if (action) {
        add_action(action->name, action->kind, action->amount);
      } else {
        hand.unmatched_lines.emplace_back(line);
      }
    }
  }

  known_cards.give_to(hand.players);

  stars::fill_from_header(hand, *header, stars::read_date_hms(header->date, header->time));
  hand.raw_text.emplace(text);
  hand.source.emplace(models::SiteKey::POKERSTARS);
  return hand;
}

models::Hand parse_pokerstars_hand_history(std::string_view text) {
  return PokerStarsParser{}.parse(text);
}

FileParseResult parse_pokerstars_hand_history_file(std::string_view text) {
  static const TextFormat format{starts_with_marker(std::string(HAND_MARKER)),
                                 std::string(SUMMARY_MARKER),
                                 [](std::string_view piece) -> std::optional<std::string> {
                                   const auto id = eat_hand_id(piece);
                                   if (!id) return std::nullopt;
                                   return std::string(*id);
                                 }};
  return parse_text_file(
      text, format, [](std::string_view piece) { return parse_pokerstars_hand_history(piece); });
}

}  // namespace quillrake::core::parsers
