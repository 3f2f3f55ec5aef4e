/*
 * Turns a recorded hand into the ordered list of steps a replay walks through. The builder goes
 * through the action log once, tracking what each player has put in on the current street, so
 * every step carries the chips it moves. It then adds the showdown descriptions that a small line
 * matcher finds in the raw history, and finally the wins. The steps depend on that order, because
 * a raise is recorded as a total and its cost follows from the earlier actions of the same street.
 */
#include "core/replay/replay_events.h"

#include <algorithm>
#include <cstddef>

#include "base/text.h"

namespace quillrake::core::replay {

namespace AK = models::ActionKind;

std::string_view event_kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::street:
      return "street";
    case EventKind::action:
      return "action";
    case EventKind::uncalled:
      return "uncalled";
    case EventKind::show:
      return "show";
    case EventKind::win:
      return "win";
  }
  // Reached only for a value outside the enumerators; having no default case lets compilers warn
  // when a new kind is not handled above.
  return "action";
}

namespace {

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Skips one card token (one or more letters, digits or underscores); false when there is none.
bool skip_token(std::string_view line, size_t& pos) {
  const size_t start = pos;
  while (pos < line.size() && is_token_char(line[pos])) ++pos;
  return pos > start;
}

// The part of a show line after the name: ": Shows [t1 t2]" or ": Mucks [t1 t2]" as iPoker
// writes them, ": shows [...]" or ": mucks [...]" as PokerStars and GGPoker do, then the end of
// the line or blanks and a description. Sets `desc` to what follows the blanks.
bool match_after_name(std::string_view rest, std::string_view& desc) {
  constexpr std::string_view VERBS[] = {": Shows [", ": Mucks [", ": shows [", ": mucks ["};
  if (std::none_of(std::begin(VERBS), std::end(VERBS),
                   [&](std::string_view verb) { return base::starts_with(rest, verb); }))
    return false;
  // Each of the four openings is nine characters long, so one offset lands on the first card
  // whichever matched. Change this number if an opening of another length is added.
  size_t pos = 9;
  if (!skip_token(rest, pos)) return false;
  if (pos >= rest.size() || rest[pos] != ' ') return false;
  ++pos;
  // Exactly two tokens fit: in "[Ah Kd Qs]" a space follows the second one where "]" is required,
  // so the line is refused.
  if (!skip_token(rest, pos)) return false;
  if (pos >= rest.size() || rest[pos] != ']') return false;
  ++pos;
  if (pos == rest.size()) {
    desc = {};
    return true;
  }
  // A description must be set off by a blank; text touching the bracket makes the whole line fail.
  if (rest[pos] != ' ' && rest[pos] != '\t') return false;
  while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\t')) ++pos;
  desc = rest.substr(pos);
  return true;
}

}  // namespace

ShowDescriptions extract_show_descriptions(const std::optional<std::string>& raw_text) {
  ShowDescriptions out;
  if (!raw_text || raw_text->empty()) return out;
  const std::string text = base::normalize_newlines(*raw_text);
  for (std::string_view line : base::split_lines(text)) {
    // The name is the shortest text of at least one character after which the rest fits.
    for (size_t colon = line.find(": ", 1); colon != std::string_view::npos;
         colon = line.find(": ", colon + 1)) {
      std::string_view desc;
      // A name may itself contain ": ". In "a: b: Shows [Ah Kd] a pair" the colon after "a" does
      // not fit, the next one does, and the name becomes "a: b".
      if (!match_after_name(line.substr(colon), desc)) continue;
      const std::string_view trimmed = base::trim(desc);
      if (!trimmed.empty()) {
        const std::string_view name = line.substr(0, colon);
        // The linear search keeps names in order of first appearance, which a sorted map would
        // lose; that order becomes the order of the show steps.
        auto it = out.begin();
        while (it != out.end() && it->first != name) ++it;
        if (it == out.end()) {
          out.emplace_back(std::string(name), std::string(trimmed));
        } else {
          it->second = std::string(trimmed);
        }
      }
      // The first fitting colon settles the line even when its description is blank, so no longer
      // name is tried.
      break;
    }
  }
  return out;
}

namespace {

std::optional<size_t> board_count(std::string_view street) {
  for (const auto& [name, count] : STREET_BOARD_COUNT)
    if (name == street) return count;
  return std::nullopt;
}

}  // namespace

std::vector<ReplayEvent> build_events(const models::Hand& hand) {
  std::vector<ReplayEvent> events;
  events.reserve(hand.actions.size() + hand.winnings.size() + 4);
  // The first action always opens a street: nothing is current before it.
  std::optional<std::string_view> street;
  models::NameAmounts committed;
  for (const models::Action& a : hand.actions) {
    if (!street || *street != a.street) {
      street = a.street;
      // Commitments count per street, so they restart on every change, including one to a street
      // that has no board step.
      committed.clear();
      if (const auto count = board_count(a.street)) {
        ReplayEvent e;
        e.kind = EventKind::street;
        e.street = a.street;
        // Clamped to the cards on record: a flop with only two board cards shows two, and an empty
        // board still yields a street step without cards.
        const size_t n = std::min(*count, hand.board.size());
        e.cards.assign(hand.board.begin(), hand.board.begin() + static_cast<std::ptrdiff_t>(n));
        events.push_back(std::move(e));
      }
    }
    const double prior = committed.get(a.player);
    ReplayEvent e;
    e.kind = a.action == AK::UNCALLED_RETURN ? EventKind::uncalled : EventKind::action;
    e.player = a.player;
    e.action = a.action;
    if (a.action == AK::RAISE) {
      // A raise amount is the new street total, not the chips added. With 2 already in, a raise to
      // 6 gives delta 4 and commits 6. Without an amount the total stays at the prior one and
      // delta is 0.
      const double total = a.amount.value_or(prior);
      e.delta = total - prior;
      committed.set(a.player, total);
      e.amount = total;
    } else if (a.action == AK::UNCALLED_RETURN) {
      // Returned chips leave the pot: with 6 committed and 4 returned, delta is -4 and 2 stays
      // committed.
      e.delta = -a.amount.value_or(0.0);
      committed.set(a.player, prior + e.delta);
      e.amount = a.amount;
    } else if (a.action == AK::POST_SB || a.action == AK::POST_BB || a.action == AK::CALL ||
               a.action == AK::BET || a.action == AK::ALLIN) {
      // Here the amount is what the action adds: after a post of 0.5, a call of 1.5 commits 2.
      // Actions matching no branch keep delta 0 and no amount.
      e.delta = a.amount.value_or(0.0);
      committed.set(a.player, prior + e.delta);
      e.amount = a.amount;
    }
    events.push_back(std::move(e));
  }
  for (const auto& [name, desc] : extract_show_descriptions(hand.raw_text)) {
    const models::Player* player = nullptr;
    for (const models::Player& p : hand.players)
      if (p.name == name) {
        player = &p;
        break;
      }
    // The cards come from the hand record, so a described name that is not a player, or one
    // without recorded cards, gives no step.
    if (player == nullptr || player->hole_cards.empty()) continue;
    ReplayEvent e;
    e.kind = EventKind::show;
    e.player = name;
    e.cards = player->hole_cards;
    e.desc = desc;
    events.push_back(std::move(e));
  }
  for (const auto& [name, amount] : hand.winnings) {
    if (amount == 0.0) continue;
    ReplayEvent e;
    e.kind = EventKind::win;
    e.player = name;
    e.amount = amount;
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace quillrake::core::replay
