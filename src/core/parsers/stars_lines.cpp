/*
 * Matches single lines of a hand history against fixed forms, then turns the matched pieces into
 * hand data. The match_ functions and read_action split a line into a name and its details,
 * leaving amounts and card codes as text. The eat_ functions work on the front of a view and
 * advance it past what they accept. Numbers are converted later, in add_action, fill_from_header
 * and read_date_hms. Because fill_from_header looks for posted blinds in hand.actions, it has to
 * run after the add_action calls of the same hand.
 */
#include "core/parsers/stars_lines.h"

#include "base/errors.h"
#include "base/text.h"
#include "core/parsers/line_match.h"
#include "models/hand.h"

namespace quillrake::core::parsers::stars {
namespace {

// "<card> <card>]".
std::optional<CodePair> eat_code_pair_close(std::string_view& s) {
  // Matching runs on a copy that is written back only once the whole pair fits, so a failed try
  // leaves `s` where it was.
  std::string_view t = s;
  const auto a = eat_card_code(t);
  if (!a || !eat(t, " ")) return std::nullopt;
  const auto b = eat_card_code(t);
  if (!b || !eat(t, "]")) return std::nullopt;
  s = t;
  return CodePair{*a, *b};
}

// Callers ignore the result: amounts may be printed with or without a currency, and both forms
// must go on to eat_money.
bool eat_optional_currency(std::string_view& s, const MoneyForm& money) {
  return eat_currency(s, money).has_value();
}

// Checks only that the first `n` characters are digits; a longer run is caught by the literal that
// follows. In "2024/011/05" the month takes "01" and the next "/" then meets "1" and fails.
bool eat_exact_digits(std::string_view& s, size_t n) {
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!is_ascii_digit(s[i])) return false;
  s.remove_prefix(n);
  return true;
}

// The one ending of `endings` that is the whole of `rest`.
std::optional<std::string_view> ending_of(std::string_view rest,
                                          std::initializer_list<std::string_view> endings) {
  // The view handed back is the caller's own list entry, not a slice of the line. An empty entry
  // in the list is what allows a line to stop right here.
  for (std::string_view e : endings)
    if (rest == e) return e;
  return std::nullopt;
}

}  // namespace

// Accepts whatever stands between blanks and brackets, without looking at rank or suit. A code
// such as "1h" therefore still matches a line and is refused only when it is converted.
std::optional<std::string_view> eat_card_code(std::string_view& s) {
  return eat_while(s, [](char c) { return c != ' ' && c != '\t' && c != '[' && c != ']'; });
}

// The trailing space belongs to the label, so the word after it ("FLOP", "Board [") can be matched
// directly.
std::optional<std::string_view> eat_run_label(std::string_view& s) {
  return eat_one_of(s, {"FIRST ", "SECOND ", "THIRD "});
}

std::optional<TableLine> match_table(std::string_view line) {
  TableLine out;
  if (!eat(line, "Table '")) return std::nullopt;
  // A table name may itself contain "' ", so a split counts only if the entire rest fits. `out` is
  // written after the last check, which keeps a rejected split from leaving values behind.
  const auto name = shortest_name(line, "' ", [&](std::string_view r) {
    const auto size = eat_digits(r);
    if (!size || !eat(r, "-max Seat #")) return false;
    const auto button = eat_digits(r);
    if (!button || r != " is the button") return false;
    out.size = *size;
    out.button = *button;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

std::optional<SeatLine> match_seat(std::string_view line, const MoneyForm& money,
                                   std::initializer_list<std::string_view> endings) {
  SeatLine out;
  if (!eat(line, "Seat ")) return std::nullopt;
  const auto seat = eat_digits(line);
  if (!seat || !eat(line, ": ")) return std::nullopt;
  out.seat = *seat;
  // Names may hold brackets. For "Seat 3: Bob (x) ($5 in chips)" the split at the first " ("
  // leaves "x) ($5 in chips)", which has no stack and is rejected; the next split gives the name
  // "Bob (x)" and the stack "5".
  const auto name = shortest_name(line, " (", [&](std::string_view r) {
    eat_optional_currency(r, money);
    const auto stack = eat_money(r, money);
    if (!stack || !eat(r, " in chips)")) return false;
    const auto ending = ending_of(r, endings);
    if (!ending) return false;
    out.stack = *stack;
    out.ending = *ending;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

std::optional<PostLine> match_post(std::string_view line, const MoneyForm& money,
                                   std::initializer_list<std::string_view> endings,
                                   const NameColon& colon) {
  PostLine out;
  // The blind's wording, an amount and one of the permitted endings must use up the rest. Any
  // other kind of post gives no match, leaving the caller free to try a different form.
  const auto name = shortest_name(line, ": posts ", colon, [&](std::string_view r) {
    const auto blind = eat_one_of(r, {"small blind", "big blind"});
    if (!blind || !eat(r, " ")) return false;
    eat_optional_currency(r, money);
    const auto amount = eat_money(r, money);
    if (!amount) return false;
    const auto ending = ending_of(r, endings);
    if (!ending) return false;
    out.big_blind = *blind == "big blind";
    out.amount = *amount;
    out.ending = *ending;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

std::optional<DealtLine> match_dealt(std::string_view line) {
  DealtLine out;
  if (!eat(line, "Dealt to ") || line.empty()) return std::nullopt;
  const auto name = shortest_name(line, " [", [&](std::string_view r) {
    const auto cards = eat_code_pair_close(r);
    if (!cards || !r.empty()) return false;
    out.cards = *cards;
    return true;
  });
  // Without a closing card pair the line still matches: "Dealt to Bob" gives the name "Bob" and
  // leaves `cards` at its default. Callers must not take a match as proof that cards were shown.
  out.name = name ? *name : line;
  return out;
}

std::vector<std::string_view> StreetLine::added_codes() const {
  std::vector<std::string_view> codes;
  each_added_code([&](std::string_view code) { codes.push_back(code); });
  return codes;
}

std::optional<StreetLine> match_street(std::string_view line) {
  StreetLine out;
  if (!eat(line, "*** ")) return std::nullopt;
  // The run label is optional and `run` keeps its default without one, so "*** TURN *** [" and
  // "*** FIRST TURN *** [" take the same path.
  if (const auto run = eat_run_label(line)) out.run = *run;
  const auto street = eat_one_of(line, {"FLOP", "TURN", "RIVER"});
  if (!street || !eat(line, " *** [")) return std::nullopt;
  out.street = *street;
  const auto cards = eat_while(line, [](char c) { return c != ']'; });
  if (!cards || !eat(line, "]")) return std::nullopt;
  out.cards = *cards;
  // A flop normally ends here with a single group. "*** TURN *** [2h 3d 4c] [5s]" goes on, giving
  // `cards` "2h 3d 4c" and `new_cards` "5s".
  if (line.empty()) return out;
  if (!eat(line, " [")) return std::nullopt;
  const auto new_cards = eat_while(line, [](char c) { return c != ']'; });
  if (!new_cards || line != "]") return std::nullopt;
  out.new_cards = *new_cards;
  return out;
}

std::optional<NamedAmount> match_uncalled(std::string_view line, const MoneyForm& money) {
  NamedAmount out;
  if (!eat(line, "Uncalled bet (")) return std::nullopt;
  eat_optional_currency(line, money);
  const auto amount = eat_money(line, money);
  // The name is everything after the fixed words, so it needs no search for a separator; only an
  // empty one is refused.
  if (!amount || !eat(line, ") returned to ") || line.empty()) return std::nullopt;
  out.amount = *amount;
  out.name = line;
  return out;
}

std::optional<ShowsLine> match_shows(std::string_view line, const NameColon& colon) {
  ShowsLine out;
  const auto name = shortest_name(line, ": shows [", colon, [&](std::string_view r) {
    const auto cards = eat_code_pair_close(r);
    if (!cards) return false;
    if (!r.empty()) {
      // The hand description, as in "(a pair of Aces)", is checked for its outer brackets and then
      // dropped. The size test must stay ahead of front() and back(), which may not be called on
      // an empty view.
      if (!eat_space(r) || r.size() < 2 || r.front() != '(' || r.back() != ')') return false;
    }
    out.cards = *cards;
    return true;
  });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

namespace {

// The text after "<name>: " of an action line, read into `out` (all but the name); false when it
// does not fit.
bool read_action(std::string_view r, const MoneyForm& money, ActionLine& out) {
  // `out` is written only on the paths that return true, so match_action can offer the same `out`
  // for several splits of a line.
  std::string_view kind;
  bool raise = false;
  // The verbs in their order of trial; only "checks" and "calls" share a first letter.
  switch (r.empty() ? '\0' : r.front()) {
    case 'f':
      if (eat(r, "folds")) kind = models::ActionKind::FOLD;
      break;
    case 'c':
      if (eat(r, "checks"))
        kind = models::ActionKind::CHECK;
      else if (eat(r, "calls"))
        kind = models::ActionKind::CALL;
      break;
    case 'b':
      if (eat(r, "bets")) kind = models::ActionKind::BET;
      break;
    case 'r':
      raise = eat(r, "raises");
      if (raise) kind = models::ActionKind::RAISE;
      break;
    default:
      break;
  }
  if (kind.empty()) return false;
  if (r.empty()) {
    // "folds", "checks": nothing follows the verb.
    out.kind = kind;
    out.amount.reset();
    return true;
  }
  // Both amounts are optional and each is tried on a copy, so a part that does not fit stays in
  // `r` and fails the emptiness check below. "raises $2 to $6 and is all-in" gives `first` "2" and
  // `second` "6".
  std::optional<std::string_view> first, second;
  {
    std::string_view t = r;
    eat(t, " ");
    eat_optional_currency(t, money);
    if (const auto a = eat_money(t, money)) {
      first = *a;
      r = t;
    }
  }
  {
    std::string_view t = r;
    if (eat(t, " to ")) {
      eat_optional_currency(t, money);
      if (const auto a = eat_money(t, money)) {
        second = *a;
        r = t;
      }
    }
  }
  eat(r, " and is all-in");
  if (!r.empty()) return false;
  out.kind = kind;
  // A raise records the total after "to", 6 in "raises $2 to $6", not the increment. If "to" is
  // absent the raise has no amount, even though `first` was read.
  out.amount = raise ? second : first;
  return true;
}

}  // namespace

std::optional<ActionLine> match_action(std::string_view line, const MoneyForm& money,
                                       const NameColon& colon) {
  ActionLine out;
  if (colon.pos != std::string_view::npos) {
    // The usual line: its only ": " is where the name ends.
    if (!read_action(line.substr(colon.pos + 2), money, out)) return std::nullopt;
    out.name = line.substr(0, colon.pos);
    return out;
  }
  // Handles names that contain ": ". In "A: B: folds" the first split leaves "B: folds", which
  // starts with no known verb; the second leaves "folds", so the name is "A: B".
  const auto name = shortest_name(line, ": ", colon,
                                  [&](std::string_view r) { return read_action(r, money, out); });
  if (!name) return std::nullopt;
  out.name = *name;
  return out;
}

bool is_summary_recap(std::string_view line) {
  if (line.starts_with("Seat ") || line.starts_with("Hand was run ")) return true;
  // `line` is a by-value copy, so dropping a run label here does not affect the caller. It lets
  // "FIRST Board [" count as well as "Board [".
  eat_run_label(line);
  return line.starts_with("Board [");
}

std::optional<std::string_view> eat_id_to_colon(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && s[n] != ':' && s[n] != '\n') ++n;
  // The colon must be there but is left in `s`, since eat_tournament_buy_in expects its text to
  // begin with ": Tournament #". A line break before the colon means no id.
  if (n == 0 || n == s.size() || s[n] != ':') return std::nullopt;
  const std::string_view id = s.substr(0, n);
  s.remove_prefix(n);
  return id;
}

std::optional<DateTimeText> eat_date_time(std::string_view& s) {
  std::string_view t = s;
  if (!(eat_exact_digits(t, 4) && eat(t, "/") && eat_exact_digits(t, 2) && eat(t, "/") &&
        eat_exact_digits(t, 2)))
    return std::nullopt;
  // Four, two and two digits with two slashes make exactly these ten characters.
  const std::string_view date = s.substr(0, 10);
  if (!eat(t, " ")) return std::nullopt;
  // Any run of digits and colons passes as a time here. Its shape and ranges are checked in
  // read_date_hms, which throws instead of reporting no match.
  const auto time = eat_while(t, [](char c) { return is_ascii_digit(c) || c == ':'; });
  if (!time) return std::nullopt;
  s = t;
  return DateTimeText{date, *time};
}

bool eat_tournament_buy_in(std::string_view& s, const MoneyForm& money, HeaderText& h) {
  // These steps consume `s` itself, so a false return can leave it partly advanced. A caller with
  // another form to try needs its own copy. `h` is not touched until the buy-in has been read.
  if (!eat(s, ": Tournament #")) return false;
  const auto tid = eat_digits(s);
  if (!tid || !eat(s, ", ") || !eat_currency(s, money)) return false;
  const auto buy_in = eat_amount(s);
  if (!buy_in) return false;
  h.tournament_id = *tid;
  h.buy_in = *buy_in;
  // The fee is optional: keep the text after the buy-in when "+<cur><fee>" does not fit.
  std::string_view t = s;
  if (eat(t, "+") && eat_currency(t, money)) {
    if (const auto fee = eat_amount(t)) {
      h.fee = *fee;
      s = t;
    }
  }
  return true;
}

bool eat_when(std::string_view& s, HeaderText& h) {
  // Unlike the buy-in step, this one is all or nothing: on false both `s` and `h` are unchanged.
  std::string_view t = s;
  if (!eat(t, " - ")) return false;
  const auto when = eat_date_time(t);
  if (!when) return false;
  h.date = when->date;
  h.time = when->time;
  s = t;
  return true;
}

// The order decides when both words occur: "Hold'em" wins. Text with neither word is returned as a
// view of the argument, so it lives only as long as that text.
std::string_view game_type_of(std::string_view printed) {
  if (printed.find("Hold'em") != std::string_view::npos) return "Texas Hold'em";
  if (printed.find("Omaha") != std::string_view::npos) return "Omaha";
  return printed;
}

std::string date_time_error(std::string_view date, std::string_view time) {
  return "invalid date or time: '" + std::string(date) + " " + std::string(time) + "'";
}

base::DateTime read_date_hms(std::string_view date, std::string_view time) {
  // The length test comes first so that the fixed positions read here and below exist.
  if (date.size() != 10 || date[4] != '/' || date[7] != '/')
    throw base::ValueError(date_time_error(date, time));
  base::DateTime dt;
  const auto digit = [](char c) { return c - '0'; };
  if (run_length(date.substr(0, 4), is_ascii_digit) == 4 && is_ascii_digit(date[5]) &&
      is_ascii_digit(date[6]) && is_ascii_digit(date[8]) && is_ascii_digit(date[9])) {
    // Every digit in place, as printed: read them here; other text meets to_int's own error.
    dt.year = digit(date[0]) * 1000 + digit(date[1]) * 100 + digit(date[2]) * 10 + digit(date[3]);
    dt.month = digit(date[5]) * 10 + digit(date[6]);
    dt.day = digit(date[8]) * 10 + digit(date[9]);
  } else {
    dt.year = to_int(date.substr(0, 4));
    dt.month = to_int(date.substr(5, 2));
    dt.day = to_int(date.substr(8, 2));
  }
  int* fields[] = {&dt.hour, &dt.minute, &dt.second};
  std::string_view t = time;
  // Hour and minute must be followed by a colon, seconds must not need one. "9:05:30" gives 9, 5
  // and 30, while "9:05" fails at the missing second colon and throws.
  for (size_t i = 0; i < 3; ++i) {
    const auto digits = eat_digits(t);
    if (!digits || digits->size() > 2 || (i < 2 && !eat(t, ":")))
      throw base::ValueError(date_time_error(date, time));
    // One or two digits.
    *fields[i] =
        digits->size() == 1 ? digit((*digits)[0]) : digit((*digits)[0]) * 10 + digit((*digits)[1]);
  }
  // Leftover text such as a fourth field is refused here. Digits in the right places can still
  // spell month 13, so the range check is needed for the direct reading too.
  if (!t.empty() || !base::is_valid_datetime(dt))
    throw base::ValueError(date_time_error(date, time));
  return dt;
}

// Keeps one entry per name: a later call for the same name replaces the cards, so the last known
// ones reach the player.
void KnownCards::set(std::string_view name, std::vector<models::DisplayCard> cards) {
  for (auto& [n, c] : cards_)
    if (n == name) {
      c = std::move(cards);
      return;
    }
  cards_.emplace_back(std::string(name), std::move(cards));
}

void KnownCards::give_to(std::vector<models::Player>& players) {
  for (auto& [name, cards] : cards_) {
    // The last seat with the name takes the cards over, any earlier one (a repeated name) gets
    // a copy: the same result as copying to every seat, and the usual lone seat copies nothing.
    models::Player* last = nullptr;
    for (models::Player& p : players) {
      if (p.name != name) continue;
      if (last != nullptr) last->hole_cards = cards;
      last = &p;
    }
    if (last != nullptr) last->hole_cards = std::move(cards);
  }
  // The card lists may have been moved from, so they are dropped. Cards whose name matches no
  // player go with them, and a second call gives out nothing until set() is used again.
  cards_.clear();
}

namespace {

// Converts into an Action built straight in the vector's storage: no empty strings assigned
// afterwards and no moves, which this per-action step would otherwise pay for.
struct ActionText {
  std::string_view street, name, kind;
  std::optional<double> amount;
  operator models::Action() const {  // NOLINT: implicit on purpose, for emplace_back
    // The order must follow that of Action. The first three values are all strings, so a swap
    // would still compile and put names in the street or kind.
    return {std::string(street), std::string(name), std::string(kind), amount};
  }
};

}  // namespace

void add_action(models::Hand& hand, std::string_view street, std::string_view name,
                std::string_view kind, std::optional<std::string_view> amount) {
  // Converting before the append means that an amount that throws adds no action. An absent amount
  // stays empty, which keeps it distinct from a printed zero.
  std::optional<double> value;
  if (amount) value = to_money(*amount);
  hand.actions.emplace_back(ActionText{street, name, kind, value});
}

void fill_from_header(models::Hand& hand, const HeaderText& header,
                      const base::DateTime& played_at) {
  // assign() fills the existing strings, without a temporary each.
  hand.hand_id.assign(header.hand_id);
  hand.game_type.assign(game_type_of(header.game));
  hand.played_at = played_at;
  // The header's blinds are only the starting values; the first small and first big blind posted
  // replace them. With 50/100 in the header and a first small blind post of 25, the hand gets
  // 25/100. Later posts of the same kind are ignored.
  hand.small_blind = to_money(header.small_blind);
  hand.big_blind = to_money(header.big_blind);
  bool sb_seen = false, bb_seen = false;
  for (const models::Action& a : hand.actions) {
    if (!sb_seen && a.action == models::ActionKind::POST_SB) {
      hand.small_blind = a.amount;
      sb_seen = true;
    } else if (!bb_seen && a.action == models::ActionKind::POST_BB) {
      hand.big_blind = a.amount;
      bb_seen = true;
    }
    if (sb_seen && bb_seen) break;
  }
  if (header.tournament) {
    hand.currency = "$";
    hand.session_type = "tournament";
    hand.tournament_id = std::string(header.tournament_id);
    // A buy-in without a fee stores a fee of 0.0, while a header without a buy-in leaves both
    // fields as they were.
    if (header.buy_in) {
      hand.buy_in = to_amount(*header.buy_in);
      hand.fee = header.fee ? to_amount(*header.fee) : 0.0;
    }
  } else {
    hand.currency.assign(header.currency);
    hand.session_type = "cash";
  }
}

}  // namespace quillrake::core::parsers::stars
