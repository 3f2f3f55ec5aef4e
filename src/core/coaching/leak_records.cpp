/*
 * Converts the leak engine's results to JSON for storage and back again. On the way out,
 * result_to_dict walks its lists and hands each nested record to that record's own writer. On the
 * way back, result_from_dict does the same with the readers, most of which pull their fields
 * through a RecordReader that checks keys and types. A missing required key, a wrong type or an
 * unknown key inside a nested record throws ValueError, so a caller gets a whole EngineResult or
 * none. Writer, field list and reader of a record must change together.
 */
#include "core/coaching/leak_records.h"

#include <cmath>
#include <initializer_list>

#include "base/errors.h"

namespace quillrake::core::coaching {

namespace {

using base::Json;
using base::ValueError;

// An absent value is written as null instead of dropping the key, because the reader's method of
// the same name accepts null but fails on a missing key.
Json opt_number(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json opt_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Starts from an explicit array so that an empty list is stored as [] and not as null, which
// RecordReader::texts would refuse.
Json text_list(const std::vector<std::string>& items) {
  Json out = Json::array();
  for (const std::string& s : items) out.push_back(s);
  return out;
}

// Every key here must also stand in the field list of cell_from_dict. A key added only on this
// side would make the reader reject the stored cell as having an unknown key.
Json cell_to_dict(const Cell& c) {
  Json j = Json::object();
  j["dim"] = c.dim;
  j["key"] = c.key;
  j["n"] = c.n;
  j["hero_rate"] = c.hero_rate;
  j["pool_rate"] = opt_number(c.pool_rate);
  j["gap"] = opt_number(c.gap);
  j["ci_half"] = opt_number(c.ci_half);
  j["p_value"] = opt_number(c.p_value);
  j["significant"] = c.significant;
  j["share_of_excess"] = c.share_of_excess;
  j["vs"] = c.vs;
  return j;
}

Json evidence_to_dict(const Evidence& e) {
  Json j = Json::object();
  j["hand_ids"] = text_list(e.hand_ids);
  j["total_matching"] = e.total_matching;
  Json boards = Json::array();
  // Each board is a two-element array, class first and count second, so the entries keep their
  // order. A class "x" seen 3 times becomes ["x", 3], and evidence_from_dict relies on these
  // positions.
  for (const auto& [cls, count] : e.boards) boards.push_back(Json::array({cls, count}));
  j["boards"] = std::move(boards);
  j["result_bb"] = e.result_bb;
  return j;
}

Json cluster_to_dict(const Cluster& c) {
  Json j = Json::object();
  j["tag"] = c.tag;
  j["title"] = c.title;
  j["leak_ids"] = text_list(c.leak_ids);
  return j;
}

Json closer_to_dict(const CloserToTheory& c) {
  Json j = Json::object();
  j["family"] = c.family;
  j["title"] = c.title;
  j["where"] = c.where;
  j["sample"] = c.sample;
  j["hero_rate"] = c.hero_rate;
  j["pool_rate"] = c.pool_rate;
  j["benchmark_rate"] = c.benchmark_rate;
  j["benchmark_name"] = c.benchmark_name;
  return j;
}

// Reads one record's map: every key must be a field, required fields must be there.
class RecordReader {
 public:
  // Checks the shape and the key names before any field is read. Only unknown keys are caught
  // here; a missing one shows up later, when get asks for it. The field list is used during
  // construction alone, while the map is kept by reference and must outlive the reader.
  RecordReader(const Json& map, const char* record, std::initializer_list<const char*> fields)
      : map_(map), record_(record) {
    if (!map.is_object()) fail("is not an object");
    for (const auto& [key, value] : map.items()) {
      bool known = false;
      for (const char* f : fields) {
        if (key == f) {
          known = true;
          break;
        }
      }
      if (!known) fail("has an unknown key '" + key + "'");
    }
  }

  // True also for a key whose value is null, so a caller that cannot take null has to test for it
  // separately.
  bool has(const char* key) const { return map_.contains(key); }

  // The single place where a required key is enforced: the typed readers below go through it, so
  // calling one of them without has first makes the key mandatory. The reference points into the
  // map and lives as long as it does.
  const Json& get(const char* key) const {
    auto it = map_.find(key);
    if (it == map_.end()) fail(std::string("lacks the key '") + key + "'");
    return *it;
  }

  std::string text(const char* key) const { return as_text(get(key), key); }
  double number(const char* key) const { return as_number(get(key), key); }
  long long whole(const char* key) const { return as_whole(get(key), key); }
  bool flag(const char* key) const {
    const Json& v = get(key);
    if (!v.is_boolean()) bad_type(key);
    return v.get<bool>();
  }
  // The key must be present even though its value may be null: null gives nullopt, a missing key
  // throws. Guard the call with has where the key itself may be missing.
  std::optional<double> opt_number(const char* key) const {
    const Json& v = get(key);
    if (v.is_null()) return std::nullopt;
    return as_number(v, key);
  }
  std::optional<std::string> opt_text(const char* key) const {
    const Json& v = get(key);
    if (v.is_null()) return std::nullopt;
    return as_text(v, key);
  }
  // One item that is not a string fails the whole list; the error names the list's key, not the
  // position of the item.
  std::vector<std::string> texts(const char* key) const {
    const Json& v = get(key);
    if (!v.is_array()) bad_type(key);
    std::vector<std::string> out;
    for (const Json& item : v) out.push_back(as_text(item, key));
    return out;
  }
  const Json& array(const char* key) const {
    const Json& v = get(key);
    if (!v.is_array()) bad_type(key);
    return v;
  }

  std::string as_text(const Json& v, const char* key) const {
    if (!v.is_string()) bad_type(key);
    return v.get<std::string>();
  }
  // Integers pass as well, so a rate stored as 25 reads as 25.0.
  double as_number(const Json& v, const char* key) const {
    if (!v.is_number()) bad_type(key);
    return v.get<double>();
  }
  long long as_whole(const Json& v, const char* key) const {
    if (v.is_number_integer()) return v.get<long long>();
    // A whole number written as a float by another writer still reads.
    if (v.is_number_float()) {
      // Below 9.0e15, just under 2^53, a double holds whole numbers exactly, and the cast to long
      // long cannot overflow. So 12.0 reads as 12, while 12.5, 1e16 and NaN drop through to
      // bad_type.
      double d = v.get<double>();
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
        return static_cast<long long>(d);
      }
    }
    // No return is needed after this call, since bad_type is marked noreturn and always throws.
    bad_type(key);
  }

  [[noreturn]] void bad_type(const char* key) const {
    fail(std::string("has a value of the wrong type under '") + key + "'");
  }
  // Builds messages such as "stored Cell lacks the key 'dim'". The record name is that of the
  // innermost reader, so a bad cell inside a leak is reported as a Cell.
  [[noreturn]] void fail(const std::string& what) const {
    throw ValueError(std::string("stored ") + record_ + " " + what);
  }

 private:
  const Json& map_;
  const char* record_;
};

// The fields up to ci_half are required, though the three read with opt_number may be null. The
// last four keep the defaults of Cell when their key is missing, but a key that is present must
// still have the right type: null is fine for p_value and fails for significant.
Cell cell_from_dict(const Json& map) {
  RecordReader r(map, "Cell",
                 {"dim", "key", "n", "hero_rate", "pool_rate", "gap", "ci_half", "p_value",
                  "significant", "share_of_excess", "vs"});
  Cell c;
  c.dim = r.text("dim");
  c.key = r.text("key");
  c.n = r.whole("n");
  c.hero_rate = r.number("hero_rate");
  c.pool_rate = r.opt_number("pool_rate");
  c.gap = r.opt_number("gap");
  c.ci_half = r.opt_number("ci_half");
  if (r.has("p_value")) c.p_value = r.opt_number("p_value");
  if (r.has("significant")) c.significant = r.flag("significant");
  if (r.has("share_of_excess")) c.share_of_excess = r.number("share_of_excess");
  if (r.has("vs")) c.vs = r.text("vs");
  return c;
}

Evidence evidence_from_dict(const Json& map) {
  RecordReader r(map, "Evidence", {"hand_ids", "total_matching", "boards", "result_bb"});
  Evidence e;
  e.hand_ids = r.texts("hand_ids");
  e.total_matching = r.whole("total_matching");
  if (r.has("boards")) {
    for (const Json& pair : r.array("boards")) {
      // The size is checked before the elements are indexed, so a short or overlong pair ends in
      // an error instead of a bad access or a silently dropped element.
      if (!pair.is_array() || pair.size() != 2) r.bad_type("boards");
      e.boards.emplace_back(r.as_text(pair[0], "boards"), r.as_whole(pair[1], "boards"));
    }
  }
  e.result_bb = r.number("result_bb");
  return e;
}

Cluster cluster_from_dict(const Json& map) {
  RecordReader r(map, "Cluster", {"tag", "title", "leak_ids"});
  // Braced initialisation evaluates its items from left to right, so the values must follow the
  // member order of Cluster, and the first bad key in that order is the one reported.
  return Cluster{r.text("tag"), r.text("title"), r.texts("leak_ids")};
}

// Every field is required here, and pool_rate and benchmark_rate may not be null, unlike their
// counterparts in Cell and Leak.
CloserToTheory closer_from_dict(const Json& map) {
  RecordReader r(map, "CloserToTheory",
                 {"family", "title", "where", "sample", "hero_rate", "pool_rate", "benchmark_rate",
                  "benchmark_name"});
  CloserToTheory c;
  c.family = r.text("family");
  c.title = r.text("title");
  c.where = r.text("where");
  c.sample = r.whole("sample");
  c.hero_rate = r.number("hero_rate");
  c.pool_rate = r.number("pool_rate");
  c.benchmark_rate = r.number("benchmark_rate");
  c.benchmark_name = r.text("benchmark_name");
  return c;
}

}  // namespace

// Writes every key on each call, with null for absent optionals and [] for empty lists. The same
// names must appear in the field list of leak_from_dict, or stored leaks would no longer read.
Json leak_to_dict(const Leak& l) {
  Json j = Json::object();
  j["leak_id"] = l.leak_id;
  j["family"] = l.family;
  j["title"] = l.title;
  j["what"] = l.what;
  j["where"] = l.where;
  j["direction"] = l.direction;
  j["level"] = l.level;
  j["level_name"] = l.level_name;
  j["confidence"] = l.confidence;
  j["sample"] = l.sample;
  j["frequency_per_1000"] = l.frequency_per_1000;
  j["hero_rate"] = l.hero_rate;
  j["pool_rate"] = l.pool_rate;
  j["gap_pp"] = l.gap_pp;
  j["gap_low_pp"] = l.gap_low_pp;
  j["benchmark_rate"] = opt_number(l.benchmark_rate);
  j["benchmark_name"] = opt_text(l.benchmark_name);
  j["priority"] = l.priority;
  j["impact"] = l.impact;
  j["why_priority"] = l.why_priority;
  j["trend"] = l.trend;
  j["hidden_by_average"] = l.hidden_by_average;
  j["overall_rate"] = l.overall_rate;
  j["overall_pool_rate"] = opt_number(l.overall_pool_rate);
  Json cells = Json::array();
  for (const Cell& c : l.other_cells) cells.push_back(cell_to_dict(c));
  j["other_cells"] = std::move(cells);
  j["tags"] = text_list(l.tags);
  j["study"] = l.study;
  j["evidence"] = l.evidence ? evidence_to_dict(*l.evidence) : Json(nullptr);
  j["street"] = l.street;
  j["hotspots"] = text_list(l.hotspots);
  j["caveat"] = l.caveat;
  j["comparison"] = l.comparison;
  j["total_opportunities"] = l.total_opportunities;
  j["pool_hero_rate"] = opt_number(l.pool_hero_rate);
  j["prescriptive"] = l.prescriptive;
  j["mdf_rate"] = opt_number(l.mdf_rate);
  return j;
}

// The field list only says which keys are allowed; whether one is required depends on how it is
// read below. A new field therefore needs its name here as well as a read guarded by has, so that
// leaks stored without it still load.
Leak leak_from_dict(const Json& map) {
  RecordReader r(map, "Leak",
                 {"leak_id",
                  "family",
                  "title",
                  "what",
                  "where",
                  "direction",
                  "level",
                  "level_name",
                  "confidence",
                  "sample",
                  "frequency_per_1000",
                  "hero_rate",
                  "pool_rate",
                  "gap_pp",
                  "gap_low_pp",
                  "benchmark_rate",
                  "benchmark_name",
                  "priority",
                  "impact",
                  "why_priority",
                  "trend",
                  "hidden_by_average",
                  "overall_rate",
                  "overall_pool_rate",
                  "other_cells",
                  "tags",
                  "study",
                  "evidence",
                  "street",
                  "hotspots",
                  "caveat",
                  "comparison",
                  "total_opportunities",
                  "pool_hero_rate",
                  "prescriptive",
                  "mdf_rate"});
  Leak l;
  l.leak_id = r.text("leak_id");
  l.family = r.text("family");
  l.title = r.text("title");
  l.what = r.text("what");
  l.where = r.text("where");
  l.direction = r.text("direction");
  l.level = r.whole("level");
  l.level_name = r.text("level_name");
  l.confidence = r.text("confidence");
  l.sample = r.whole("sample");
  l.frequency_per_1000 = r.number("frequency_per_1000");
  l.hero_rate = r.number("hero_rate");
  l.pool_rate = r.number("pool_rate");
  l.gap_pp = r.number("gap_pp");
  l.gap_low_pp = r.number("gap_low_pp");
  l.benchmark_rate = r.opt_number("benchmark_rate");
  l.benchmark_name = r.opt_text("benchmark_name");
  l.priority = r.number("priority");
  l.impact = r.text("impact");
  l.why_priority = r.text("why_priority");
  l.trend = r.text("trend");
  l.hidden_by_average = r.flag("hidden_by_average");
  l.overall_rate = r.number("overall_rate");
  l.overall_pool_rate = r.opt_number("overall_pool_rate");
  // Results stored before these fields existed still read, with the defaults.
  if (r.has("other_cells")) {
    for (const Json& c : r.array("other_cells")) l.other_cells.push_back(cell_from_dict(c));
  }
  if (r.has("tags")) l.tags = r.texts("tags");
  if (r.has("study")) l.study = r.text("study");
  // leak_to_dict writes null for a leak without evidence, so a present key is not enough. Passing
  // that null on would fail with "stored Evidence is not an object".
  if (r.has("evidence") && !r.get("evidence").is_null()) {
    l.evidence = evidence_from_dict(r.get("evidence"));
  }
  if (r.has("street")) l.street = r.text("street");
  if (r.has("hotspots")) l.hotspots = r.texts("hotspots");
  if (r.has("caveat")) l.caveat = r.text("caveat");
  if (r.has("comparison")) l.comparison = r.text("comparison");
  if (r.has("total_opportunities")) l.total_opportunities = r.whole("total_opportunities");
  if (r.has("pool_hero_rate")) l.pool_hero_rate = r.opt_number("pool_hero_rate");
  if (r.has("prescriptive")) l.prescriptive = r.flag("prescriptive");
  if (r.has("mdf_rate")) l.mdf_rate = r.opt_number("mdf_rate");
  return l;
}

// All eight keys are written even when their lists are empty, which matters for opportunities,
// watching and clusters: result_from_dict demands those and throws if one is missing.
Json result_to_dict(const EngineResult& result) {
  Json j = Json::object();
  j["hands"] = result.hands;
  j["decisions"] = result.decisions;
  Json opportunities = Json::array();
  for (const Leak& l : result.opportunities) opportunities.push_back(leak_to_dict(l));
  j["opportunities"] = std::move(opportunities);
  Json watching = Json::array();
  for (const Leak& l : result.watching) watching.push_back(leak_to_dict(l));
  j["watching"] = std::move(watching);
  Json clusters = Json::array();
  for (const Cluster& c : result.clusters) clusters.push_back(cluster_to_dict(c));
  j["clusters"] = std::move(clusters);
  j["tested_cells"] = result.tested_cells;
  j["notes"] = text_list(result.notes);
  Json closer = Json::array();
  for (const CloserToTheory& c : result.closer_to_theory) closer.push_back(closer_to_dict(c));
  j["closer_to_theory"] = std::move(closer);
  return j;
}

// Lenient about extra keys at the top level only. Each nested leak, cluster and closer_to_theory
// entry still goes through its own strict reader, so one unknown key in a single leak makes the
// whole read throw.
EngineResult result_from_dict(const Json& map) {
  if (!map.is_object()) throw ValueError("stored EngineResult is not an object");
  // Keys beyond the eight are ignored at the top level, so no unknown-key check here.
  auto required = [&map](const char* key) -> const Json& {
    auto it = map.find(key);
    if (it == map.end()) {
      throw ValueError(std::string("stored EngineResult lacks the key '") + key + "'");
    }
    return *it;
  };
  const Json no_fields = Json::object();
  // This reader serves only for its type checks and error texts. It wraps an empty object, so has
  // would be false and get would throw for any key; fields must come through required. The empty
  // object is a named local because the reader keeps a reference to it.
  RecordReader r(no_fields, "EngineResult", {});
  auto whole = [&](const char* key) { return r.as_whole(required(key), key); };
  auto array = [&](const char* key) -> const Json& {
    const Json& v = required(key);
    if (!v.is_array()) r.bad_type(key);
    return v;
  };

  EngineResult out;
  out.hands = whole("hands");
  out.decisions = whole("decisions");
  for (const Json& l : array("opportunities")) out.opportunities.push_back(leak_from_dict(l));
  for (const Json& l : array("watching")) out.watching.push_back(leak_from_dict(l));
  for (const Json& c : array("clusters")) out.clusters.push_back(cluster_from_dict(c));
  out.tested_cells = whole("tested_cells");
  // A missing notes or closer_to_theory key leaves the list empty. A key that is present must hold
  // an array, so null fails.
  if (map.contains("notes")) {
    for (const Json& n : array("notes")) out.notes.push_back(r.as_text(n, "notes"));
  }
  if (map.contains("closer_to_theory")) {
    for (const Json& c : array("closer_to_theory")) {
      out.closer_to_theory.push_back(closer_from_dict(c));
    }
  }
  return out;
}

}  // namespace quillrake::core::coaching
