#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/hand_filter.h"
#include "database/sql_value.h"
#include "database/sqlite.h"

// The filter facts of one scope's stats rows, read in one pass and held in memory, so that the
// matching hands and every option count of a filter come out of one walk over them instead of a
// query per counted key. Each fact is read as stored and compared the way the database engine
// compares it in the filter's own conditions; what the engine alone can say (the weekday and
// hour of an unusual date text, its number constants) is asked of it while reading. For the
// few filters whose values this code cannot compare exactly as the engine would (a number where
// a text is expected, for one), supports() says no and the caller uses matching_hand_ids() and
// option_counts().
namespace quillrake::database {

class FilterFacts {
 public:
  // One stats row. Text columns are codes into their dictionaries (0 for null). Complete here,
  // before the members and inline functions that use it (clang instantiates them at once).
  struct Row {
    std::uint32_t text[8];
    std::uint32_t flop_players;  // code into flop_players_ (0 for null)
    std::uint32_t actors_begin;
    std::uint32_t id_begin;
    std::uint16_t id_size;
    std::uint16_t flags;
    std::int8_t flop_paired;  // -1 null, 0, 1, 2 any other number
    std::int8_t hour;         // -1 null
    std::int8_t weekday;      // -1 null or not a weekday
    double pot, eff, spr;     // NaN for null
    std::int64_t rowid;       // the stats row's own
  };

  /// No rows.
  FilterFacts() {
    for (auto& dictionary : text_) dictionary.assign(1, std::string());
  }

  /// One part of a scope, read on its own connection: a condition over `s` naming the subject,
  /// with its parameters in placeholder order.
  struct Part {
    Connection* conn = nullptr;
    std::string scope_sql;
    std::vector<SqlValue> scope_params;
  };

  /// Connections of their own for reading the actor table while the stats rows are read, for a
  /// scope expected to hold about `rows` rows. Each reads a share of the table on a thread of
  /// its own; the rows it reads are matched to the scope's hands once both reads have ended.
  struct ActorPass {
    std::span<Connection* const> conns;
    long long rows = 0;
  };

  /// Reads the facts of `subject`'s stats rows meeting the parts' conditions (which must not
  /// overlap) and the preflop actor rows of the other players of those hands. Parts beyond the
  /// first are read on threads of their own, so each needs a connection no other thread uses
  /// meanwhile. With `beside`, the actor table is read meanwhile on its connections when the
  /// expected rows make one pass over it cheaper than a look-up per hand. Throws SqliteError.
  static FilterFacts load(std::span<const Part> parts, const std::string& subject,
                          const ActorPass& beside);
  static FilterFacts load(std::span<const Part> parts, const std::string& subject);
  static FilterFacts load(Connection& conn, const std::string& subject,
                          const std::string& scope_sql, const std::vector<SqlValue>& scope_params);

  /// Rows in scope.
  std::size_t rows() const { return rows_.size(); }

  /// Whether evaluate() gives exactly what matching_hand_ids() and option_counts() give.
  bool supports(const HandFilterSpec& spec) const;

  struct Outcome {
    std::vector<std::string> ids;      ///< hand ids of the rows that pass, when asked for
    std::vector<std::int64_t> rowids;  ///< the stats rows that pass, ascending, when asked for
    FilterOptionCounts counts;         ///< when asked for
    long long shown = 0;               ///< rows that pass
  };
  enum Want : unsigned { want_shown = 0, want_ids = 1, want_counts = 2, want_rowids = 4 };

  /// The rows passing the filter `spec` and, as asked, their ids, their rowids and the option
  /// counts. Only for filters that supports() accepts; throws std::invalid_argument otherwise.
  Outcome evaluate(const HandFilterSpec& spec, unsigned want) const;

  /// The distinct stakes labels (site keys) of the rows, in the order the rows were read.
  std::vector<std::string> stakes() const;
  std::vector<std::string> sources() const;
  /// The largest `pot_bb`; none when no row has one.
  std::optional<double> largest_pot() const;
  /// Rows whose `pf_role` is null (facts_missing()).
  long long facts_missing() const;

  struct Actor {
    std::uint32_t position;  // code into actor_positions_ (0 for null)
    std::uint32_t action;    // code into actor_actions_ (0 for null)
  };

 private:
  struct Condition;
  class Evaluation;
  friend struct FactsBuilder;

  std::vector<Row> rows_;
  std::string ids_;
  std::vector<Actor> actors_;         // row r's are [rows_[r].actors_begin, the next row's begin)
  std::vector<std::string> text_[8];  // code -> text per text column; code 0 is null
  std::vector<std::string> actor_positions_{std::string()};
  std::vector<std::string> actor_actions_{std::string()};
  std::vector<long long> flop_players_{0};  // code -> value; code 0 is null
  // Whether every stored value came in the type the comparisons expect; else nothing is
  // supported.
  bool exact_ = true;
};

/// The facts of `subject`'s rows meeting `scope_sql` on `conn`, kept for the last two scopes
/// read: they are read again when the database has changed since (a commit of another
/// connection, a change through this one, a rebuild). Any thread; the caller serialises its
/// use of `conn` as for any query.
std::shared_ptr<const FilterFacts> cached_filter_facts(Connection& conn, const std::string& subject,
                                                       const std::string& scope_sql,
                                                       const std::vector<SqlValue>& scope_params);

/// What a Filters panel shows for a scope: rows in it, rows passing `spec`, the option counts,
/// the largest pot and the rows without filter facts.
struct FilterContext {
  long long total = 0;
  long long shown = 0;
  FilterOptionCounts counts;
  std::optional<double> largest_pot;
  long long missing = 0;
};

/// The context through cached_filter_facts(), or through matching_hand_ids() and
/// option_counts() for a filter the facts cannot compare.
FilterContext filter_context(Connection& conn, const std::string& subject,
                             const std::string& scope_sql,
                             const std::vector<SqlValue>& scope_params, const HandFilterSpec& spec);

}  // namespace quillrake::database
