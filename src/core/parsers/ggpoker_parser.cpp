#include "core/parsers/ggpoker_parser.h"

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

// GGPoker quirks worth knowing:
// - Opponents get a new short label every hand; only "Hero" names the same person twice.
// - Pots are paid after "*** SHOWDOWN ***" even when nobody showed; a run-it-twice hand pays
//   each run under "*** FIRST SHOWDOWN ***", "*** SECOND SHOWDOWN ***".
// - An early cash-out pays the insured player through "Receives Cashout ($x)"; the other
//   cash-out notices move no money.
// - The tournament level is glued to its word, and mostly to its blinds too: "Level10(250/500)",
//   also "Level10 (250/500)".
// - Real tournament headers name the tournament where a buy-in might stand, and print no buy-in:
//   "Tournament #9876543, Sunday Special $55 [Turbo], $100K GTD Hold'em No Limit - Level12 ...".
//   The name can hold "$", ",", "#", ":", brackets and digits; the game is the last game text.
// - Amounts group their digits, tournament chips and cash alike: "(45,152 in chips)",
//   "raises 2,000 to 4,000", "($12,345.50 in chips)", "Total pot $1,000 | Rake $3".
// - A tournament's pot line names no rake: "Total pot 1,110".

namespace quillrake::core::parsers {
namespace {

using Cards = std::vector<models::DisplayCard>;

constexpr std::string_view HAND_MARKER = "Poker Hand #";
constexpr std::string_view SUMMARY_MARKER = "*** SUMMARY ***";
constexpr std::string_view HOLE_CARDS_MARKER = "*** HOLE CARDS ***";
constexpr std::array<std::string_view, 2> CURRENCY_SYMBOLS = {"$", "€"};
// Every amount of a hand may group its digits with commas.
constexpr stars::MoneyForm CURRENCIES{CURRENCY_SYMBOLS, true};
// Where the game text of a named tournament's header begins: its last occurrence of one of these.
constexpr std::array<std::string_view, 2> GAME_WORDS = {"Hold'em", "Omaha"};

models::DisplayCard _card(std::string_view code) { return stars_card<GGParseError>(code); }

enum class Phase { play, showdown, summary };

// "Poker Hand #<id>" up to (not including) the first ":" of the line.
std::optional<std::string_view> eat_hand_id(std::string_view& s) {
  std::string_view t = s;
  if (!eat(t, HAND_MARKER)) return std::nullopt;
  const auto id = stars::eat_id_to_colon(t);
  if (id) s = t;
  return id;
}

using Header = stars::HeaderText;

// ": <game> (<cur><sb>/<cur><bb>) - <date> <time>..." after the hand id.
bool match_cash_rest(std::string_view s, Header& h) {
  // Exactly one blank after the colon: a second one would become part of the game text.
  if (!eat(s, ": ") || s.empty() || s.front() == ' ' || s.front() == '\t') return false;
  const auto game = shortest_name(s, " (", [&](std::string_view r) {
    const auto currency = stars::eat_currency(r, CURRENCIES);
    if (!currency) return false;
    const auto sb = eat_grouped_amount(r);
    if (!sb || !eat(r, "/") || !stars::eat_currency(r, CURRENCIES)) return false;
    const auto bb = eat_grouped_amount(r);
    if (!bb || !eat(r, ")") || !stars::eat_when(r, h)) return false;
    h.currency = *currency;
    h.small_blind = *sb;
    h.big_blind = *bb;
    return true;
  });
  if (!game) return false;
  h.game = *game;
  return true;
}

// "<n>[ ](<sb>/<bb>) - <date> <time>..." after " - Level": the level's blinds and the time.
bool level_rest_fits(std::string_view r, Header& h) {
  if (!eat_digits(r)) return false;
  eat(r, " ");
  if (!eat(r, "(")) return false;
  const auto sb = eat_grouped_amount(r);
  if (!sb || !eat(r, "/")) return false;
  const auto bb = eat_grouped_amount(r);
  if (!bb || !eat(r, ")") || !stars::eat_when(r, h)) return false;
  h.small_blind = *sb;
  h.big_blind = *bb;
  return true;
}

// ": Tournament #<id>, <cur><buy-in>[+<cur><fee>] <game> - Level<n>[ ](<sb>/<bb>) - <date> ..."
// after the hand id: the header with its buy-in.
bool match_buy_in_rest(std::string_view s, Header& h) {
  if (!stars::eat_tournament_buy_in(s, CURRENCIES, h)) return false;
  if (!eat(s, " ")) return false;
  const auto game =
      shortest_name(s, " - Level", [&](std::string_view r) { return level_rest_fits(r, h); });
  if (!game) return false;
  h.game = *game;
  return true;
}

// The game text at the end of "<tournament name> <game>": from the last game word on (after a
// blank, or the whole text). Without a game word the whole text is taken as the game's.
std::string_view game_after_name(std::string_view name_and_game) {
  size_t start = std::string_view::npos;
  for (std::string_view word : GAME_WORDS) {
    for (size_t at = name_and_game.rfind(word); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : name_and_game.rfind(word, at - 1)) {
      if (at == 0 || name_and_game[at - 1] == ' ') {
        if (start == std::string_view::npos || at > start) start = at;
        break;
      }
    }
  }
  return start == std::string_view::npos ? name_and_game : name_and_game.substr(start);
}

// ": Tournament #<id>, <name> <game> - Level<n>[ ](<sb>/<bb>) - <date> ..." after the hand id: the
// header as the site writes it, with the tournament's name and no buy-in.
bool match_named_rest(std::string_view s, Header& h) {
  if (!eat(s, ": Tournament #")) return false;
  const auto tid = eat_digits(s);
  if (!tid || !eat(s, ", ")) return false;
  const auto name_and_game =
      shortest_name(s, " - Level", [&](std::string_view r) { return level_rest_fits(r, h); });
  if (!name_and_game) return false;
  h.tournament_id = *tid;
  h.game = game_after_name(*name_and_game);
  return true;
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
  if (match_buy_in_rest(line, h)) return h;
  h = Header{};
  h.hand_id = *id;
  h.tournament = true;
  if (match_named_rest(line, h)) return h;
  return std::nullopt;
}

// "*** SHOWDOWN ***" or "*** FIRST|SECOND|THIRD SHOWDOWN ***".
bool is_showdown_marker(std::string_view line) {
  if (line == "*** SHOWDOWN ***") return true;
  return eat(line, "*** ") && stars::eat_run_label(line) && line == "SHOWDOWN ***";
}

// "<name>: Receives Cashout (<cur><amount>)".
std::optional<stars::NamedAmount> match_receives_cashout(std::string_view line,
                                                         const stars::MoneyForm& money) {
  stars::NamedAmount out;
  const auto name = shortest_name(line, ": Receives Cashout (", [&](std::string_view r) {
    if (!stars::eat_currency(r, money)) return false;
    const auto amount = stars::eat_money(r, money);
    if (!amount || r != ")") return false;
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

// A name (one or more characters) and then `text` somewhere after it.
bool has_after_name(std::string_view line, std::string_view text) {
  return line.find(text, 1) != std::string_view::npos;
}

// Cash-out notices that move no money.
bool is_cashout_notice(std::string_view line) {
  return has_after_name(line, ": Pays Cashout Risk (") ||
         stars::is_name_then(line, ": Chooses to EV Cashout");
}

// Antes and straddles are not actions.
bool is_ante_or_straddle(std::string_view line) {
  return has_after_name(line, ": posts the ante ") || has_after_name(line, ": straddle ");
}

// "<name> collected <cur?><amount> from pot".
std::optional<stars::NamedAmount> match_collected(std::string_view line,
                                                  const stars::MoneyForm& money) {
  stars::NamedAmount out;
  const auto name = shortest_name(line, " collected ", [&](std::string_view r) {
    stars::eat_currency(r, money);
    const auto amount = stars::eat_money(r, money);
    if (!amount || r != " from pot") return false;
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

struct Pot {
  std::string_view total;
  std::optional<std::string_view> rake;  ///< none when the line names no rake
};

// "Total pot <cur?><total> | Rake <cur?><rake>" then anything (jackpot and other fees), or
// "Total pot <cur?><total>" alone, as tournament hands end.
std::optional<Pot> match_pot(std::string_view line, const stars::MoneyForm& money) {
  Pot out;
  if (!eat(line, "Total pot ")) return std::nullopt;
  stars::eat_currency(line, money);
  const auto total = stars::eat_money(line, money);
  if (!total) return std::nullopt;
  if (line.empty()) {
    out.total = *total;
    return out;
  }
  if (!eat(line, " | Rake ")) return std::nullopt;
  stars::eat_currency(line, money);
  const auto rake = stars::eat_money(line, money);
  if (!rake) return std::nullopt;
  out.total = *total;
  out.rake = *rake;
  return out;
}

// "YYYY/MM/DD" and the time read as an ISO local date and time ("2024-03-15T20:15:33").
base::DateTime read_played_at(std::string_view date, std::string_view time) {
  std::string iso(date);
  for (char& c : iso)
    if (c == '/') c = '-';
  iso += 'T';
  iso += time;
  const auto dt = base::parse_iso(iso);
  if (!dt) throw base::ValueError(stars::date_time_error(date, time));
  return *dt;
}

}  // namespace

models::Hand GGPokerParser::parse(std::string_view text) const {
  LineCursor lines(text);
  std::string_view first_line;
  if (!lines.next(first_line)) throw GGParseError("Empty hand text");
  const auto header = match_header(first_line);
  if (!header) throw GGParseError("Hand header not recognised");
  const stars::MoneyForm& money = CURRENCIES;

  models::Hand hand;
  // About one action per 64 bytes of hand text; a huge piece of text grows the list instead.
  hand.actions.reserve(std::min<size_t>(text.size() / 64 + 4, 512));
  std::string street(models::Street::PREFLOP);
  Phase phase = Phase::play;
  stars::KnownCards known_cards;
  const auto add_action = [&](std::string_view name, std::string_view kind,
                              std::optional<std::string_view> amount) {
    stars::add_action(hand, street, name, kind, amount);
  };
  const auto pair_cards = [](const stars::CodePair& codes) {
    return Cards{_card(codes.first), _card(codes.second)};
  };

  for (std::string_view line; lines.next(line);) {
    if (line == HOLE_CARDS_MARKER) continue;
    if (is_showdown_marker(line)) {
      phase = Phase::showdown;
      continue;
    }
    if (line == SUMMARY_MARKER) {
      phase = Phase::summary;
      continue;
    }

    if (phase == Phase::showdown) {
      if (auto collected = match_collected(line, money)) {
        hand.winnings.add(collected->name, stars::to_money(collected->amount));
      } else {
        hand.unmatched_lines.emplace_back(line);
      }
      continue;
    }
    if (phase == Phase::summary) {
      if (auto pot = match_pot(line, money)) {
        hand.total_pot = stars::to_money(pot->total);
        hand.rake = pot->rake ? stars::to_money(*pot->rake) : 0.0;
      } else if (!stars::is_summary_recap(line)) {
        hand.unmatched_lines.emplace_back(line);
      }
      continue;
    }

    // The forms that start with fixed text are tried only when the first byte fits, and the
    // "<name>: ..." forms split at the line's only ": " when it has one; the order still decides.
    const char first = line.front();
    const NameColon colon = find_name_colon(line);
    if (auto table = first == 'T' ? stars::match_table(line) : std::nullopt) {
      hand.table_name = std::string(table->name);
      hand.table_size = to_int(table->size);
      hand.button_seat = to_int(table->button);
    } else if (auto seat = first == 'S' ? stars::match_seat(line, money, {""}) : std::nullopt) {
      hand.players.push_back(
          {std::string(seat->name), to_int(seat->seat), stars::to_money(seat->stack), {}});
    } else if (auto post = stars::match_post(line, money, {""}, colon)) {
      add_action(post->name,
                 post->big_blind ? models::ActionKind::POST_BB : models::ActionKind::POST_SB,
                 post->amount);
    } else if (auto dealt = first == 'D' ? stars::match_dealt(line) : std::nullopt) {
      if (dealt->cards) known_cards.set(dealt->name, pair_cards(*dealt->cards));
    } else if (auto st = first == '*' ? stars::match_street(line) : std::nullopt) {
      street = std::string(st->street);
      st->each_added_code([&](std::string_view code) { hand.board.push_back(_card(code)); });
    } else if (auto uncalled = first == 'U' ? stars::match_uncalled(line, money) : std::nullopt) {
      add_action(uncalled->name, models::ActionKind::UNCALLED_RETURN, uncalled->amount);
    } else if (auto cashout = match_receives_cashout(line, money)) {
      hand.winnings.add(cashout->name, stars::to_money(cashout->amount));
    } else if (is_cashout_notice(line)) {
      // Moves no money.
    } else if (auto shows = stars::match_shows(line, colon)) {
      known_cards.set(shows->name, pair_cards(shows->cards));
    } else if (auto action = stars::match_action(line, money, colon)) {
      add_action(action->name, action->kind, action->amount);
    } else if (line.starts_with("Cash Drop to Pot") || is_ante_or_straddle(line)) {
      // Money the site or the players add outside the action: not actions.
    } else {
      hand.unmatched_lines.emplace_back(line);
    }
  }

  known_cards.give_to(hand.players);

  stars::fill_from_header(hand, *header, read_played_at(header->date, header->time));
  hand.raw_text = std::string(text);
  hand.source = std::string(models::SiteKey::GGPOKER);
  return hand;
}

models::Hand parse_ggpoker_hand_history(std::string_view text) {
  return GGPokerParser{}.parse(text);
}

FileParseResult parse_ggpoker_hand_history_file(std::string_view text) {
  static const TextFormat format{starts_with_marker(std::string(HAND_MARKER)),
                                 std::string(SUMMARY_MARKER),
                                 [](std::string_view piece) -> std::optional<std::string> {
                                   const auto id = eat_hand_id(piece);
                                   if (!id) return std::nullopt;
                                   return std::string(*id);
                                 }};
  return parse_text_file(text, format,
                         [](std::string_view piece) { return parse_ggpoker_hand_history(piece); });
}

}  // namespace quillrake::core::parsers
