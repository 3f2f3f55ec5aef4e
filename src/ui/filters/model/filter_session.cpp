/*
 * Reshapes what the database list reports into the forms the panel uses: JSON for a filter run,
 * and sorted stakes, labelled sites and a rounded pot maximum for the choices. The number and JSON
 * helpers keep no state. options() alone reaches the list, asking once per call and building its
 * result from that one answer.
 */
#include "ui/filters/model/filter_session.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "models/sites.h"

namespace quillrake::ui::filters {

namespace {

using base::Json;

std::string lower(const std::string& text) {
  return QString::fromStdString(text).toLower().toStdString();
}

}  // namespace

double stakes_big_blind(std::string_view label) {
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < label.size() && numbers.size() < 2) {
    if (label[i] < '0' || label[i] > '9') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < label.size() && label[i] >= '0' && label[i] <= '9') ++i;
    // A dot counts only with digits on both sides, so "1." reads as 1, while "0.5/1" yields 0.5
    // and 1 and the result is 1.
    if (i + 1 < label.size() && label[i] == '.' && label[i + 1] >= '0' && label[i + 1] <= '9') {
      ++i;
      while (i < label.size() && label[i] >= '0' && label[i] <= '9') ++i;
    }
    double number = 0;
    std::from_chars(label.data() + start, label.data() + i, number);  // never the C locale's
    numbers.push_back(number);
  }
  if (numbers.empty()) return 0;
  return numbers.size() >= 2 ? numbers[1] : numbers[0];
}

long long pot_range_max(std::optional<double> largest_pot) {
  if (!largest_pot || !(*largest_pot > 10.0)) return 10;
  // Only pots above 10 get here: 10.5 gives ceil(1.05) = 2, hence 20, and exactly 30 stays 30. A
  // NaN fails the comparison above and returns 10.
  return static_cast<long long>(std::ceil(*largest_pot / 10.0)) * 10;
}

Json counts_json(const database::FilterOptionCounts& counts) {
  Json out = Json::object();
  for (const auto& [key, options] : counts.options) {
    Json group = Json::object();
    for (const auto& [option, n] : options) group[option] = n;
    out[key] = std::move(group);
  }
  out["played"] = counts.played;
  return out;
}

Json run_json(const FilterRun& run) {
  Json out = Json::object();
  out["ids"] = run.ids;
  out["counts"] = counts_json(run.counts);
  return out;
}

FilterSessionOptions FilterSession::options() {
  database::HandListOptions facts = list_.options();
  FilterSessionOptions out;
  out.stakes = std::move(facts.stakes);
  // A stable sort is what keeps ties in order; labels without a number count as 0 and come first.
  std::stable_sort(out.stakes.begin(), out.stakes.end(), [](const auto& a, const auto& b) {
    return stakes_big_blind(a) < stakes_big_blind(b);
  });
  for (const std::string& source : facts.sources)
    out.sites.emplace_back(source, models::site_label(source));
  std::stable_sort(
      out.sites.begin(), out.sites.end(),
      [](const SiteOption& a, const SiteOption& b) { return lower(a.second) < lower(b.second); });
  out.pot_max = pot_range_max(facts.largest_pot);
  out.missing = facts.missing;
  return out;
}

}  // namespace quillrake::ui::filters
