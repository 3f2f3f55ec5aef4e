#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/errors.h"

namespace quillrake::base {
namespace {

TEST(JsonWriter, DatabaseLayoutEscapesLikePython) {
  // json.dumps(["José £", "\u007f", "😀", None])
  Json v = Json::array({"José £", "\x7f", "😀", nullptr});
  EXPECT_EQ(write_json(v, JSON_DATABASE),
            R"(["Jos\u00e9 \u00a3", "\u007f", "\ud83d\ude00", null])");
}

TEST(JsonWriter, LayoutsKeepKeyOrder) {
  Json v = Json::object();
  v["b"] = 1;
  v["a"] = Json::array({1.0, 0.5, true});
  v["empty"] = Json::object();
  v["none"] = Json::array();
  EXPECT_EQ(write_json(v, JSON_DATABASE),
            R"({"b": 1, "a": [1.0, 0.5, true], "empty": {}, "none": []})");
  EXPECT_EQ(write_json(v, JSON_TIGHT), R"({"b":1,"a":[1.0,0.5,true],"empty":{},"none":[]})");
  EXPECT_EQ(write_json(v, JSON_INDENTED),
            "{\n  \"b\": 1,\n  \"a\": [\n    1.0,\n    0.5,\n    true\n  ],\n"
            "  \"empty\": {},\n  \"none\": []\n}");
}

TEST(JsonWriter, ControlCharactersAndPageLayout) {
  Json v = Json::array({"a\"b\\c\n\t\x01", "</script>é"});
  EXPECT_EQ(write_json(v, JSON_DATABASE), R"(["a\"b\\c\n\t\u0001", "</script>\u00e9"])");
  EXPECT_EQ(write_json(v, JSON_PAGE), "[\"a\\\"b\\\\c\\n\\t\\u0001\", \"\\u003c/script>é\"]");
}

TEST(JsonWriter, FloatsAreShortestRoundTrip) {
  Json v = Json::array({30.0, 1e-5, 1e16, 0.1 + 0.2, -0.0, 7});
  EXPECT_EQ(write_json(v, JSON_DATABASE), "[30.0, 1e-05, 1e+16, 0.30000000000000004, -0.0, 7]");
}

TEST(JsonWriter, RefusesNonFiniteNumbers) {
  EXPECT_THROW(write_json(Json(std::numeric_limits<double>::quiet_NaN()), JSON_DATABASE),
               ValueError);
  EXPECT_THROW(write_json(Json::array({std::numeric_limits<double>::infinity()}), JSON_INDENTED),
               ValueError);
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacter) {
  Json v = std::string("a\xff");
  EXPECT_EQ(write_json(v, JSON_DATABASE), R"("a\ufffd")");
}

TEST(JsonWriter, ReadBackKeepsOrder) {
  Json v = read_json(R"({"z": 1, "a": {"y": 2.5, "b": null}})");
  EXPECT_EQ(write_json(v, JSON_DATABASE), R"({"z": 1, "a": {"y": 2.5, "b": null}})");
}

}  // namespace
}  // namespace quillrake::base
