#pragma once

#include <filesystem>
#include <string_view>

#include "core/parsers/parser_contract.h"

namespace quillrake::core::parsers {

/// A Grosvenor XML session file or game that cannot be read.
class XmlParseError : public HandParseError {
 public:
  using HandParseError::HandParseError;
};

/// Reads one Grosvenor session file (one table, every game played there) into hands with source
/// "grosvenor_xml", in document order; a game that cannot be read becomes an entry named by its
/// gamecode. Throws XmlParseError for the whole file when it cannot be read, is not well-formed
/// XML (as while the client is still writing it), has no session <general> block, or its table
/// size or a blind does not convert. No DTD or external entity is ever loaded.
FileParseResult parse_session_file(const std::filesystem::path& path);

/// parse_session_file on text already read; `path` only names the file in messages.
FileParseResult parse_session_text(std::string_view xml, const std::filesystem::path& path);

}  // namespace quillrake::core::parsers
