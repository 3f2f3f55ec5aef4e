#pragma once

#include <optional>
#include <string>

namespace quillrake::models {

/// One hand of one player, the input of every hand list; the hand itself is loaded only when the
/// list opens. Money in stored units (US dollars for cash hands).
struct HandListRow {
  std::string hand_id;
  std::string played_at;  ///< as stored (ISO text); empty when the row has none
  std::optional<std::string> stakes_label;
  std::optional<double> profit;
  std::optional<double> ev;
  bool operator==(const HandListRow&) const = default;
};

}  // namespace quillrake::models
