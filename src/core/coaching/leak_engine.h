#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/coaching/leak_families.h"
#include "core/coaching/leak_records.h"
#include "core/coaching/leak_stats.h"

/// The leak engine's entry point: from the hero's decisions per family and the pool's counts per
/// cell and stake it finds the few differences worth studying, judges them against the solver
/// where it can, and ranks them. Pure computation; one run per thread.
namespace quillrake::core::coaching {

/// Family id to the hero's rows in that family; a missing family has no rows.
using FamiliesRows = std::map<std::string, std::vector<HeroRow>, std::less<>>;
/// (dimension id, cell key) to the pool counts of that cell; ("all", "all") is the whole family.
using CellPools = std::map<std::pair<std::string, std::string>, PoolCounts>;
/// Family id to its cell pools; a missing family or cell has no pool data.
using FamiliesPool = std::map<std::string, CellPools, std::less<>>;

/// Runs the engine over `families` in order. `hero_hands` is the number of hero hands in scope
/// (frequencies are per 1,000 of them; 0 gives every finding priority 0). Never looks for
/// cancellation and raises nothing for well-formed input.
EngineResult analyse(const FamiliesRows& families_rows, const FamiliesPool& families_pool,
                     long long hero_hands, const std::vector<Family>& families = FAMILIES);

}  // namespace quillrake::core::coaching
