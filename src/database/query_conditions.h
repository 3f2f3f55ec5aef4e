#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

// A WHERE condition assembled from fixed fragments, with every value kept aside as a bound
// parameter in placeholder order. Shared by the population, drill-down and villain queries.
namespace quillrake::database::detail {

/// The list as one JSON array text, for `IN (SELECT value FROM json_each(?))`: a single
/// parameter however long the list, so no list runs into the engine's limit on parameters.
inline std::string json_text_list(const std::vector<std::string>& values) {
  base::Json list = base::Json::array();
  for (const auto& v : values) list.push_back(v);
  // Raw UTF-8 rather than \u escapes: the engine then compares the very bytes the rows hold.
  return base::write_json(list, base::JsonStyle{-1, false, false, false});
}

/// The membership test of `column` in a list bound as one JSON parameter.
inline std::string in_json_list(std::string_view column) {
  return std::string(column) + " IN (SELECT value FROM json_each(?))";
}

/// An optional text argument; an empty text counts as absent.
inline bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

class Conditions {
 public:
  /// A fixed condition without parameters.
  Conditions& add(std::string_view sql) {
    append(sql);
    return *this;
  }
  /// A condition with one placeholder.
  Conditions& add(std::string_view sql, SqlValue value) {
    append(sql);
    params_.push_back(std::move(value));
    return *this;
  }
  /// `sql` with one placeholder, only when `value` is given and not empty.
  Conditions& add_if(std::string_view sql, const std::optional<std::string>& value) {
    if (given(value)) add(sql, *value);
    return *this;
  }
  /// The period on `column` (ISO text that begins with the date): from the first day at
  /// midnight up to, not including, the day after the last. Only when both days are given.
  Conditions& add_period(std::string_view column, const std::optional<base::Date>& d_from,
                         const std::optional<base::Date>& d_to) {
    if (!d_from || !d_to) return *this;
    add(std::string(column) + " >= ?", base::format_date(*d_from));
    add(std::string(column) + " < ?", base::format_date(base::add_days(*d_to, 1)));
    return *this;
  }
  /// `column` in the list, bound as one JSON parameter.
  Conditions& add_in(std::string_view column, const std::vector<std::string>& values) {
    return add(in_json_list(column), json_text_list(values));
  }
  /// Appends every condition of `other`, with its parameters after these.
  Conditions& add_all(const Conditions& other) {
    if (!other.sql_.empty()) append(other.sql_);
    params_.insert(params_.end(), other.params_.begin(), other.params_.end());
    return *this;
  }
  /// Appends a fragment that brings its own leading " AND " (or is empty), like a hand filter.
  Conditions& add_fragment(std::string_view text, const std::vector<SqlValue>& params) {
    if (text.empty()) return *this;
    if (sql_.empty()) {
      // A fragment always opens with " AND "; with nothing before it there is nothing to join.
      constexpr std::string_view AND = " AND ";
      sql_ = text.substr(0, AND.size()) == AND ? text.substr(AND.size()) : text;
    } else {
      sql_ += text;
    }
    params_.insert(params_.end(), params.begin(), params.end());
    return *this;
  }

  const std::string& sql() const { return sql_; }
  const std::vector<SqlValue>& params() const { return params_; }
  /// " WHERE " and the conditions, or nothing when there are none.
  std::string where() const { return sql_.empty() ? std::string() : " WHERE " + sql_; }
  /// Binds the parameters from placeholder `first` on; returns the next free placeholder.
  int bind(Statement& st, int first = 1) const { return bind_values(st, params_, first); }

 private:
  void append(std::string_view sql) {
    if (!sql_.empty()) sql_ += " AND ";
    sql_ += sql;
  }

  std::string sql_;
  std::vector<SqlValue> params_;
};

/// The seats a position label stands for in a condition: the small blind includes the heads-up
/// button ("BTN/SB"), any other label only itself.
inline std::vector<std::string> seat_labels(std::string_view position) {
  if (position == "SB") return {"SB", "BTN/SB"};
  return {std::string(position)};
}

}  // namespace quillrake::database::detail
