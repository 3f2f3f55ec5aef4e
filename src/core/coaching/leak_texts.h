#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/coaching/leak_families.h"
#include "core/coaching/leak_records.h"
#include "core/coaching/leak_stats.h"

/// The words and example hands of a leak finding: where it lies, its title and sentences, its
/// sharpest sub-situations and the evidence hands.
namespace quillrake::core::coaching::detail {

/// "across the board" for no cell or the whole family; otherwise the cell in words.
std::string where_text(const Family& family, const Cell* cell);
/// "<family title>: <high or low text>[ <where>]".
std::string title_of(const Family& family, std::string_view direction, std::string_view where);
/// "<where>: 41% vs 63% for the solver (212 spots)".
std::string cell_phrase(const Family& family, const Cell& cell);
/// Sharpest significant cells in the finding's direction: one per pool dimension (at most
/// `limit`), then up to two hand groups.
std::vector<std::string> pool_hotspots(const Family& family, const Cell& headline,
                                       const std::vector<Cell>& cells, int sign, size_t limit = 3);
/// The same over solver split cells already sorted sharpest first.
std::vector<std::string> solver_hotspots(const Family& family, const std::vector<Cell>& cells,
                                         size_t limit = 3);
/// Up to `limit` matching hands, newest first and spread across stakes; with `solver_first` the
/// hands the solver would have played the other way lead.
Evidence pick_evidence(const RowRefs& rows, bool want_hit, size_t limit = 25,
                       bool solver_first = false);

/// The "what" sentence of a solver-compared finding; rates in percent.
std::string what_vs_solver_text(const Family& family, std::string_view where, double hero_rate,
                                long long covered, long long total, double solver_rate);
/// The "what" sentence of a pool-compared finding; rates in percent.
std::string what_vs_pool_text(const Family& family, std::string_view where, double hero_rate,
                              double pool_rate);
/// Why the finding ranks where it does.
std::string why_priority_text(double frequency_per_1000, double pot_bb, double lower_bound);
/// The family's caveat, else the no-theory caveat when no benchmark judged, with the MDF ceiling
/// appended; trimmed.
std::string caveat_text(const Family& family, bool judged_by_benchmark,
                        std::optional<double> mdf_ceiling);
/// The note of a pool difference that the benchmark does not back.
std::string closer_note_text(const Family& family, std::string_view where,
                             std::string_view benchmark_name);

}  // namespace quillrake::core::coaching::detail
