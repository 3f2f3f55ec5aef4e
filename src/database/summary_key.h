#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "database/sqlite.h"

// One value of a stats summary key as the summary's tables keep it. The stats rows keep their
// key columns as text, so no stored key value is an integer: null is kept as the integer 0, which
// lets every key column be part of a primary key, and the totals' player marker is that 0 too.
namespace quillrake::database::detail {

/// A row the summary cannot keep (a key value of a kind it cannot store, sums past SUM's
/// integers, kept points that do not read).
struct Unsummarisable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// One key value of a stats row as it is kept: a text, a blob, or a null kept as the integer 0.
struct SummaryKeyPart {
  int type = SQLITE_INTEGER;
  std::string_view bytes;
};

struct SummaryKeyValue {
  int type = SQLITE_INTEGER;  ///< SQLITE_TEXT, SQLITE_BLOB or SQLITE_INTEGER
  std::string bytes;          ///< a text's or a blob's
  long long whole = 0;        ///< an integer's

  static SummaryKeyValue text(std::string_view t) { return {SQLITE_TEXT, std::string(t), 0}; }
  static SummaryKeyValue integer(long long n) { return {SQLITE_INTEGER, {}, n}; }

  static SummaryKeyValue of(SummaryKeyPart p) { return {p.type, std::string(p.bytes), 0}; }

  /// A stored value as kept; a number is not one the summary can keep apart from its null.
  static SummaryKeyPart part(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return {};
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
      throw Unsummarisable("a key value that is a number");
    const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v))
                                           : sqlite3_value_blob(v);
    return {type,
            {static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_value_bytes(v))}};
  }

  /// Appends what tells this value apart from every other to a key's lookup bytes.
  void append_to(std::string& out) const { append(out, type, bytes, whole); }
  /// What `of(p).append_to(out)` appends, without making the value (a lookup's key).
  static void append_to(std::string& out, SummaryKeyPart p) { append(out, p.type, p.bytes, 0); }
  static void append_to(std::string& out, std::string_view text) {
    append(out, SQLITE_TEXT, text, 0);
  }
  static void append_to(std::string& out, long long n) { append(out, SQLITE_INTEGER, {}, n); }

  void bind(Connection& conn, Statement& st, int index) const {
    int rc = SQLITE_OK;
    if (type == SQLITE_TEXT)
      rc = sqlite3_bind_text64(st.raw(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
    else if (type == SQLITE_BLOB)
      rc = sqlite3_bind_blob64(st.raw(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    else
      rc = sqlite3_bind_int64(st.raw(), index, whole);
    if (rc != SQLITE_OK) conn.fail(rc);
  }

 private:
  static void append(std::string& out, int type, std::string_view bytes, long long whole) {
    out += static_cast<char>(type);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out += bytes;
    out.append(reinterpret_cast<const char*>(&whole), sizeof whole);
  }
};

}  // namespace quillrake::database::detail
