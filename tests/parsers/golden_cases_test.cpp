// Every golden case of every site's fixture folder as a test of its own, named <site>_<case>, so
// a broken case shows by name and the others still run.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/parsers/coinpoker_parser.h"
#include "core/parsers/ggpoker_parser.h"
#include "core/parsers/grosvenor_xml_parser.h"
#include "core/parsers/ipoker_parser.h"
#include "core/parsers/pokerstars_parser.h"
#include "core/parsers/winning_network_parser.h"
#include "fixture_support.h"

namespace quillrake::core::parsers {
namespace {

namespace fs = std::filesystem;

// Text files are decoded the way the scanner reads them before a parser sees them.
template <FileParseResult (*Parse)(std::string_view)>
FileParseResult parse_text(const fs::path& input) {
  return Parse(base::decode_text(test::read_file(input)));
}

struct Site {
  const char* folder;
  const char* extension;
  FileParseResult (*parse)(const fs::path&);
};

const Site SITES[] = {
    {"coinpoker", ".txt", parse_text<parse_coinpoker_hand_history_file>},
    {"ggpoker", ".txt", parse_text<parse_ggpoker_hand_history_file>},
    {"grosvenor_xml", ".xml", parse_session_file},
    {"ipoker", ".txt", parse_text<parse_hand_history_file>},
    {"pokerstars", ".txt", parse_text<parse_pokerstars_hand_history_file>},
    {"winning_network", ".txt", parse_text<parse_winning_network_hand_history_file>},
};

struct GoldenCase {
  const Site* site;
  fs::path input;
  std::string name() const { return std::string(site->folder) + "_" + input.stem().string(); }
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.site->folder << "/" << c.input.filename().string();
}

std::vector<GoldenCase> all_cases() {
  std::vector<GoldenCase> cases;
  for (const Site& site : SITES)
    for (const fs::path& input : test::fixture_inputs(site.folder, site.extension))
      cases.push_back({&site, input});
  return cases;
}

class GoldenCases : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenCases, ParseToTheExpectedHandsAndErrors) {
  const GoldenCase& c = GetParam();
  test::expect_matches_fixture(c.input, c.site->parse(c.input));
}

INSTANTIATE_TEST_SUITE_P(Hands, GoldenCases, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                           return param.param.name();
                         });

// A folder that lost its cases (or a renamed extension) would otherwise just register fewer tests.
TEST(GoldenCaseFolders, EverySiteHasCasesEachWithAnExpectedFile) {
  for (const Site& site : SITES) {
    const std::vector<fs::path> inputs = test::fixture_inputs(site.folder, site.extension);
    EXPECT_FALSE(inputs.empty()) << site.folder;
    for (fs::path expected : inputs)
      EXPECT_TRUE(fs::exists(expected.replace_extension(".expected.json"))) << expected;
  }
}

}  // namespace
}  // namespace quillrake::core::parsers
