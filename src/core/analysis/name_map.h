#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillrake::core::analysis {

/// A map from a name (a player, a street) to a record that keeps insertion order: the analysers
/// list seated players in seat-list order first and unseated actors after them, and callers rely
/// on it.
/// Hands have at most ten players, so a linear look-up beats hashing here.
template <typename T>
class NameMap {
 public:
  using Entry = std::pair<std::string, T>;

  /// The record of `name`, or nullptr when the name is absent.
  const T* find(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  T* find(std::string_view name) {
    for (auto& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  bool contains(std::string_view name) const { return find(name) != nullptr; }

  /// The record of `name`, appending a default one at the end when absent.
  T& operator[](std::string_view name) {
    if (T* v = find(name)) return *v;
    entries_.emplace_back(std::string(name), T{});
    return entries_.back().second;
  }
  /// The record of `name`; throws std::out_of_range when absent.
  const T& at(std::string_view name) const {
    if (const T* v = find(name)) return *v;
    throw std::out_of_range("no record for player: " + std::string(name));
  }

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  /// Names in map order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
  }
  bool operator==(const NameMap&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace quillrake::core::analysis
