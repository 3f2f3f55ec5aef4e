#pragma once

#include <string>
#include <string_view>

#include "sample_database.h"

// The database the leak-engine benchmarks run on: a sample of generated hands imported as the
// program imports them, then its hands and decision nodes copied under new ids until `hands`
// are stored. Shared so the engine and the Focus page are timed on the same data.
namespace quillrake::bench {

inline constexpr int ENGINE_SAMPLE_HANDS = 10000;

inline void make_engine_database(const std::string& path, long long hands) {
  constexpr std::string_view TABLES[] = {"hands", "decision_nodes"};
  fill_sample_database(path, hands, ENGINE_SAMPLE_HANDS, TABLES);
}

}  // namespace quillrake::bench
