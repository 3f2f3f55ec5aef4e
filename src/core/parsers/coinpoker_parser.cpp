#include "core/parsers/coinpoker_parser.h"

#include <algorithm>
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

// CoinPoker quirks worth knowing:
// - Every amount carries "₮" (tether) directly before the number; nothing else is a currency.
// - All-in is a verb of its own ("ALLIN ₮2.50", the chips it adds) and an uncalled bet comes back
//   as "RETURN ₮1.00"; there is no "and is all-in" ending and no "Uncalled bet" line.
// - Shows and payouts stand after "*** SHOWDOWN ***" (one marker per run of the board); the same
//   lines before it are not trusted.
// - Straddles and antes are posted but are not actions of the log.

namespace quillrake::core::parsers {
namespace {

constexpr std::string_view HAND_MARKER = "Hand #";
constexpr std::string_view SUMMARY_MARKER = "*** SUMMARY ***";
constexpr std::string_view HOLE_CARDS_MARKER = "*** HOLE CARDS ***";
constexpr std::string_view TETHER = "₮";

models::DisplayCard _card(std::string_view code) { return stars_card<CoinPokerParseError>(code); }

// "₮" and an amount.
std::optional<std::string_view> eat_money(std::string_view& s) {
  std::string_view t = s;
  if (!eat(t, TETHER)) return std::nullopt;
  const auto amount = eat_amount(t);
  if (amount) s = t;
  return amount;
}

// "Hand #<digits>:" at the start: the hand-start test and the id of a failed piece.
std::optional<std::string_view> hand_id_of(std::string_view s) {
  if (!eat(s, HAND_MARKER)) return std::nullopt;
  const auto id = eat_digits(s);
  if (!id || !s.starts_with(":")) return std::nullopt;
  return id;
}

// "YYYY/MM/DD".
std::optional<std::string_view> eat_date(std::string_view& s) {
  constexpr std::string_view SHAPE = "dddd/dd/dd";
  if (s.size() < SHAPE.size()) return std::nullopt;
  for (size_t i = 0; i < SHAPE.size(); ++i)
    if (SHAPE[i] == 'd' ? !is_ascii_digit(s[i]) : s[i] != SHAPE[i]) return std::nullopt;
  const auto date = s.substr(0, SHAPE.size());
  s.remove_prefix(SHAPE.size());
  return date;
}

struct Header {
  std::string_view hand_id, small_blind, big_blind, date, time;
};

// "Hand #<id>: <game> (₮<sb>/₮<bb>[/₮<ante>]) <YYYY/MM/DD> <time> GMT", nothing after.
std::optional<Header> match_header(std::string_view line) {
  Header h;
  if (!eat(line, HAND_MARKER)) return std::nullopt;
  const auto id = eat_digits(line);
  if (!id || !eat(line, ": ")) return std::nullopt;
  h.hand_id = *id;
  const auto game = shortest_name(line, " (", [&](std::string_view r) {
    const auto sb = eat_money(r);
    if (!sb || !eat(r, "/")) return false;
    const auto bb = eat_money(r);
    if (!bb) return false;
    {
      std::string_view t = r;
      if (eat(t, "/") && eat_money(t)) r = t;  // the ante, not used
    }
    if (!eat(r, ") ")) return false;
    const auto date = eat_date(r);
    if (!date || !eat(r, " ")) return false;
    const auto time = eat_while(r, [](char c) { return is_ascii_digit(c) || c == ':'; });
    if (!time || r != " GMT") return false;
    h.small_blind = *sb;
    h.big_blind = *bb;
    h.date = *date;
    h.time = *time;
    return true;
  });
  if (!game) return std::nullopt;
  return h;
}

// The date with "/" as "-", "T" and the clock time as printed, read as ISO 8601.
base::DateTime played_at(std::string_view date, std::string_view time) {
  std::string iso(date);
  for (char& c : iso)
    if (c == '/') c = '-';
  iso += 'T';
  iso += time;
  const auto dt = base::parse_iso(iso);
  if (!dt) throw base::ValueError(stars::date_time_error(date, time));
  return *dt;
}

struct Seat {
  std::string_view seat, name, stack;
};

// "Seat <n>: <name> (₮<stack> in chips)", nothing after.
std::optional<Seat> match_seat(std::string_view line) {
  Seat out;
  if (!eat(line, "Seat ")) return std::nullopt;
  const auto seat = eat_digits(line);
  if (!seat || !eat(line, ": ")) return std::nullopt;
  out.seat = *seat;
  const auto name = shortest_name(line, " (", [&](std::string_view r) {
    const auto stack = eat_money(r);
    if (!stack || r != " in chips)") return false;
    out.stack = *stack;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

struct Post {
  std::string_view name, what, amount;
};

// "<name>: posts small blind|big blind|ante ₮<amount>".
std::optional<Post> match_post(std::string_view line) {
  Post out;
  const auto name = shortest_name(line, ": posts ", [&](std::string_view r) {
    const auto what = eat_one_of(r, {"small blind", "big blind", "ante"});
    if (!what || !eat(r, " ")) return false;
    const auto amount = eat_money(r);
    if (!amount || !r.empty()) return false;
    out.what = *what;
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

// "<name><keyword>₮<amount>", nothing after: RETURN, STRADDLE and COLLECTED (with its " from pot").
std::optional<stars::NamedAmount> match_named_money(std::string_view line, std::string_view keyword,
                                                    std::string_view ending = {}) {
  stars::NamedAmount out;
  const auto name = shortest_name(line, keyword, [&](std::string_view r) {
    const auto amount = eat_money(r);
    if (!amount || r != ending) return false;
    out.amount = *amount;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

constexpr std::pair<std::string_view, std::string_view> VERBS[] = {
    {"folds", models::ActionKind::FOLD},   {"checks", models::ActionKind::CHECK},
    {"calls", models::ActionKind::CALL},   {"bets", models::ActionKind::BET},
    {"raises", models::ActionKind::RAISE}, {"ALLIN", models::ActionKind::ALLIN},
};

// "<name>: <verb>", optionally " ₮<amount>", optionally " to ₮<amount>", nothing after.
std::optional<stars::ActionLine> match_action(std::string_view line) {
  stars::ActionLine out;
  const auto name = shortest_name(line, ": ", [&](std::string_view r) {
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
      if (eat(t, " ") && (first = eat_money(t))) r = t;
    }
    {
      std::string_view t = r;
      if (eat(t, " to ") && (second = eat_money(t))) r = t;
    }
    if (!r.empty()) return false;
    out.kind = kind;
    out.amount = kind == models::ActionKind::RAISE ? second : first;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

// "*** [FIRST |SECOND |THIRD ]SHOWDOWN ***".
bool is_showdown_marker(std::string_view line) {
  if (!eat(line, "*** ")) return false;
  stars::eat_run_label(line);
  return line == "SHOWDOWN ***";
}

struct Pot {
  std::string_view total, rake;
};

// "Total pot ₮<total> | Rake ₮<rake>" then anything.
std::optional<Pot> match_pot(std::string_view line) {
  Pot out;
  if (!eat(line, "Total pot ")) return std::nullopt;
  const auto total = eat_money(line);
  if (!total || !eat(line, " | Rake ")) return std::nullopt;
  const auto rake = eat_money(line);
  if (!rake) return std::nullopt;
  out.total = *total;
  out.rake = *rake;
  return out;
}

enum class Phase { play, showdown, summary };

}  // namespace

models::Hand CoinPokerParser::parse(std::string_view text) const {
  LineCursor lines(text);
  std::string_view first_line;
  if (!lines.next(first_line)) throw CoinPokerParseError("Empty hand text");
  const auto header = match_header(first_line);
  if (!header) throw CoinPokerParseError("Hand header not recognised");

  models::Hand hand;
  // About one action per 64 bytes of hand text; a huge piece of text grows the list instead.
  hand.actions.reserve(std::min<size_t>(text.size() / 64 + 4, 512));
  std::string street(models::Street::PREFLOP);
  Phase phase = Phase::play;
  stars::KnownCards known;

  const auto add_action = [&](std::string_view name, std::string_view kind,
                              std::optional<std::string_view> amount) {
    stars::add_action(hand, street, name, kind, amount);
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
      if (auto shows = stars::match_shows(line)) {
        known.set(shows->name, {_card(shows->cards.first), _card(shows->cards.second)});
      } else if (auto won = match_named_money(line, " collected ", " from pot")) {
        hand.winnings.add(won->name, to_amount(won->amount));
      } else if (!line.ends_with(": mucks hand")) {
        hand.unmatched_lines.emplace_back(line);
      }
      continue;
    }
    if (phase == Phase::summary) {
      if (auto pot = match_pot(line)) {
        hand.total_pot = to_amount(pot->total);
        hand.rake = to_amount(pot->rake);
      } else if (!stars::is_summary_recap(line) && !line.starts_with("Game ended:")) {
        hand.unmatched_lines.emplace_back(line);
      }
      continue;
    }
    // The shared forms that start with fixed text are tried only when the first byte fits.
    const char first = line.front();
    if (auto table = first == 'T' ? stars::match_table(line) : std::nullopt) {
      hand.table_name = std::string(table->name);
      hand.table_size = to_int(table->size);
      hand.button_seat = to_int(table->button);
    } else if (auto seat = match_seat(line)) {
      hand.players.push_back(
          {std::string(seat->name), to_int(seat->seat), to_amount(seat->stack), {}});
    } else if (auto post = match_post(line)) {
      if (post->what != "ante")
        add_action(
            post->name,
            post->what == "small blind" ? models::ActionKind::POST_SB : models::ActionKind::POST_BB,
            post->amount);
    } else if (auto dealt = first == 'D' ? stars::match_dealt(line) : std::nullopt) {
      if (dealt->cards)
        known.set(dealt->name, {_card(dealt->cards->first), _card(dealt->cards->second)});
    } else if (auto st = first == '*' ? stars::match_street(line) : std::nullopt) {
      street = std::string(st->street);
      st->each_added_code([&](std::string_view code) { hand.board.push_back(_card(code)); });
    } else if (auto ret = match_named_money(line, ": RETURN ")) {
      add_action(ret->name, models::ActionKind::UNCALLED_RETURN, ret->amount);
    } else if (match_named_money(line, ": STRADDLE ")) {
      // A straddle is posted money, not an action of the log.
    } else if (auto action = match_action(line)) {
      add_action(action->name, action->kind, action->amount);
    } else {
      hand.unmatched_lines.emplace_back(line);
    }
  }

  known.give_to(hand.players);
  hand.hand_id = std::string(header->hand_id);
  hand.game_type = "Texas Hold'em";
  hand.currency = std::string(TETHER);
  hand.small_blind = to_amount(header->small_blind);
  hand.big_blind = to_amount(header->big_blind);
  hand.played_at = played_at(header->date, header->time);
  hand.raw_text = std::string(text);
  hand.source = std::string(models::SiteKey::COINPOKER);
  return hand;
}

models::Hand parse_coinpoker_hand_history(std::string_view text) {
  return CoinPokerParser{}.parse(text);
}

FileParseResult parse_coinpoker_hand_history_file(std::string_view text) {
  static const TextFormat format{
      starts_with_marker(std::string(HAND_MARKER),
                         [](std::string_view rest) { return hand_id_of(rest).has_value(); }),
      std::string(SUMMARY_MARKER), [](std::string_view piece) -> std::optional<std::string> {
        if (const auto id = hand_id_of(piece)) return std::string(*id);
        return std::nullopt;
      }};
  return parse_text_file(
      text, format, [](std::string_view piece) { return parse_coinpoker_hand_history(piece); });
}

}  // namespace quillrake::core::parsers
