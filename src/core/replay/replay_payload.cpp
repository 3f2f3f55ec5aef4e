/*
 * Builds the JSON a replayer needs to show a list of hands without computing poker state itself.
 * Each hand is first reduced to its fixed seat data, then its events are run through a snapshot
 * walker, and every state on the way is written out with its texts already formatted. One settings
 * value is handed down through the whole build, so all hands agree on unit, hidden names and shown
 * cards. Small helpers beside it supply drawing data such as card gradients, chip tiers and the
 * card back.
 */
#include "core/replay/replay_payload.h"

#include <QByteArray>
#include <numbers>
#include <vector>

#include "config/settings.h"
#include "core/replay/replay_events.h"
#include "core/replay/replay_format.h"
#include "core/replay/replay_snapshot.h"
#include "core/replay/replay_table.h"
#include "models/positions.h"

namespace quillrake::core::replay {

using base::Json;

// Copies the stored settings into one value, so a build that uses it is not affected by a change
// made halfway.
ReplayerSettings read_replayer_settings() {
  ReplayerSettings s;
  s.hide_names = config::get_replayer_hide_names();
  s.show_known = config::get_replayer_show_known_hole_cards();
  s.show_hero = config::get_replayer_show_hero_hole_cards();
  s.preferred_seat = config::get_preferred_seat();
  s.chips_in_bb = config::get_replayer_chips_in_bb();
  return s;
}

// Maps each suit to a two-element array, top colour first; readers rely on that order as the
// colours carry no keys.
Json card_gradient_json() {
  Json out = Json::object();
  for (const auto& [suit, top, bottom] : CARD_GRADIENT)
    out[std::string(suit)] = Json::array({std::string(top), std::string(bottom)});
  return out;
}

// Keeps the rows in the order of CHIP_TIERS, each as bound, disc count and colour by position.
Json chip_tiers_json() {
  Json out = Json::array();
  for (const auto& [bound, discs, colour] : CHIP_TIERS)
    out.push_back(Json::array({bound, discs, std::string(colour)}));
  return out;
}

std::string card_back_svg() {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"42\" height=\"58\" viewBox=\"0 0 42 58\">"
      "<defs><clipPath id=\"c\"><rect width=\"42\" height=\"58\" rx=\"8\" ry=\"8\"/></clipPath>"
      "</defs><g clip-path=\"url(#c)\"><rect width=\"42\" height=\"58\" fill=\"#1c2230\"/>"
      "<g stroke=\"#ffffff\" stroke-opacity=\"0.1373\" stroke-width=\"1\" fill=\"none\">";
  // Each pass draws two crossing diagonals, 58 across and 58 down. Starting at -58 makes the first
  // line end at x = 0, so the pattern also fills the left corners of the 42-wide card; the clip
  // path cuts off whatever lies outside.
  for (int x = -58; x <= 96; x += 7) {
    const std::string x1 = std::to_string(x);
    const std::string x2 = std::to_string(x + 58);
    svg += "<line x1=\"" + x1 + "\" y1=\"0\" x2=\"" + x2 + "\" y2=\"58\"/>";
    svg += "<line x1=\"" + x1 + "\" y1=\"58\" x2=\"" + x2 + "\" y2=\"0\"/>";
  }
  // The border sits half a unit in, so its one-unit stroke runs from 0 to 1 and is not halved by
  // the clip edge.
  svg +=
      "</g><rect x=\"0.5\" y=\"0.5\" width=\"41\" height=\"57\" rx=\"8\" ry=\"8\" fill=\"none\" "
      "stroke=\"#000000\" stroke-opacity=\"0.3529\" stroke-width=\"1\"/></g></svg>";
  return svg;
}

const std::string& card_back_data_uri() {
  // Encoded on the first call and kept for the life of the program, so the returned reference
  // stays valid; the language makes this initialisation run once even with several threads.
  static const std::string uri = [] {
    const std::string svg = card_back_svg();
    const QByteArray b64 = QByteArray(svg.data(), static_cast<qsizetype>(svg.size())).toBase64();
    return "data:image/svg+xml;base64," + b64.toStdString();
  }();
  return uri;
}

// "BTN/SB" is one seat holding both roles and takes the button's colour. An empty position, as
// passed for a player without one, falls through to the last colour.
std::string_view pos_color(std::string_view position) {
  if (position == "BTN" || position == "BTN/SB") return "#e3b341";
  if (position == "SB") return "#388bfd";
  if (position == "BB") return "#f85149";
  return "#8b949e";
}

namespace {

std::string two_digits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

Json card_list(const std::vector<models::DisplayCard>& cards) {
  Json out = Json::array();
  for (const auto& c : cards) out.push_back(c);
  return out;
}

// The result is a string for a back or folded hand and an array for open cards, so a reader must
// tell them apart by type.
Json seat_cards_json(const SeatCards& cards) {
  switch (cards.kind) {
    case SeatCards::Kind::back:
      return "back";
    case SeatCards::Kind::folded:
      return "folded";
    case SeatCards::Kind::faces:
      break;
  }
  return card_list(cards.faces);
}

// Amount / big blind, 0 without a big blind.
double in_big_blinds(double amount, std::optional<double> big_blind) {
  return big_blind && *big_blind != 0.0 ? amount / *big_blind : 0.0;
}

// An object with room for `n` members. Members with fixed keys are appended without the lookup
// operator[] makes: a payload holds hundreds of thousands of them.
Json object_with(size_t n) {
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(n);
  return j;
}

// Appends without looking for an existing key, so each key may be put only once per object; a
// repeat would leave two members of the same name.
void put(Json& object, const char* key, Json value) {
  object.get_ref<Json::object_t&>().emplace_back(key, std::move(value));
}

// Consumes the snapshot: its texts are moved out, so the caller must not use it afterwards. The
// walker serves only to format amounts, which keeps them in the unit it was created with.
Json step_entry(ReplaySnapshot&& snap, const SnapshotWalker& walker, const models::Hand& hand) {
  Json seats = Json::object();
  for (auto& [name, st] : snap.seats) {
    Json s = object_with(8);
    put(s, "folded", st.folded);
    put(s, "active", st.active);
    put(s, "cards", seat_cards_json(st.cards));
    put(s, "stack_text", walker.format(st.stack));
    put(s, "winner_text",
        st.winner_amount ? Json(walker.format(*st.winner_amount)) : Json(nullptr));
    // The number is 0 both without a winner and without a big blind; winner_text being null is
    // what marks a seat that has not won.
    put(s, "winner_bb", st.winner_amount ? in_big_blinds(*st.winner_amount, hand.big_blind) : 0.0);
    put(s, "status_text", std::move(st.status_text));
    put(s, "status_kind", st.status_kind == StatusKind::fold ? "fold" : "normal");
    // Player names are not fixed keys, so the checked operator[] is used, and a repeated name
    // replaces the earlier entry.
    seats[name] = std::move(s);
  }
  Json bets = Json::object();
  for (const auto& [name, amount] : snap.street_committed) {
    // Adding and subtracting doubles can leave a tiny remainder after a returned bet, which must
    // not appear as a bet. Written as a negation, the test also drops a NaN.
    if (!(amount > 1e-9)) continue;
    Json b = object_with(2);
    put(b, "text", walker.format(amount));
    put(b, "bb", in_big_blinds(amount, hand.big_blind));
    bets[name] = std::move(b);
  }
  Json entry = object_with(5);
  put(entry, "pot_text", std::move(snap.pot_text));
  put(entry, "board", card_list(snap.board));
  put(entry, "log_text", std::move(snap.log_text));
  put(entry, "seats", std::move(seats));
  put(entry, "bets", std::move(bets));
  return entry;
}

// Puts what stays constant during the hand in the seats and what changes in the snapshots; the two
// are joined by player name.
Json hand_entry(const models::Hand& hand, size_t index, size_t count, std::string_view hero,
                const ReplayerSettings& settings) {
  const models::PositionMap positions = models::assign_positions(hand);
  const models::NameAmounts angles = seat_angles(hand, hero, settings.preferred_seat);

  Json combo_cards = Json::array();
  Json seats = Json::array();
  Json dealer = nullptr;
  for (const models::Player& p : hand.players) {
    const bool is_hero = p.name == hero;
    if (is_hero && combo_cards.empty()) combo_cards = card_list(p.hole_cards);
    const auto pos = positions.find(p.name);
    const bool has_pos = pos != positions.end();
    // The first player in a button position becomes the dealer; the value stays null when no
    // position qualifies.
    if (has_pos && dealer.is_null() && (pos->second == "BTN" || pos->second == "BTN/SB"))
      dealer = p.name;
    const bool hidden = settings.hide_names && !is_hero;
    Json s = object_with(8);
    // The real name is written even when names are hidden, because the seats and bets of every
    // snapshot and the dealer field refer to it. Only display_name and tooltip follow the setting.
    put(s, "name", p.name);
    put(s, "display_name", hidden ? std::string("Hidden") : p.name);
    put(s, "tooltip", hidden ? Json(nullptr) : Json(p.name));
    put(s, "position", has_pos ? Json(pos->second) : Json(nullptr));
    put(s, "pos_color", std::string(pos_color(has_pos ? std::string_view(pos->second) : "")));
    put(s, "is_hero", is_hero);
    put(s, "hole_cards", is_hero ? card_list(p.hole_cards) : Json::array());
    // The angles come in degrees and are written in radians: 90 becomes about 1.571.
    put(s, "angle", angles.get(p.name) * std::numbers::pi / 180.0);
    seats.push_back(std::move(s));
  }

  const std::vector<ReplayEvent> events = build_events(hand);
  Json street_steps = Json::object();
  // Stores the index of the event, not of the snapshot: the state after event i is snapshots[i +
  // 1], since entry 0 precedes all events. A street that occurs again keeps its first index.
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].kind == EventKind::street && !street_steps.contains(events[i].street))
      street_steps[events[i].street] = i;

  SnapshotWalker walker(hand, std::string(hero), {settings.show_known, settings.show_hero},
                        settings.chips_in_bb ? AmountUnit::big_blinds : AmountUnit::native);
  Json snapshots = Json::array();
  snapshots.get_ref<Json::array_t&>().reserve(events.size() + 1);
  // The state before any event comes first, so there is always one snapshot more than
  // events_count, and a hand without events still has one to show.
  snapshots.push_back(step_entry(walker.snapshot(nullptr), walker, hand));
  for (const ReplayEvent& e : events) {
    // The event must be applied before the snapshot is taken, so that entry shows its result; the
    // walker accumulates state, so events have to be fed in order and none skipped.
    walker.apply(e);
    snapshots.push_back(step_entry(walker.snapshot(&e), walker, hand));
  }

  Json entry = object_with(8);
  put(entry, "title", window_title(hand));
  put(entry, "combo_label", combo_label(hand, index, count));
  put(entry, "combo_cards", std::move(combo_cards));
  put(entry, "seats", std::move(seats));
  put(entry, "dealer", std::move(dealer));
  put(entry, "events_count", events.size());
  put(entry, "street_step_index", std::move(street_steps));
  put(entry, "snapshots", std::move(snapshots));
  return entry;
}

}  // namespace

std::string played_minute_text(const models::Hand& hand) {
  if (!hand.played_at) return "—";
  const base::DateTime& t = *hand.played_at;
  // Month, day, hour and minute are padded to two digits, so 9 and 5 read "09:05"; the year is
  // written as it is.
  return std::to_string(t.year) + "-" + two_digits(t.month) + "-" + two_digits(t.day) + " " +
         two_digits(t.hour) + ":" + two_digits(t.minute);
}

std::string combo_label(const models::Hand& hand, size_t index, size_t count) {
  // The index counts from zero and the label from one: index 0 of 3 reads "Hand 1 of 3".
  return "Hand " + std::to_string(index + 1) + " of " + std::to_string(count) + "  ·  " +
         played_minute_text(hand);
}

Json build_payload(std::span<const models::Hand> hands, std::string_view hero, size_t start_index,
                   const ReplayerSettings& settings) {
  Json choices = Json::array();
  for (std::string_view c : config::PREFERRED_SEAT_CHOICES) choices.push_back(std::string(c));
  Json list = Json::array();
  for (size_t i = 0; i < hands.size(); ++i)
    list.push_back(hand_entry(hands[i], i, hands.size(), hero, settings));

  Json payload = Json::object();
  payload["hero"] = std::string(hero);
  payload["start_index"] = start_index;
  payload["settings"] = Json{{"hide_names", settings.hide_names},
                             {"show_known", settings.show_known},
                             {"show_hero", settings.show_hero},
                             {"preferred_seat", settings.preferred_seat},
                             {"chips_in_bb", settings.chips_in_bb}};
  payload["preferred_seat_choices"] = std::move(choices);
  payload["hands"] = std::move(list);
  return payload;
}

Json build_payload(const models::Hand& hand, std::string_view hero,
                   std::span<const models::Hand> hand_list, size_t start_index) {
  const ReplayerSettings settings = read_replayer_settings();
  // Without a list the single hand is viewed as a list of one, with no copy, and the start index
  // is forced to 0, the only valid position there.
  if (hand_list.empty()) return build_payload(std::span(&hand, 1), hero, 0, settings);
  return build_payload(hand_list, hero, start_index, settings);
}

}  // namespace quillrake::core::replay
