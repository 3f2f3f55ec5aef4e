#pragma once

// Golden-file fixtures: tests/data/hands/<site>/<case>.<ext> with <case>.expected.json beside
// it, holding {"hands": [Hand JSON ...], "errors": [{"where", "message"} ...]}. golden_cases_test
// registers one test per case. Set QUILLRAKE_REGEN_FIXTURES=1 to rewrite the expected files
// from the current output (then read every diff before keeping it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "core/parsers/parser_contract.h"
#include "models/hand_json.h"
#include "test_paths.h"

namespace quillrake::test {

/// The cases of one site's fixture folder, sorted by name.
inline std::vector<std::filesystem::path> fixture_inputs(const std::string& site,
                                                         const std::string& ext) {
  std::vector<std::filesystem::path> inputs;
  const auto dir = data_dir() / "hands" / site;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ext) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

inline base::Json result_json(const core::parsers::FileParseResult& result) {
  base::Json j = base::Json::object();
  j["hands"] = base::Json::array();
  for (const auto& h : result.hands) j["hands"].push_back(models::hand_to_json(h));
  j["errors"] = base::Json::array();
  for (const auto& e : result.errors)
    j["errors"].push_back(base::Json{{"where", e.where}, {"message", e.message}});
  return j;
}

/// Compares a result with the case's expected file (or rewrites it when regenerating).
inline void expect_matches_fixture(const std::filesystem::path& input,
                                   const core::parsers::FileParseResult& result) {
  auto expected_path = input;
  expected_path.replace_extension(".expected.json");
  const base::Json actual = result_json(result);
  const std::string actual_text = base::write_json(actual, base::JSON_INDENTED) + "\n";
  if (const char* regen = std::getenv("QUILLRAKE_REGEN_FIXTURES"); regen && *regen == '1') {
    std::ofstream(expected_path, std::ios::binary) << actual_text;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(expected_path)) << expected_path;
  const base::Json expected = base::read_json(read_file(expected_path));
  EXPECT_EQ(expected, actual) << "case " << input.filename() << "; actual:\n" << actual_text;
  // Hand JSON read back gives the same records.
  for (size_t i = 0; i < result.hands.size() && i < expected["hands"].size(); ++i)
    EXPECT_EQ(models::hand_from_json(expected["hands"][i]), result.hands[i]);
}

}  // namespace quillrake::test
