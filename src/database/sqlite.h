#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace quillrake::database {

/// An error reported by the database engine; `code` is its extended result code.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Connection;

/// One prepared statement. Parameters are 1-based as in SQLite; columns are 0-based.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept { *this = std::move(other); }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, long long value) {
    return bind(index, static_cast<std::int64_t>(value));
  }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  /// Text is copied, so temporaries are safe.
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) {
    return bind(index, std::string_view(value));
  }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    if (value) return bind(index, *value);
    return bind(index, nullptr);
  }

  /// Binds every argument in order from parameter 1.
  template <typename... Args>
  Statement& bind_all(const Args&... args) {
    int index = 1;
    (bind(index++, args), ...);
    return *this;
  }

  /// Advances; true while a row is available.
  bool step();
  /// Runs to completion, ignoring rows.
  void run();
  /// Resets for re-use and clears the bindings.
  void reset();

  int column_count() const;
  std::string column_name(int col) const;
  bool is_null(int col) const;
  std::int64_t column_int64(int col) const;
  int column_int(int col) const { return static_cast<int>(column_int64(col)); }
  double column_double(int col) const;
  std::string column_text(int col) const;
  std::optional<std::int64_t> column_opt_int64(int col) const;
  std::optional<double> column_opt_double(int col) const;
  std::optional<std::string> column_opt_text(int col) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Connection;
  Statement(Connection* conn, sqlite3_stmt* stmt) : conn_(conn), stmt_(stmt) {}
  void check(int rc) const;

  Connection* conn_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

/// One SQL function of ours (named "quillrake_..."): a scalar function (`scalar`) or an aggregate
/// (`step` and `final`) of `args` arguments (-1: any number), with the engine's `flags`.
struct SqlFunction {
  using Call = void (*)(sqlite3_context*, int, sqlite3_value**);
  using Final = void (*)(sqlite3_context*);
  std::string_view name;
  int args = -1;
  int flags = SQLITE_UTF8;
  Call scalar = nullptr;
  Call step = nullptr;
  Final final = nullptr;
};

/// One connection. Like the original program's driver it can open a transaction implicitly before
/// the first INSERT, UPDATE, DELETE or REPLACE, keeping it until `commit`.
class Connection {
 public:
  struct Options {
    bool read_only = false;
    bool uri = false;
    int busy_timeout_ms = 5000;
    bool implicit_transactions = true;
    /// False leaves locking to the caller: the connection may still move between threads, but
    /// two threads must never use it at once. Saves a mutex round trip on every call.
    bool serialized = true;
  };

  Connection() = default;
  /// Opens `path` (a file path, ":memory:", or a "file:" URI when `options.uri`).
  explicit Connection(const std::string& path);
  Connection(const std::string& path, const Options& options);
  Connection(Connection&& other) noexcept { *this = std::move(other); }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  /// Opens the database file at `path` read-only through a "mode=ro" URI (so a path holding "?",
  /// "#" or "%" opens the file it names, and a missing file fails instead of being made), waiting
  /// up to `busy_ms` milliseconds for a writer's lock, without implicit transactions. A relative
  /// path is made absolute first. `serialized` as in Options. Throws SqliteError.
  static Connection open_read_only(const std::string& path, int busy_ms, bool serialized = true);

  bool is_open() const { return db_ != nullptr; }
  void close();

  /// Runs a script of one or more statements (no parameters).
  void exec_script(std::string_view sql);
  /// Prepares exactly one statement; text after it other than white space and comments fails.
  Statement prepare(std::string_view sql);
  /// Prepares, binds and runs one statement.
  template <typename... Args>
  void execute(std::string_view sql, const Args&... args) {
    Statement st = prepare(sql);
    st.bind_all(args...);
    st.run();
  }

  /// Prepares `sql`; when it names one of `functions` that this connection has not met yet,
  /// registers them all, with `user_data` as what sqlite3_user_data gives their calls, and
  /// prepares again. Registering only then costs nothing once the connection has them and never
  /// replaces a function while a statement runs (which fails). Every other failure passes.
  Statement prepare_with_functions(std::string_view sql, std::span<const SqlFunction> functions,
                                   void* user_data = nullptr);

  /// The connection's one `T`, made on first use and kept as long as the connection: state that
  /// our SQL functions reach through their user data, so that it goes with the connection
  /// rather than with a thread.
  template <typename T>
  T& function_state() {
    std::shared_ptr<void>& kept = function_state_[std::type_index(typeid(T))];
    if (!kept) kept = std::make_shared<T>();
    return *static_cast<T*>(kept.get());
  }

  /// Commits the open transaction, if any.
  void commit();
  /// Rolls back the open transaction, if any.
  void rollback();
  bool in_transaction() const;
  std::int64_t last_insert_rowid() const;
  int changes() const;

  /// Calls `handler` every `steps` virtual-machine steps; a true return interrupts the statement.
  void set_progress_handler(int steps, std::function<bool()> handler);
  void clear_progress_handler();

  sqlite3* raw() const { return db_; }
  bool implicit_transactions() const { return implicit_; }
  [[noreturn]] void fail(int rc) const;

 private:
  sqlite3* db_ = nullptr;
  bool implicit_ = true;
  std::function<bool()> progress_;
  int progress_steps_ = 0;
  // Outlives the engine's connection: destroyed after close() in the destructor.
  std::map<std::type_index, std::shared_ptr<void>> function_state_;
};

/// A transaction that rolls back unless committed. Deferred or immediate (write lock at once).
class Transaction {
 public:
  enum class Mode { deferred, immediate };
  Transaction(Connection& conn, Mode mode);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();
  void rollback();

 private:
  Connection& conn_;
  bool done_ = false;
};

/// A "file:" URI for `path` with `query` appended after "?" (e.g. "mode=ro"); "?", "#", "%" and
/// every byte outside the unreserved set are percent-encoded so the path opens the file it names.
std::string sqlite_file_uri(std::string_view path, std::string_view query = {});

}  // namespace quillrake::database
