/*
 * Writes a Hand as a JSON object and reads one back, using the same keys in both directions. The
 * writer puts down each key even when its value is absent, as null, and the reader takes null or a
 * missing key as "leave the field alone", so absent values survive the round trip. Small typed
 * readers do the checking: each looks its key up through field, tests the type through require and
 * only then stores the value. A value of the wrong type throws base::ValueError naming the key.
 */
#include "models/hand_json.h"

#include <limits>
#include <string>

#include "base/errors.h"
#include "base/iso_datetime.h"

namespace quillrake::models {
namespace {

using base::Json;

template <class T>
Json optional_json(const std::optional<T>& value) {
  // An absent value becomes JSON null, which field later reads as absent again.
  if (!value) return nullptr;
  return Json(*value);
}

Json text_list(const std::vector<std::string>& items) {
  // Starting from an explicit array makes an empty list come out as [] and not null.
  Json list = Json::array();
  for (const auto& s : items) list.push_back(s);
  return list;
}

Json amounts_json(const NameAmounts& amounts) {
  Json object = Json::object();
  for (const auto& [name, amount] : amounts) object[name] = amount;
  return object;
}

// A key that is missing or null means "keep the default".
const Json* field(const Json& object, const char* key) {
  // The pointer refers into `object`, so it is valid only while that object lives unchanged.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// The message is built from the key and the expected kind, such as "hand JSON: 'stack' is not a
// number".
void require(bool ok, const char* key, const char* what) {
  if (!ok) throw base::ValueError(std::string("hand JSON: '") + key + "' is not " + what);
}

// Without a value `out` keeps what it held, so a Hand's preset texts, such as its game type, stay
// in force.
void read_text(const Json& object, const char* key, std::string& out) {
  if (const Json* v = field(object, key)) {
    require(v->is_string(), key, "text");
    out = v->get<std::string>();
  }
}
// An empty text is stored as a present value; only null or a missing key leaves the optional
// unset.
void read_text(const Json& object, const char* key, std::optional<std::string>& out) {
  if (const Json* v = field(object, key)) {
    require(v->is_string(), key, "text");
    out = v->get<std::string>();
  }
}
void read_number(const Json& object, const char* key, std::optional<double>& out) {
  if (const Json* v = field(object, key)) {
    require(v->is_number(), key, "a number");
    out = v->get<double>();
  }
}
void read_integer(const Json& object, const char* key, std::optional<int>& out) {
  if (const Json* v = field(object, key)) {
    // A number written with a fraction part, even 6.0, is refused here and not rounded.
    require(v->is_number_integer(), key, "a whole number");
    const auto n = v->get<long long>();
    // The range is tested on the wider type before narrowing, so 3000000000 throws and does not
    // turn into some other int.
    require(n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max(), key,
            "a whole number in range");
    out = static_cast<int>(n);
  }
}
void read_text_list(const Json& object, const char* key, std::vector<std::string>& out) {
  if (const Json* v = field(object, key)) {
    require(v->is_array(), key, "a list");
    for (const Json& item : *v) {
      // Null is allowed for the whole list but not inside it: a null item is no text and throws.
      // Items are appended, so `out` should start empty.
      require(item.is_string(), key, "a list of texts");
      out.push_back(item.get<std::string>());
    }
  }
}
void read_amounts(const Json& object, const char* key, NameAmounts& out) {
  if (const Json* v = field(object, key)) {
    require(v->is_object(), key, "an object");
    for (const auto& [name, amount] : v->items()) {
      // As in the lists, a null amount throws, though null for the whole map leaves it as it was.
      require(amount.is_number(), key, "a map of numbers");
      out.set(name, amount.get<double>());
    }
  }
}
const Json& require_object(const Json& v, const char* key) {
  require(v.is_object(), key, "an object");
  return v;
}

}  // namespace

base::Json hand_to_json(const Hand& hand) {
  Json players = Json::array();
  for (const Player& p : hand.players) {
    Json jp = Json::object();
    jp["name"] = p.name;
    jp["seat"] = optional_json(p.seat);
    jp["stack"] = optional_json(p.stack);
    jp["hole_cards"] = text_list(p.hole_cards);
    players.push_back(std::move(jp));
  }
  Json actions = Json::array();
  for (const Action& a : hand.actions) {
    Json ja = Json::object();
    ja["street"] = a.street;
    ja["player"] = a.player;
    ja["action"] = a.action;
    ja["amount"] = optional_json(a.amount);
    actions.push_back(std::move(ja));
  }

  Json j = Json::object();
  j["hand_id"] = hand.hand_id;
  j["game_type"] = hand.game_type;
  j["currency"] = hand.currency;
  j["small_blind"] = optional_json(hand.small_blind);
  j["big_blind"] = optional_json(hand.big_blind);
  j["native_currency"] = optional_json(hand.native_currency);
  j["native_small_blind"] = optional_json(hand.native_small_blind);
  j["native_big_blind"] = optional_json(hand.native_big_blind);
  // Both arms are wrapped in Json because the conditional needs one common type for a text and a
  // null.
  j["played_at"] = hand.played_at ? Json(base::format_iso(*hand.played_at)) : Json(nullptr);
  j["table_name"] = optional_json(hand.table_name);
  j["table_size"] = optional_json(hand.table_size);
  j["button_seat"] = optional_json(hand.button_seat);
  j["players"] = std::move(players);
  j["board"] = text_list(hand.board);
  j["actions"] = std::move(actions);
  j["total_pot"] = optional_json(hand.total_pot);
  j["rake"] = optional_json(hand.rake);
  j["winnings"] = amounts_json(hand.winnings);
  j["invested"] = amounts_json(hand.invested);
  j["raw_text"] = optional_json(hand.raw_text);
  j["source"] = optional_json(hand.source);
  j["unmatched_lines"] = text_list(hand.unmatched_lines);
  j["session_type"] = hand.session_type;
  j["tournament_id"] = optional_json(hand.tournament_id);
  j["buy_in"] = optional_json(hand.buy_in);
  j["fee"] = optional_json(hand.fee);
  return j;
}

// No key is required, so an empty object gives a Hand with its default values, and keys not read
// here are ignored. The hand is built in a local, so a throw part way hands nothing half-filled to
// the caller.
Hand hand_from_json(const base::Json& json) {
  require(json.is_object(), "hand", "an object");
  Hand hand;
  read_text(json, "hand_id", hand.hand_id);
  read_text(json, "game_type", hand.game_type);
  read_text(json, "currency", hand.currency);
  read_number(json, "small_blind", hand.small_blind);
  read_number(json, "big_blind", hand.big_blind);
  read_text(json, "native_currency", hand.native_currency);
  read_number(json, "native_small_blind", hand.native_small_blind);
  read_number(json, "native_big_blind", hand.native_big_blind);
  // The time goes through a text first because an absent one is fine while one that cannot be
  // parsed must throw; otherwise a bad date would look the same as a missing one.
  std::optional<std::string> played_at;
  read_text(json, "played_at", played_at);
  if (played_at) {
    hand.played_at = base::parse_iso(*played_at);
    if (!hand.played_at) throw base::ValueError("invalid date or time: '" + *played_at + "'");
  }
  read_text(json, "table_name", hand.table_name);
  read_integer(json, "table_size", hand.table_size);
  read_integer(json, "button_seat", hand.button_seat);
  if (const Json* players = field(json, "players")) {
    require(players->is_array(), "players", "a list");
    for (const Json& jp : *players) {
      // An entry that is no object is reported under the list's key, while a bad value inside an
      // entry is reported under its own key, such as 'seat', without the entry's position.
      require_object(jp, "players");
      Player p;
      read_text(jp, "name", p.name);
      read_integer(jp, "seat", p.seat);
      read_number(jp, "stack", p.stack);
      read_text_list(jp, "hole_cards", p.hole_cards);
      hand.players.push_back(std::move(p));
    }
  }
  read_text_list(json, "board", hand.board);
  if (const Json* actions = field(json, "actions")) {
    require(actions->is_array(), "actions", "a list");
    // Entries are appended in array order, which keeps the action log in its sequence.
    for (const Json& ja : *actions) {
      require_object(ja, "actions");
      Action a;
      read_text(ja, "street", a.street);
      read_text(ja, "player", a.player);
      read_text(ja, "action", a.action);
      read_number(ja, "amount", a.amount);
      hand.actions.push_back(std::move(a));
    }
  }
  read_number(json, "total_pot", hand.total_pot);
  read_number(json, "rake", hand.rake);
  read_amounts(json, "winnings", hand.winnings);
  read_amounts(json, "invested", hand.invested);
  read_text(json, "raw_text", hand.raw_text);
  read_text(json, "source", hand.source);
  read_text_list(json, "unmatched_lines", hand.unmatched_lines);
  read_text(json, "session_type", hand.session_type);
  read_text(json, "tournament_id", hand.tournament_id);
  read_number(json, "buy_in", hand.buy_in);
  read_number(json, "fee", hand.fee);
  return hand;
}

}  // namespace quillrake::models
