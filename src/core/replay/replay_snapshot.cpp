/*
 * Replays a hand's steps into table states. A walker starts from the players of the hand record,
 * apply moves its running pot, stacks, street bets, board and log on by one step, and snapshot
 * copies that state out without changing it. Steps have to be applied in order from the first,
 * since each one builds on the totals left by those before. The walker keeps a reference to the
 * hand and pointers into its players, so the hand must outlive it unchanged. compute_snapshot runs
 * a fresh walker from the start for a single index.
 */
#include "core/replay/replay_snapshot.h"

#include <algorithm>
#include <cstddef>

#include "base/rounding.h"

namespace quillrake::core::replay {

namespace AK = models::ActionKind;

namespace {

std::string join_cards(const std::vector<models::DisplayCard>& cards) {
  std::string out;
  for (const auto& c : cards) {
    if (!out.empty()) out += ' ';
    out += c;
  }
  return out;
}

}  // namespace

// The pointer refers into this snapshot's own seats, so it lasts only as long as they do.
const SeatState* ReplaySnapshot::seat(std::string_view name) const {
  for (const auto& [n, s] : seats)
    if (n == name) return &s;
  return nullptr;
}

SnapshotWalker::SnapshotWalker(const models::Hand& hand, std::string hero,
                               CardVisibility visibility, AmountUnit unit)
    : hand_(hand), hero_(std::move(hero)), visibility_(visibility), unit_(unit) {
  seats_.reserve(hand.players.size());
  for (const models::Player& p : hand.players) {
    Seat s;
    s.name = p.name;
    // With no recorded stack the seat counts from 0, so putting in 2 shows as -2.
    s.stack = p.stack.value_or(0.0);
    s.hole_cards = &p.hole_cards;
    seats_.push_back(std::move(s));
  }
}

std::string SnapshotWalker::format(double amount) const {
  return format_amount(amount, hand_.big_blind, hand_.native_currency, unit_);
}

SnapshotWalker::Seat* SnapshotWalker::find_seat(std::string_view name) {
  for (Seat& s : seats_)
    if (s.name == name) return &s;
  return nullptr;
}

void SnapshotWalker::add_log_line(const std::string& line) {
  if (!log_.empty()) log_ += '\n';
  log_ += line;
}

void SnapshotWalker::apply(const ReplayEvent& e) {
  switch (e.kind) {
    case EventKind::street:
      // The step's cards replace the board and are not appended, so a street step has to carry the
      // whole board so far.
      board_ = e.cards;
      // Only the per-street bets reset; the pot took each delta when its action was applied.
      street_.clear();
      add_log_line("*** " + e.street + " *** [" + join_cards(e.cards) + "]");
      return;
    case EventKind::action:
    case EventKind::uncalled: {
      // Kept from before the delta is added, because the percentage below compares the bet with
      // the pot it was made into.
      const double pot_before = pot_;
      // Actions and uncalled returns share these sums, so chips going back to a player need a
      // negative delta to shrink the pot and refill the stack.
      pot_ += e.delta;
      Seat* seat = find_seat(e.player);
      if (seat != nullptr) seat->stack -= e.delta;
      street_.add(e.player, e.delta);
      if (e.kind == EventKind::uncalled) {
        add_log_line("Uncalled bet (" + format(e.amount.value_or(0.0)) + ") returned to " +
                     e.player);
        return;
      }
      const bool fold = e.action == AK::FOLD;
      std::string label =
          action_label(e.action, e.amount, hand_.big_blind, hand_.native_currency, unit_);
      // The threshold keeps a bet into an empty pot from dividing by zero; it simply gets no
      // percentage. Adding 4 to a pot of 6 gives 66.7, worded as "(67% pot)".
      if ((e.action == AK::BET || e.action == AK::RAISE) && pot_before > 1e-9) {
        // The share of the pot is of the chips added, not of a raise's new total.
        const long long pct = base::round_to_int(100.0 * e.delta / pot_before);
        label += " (" + std::to_string(pct) + "% pot)";
      }
      add_log_line(e.player + " " + label);
      if (seat != nullptr) {
        if (fold) seat->folded = true;
        // The label is moved away here, so the log line has to be built before this point.
        seat->status_text = std::move(label);
        seat->status_kind = fold ? StatusKind::fold : StatusKind::normal;
      }
      return;
    }
    case EventKind::show: {
      add_log_line(e.player + " shows [" + join_cards(e.cards) + "] " + e.desc);
      if (Seat* seat = find_seat(e.player)) {
        // Only the flag is stored: snapshot draws the faces from the hand record, while the cards
        // of this step go into the log.
        seat->shown = true;
        seat->status_text = e.desc;
        seat->status_kind = StatusKind::normal;
      }
      return;
    }
    case EventKind::win: {
      const double amount = e.amount.value_or(0.0);
      add_log_line(e.player + " wins " + format(amount));
      // Wins add up per player, so 10 and then 5 give 15. Neither the pot nor the stack changes,
      // and the pot text keeps the full total.
      if (Seat* seat = find_seat(e.player)) seat->won = seat->won.value_or(0.0) + amount;
      // The bets are gathered into the pot.
      street_.clear();
      return;
    }
  }
}

ReplaySnapshot SnapshotWalker::snapshot(const ReplayEvent* last) const {
  ReplaySnapshot snap;
  snap.pot = pot_;
  snap.pot_text = "Pot: " + format(pot_);
  snap.board = board_;
  snap.street_committed = street_;
  snap.log_text = log_;
  // Uncalled, show, win and street steps leave no seat active.
  const std::string* active =
      last != nullptr && last->kind == EventKind::action ? &last->player : nullptr;
  snap.seats.reserve(seats_.size());
  for (const Seat& s : seats_) {
    SeatState st;
    st.folded = s.folded;
    st.active = active != nullptr && *active == s.name;
    st.stack = s.stack;
    const bool known = !s.hole_cards->empty();
    // The hero is settled first and never reaches the fold branch: known cards stay face up after
    // a fold, and hidden or unknown ones stay as backs even after a show.
    if (s.name == hero_) {
      if (visibility_.show_hero_cards && known) {
        st.cards = {SeatCards::Kind::faces, *s.hole_cards};
      }
    } else if (s.shown && visibility_.show_known_hole_cards) {
      st.cards = {SeatCards::Kind::faces, *s.hole_cards};
    } else if (s.folded) {
      st.cards.kind = SeatCards::Kind::folded;
    }
    st.winner_amount = s.won;
    st.status_text = s.status_text;
    st.status_kind = s.status_kind;
    snap.seats.emplace_back(s.name, std::move(st));
  }
  return snap;
}

ReplaySnapshot compute_snapshot(const models::Hand& hand, std::span<const ReplayEvent> events,
                                int idx, std::string_view hero, bool show_known_hole_cards,
                                bool show_hero_cards, AmountUnit unit) {
  // The two flags fill CardVisibility by position, known cards first; swapping them would still
  // compile.
  SnapshotWalker walker(hand, std::string(hero), {show_known_hole_cards, show_hero_cards}, unit);
  const ReplayEvent* last = nullptr;
  const auto count = static_cast<std::ptrdiff_t>(events.size());
  // An idx of -1 gives an end of 0, so no step runs and last stays null; an idx beyond the list
  // stops at its final step.
  const std::ptrdiff_t end = std::min<std::ptrdiff_t>(idx + 1, count);
  for (std::ptrdiff_t i = 0; i < end; ++i) {
    walker.apply(events[static_cast<size_t>(i)]);
    last = &events[static_cast<size_t>(i)];
  }
  return walker.snapshot(last);
}

ReplaySnapshot compute_snapshot(const models::Hand& hand, std::span<const ReplayEvent> events,
                                int idx, std::string_view hero, bool show_known_hole_cards,
                                bool show_hero_cards) {
  return compute_snapshot(hand, events, idx, hero, show_known_hole_cards, show_hero_cards,
                          stored_amount_unit());
}

}  // namespace quillrake::core::replay
