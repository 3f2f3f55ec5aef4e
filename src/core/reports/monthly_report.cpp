/*
 * Gathers one month's figures into a report and words them for display. build_monthly_report pairs
 * each headline statistic with its value from the month before, takes a leak from the current
 * positions and looks for an improvement only when the earlier month can support one. The text
 * functions then read the finished report and choose both wording and tone. Missing figures stay
 * absent in the report, so the choice of what to show for them is left to the text functions.
 */
#include "core/reports/monthly_report.h"

#include <cmath>

#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "base/rounding.h"

namespace quillrake::core::reports {

namespace lf = coaching::leak_finder;

namespace {

// A key that is not there and a key stored without a value look the same to callers: both come
// back absent.
std::optional<double> value_of(const OverviewValues& values, std::string_view key) {
  const auto it = values.find(std::string(key));
  return it == values.end() ? std::nullopt : it->second;
}

// A rate of the leak and improvement lines: "72.4%".
std::string rate_text(double rate) { return base::fixed(rate, 1) + "%"; }

}  // namespace

std::optional<double> HeadlineStat::delta() const {
  if (!value || !previous_value) return std::nullopt;
  // Rounding here also settles what counts as unchanged: 24.304 against 24.301 becomes 0, which
  // delta_text words as "no change".
  return base::round_to(*value - *previous_value, 2);
}

MonthlyReport build_monthly_report(int year, int month, const OverviewValues& current_overview,
                                   const std::optional<OverviewValues>& previous_overview,
                                   const lf::PositionBreakdown& current_by_position,
                                   const lf::PositionBreakdown& previous_by_position,
                                   const lf::PositionBreakdown& current_pop_by_position,
                                   const lf::PositionBreakdown& previous_pop_by_position) {
  MonthlyReport report;
  report.year = year;
  report.month = month;
  // The order of HEADLINE_STATS carries over to the report, and has_hands reads the first entry as
  // the hand count, so that statistic has to stay in front.
  for (const HeadlineSpec& spec : HEADLINE_STATS) {
    report.headline.push_back(HeadlineStat{
        std::string(spec.key), std::string(spec.label), value_of(current_overview, spec.key),
        previous_overview ? value_of(*previous_overview, spec.key) : std::nullopt, spec.suffix,
        spec.higher_is_better});
  }
  const std::vector<lf::LeakEntry> leaks =
      lf::find_leaks(current_by_position, current_pop_by_position);
  // The first entry is taken as it comes, so the order find_leaks returns decides which leak
  // counts as the biggest.
  if (!leaks.empty()) report.biggest_leak = leaks.front();
  if (previous_overview) {
    const std::optional<double> hands = value_of(*previous_overview, "hands");
    // An overview for the earlier month is not enough: with its hand count absent or 0 the flag
    // stays false and no improvement is sought.
    report.has_previous_month_data = hands && *hands > 0;
  }
  if (report.has_previous_month_data && !previous_by_position.empty() &&
      !previous_pop_by_position.empty()) {
    report.biggest_improvement =
        lf::find_biggest_improvement(current_by_position, previous_by_position,
                                     current_pop_by_position, previous_pop_by_position);
  }
  return report;
}

std::string month_title(int year, int month) {
  return std::string(base::month_name(month)) + " " + std::to_string(year);
}

bool has_hands(const MonthlyReport& report) {
  if (report.headline.empty()) return false;
  // Binds to the optional inside the report, so nothing is copied; an absent count and a count of
  // 0 both mean no hands.
  const std::optional<double>& hands = report.headline.front().value;
  return hands && *hands != 0;
}

std::string no_hands_text(const MonthlyReport& report) {
  return "No hands played in " + month_title(report.year, report.month) + ".";
}

ToneText headline_value_text(const HeadlineStat& stat, const base::ReportingCurrency& money) {
  switch (stat.suffix) {
    case HeadlineSuffix::money: {
      // A missing money value is worded as an amount of 0 and so turns green, while the other
      // kinds show a dash.
      const double amount = stat.value.value_or(0.0);
      return {money.text(amount, {.with_plus = true}), amount >= 0 ? Tone::green : Tone::red};
    }
    case HeadlineSuffix::percent:
      return {stat.value ? base::fixed(*stat.value, 1) + "%" : "—", Tone::text};
    case HeadlineSuffix::none:
      // Leaves the switch for the final return, which words plain numbers.
      break;
  }
  return {stat.value ? base::grouped(*stat.value, 2) : "—", Tone::text};
}

ToneText delta_text(std::optional<double> delta, std::optional<bool> higher_is_better) {
  if (!delta) return {"—", Tone::dim};
  // The exact comparison works because both callers' deltas are already rounded to two decimals.
  if (*delta == 0) return {"no change", Tone::dim};
  const bool up = *delta > 0;
  // The arrow carries the direction, so the number itself is shown without a sign.
  std::string text = std::string(up ? "▲" : "▼") + " " + base::grouped(std::abs(*delta), 2);
  if (!higher_is_better) return {std::move(text), Tone::text};
  // Green means the change went the wanted way: a drop in a statistic where lower is better has up
  // false and higher_is_better false, which match, so its down arrow is green.
  return {std::move(text), up == *higher_is_better ? Tone::green : Tone::red};
}

ToneText headline_delta_text(const HeadlineStat& stat, const base::ReportingCurrency& money) {
  // Money is converted month by month before subtracting, so the difference is between the amounts
  // in the reporting currency. If either month is missing, stat.delta() is absent and the result
  // is a dash.
  if (stat.suffix != HeadlineSuffix::money || !stat.value || !stat.previous_value)
    return delta_text(stat.delta(), stat.higher_is_better);
  return delta_text(
      base::round_to(money.amount(*stat.value) - money.amount(*stat.previous_value), 2),
      stat.higher_is_better);
}

ToneText leak_text(const MonthlyReport& report) {
  // No leak is an ordinary outcome, so it gets a dim sentence in place of figures.
  if (!report.biggest_leak)
    return {"Not enough hands this month to find a reliable leak yet.", Tone::dim};
  const lf::LeakEntry& leak = *report.biggest_leak;
  return {leak.stat_label + " from " + leak.position + ": " + rate_text(leak.hero_rate) + " vs " +
              rate_text(leak.population_rate) + " population average (" +
              base::grouped_int(leak.sample) + " hands)",
          Tone::text};
}

ToneText improvement_text(const MonthlyReport& report) {
  if (report.biggest_improvement) {
    const lf::ImprovementEntry& entry = *report.biggest_improvement;
    return {entry.stat_label + " from " + entry.position + ": " + rate_text(entry.previous_rate) +
                " → " + rate_text(entry.current_rate) + " (population average is " +
                rate_text(entry.population_rate) + ")",
            Tone::text};
  }
  // Reached only without an improvement; the flag then separates a month that could be compared
  // from one with nothing to compare against.
  if (report.has_previous_month_data)
    return {
        "Nothing moved closer to the population average this month — steady, or worth a look "
        "at the Leaks card above.",
        Tone::dim};
  return {"Needs a previous month with enough hands to compare against.", Tone::dim};
}

}  // namespace quillrake::core::reports
