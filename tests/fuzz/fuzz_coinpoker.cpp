// Feeds arbitrary bytes through the CoinPoker per-file parse the way the scanner does (decoded as
// UTF-8, or as Windows-1252 when the bytes are not UTF-8). The per-file parse must never throw;
// every piece but an unfinished last one must give a hand, an entry or a counted repeat of an
// earlier id; every hand must read the same from its own text and survive the JSON round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json_writer.h"
#include "core/parsers/coinpoker_parser.h"
#include "core/parsers/hand_history_scanner.h"
#include "core/parsers/line_match.h"
#include "core/parsers/parser_contract.h"
#include "models/hand_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillrake;
  const std::string text = core::parsers::detail::decode_hand_bytes(
                               std::string_view(reinterpret_cast<const char*>(data), size))
                               .text;
  const auto result = core::parsers::parse_coinpoker_hand_history_file(text);
  // Hands start at "Hand #<digits>:".
  auto pieces = core::parsers::cut_hands(text, [](std::string_view rest) {
    return core::parsers::eat(rest, "Hand #") && core::parsers::eat_digits(rest) &&
           rest.starts_with(":");
  });
  if (!pieces.empty() && pieces.back().find("*** SUMMARY ***") == std::string_view::npos)
    pieces.pop_back();
  if (result.hands.size() + result.errors.size() + static_cast<size_t>(result.duplicates) !=
      pieces.size())
    std::abort();
  for (const auto& hand : result.hands) {
    if (!(core::parsers::parse_coinpoker_hand_history(*hand.raw_text) == hand)) std::abort();
    const auto back = models::hand_from_json(
        base::read_json(base::write_json(models::hand_to_json(hand), base::JSON_DATABASE)));
    if (!(back == hand)) std::abort();
  }
  return 0;
}
