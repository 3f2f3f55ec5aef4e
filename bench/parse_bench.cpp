// Parsing speed per text format. The demo hands are written out in each format's line forms, then
// read back through the scanner's decode and dispatch on one core. Each figure is the best of a
// few rounds, in which the two passes take turns, and is also given as a ratio to the bare pass
// every parser pays for (decode the bytes, split them into trimmed lines), measured on the same
// text in the same run, because absolute times on shared machines vary. The last line is JSON
// keyed by site key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "base/text.h"
#include "core/parsers/demo_hands.h"
#include "core/parsers/hand_history_scanner.h"
#include "models/sites.h"

namespace {

using namespace quillrake;
using models::Hand;

// Each format writes this many hands. Every writer adds the hand's index to a nine-digit base
// number, so ids run for example from 200000000 to 200019999, stay distinct within a format and
// never run into the next format's range.
constexpr int HANDS = 20000;
// Each round runs both passes once, so every format is parsed nine times and split nine times
// under the clock, plus one untimed parse for the check.
constexpr int ROUNDS = 9;

std::string two(double x) { return base::fixed(x, 2); }
// Only single digits get a zero: 7 becomes "07" and 12 stays "12". Meant for months, days and
// clock parts, which are never negative.
std::string pad2(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

/// "2026/01/01 18:02:00" (sep "/") or "2026-01-01 18:02:00" (sep "-").
std::string stamp(const Hand& h, char sep) {
  // The time is read without a test, so every hand handed to a writer must have one.
  const auto& t = *h.played_at;
  return std::to_string(t.year) + sep + pad2(t.month) + sep + pad2(t.day) + " " + pad2(t.hour) +
         ":" + pad2(t.minute) + ":" + pad2(t.second);
}

// Cards arrive as a one-byte rank followed by the suit symbol, which takes several bytes in UTF-8,
// so everything after the first byte is compared as a whole. A rank of two characters would break
// this; ten has to come as "T". Clubs are the fallthrough, so any unmatched suit also gives 'c'.
char suit_letter(std::string_view card) {
  const std::string_view suit = card.substr(1);
  if (suit == "♠") return 's';
  if (suit == "♥") return 'h';
  if (suit == "♦") return 'd';
  return 'c';
}

/// "Ts": rank then suit letter, as PokerStars and its relatives print cards.
std::string stars_card(std::string_view card) {
  return std::string(1, card[0]) + suit_letter(card);
}

/// "ST" style of iPoker: capital suit letter then rank, "10" for ten.
std::string ipoker_card(std::string_view card) {
  // "T♠" becomes "S10" and "A♥" becomes "HA". The suit letter is lower case from suit_letter and
  // is shifted to its capital below.
  std::string rank = card[0] == 'T' ? "10" : std::string(1, card[0]);
  return std::string(1, static_cast<char>(suit_letter(card) - 'a' + 'A')) + rank;
}

// The separator goes before each card but the first, so an empty list gives an empty string and
// one card gives no separator.
std::string joined(const std::vector<std::string>& cards, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < cards.size(); ++i) out += (i ? std::string(sep) : "") + cards[i];
  return out;
}

/// The board cards in a format's card style, from `from` up to `to`.
std::vector<std::string> board(const Hand& h, size_t from, size_t to,
                               std::string (*style)(std::string_view)) {
  // The upper bound is clamped to the cards dealt: asking for 0 to 5 on a board of three returns
  // three, and a start past the end returns none.
  std::vector<std::string> out;
  for (size_t i = from; i < std::min(to, h.board.size()); ++i) out.push_back(style(h.board[i]));
  return out;
}

/// A street's actions with the raise increment each needs ("raises X to Y").
struct StreetAction {
  // Points into the hand's own action list, so the hand must outlive the StreetAction and its
  // actions must not change meanwhile.
  const models::Action* action;
  // Stays zero for everything but a raise.
  double raise_by = 0.0;
};

// Replays the betting to find how far each raise goes beyond the highest bet so far. With blinds
// of 0.50 and 1.00, a raise to 3.00 gets 2.00, and a reraise to 9.00 gets 6.00. The order of the
// actions matters, since each increment depends on all those before it on the street.
std::vector<StreetAction> with_increments(const Hand& h) {
  std::vector<StreetAction> out;
  std::string street;
  std::map<std::string, double> put;
  double top = 0.0;
  for (const auto& a : h.actions) {
    // Bets start from nothing on each street, so both the players' totals and the highest bet are
    // cleared. The empty starting value makes the first action take this branch too.
    if (a.street != street) {
      street = a.street;
      put.clear();
      top = 0.0;
    }
    StreetAction sa{&a};
    double& mine = put[a.player];
    if (a.action == "Raise") {
      // A raise's amount is the player's total for the street, so the increment is taken from the
      // old top, before the update below, and the total replaces what the player had put in
      // instead of adding to it.
      sa.raise_by = *a.amount - top;
      mine = *a.amount;
    } else if (a.amount) {
      // Blinds, bets and calls carry only the chips added: a big blind of 1.00 that calls 2.00
      // more stands at 3.00.
      mine += *a.amount;
    }
    top = std::max(top, mine);
    out.push_back(sa);
  }
  return out;
}

// Writes everything after the header line for the three formats that share this layout; they
// differ here only in the currency sign and the showdown marker. The button seat, the players'
// seats and stacks, the pot and the rake are read without a test and must be set.
std::string stars_like_body(const Hand& h, std::string_view cur, bool showdown) {
  std::string t;
  t += "Table 'Demo Table' 6-max Seat #" + std::to_string(*h.button_seat) + " is the button\n";
  for (const auto& p : h.players)
    t += "Seat " + std::to_string(*p.seat) + ": " + p.name + " (" + std::string(cur) +
         two(*p.stack) + " in chips)\n";
  std::string street = "PREFLOP";
  // Kept for the whole hand because the turn line repeats the flop before its own card.
  const auto flop = board(h, 0, 3, stars_card);
  for (const auto& sa : with_increments(h)) {
    const auto& a = *sa.action;
    // A street's heading is written when its first action comes up. The turn and river cards are
    // indexed directly, so action on those streets needs a board of at least four or five cards.
    if (a.street != street) {
      street = a.street;
      if (street == "FLOP") t += "*** FLOP *** [" + joined(flop, " ") + "]\n";
      if (street == "TURN")
        t += "*** TURN *** [" + joined(flop, " ") + "] [" + stars_card(h.board[3]) + "]\n";
      if (street == "RIVER")
        t += "*** RIVER *** [" + joined(board(h, 0, 4, stars_card), " ") + "] [" +
             stars_card(h.board[4]) + "]\n";
    }
    // Folds and checks may have no amount; the empty string avoids reading a missing value, and
    // their lines don't use it.
    const std::string amount = a.amount ? std::string(cur) + two(*a.amount) : "";
    if (a.action == "Post SB") t += a.player + ": posts small blind " + amount + "\n";
    if (a.action == "Post BB") t += a.player + ": posts big blind " + amount + "\n";
    // The marker follows the big blind, which puts the blinds before it and the betting after it.
    // It relies on one big blind post per hand.
    if (a.action == "Post BB") t += "*** HOLE CARDS ***\n";
    if (a.action == "Fold") t += a.player + ": folds\n";
    if (a.action == "Check") t += a.player + ": checks\n";
    if (a.action == "Call") t += a.player + ": calls " + amount + "\n";
    if (a.action == "Bet") t += a.player + ": bets " + amount + "\n";
    // Both figures are needed here: the increment first, then the street total, as in "raises
    // $2.00 to $3.00".
    if (a.action == "Raise")
      t += a.player + ": raises " + std::string(cur) + two(sa.raise_by) + " to " + amount + "\n";
  }
  if (showdown) t += "*** SHOWDOWN ***\n";
  for (const auto& [name, won] : h.winnings)
    t += name + " collected " + std::string(cur) + two(won) + " from pot\n";
  t += "*** SUMMARY ***\n";
  t += "Total pot " + std::string(cur) + two(*h.total_pot) + " | Rake " + std::string(cur) +
       two(*h.rake) + "\n";
  if (!h.board.empty()) t += "Board [" + joined(board(h, 0, 5, stars_card), " ") + "]\n";
  for (const auto& p : h.players) {
    t += "Seat " + std::to_string(*p.seat) + ": " + p.name;
    // The outcome rests on the winnings alone: a name with an entry gets its collected amount, and
    // every other player is written as folded.
    t += h.winnings.contains(p.name)
             ? " collected (" + std::string(cur) + two(h.winnings.get(p.name)) + ")\n"
             : " folded\n";
  }
  // The text already ends its last line, so this leaves two blank lines between hands.
  return t + "\n\n";
}

// The parser is not told which format it gets, so the text itself has to identify the site; this
// header is the main thing that sets the hand apart from the others sharing the body.
std::string pokerstars_hand(const Hand& h, int index) {
  return "PokerStars Hand #" + std::to_string(200000000 + index) + ": Hold'em No Limit ($" +
         two(*h.small_blind) + "/$" + two(*h.big_blind) + " USD) - " + stamp(h, '/') + " ET\n" +
         stars_like_body(h, "$", false);
}

std::string ggpoker_hand(const Hand& h, int index) {
  return "Poker Hand #RC" + std::to_string(300000000 + index) + ": Hold'em No Limit ($" +
         two(*h.small_blind) + "/$" + two(*h.big_blind) + ") - " + stamp(h, '/') + "\n" +
         stars_like_body(h, "$", true);
}

// The currency sign here takes three bytes in UTF-8 where the dollar takes one, so the same hands
// make a larger text, which counts in the MB/s figure.
std::string coinpoker_hand(const Hand& h, int index) {
  return "Hand #" + std::to_string(400000000 + index) + ": Hold'em No Limit (₮" +
         two(*h.small_blind) + "/₮" + two(*h.big_blind) + ") " + stamp(h, '/') + " GMT\n" +
         stars_like_body(h, "₮", true);
}

// Has a layout of its own: the button is marked on the player's seat line, and raises give only
// the street total, so no increments are worked out.
std::string ipoker_hand(const Hand& h, int index) {
  std::string t = "GAME #" + std::to_string(500000000 + index) + ": Texas Hold'em NL £" +
                  two(*h.small_blind) + "/£" + two(*h.big_blind) + " " + stamp(h, '-') + "/GMT\n";
  t += "Table Demo Table, 1\nTable Info: Size: 6\n";
  for (const auto& p : h.players)
    t += "Seat " + std::to_string(*p.seat) + ": " + p.name + " (£" + two(*p.stack) + " in chips)" +
         (p.seat == h.button_seat ? " DEALER" : "") + "\n";
  std::string street = "PREFLOP";
  for (const auto& a : h.actions) {
    if (a.street != street) {
      street = a.street;
      // Each heading shows only the new cards: the flop takes 0 to 3, the turn 3 to 4 and the
      // river 4 to 5.
      const size_t to = street == "FLOP" ? 3 : street == "TURN" ? 4 : 5;
      const size_t from = street == "FLOP" ? 0 : to - 1;
      t += "*** " + street + " *** [" + joined(board(h, from, to, ipoker_card), " ") + "]\n";
    }
    // The leading space belongs to the amount, so an action without one ends right after its word.
    const std::string amount = a.amount ? " £" + two(*a.amount) : "";
    if (a.action == "Post SB")
      t += a.player + ": Post SB" + amount + "\n";
    else if (a.action == "Post BB")
      t += a.player + ": Post BB" + amount + "\n*** HOLE CARDS ***\n";
    else
      t += a.player + ": " + a.action + amount + "\n";
  }
  t += "*** SUMMARY ***\nTotal pot £" + two(*h.total_pot) + " Rake £" + two(*h.rake) + "\n";
  for (const auto& [name, won] : h.winnings) t += name + ": wins £" + two(won) + "\n";
  return t + "\n";
}

std::string winning_network_hand(const Hand& h, int index) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The month indexes the name table after subtracting one, so it must lie between 1 and 12.
  const auto& when = *h.played_at;
  std::string t = "***** Hand History For Game " + std::to_string(600000000 + index) + "wn *****\n";
  t += "$" + two(*h.small_blind) + "/$" + two(*h.big_blind) +
       " Texas Holdem Game Table (NL) - Thu " + months[when.month - 1] + " " + pad2(when.day) +
       " " + pad2(when.hour) + ":" + pad2(when.minute) + ":" + pad2(when.second) + " GMT " +
       std::to_string(when.year) + "\n";
  t += "Table Demo Table (Real Money) -- Seat " + std::to_string(*h.button_seat) +
       " is the button\n";
  t += "Total number of players : 6/6\n";
  for (const auto& p : h.players)
    t += "Seat " + std::to_string(*p.seat) + ": " + p.name + " ($" + two(*p.stack) + ")\n";
  std::string street = "PREFLOP";
  std::map<std::string, double> bet;
  for (const auto& sa : with_increments(h)) {
    const auto& a = *sa.action;
    if (a.street != street) {
      street = a.street;
      // As for iPoker, only the street's new cards are shown, here with commas between them.
      const size_t to = street == "FLOP" ? 3 : street == "TURN" ? 4 : 5;
      const size_t from = street == "FLOP" ? 0 : to - 1;
      const std::string word = street == "FLOP" ? "Flop" : street == "TURN" ? "Turn" : "River";
      t +=
          "** Dealing " + word + " ** : [ " + joined(board(h, from, to, stars_card), ", ") + " ]\n";
    }
    const std::string amount = a.amount ? "$" + two(*a.amount) : "";
    if (a.action == "Post SB") t += a.player + " posts small blind (" + amount + ")\n";
    if (a.action == "Post BB")
      t += a.player + " posts big blind (" + amount + ")\n** Dealing down cards **\n";
    if (a.action == "Fold") t += a.player + " folds\n";
    if (a.action == "Check") t += a.player + " checks\n";
    if (a.action == "Call") t += a.player + " calls (" + amount + ")\n";
    if (a.action == "Bet") t += a.player + " bets (" + amount + ")\n";
    if (a.action == "Raise")
      t += a.player + " raises $" + two(sa.raise_by) + " to " + amount + "\n";
  }
  t += "** Summary **\nMain Pot: $" + two(*h.total_pot) + " | Rake: $" + two(*h.rake) + "\n";
  if (!h.board.empty()) t += "Board: [ " + joined(board(h, 0, 5, stars_card), ", ") + " ]\n";
  for (const auto& [name, won] : h.winnings)
    t +=
        name + " balance $100.00, bet $1.00, collected $" + two(won) + ", net +$" + two(won) + "\n";
  return t + "\n";
}

using Writer = std::string (*)(const Hand&, int);

// Ties a site key to the writer for its text. The key is a view, so the characters behind it must
// outlive the entry.
struct Format {
  std::string_view key;
  Writer write;
};

// A pass returns what it built; that is dropped only after the clock stops, so neither figure
// counts freeing its output (the parsed hands, the decoded text and its lines alike).
template <class Pass>
double seconds_of_one(Pass& pass) {
  const auto start = std::chrono::steady_clock::now();
  // Held in a local so that its destructor runs on return, after the elapsed time has been taken.
  auto kept = pass();
  benchmark::DoNotOptimize(kept);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Best time of each pass over rounds that alternate between them, so a burst of load on a
// shared machine hits both alike and the ratio stays comparable.
template <class First, class Second>
std::pair<double, double> best_seconds(First first, Second second) {
  // Larger than any real time, so the first round always replaces it.
  double best_first = 1e300;
  double best_second = 1e300;
  for (int r = 0; r < ROUNDS; ++r) {
    // The minimum is kept because outside load can only lengthen a pass, so the shortest time is
    // nearest to its own cost.
    best_first = std::min(best_first, seconds_of_one(first));
    best_second = std::min(best_second, seconds_of_one(second));
  }
  return {best_first, best_second};
}

}  // namespace

int main(int argc, char** argv) {
  // An optional site key limits the run to that format (handy under a profiler).
  const std::string_view only = argc > 1 ? std::string_view(argv[1]) : std::string_view();
  // Generated once and shared, so all formats describe the same hands and differ only in their
  // text.
  const auto hands = core::parsers::generate_demo_hands(HANDS);
  const std::vector<Format> formats = {
      {models::SiteKey::POKERSTARS, pokerstars_hand},
      {models::SiteKey::GGPOKER, ggpoker_hand},
      {models::SiteKey::COINPOKER, coinpoker_hand},
      {models::SiteKey::WINNING_NETWORK, winning_network_hand},
      {models::SiteKey::IPOKER, ipoker_hand},
  };
  base::Json summary = base::Json::object();
  for (const auto& format : formats) {
    // A key that matches no format skips them all; the run then prints an empty JSON object and
    // still returns 0.
    if (!only.empty() && format.key != only) continue;
    // The whole text is built before any timing, so writing it costs the figures nothing.
    std::string bytes;
    for (size_t i = 0; i < hands.size(); ++i) bytes += format.write(hands[i], static_cast<int>(i));

    // An untimed read that compares the count and the errors with what was written. A mismatch is
    // reported but doesn't stop the run; the speed below then counts the hands actually read.
    const auto check = core::parsers::detail::parse_txt_hands(base::decode_text(bytes));
    if (check.hands.size() != hands.size() || !check.errors.empty()) {
      std::printf("%-16s read %zu of %zu hands, %zu problems%s%s\n",
                  std::string(format.key).c_str(), check.hands.size(), hands.size(),
                  check.errors.size(), check.errors.empty() ? "" : ": ",
                  check.errors.empty() ? "" : check.errors[0].message.c_str());
    }
    // Decodes the bytes afresh each time, as the split pass does, so both carry the same decoding
    // cost. The text is returned with the result to keep its release outside the clock as well.
    const auto parse_pass = [&] {
      std::string text = base::decode_text(bytes);
      auto result = core::parsers::detail::parse_txt_hands(text);
      benchmark::DoNotOptimize(result.hands.data());
      return std::make_pair(std::move(text), std::move(result));
    };
    const auto split_pass = [&] {
      std::string text = base::decode_text(bytes);
      auto lines = base::split_lines(text);
      // Adding up the trimmed lengths gives the trimming a result that is used, so the compiler
      // can't leave the work out.
      size_t n = 0;
      for (auto line : lines) n += base::trim(line).size();
      benchmark::DoNotOptimize(n);
      return std::make_pair(std::move(text), std::move(lines));
    };
    const auto [parse_s, split_s] = best_seconds(parse_pass, split_pass);
    const double hands_per_s = static_cast<double>(check.hands.size()) / parse_s;
    // Megabytes are millions of bytes of the encoded text, not of the decoded one.
    const double mb_per_s = static_cast<double>(bytes.size()) / 1e6 / parse_s;
    // Higher is better: a split of 0.02 s against a parse of 0.10 s gives 0.2, and 1 would mean
    // that parsing costs no more than splitting the lines.
    const double ratio = split_s / parse_s;
    std::printf("%-16s %9.0f hands/s %7.1f MB/s  ratio to line split %.3f  (%zu hands, %.1f MB)\n",
                std::string(format.key).c_str(), hands_per_s, mb_per_s, ratio, check.hands.size(),
                static_cast<double>(bytes.size()) / 1e6);
    summary[std::string(format.key)] =
        base::Json{{"hands_per_s", base::round_to(hands_per_s, 0)},
                   {"mb_per_s", base::round_to(mb_per_s, 2)},
                   {"ratio_to_line_split", base::round_to(ratio, 3)}};
  }
  std::printf("%s\n", base::write_json(summary, base::JSON_DATABASE).c_str());
  return 0;
}
