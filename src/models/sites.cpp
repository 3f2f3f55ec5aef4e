/*
 * Translates between site keys and display names by scanning SITE_LABELS in either direction;
 * unmatched text such as "demo" passes through unchanged.
 */
#include "models/sites.h"

namespace quillrake::models {

std::string site_label(std::string_view source) {
  for (const auto& [key, label] : SITE_LABELS)
    if (key == source) return std::string(label);
  return std::string(source);
}

std::string site_value(std::string_view label) {
  for (const auto& [key, name] : SITE_LABELS)
    if (name == label) return std::string(key);
  return std::string(label);
}

}  // namespace quillrake::models
