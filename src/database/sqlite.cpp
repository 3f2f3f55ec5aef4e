/*
 * Wraps the SQLite C interface so that destructors release the handles and error codes become
 * SqliteError. A Connection opens the engine's handle and prepares statements, which keep that
 * Connection's address and go back to it for error reports and for the implicit BEGIN. That BEGIN
 * is issued when a data-changing statement is stepped while no transaction is open; the change
 * then waits for commit(). Transaction opens one explicitly, which turns autocommit off and so
 * keeps step() from adding its own.
 */
#include "database/sqlite.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillrake::database {

namespace {

// True when `sql` starts with one of the data-changing keywords that open an implicit
// transaction (the driver behaviour the stored-commit points are written against).
bool starts_dml(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      size_t nl = sql.find('\n', i);
      i = nl == std::string_view::npos ? sql.size() : nl + 1;
    } else if (sql.substr(i, 2) == "/*") {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  // Eight letters are one more than "REPLACE", the longest keyword, so a longer word cannot pass
  // for it: "REPLACEMENT" is cut to "REPLACEM" and matches nothing.
  std::string word;
  while (i < sql.size() && word.size() < 8 &&
         ((sql[i] >= 'a' && sql[i] <= 'z') || (sql[i] >= 'A' && sql[i] <= 'Z'))) {
    char c = sql[i++];
    word += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  }
  return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE";
}

// True when `rest` holds only white space and comments.
bool only_trivia(std::string_view rest) {
  size_t i = 0;
  while (i < rest.size()) {
    char c = rest[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
      ++i;
    } else if (rest.substr(i, 2) == "--") {
      size_t nl = rest.find('\n', i);
      i = nl == std::string_view::npos ? rest.size() : nl + 1;
    } else if (rest.substr(i, 2) == "/*") {
      size_t end = rest.find("*/", i + 2);
      // An unfinished block comment counts as content here, so prepare() rejects the text.
      if (end == std::string_view::npos) return false;
      i = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

// The engine matches function names ignoring ASCII case.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A result of 1 makes the engine abandon the running statement with SQLITE_INTERRUPT, which step()
// then throws as a SqliteError.
int progress_trampoline(void* user) {
  auto* handler = static_cast<std::function<bool()>*>(user);
  return (*handler)() ? 1 : 0;
}

}  // namespace

// ---- Statement ----

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is finalized before its pointer is overwritten, or it would leak.
    if (stmt_) sqlite3_finalize(stmt_);
    conn_ = std::exchange(other.conn_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) conn_->fail(rc);
}

Statement& Statement::bind(int index, std::nullptr_t) {
  check(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  check(
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

bool Statement::step() {
  // BEGIN has to run before the first step, or the change would commit by itself. The busy test
  // limits this to the start of a run, and an open transaction, explicit or implicit, has
  // autocommit off and is simply joined.
  if (conn_->implicit_transactions() && !sqlite3_stmt_readonly(stmt_) &&
      sqlite3_get_autocommit(conn_->raw()) && sqlite3_stmt_busy(stmt_) == 0 &&
      starts_dml(sqlite3_sql(stmt_))) {
    conn_->exec_script("BEGIN");
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The extended code is fetched before the reset, which leaves the statement ready for another
  // run; rc stands in when the connection has no error recorded.
  int code = sqlite3_extended_errcode(conn_->raw());
  sqlite3_reset(stmt_);
  conn_->fail(code == SQLITE_OK ? rc : code);
}

void Statement::run() {
  while (step()) {
  }
  // Ends the run so the statement no longer holds a cursor open; the bindings stay, so running it
  // again uses the same values.
  sqlite3_reset(stmt_);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset alone keeps the old values; after clearing, a parameter that is not bound again
  // reads as NULL.
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int col) const { return sqlite3_column_name(stmt_, col); }

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::int64_t Statement::column_int64(int col) const { return sqlite3_column_int64(stmt_, col); }

double Statement::column_double(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::column_text(int col) const {
  const auto* text = sqlite3_column_text(stmt_, col);
  if (!text) return {};
  // The length is asked for after the text, because fetching the text may convert the value and
  // change its byte count. Using it also keeps text that contains a zero byte whole.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::int64_t> Statement::column_opt_int64(int col) const {
  // NULL must be tested separately, since the engine converts it to 0 when read as a number.
  if (is_null(col)) return std::nullopt;
  return column_int64(col);
}

std::optional<double> Statement::column_opt_double(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_double(col);
}

std::optional<std::string> Statement::column_opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_text(col);
}

// ---- Connection ----

namespace {

// Memory statistics take one process-wide lock on every allocation, which serialises parallel
// readers; nothing here reads them. Only possible before the library starts.
void configure_library_once() {
  // The static initialiser runs once even when several threads open connections together. The
  // result is ignored: if the library has already started, the call is refused and opening goes on
  // with the setting unchanged.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

}  // namespace

Connection::Connection(const std::string& path) : Connection(path, Options{}) {}

Connection::Connection(const std::string& path, const Options& options)
    : implicit_(options.implicit_transactions) {
  configure_library_once();
  int flags = options.serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
  flags |= options.read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (options.uri) flags |= SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message, so the message is copied
    // before the handle is closed. The destructor does not run when a constructor throws, hence
    // the close here.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError(rc, message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, options.busy_timeout_ms);
}

Connection Connection::open_read_only(const std::string& path, int busy_ms, bool serialized) {
  namespace fs = std::filesystem;
  std::error_code failed;
  fs::path file = fs::absolute(fs::path(path), failed);
  // If the absolute path cannot be worked out, the path is used as given.
  if (failed) file = fs::path(path);
  Options options;
  options.read_only = true;
  options.uri = true;
  options.busy_timeout_ms = busy_ms;
  options.implicit_transactions = false;
  options.serialized = serialized;
  // In normal form, since "//" would start a URI's authority; forward slashes on every system.
  return Connection(sqlite_file_uri(file.lexically_normal().generic_string(), "mode=ro"), options);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // Closing comes before function_state_ is replaced, because functions registered on the old
    // handle may still point into the old state.
    close();
    db_ = std::exchange(other.db_, nullptr);
    implicit_ = other.implicit_;
    progress_ = std::move(other.progress_);
    progress_steps_ = other.progress_steps_;
    // The functions registered on the engine's connection point into these.
    function_state_ = std::move(other.function_state_);
    // The engine holds the handler's address: point it at this object's copy.
    if (db_ && progress_) set_progress_handler(progress_steps_, progress_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (db_) {
    // With sqlite3_close_v2 a handle that still has unfinalized statements lingers until the last
    // of them is finalized. Clearing db_ makes a second close() do nothing.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void Connection::fail(int rc) const {
  throw SqliteError(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
}

void Connection::exec_script(std::string_view sql) {
  // sqlite3_exec needs text that ends in a zero byte, which a string_view does not promise.
  // Statements before a failing one have already run and are not undone here.
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw SqliteError(sqlite3_extended_errcode(db_), message);
  }
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) fail(rc);
  // The engine reports success but gives no statement when the text is empty or only comments.
  if (!stmt) throw SqliteError(SQLITE_MISUSE, "empty statement");
  // Wrapped before the tail is checked, so the throw below finalizes it. "SELECT 1; -- done"
  // passes, while "SELECT 1; SELECT 2" is refused.
  Statement st(this, stmt);
  size_t used = static_cast<size_t>(tail - sql.data());
  if (!only_trivia(sql.substr(used))) {
    throw SqliteError(SQLITE_MISUSE, "You can only execute one statement at a time.");
  }
  return st;
}

Statement Connection::prepare_with_functions(std::string_view sql,
                                             std::span<const SqlFunction> functions,
                                             void* user_data) {
  try {
    return prepare(sql);
  } catch (const SqliteError& e) {
    // The engine names the unknown function at the end of its message, so what follows this marker
    // is compared with the list. A name that is not in the list rethrows the first error.
    constexpr std::string_view MISSING = "no such function: ";
    const std::string_view what = e.what();
    const std::size_t at = what.find(MISSING);
    if (at == std::string_view::npos) throw;
    const std::string_view name = what.substr(at + MISSING.size());
    const auto same = [name](const SqlFunction& f) {
      return f.name.size() == name.size() &&
             std::equal(f.name.begin(), f.name.end(), name.begin(),
                        [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
    };
    if (std::none_of(functions.begin(), functions.end(), same)) throw;
  }
  // All are registered together, so a later statement that uses another of them prepares at the
  // first attempt.
  for (const SqlFunction& f : functions) {
    const int rc = sqlite3_create_function_v2(db_, std::string(f.name).c_str(), f.args, f.flags,
                                              user_data, f.scalar, f.step, f.final, nullptr);
    if (rc != SQLITE_OK) fail(rc);
  }
  return prepare(sql);
}

void Connection::commit() {
  // COMMIT outside a transaction is an error in SQLite, so with autocommit on this does nothing.
  if (!sqlite3_get_autocommit(db_)) exec_script("COMMIT");
}

void Connection::rollback() {
  // SQLite ends the transaction itself after some errors, such as a full disk; the test keeps a
  // later rollback from failing then.
  if (!sqlite3_get_autocommit(db_)) exec_script("ROLLBACK");
}

bool Connection::in_transaction() const { return db_ && !sqlite3_get_autocommit(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Connection::changes() const { return sqlite3_changes(db_); }

void Connection::set_progress_handler(int steps, std::function<bool()> handler) {
  progress_ = std::move(handler);
  progress_steps_ = steps;
  // The engine gets the address of the member, not of the argument, so the function lives as long
  // as this object or until it is replaced.
  sqlite3_progress_handler(db_, steps, progress_trampoline, &progress_);
}

void Connection::clear_progress_handler() {
  // The engine lets go first, so the trampoline does not meet an empty function.
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  progress_ = nullptr;
}

// ---- Transaction ----

Transaction::Transaction(Connection& conn, Mode mode) : conn_(conn) {
  // BEGIN fails inside an open transaction; the constructor then throws and no destructor runs, so
  // the outer transaction is left alone.
  conn_.exec_script(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      conn_.rollback();
    } catch (...) {
      // A failed rollback leaves SQLite to roll back when the connection closes.
    }
  }
}

void Transaction::commit() {
  conn_.commit();
  // Set only after COMMIT succeeds; if it throws, for instance because the database is busy, the
  // destructor still rolls back.
  done_ = true;
}

void Transaction::rollback() {
  conn_.rollback();
  done_ = true;
}

std::string sqlite_file_uri(std::string_view path, std::string_view query) {
  std::string out = "file:";
  // Bytes are taken as unsigned so that those above 127 give two hex digits. "/a b?.db" with
  // "mode=ro" becomes "file:/a%20b%3F.db?mode=ro".
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the closing zero byte.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  if (!query.empty()) {
    out += '?';
    out += query;
  }
  return out;
}

}  // namespace quillrake::database
