// Feeds arbitrary bytes to the Grosvenor session parser. A file-level XmlParseError is an
// expected answer; any other exception, crash or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/parsers/grosvenor_xml_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillrake::core::parsers;
  try {
    (void)parse_session_text(std::string_view(reinterpret_cast<const char*>(data), size),
                             "fuzz.xml");
  } catch (const XmlParseError&) {
  }
  return 0;
}
