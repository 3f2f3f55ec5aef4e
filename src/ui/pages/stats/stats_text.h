#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// The text conversions the Stats pages share: UTF-8 below the widgets, QString in them.
namespace quillrake::ui::stats {

inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::optional<std::string> to_std(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

}  // namespace quillrake::ui::stats
