// Feeds arbitrary bytes through the PokerStars per-file parse the way the scanner does (decoded as
// UTF-8, or as Windows-1252 when the bytes are not UTF-8). The per-file parse must never throw,
// every hand it returns must survive the JSON round trip, and every failed hand must be an entry
// with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "core/parsers/hand_history_scanner.h"
#include "core/parsers/pokerstars_parser.h"
#include "models/hand_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillrake;
  const std::string text = core::parsers::detail::decode_hand_bytes(
                               std::string_view(reinterpret_cast<const char*>(data), size))
                               .text;
  const auto result = core::parsers::parse_pokerstars_hand_history_file(text);
  for (const auto& hand : result.hands) {
    const auto back = models::hand_from_json(
        base::read_json(base::write_json(models::hand_to_json(hand), base::JSON_DATABASE)));
    if (!(back == hand)) std::abort();
  }
  for (const auto& error : result.errors)
    if (error.where.empty() || error.message.empty()) std::abort();
  return 0;
}
