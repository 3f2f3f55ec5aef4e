#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "database/sqlite.h"

namespace quillrake::database {

/// One stored value: null, integer, real or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
/// One row in its table's column order.
using SqlRow = std::vector<SqlValue>;

inline SqlValue sql_flag(bool value) { return static_cast<std::int64_t>(value ? 1 : 0); }
inline SqlValue sql_int(long long value) { return static_cast<std::int64_t>(value); }
template <typename T>
SqlValue sql_opt(const std::optional<T>& value) {
  if (!value) return std::monostate{};
  if constexpr (std::is_same_v<T, bool>) {
    return sql_flag(*value);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<std::int64_t>(*value);
  } else {
    return SqlValue(*value);
  }
}

/// Binds `value` to parameter `index`.
inline void bind_value(Statement& st, int index, const SqlValue& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          st.bind(index, nullptr);
        } else {
          st.bind(index, v);
        }
      },
      value);
}

/// Binds `values` in order from parameter `first` on; returns the next free parameter.
inline int bind_values(Statement& st, const std::vector<SqlValue>& values, int first = 1) {
  for (const SqlValue& v : values) bind_value(st, first++, v);
  return first;
}

}  // namespace quillrake::database
