/*
 * Turns one session XML document into a list of hands plus a list of errors. Control runs from the
 * file reader to the text reader, which loads the document, takes the session-wide values once and
 * then builds one hand per game element. Rounds and actions are put in order of their "no"
 * attribute before use, so the hand doesn't depend on their order in the document. A problem with
 * the document or its session block throws and ends the whole read, while a problem inside a game
 * costs only that game.
 */
#include "core/parsers/grosvenor_xml_parser.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/iso_datetime.h"
#include "base/rounding.h"
#include "base/text.h"
#include "core/parsers/line_match.h"
#include "models/card_utils.h"
#include "models/sites.h"

namespace quillrake::core::parsers {
namespace {

using models::Street::FLOP;
using models::Street::PREFLOP;
using models::Street::RIVER;
using models::Street::TURN;

// Round number -> street; round 0 holds the blind posts.
constexpr std::string_view ROUND_STREET[] = {PREFLOP, PREFLOP, FLOP, TURN, RIVER};

// The client's numeric action codes; nothing else is accepted.
constexpr std::pair<std::string_view, std::string_view> ACTION_TYPE[] = {
    {"0", models::ActionKind::FOLD},    {"1", models::ActionKind::POST_SB},
    {"2", models::ActionKind::POST_BB}, {"3", models::ActionKind::CALL},
    {"4", models::ActionKind::CHECK},   {"5", models::ActionKind::BET},
    {"7", models::ActionKind::ALLIN},   {"23", models::ActionKind::RAISE},
};

// Money is printed in pounds, with or without "£"; empty or missing is absent.
std::optional<double> money(const char* text) {
  std::string cleaned;
  // The sign takes more than one byte in UTF-8, so it is dropped by its encoded length while other
  // text moves over byte by byte: "£12.50" becomes "12.50".
  for (std::string_view s = text; !s.empty();) {
    if (s.starts_with("£")) {
      s.remove_prefix(std::string_view("£").size());
    } else {
      cleaned += s.front();
      s.remove_prefix(1);
    }
  }
  const std::string_view t = base::trim(cleaned);
  // A lone "£" also ends up here, so it reads as absent and not as zero.
  if (t.empty()) return std::nullopt;
  return to_amount(t);
}

// A whole number as the client writes it, surrounding blanks and a sign allowed.
long long whole_number(std::string_view text) {
  std::string_view t = base::trim(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  long long n = 0;
  try {
    n = base::parse_whole_number(t);
  } catch (const base::ValueError&) {
    // Reports the text as it came in, with the blanks and sign that were stripped before the
    // conversion.
    throw base::ValueError("could not convert to a whole number: '" + std::string(text) + "'");
  }
  return negative ? -n : n;
}

// Names and labels as UTF-8; a file declaring no encoding may still carry stray bytes.
std::string text_of(const char* value) { return base::sanitize_utf8(value); }

// Checks the range before narrowing, so a large value throws instead of wrapping. The limits are
// symmetric: -2147483648 is refused too.
int whole_int(std::string_view text) {
  const long long n = whole_number(text);
  if (n < -2147483647LL || n > 2147483647LL)
    throw base::ValueError("could not convert to a whole number: '" + std::string(text) + "'");
  return static_cast<int>(n);
}

// Splits at runs of blanks; "X  X" gives two codes. The views point into the argument, so its text
// must outlive the result.
std::vector<std::string_view> split_codes(std::string_view text) {
  std::vector<std::string_view> codes;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string_view rest = text.substr(pos);
    const size_t blanks = skip_space(rest);
    pos += blanks;
    size_t end = pos;
    while (end < text.size()) {
      size_t next = end;
      // The end moves only past a whole code point that is not a blank, so a multi-byte character
      // is never cut in half.
      if (base::is_space(base::next_code_point(text, next))) break;
      end = next;
    }
    // Trailing blanks leave nothing between the two positions, and no empty code is added.
    if (end > pos) codes.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return codes;
}

// Values shared by the hands of one session. An unset optional is copied to the hand as unset; an
// empty game type selects the default name instead.
struct SessionInfo {
  std::optional<std::string> table_name;
  std::optional<int> table_size;
  std::optional<double> small_blind;
  std::optional<double> big_blind;
  std::string game_type;
};

// Returns the nodes in ascending order of a numeric attribute and fills the second list with the
// matching numbers, index for index. Nodes with equal numbers keep their document order: 3, 1, 1
// becomes 1, 1, 3 with the two 1s as they stood. A number that does not convert throws, which
// fails the game.
template <class Elements>
std::vector<pugi::xml_node> sorted_by_number(Elements range, const char* attribute,
                                             std::vector<long long>& numbers) {
  std::vector<std::pair<long long, pugi::xml_node>> keyed;
  for (pugi::xml_node n : range)
    keyed.emplace_back(whole_number(n.attribute(attribute).value()), n);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<pugi::xml_node> nodes;
  numbers.clear();
  for (auto& [k, n] : keyed) {
    numbers.push_back(k);
    nodes.push_back(n);
  }
  return nodes;
}

// Builds one hand in three passes: players and money, then rounds with cards and actions, then
// hole cards joined to players. Pot, rake and winnings come from the player attributes, not from
// adding up the actions. Any throw abandons the hand, so no half-filled one is returned.
models::Hand parse_game(pugi::xml_node game, const std::string& code, const SessionInfo& session) {
  models::Hand hand;
  hand.hand_id = code;
  const pugi::xml_node general = game.child("general");
  if (!general) throw XmlParseError("No <general> block in game " + code);
  if (const pugi::xml_node start = general.child("startdate")) {
    const std::string_view text = base::trim(start.text().get());
    if (!text.empty()) {
      // A missing or blank start date leaves the time unset; one that is present but unreadable
      // fails the hand.
      hand.played_at = base::parse_iso(text);
      if (!hand.played_at)
        throw base::ValueError("invalid date or time: '" + std::string(text) + "'");
    }
  }
  const pugi::xml_node players = general.child("players");
  if (!players) throw XmlParseError("No <players> block in game " + code);

  double pot = 0.0;
  double rake = 0.0;
  for (pugi::xml_node p : players.children("player")) {
    const std::string name = text_of(p.attribute("name").value());
    const pugi::xml_attribute seat = p.attribute("seat");
    if (!seat || base::trim(seat.value()).empty())
      throw XmlParseError("Player without a seat in game " + code);
    const int number = whole_int(seat.value());
    hand.players.push_back({name, number, money(p.attribute("chips").value()), {}});
    if (std::string_view(p.attribute("dealer").value()) == "1") hand.button_seat = number;
    // A missing bet counts as zero towards the pot. Bets of 5, 5 and 2 give a pot of 12.
    const double bet = money(p.attribute("bet").value()).value_or(0.0);
    hand.invested.add(name, bet);
    pot += bet;
    if (const auto win = money(p.attribute("win").value()); win && *win != 0.0)
      hand.winnings.add(name, *win);
    if (const auto r = money(p.attribute("rakeamount").value())) rake += *r;
  }

  // Hole cards by player name, gathered over the rounds because a pocket entry may stand in any of
  // them.
  std::vector<std::pair<std::string, std::vector<models::DisplayCard>>> pockets;
  std::vector<long long> round_numbers;
  const auto rounds = sorted_by_number(game.children("round"), "no", round_numbers);
  for (size_t i = 0; i < rounds.size(); ++i) {
    const long long no = round_numbers[i];
    // Must come before the street lookup, whose table has five entries, 0 to 4.
    if (no < 0 || no > 4)
      throw XmlParseError("Unknown round number " + std::to_string(no) + " in game " + code);
    const std::string street(ROUND_STREET[no]);

    for (pugi::xml_node cards : rounds[i].children("cards")) {
      const std::string_view type = cards.attribute("type").value();
      const auto codes = split_codes(cards.text().get());
      if (type == "Pocket") {
        // One hidden card discards the whole entry, so it cannot replace cards already known for
        // that player.
        if (codes.empty() || std::find(codes.begin(), codes.end(), "X") != codes.end()) continue;
        std::vector<models::DisplayCard> hole;
        for (std::string_view c : codes) hole.push_back(*models::hh_card_to_display(c));
        const std::string owner = text_of(cards.attribute("player").value());
        auto it = std::find_if(pockets.begin(), pockets.end(),
                               [&](const auto& e) { return e.first == owner; });
        if (it != pockets.end())
          it->second = std::move(hole);
        else
          pockets.emplace_back(owner, std::move(hole));
      } else if (type == "Flop" || type == "Turn" || type == "River") {
        for (std::string_view c : codes) hand.board.push_back(*models::hh_card_to_display(c));
      }
    }

    std::vector<long long> action_numbers;
    for (pugi::xml_node a : sorted_by_number(rounds[i].children("action"), "no", action_numbers)) {
      const std::string_view type = a.attribute("type").value();
      std::string_view kind;
      // Codes are compared as text, so "07" is not "7" and is rejected below.
      for (const auto& [c, k] : ACTION_TYPE)
        if (c == type) kind = k;
      if (kind.empty())
        throw XmlParseError("Unknown action type '" + std::string(type) + "' in game " + code);
      hand.actions.push_back({street, text_of(a.attribute("player").value()), std::string(kind),
                              money(a.attribute("sum").value())});
    }
  }

  for (models::Player& p : hand.players)
    for (const auto& [owner, cards] : pockets)
      if (owner == p.name) p.hole_cards = cards;

  hand.game_type = session.game_type.empty() ? "Texas Hold'em" : session.game_type;
  hand.small_blind = session.small_blind;
  hand.big_blind = session.big_blind;
  hand.table_name = session.table_name;
  hand.table_size = session.table_size;
  // Sums of binary fractions drift, as 0.1 + 0.2 does from 0.3; rounding brings them back to whole
  // pence.
  hand.total_pot = base::round_to(pot, 2);
  hand.rake = base::round_to(rake, 2);
  hand.source = std::string(models::SiteKey::GROSVENOR_XML);
  return hand;
}

// Runs outside the per-game error handling, so a bad number here fails the file, and it is
// rethrown as the parser's own error type.
SessionInfo read_session(pugi::xml_node general) {
  SessionInfo s;
  if (const auto n = general.child("tablename")) s.table_name = text_of(n.text().get());
  try {
    if (const auto n = general.child("tablesize")) {
      const std::string_view t = base::trim(n.text().get());
      if (!t.empty()) s.table_size = whole_int(t);
    }
    if (const auto n = general.child("smallblind")) s.small_blind = money(n.text().get());
    if (const auto n = general.child("bigblind")) s.big_blind = money(n.text().get());
  } catch (const base::ValueError& e) {
    throw XmlParseError(e.what());
  }
  if (const auto n = general.child("gametype")) s.game_type = text_of(n.text().get());
  return s;
}

}  // namespace

FileParseResult parse_session_text(std::string_view xml, const std::filesystem::path& path) {
  pugi::xml_document doc;
  // parse_default reads no DOCTYPE and expands only the predefined and numeric entities, so
  // nothing outside the file is ever fetched.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed)
    throw XmlParseError(std::string(parsed.description()) + " at offset " +
                        std::to_string(parsed.offset));
  const pugi::xml_node root = doc.document_element();
  const pugi::xml_node general = root.child("general");
  if (!general) throw XmlParseError("No <general> block in " + path.string());
  const SessionInfo session = read_session(general);

  FileParseResult result;
  size_t index = 0;
  for (pugi::xml_node game : root.children("game")) {
    // Read before the try block so that the handler can name the failed game by it.
    const std::string code = text_of(game.attribute("gamecode").value());
    try {
      if (code.empty()) throw XmlParseError("Game without a gamecode");
      result.hands.push_back(parse_game(game, code, session));
    } catch (const std::exception& e) {
      result.errors.push_back({code.empty() ? chunk_where(index) : code, e.what()});
    }
    // Counts failed games too, so the index remains the game's position in the document.
    ++index;
  }
  return result;
}

FileParseResult parse_session_file(const std::filesystem::path& path) {
  // Binary mode hands over the bytes unchanged, which keeps encoding detection and reported error
  // offsets true to the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw XmlParseError("Cannot read " + path.string());
  const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw XmlParseError("Cannot read " + path.string());
  return parse_session_text(xml, path);
}

}  // namespace quillrake::core::parsers
