/*
 * Turns statistic ids and a position breakdown into everything the By Position table displays,
 * without touching a widget or the database. position_columns decides the columns, and the key and
 * kind it puts in each one then steer format_position_cells and, through kind_sample,
 * position_column_width. The kind strings tie these together: a new kind needs a branch in both
 * kind_sample and format_position_cells, or it is measured and written as a percentage. No state
 * is kept between calls.
 */
#include "ui/pages/stats/position_table.h"

#include <QFont>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

#include "base/number_text.h"
#include "core/analysis/stat_registry.h"
#include "ui/kit/cards.h"
#include "ui/kit/fonts.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/stats_text.h"

namespace quillrake::ui::stats {

namespace analysis = core::analysis;

// Built on the first call and kept for the life of the program, so the reference stays valid.
// "Hands" has no key, which is how format_position_cells knows to write the hand count.
const std::array<PositionColumn, 3>& POSITION_FIXED_COLUMNS() {
  static const std::array<PositionColumn, 3> columns = {{
      {"Hands", std::nullopt, "int"},
      {"My C Won", "profit", "money"},
      {"bb/Hand", "bb_per_hand", "signed"},
  }};
  return columns;
}

std::string_view kind_sample(std::string_view kind) {
  if (kind == "signed") return "-100.00";
  if (kind == "money") return "-$9,999.99";
  if (kind == "plain") return "999.99";
  if (kind == "int") return "999,999";
  return "100.00%";
}

// Keeps the order of `stat_ids`, and an id given twice yields two columns.
std::vector<PositionColumn> position_columns(const std::vector<std::string>& stat_ids) {
  std::vector<PositionColumn> out(POSITION_FIXED_COLUMNS().begin(), POSITION_FIXED_COLUMNS().end());
  for (const std::string& id : stat_ids) {
    const analysis::StatEntry* entry = analysis::STAT_REGISTRY_BY_ID.find(id);
    if (!entry) continue;  // a stored id the registry no longer knows
    out.push_back({std::string(entry->label), id, std::string(entry->kind)});
  }
  return out;
}

// Two passes, so that a label outside the fixed order still gets a row: a breakdown of "BB", "HJ"
// and "UTG" gives UTG, BB, HJ.
std::vector<std::string> position_rows(const database::PositionBreakdown& breakdown) {
  std::vector<std::string> rows;
  for (std::string_view label : POSITION_ROW_ORDER)
    if (breakdown.count(std::string(label))) rows.emplace_back(label);
  for (const auto& [label, result] : breakdown)
    if (std::find(POSITION_ROW_ORDER.begin(), POSITION_ROW_ORDER.end(), label) ==
        POSITION_ROW_ORDER.end())
      rows.push_back(label);
  return rows;
}

QString wrap_header(const QString& label) {
  const QStringList words = label.split(QLatin1Char(' '));
  if (words.size() < 2) return label;
  // The longer line for a split before word i; the first shortest wins.
  int best = 1;
  // -1 means no split has been measured yet. For "Fold to Cbet" the first split gives lengths 4
  // and 7, the second 7 and 4; the second 7 is not smaller, so the break stays after "Fold".
  qsizetype best_longer = -1;
  for (int i = 1; i < words.size(); ++i) {
    const qsizetype first = words.mid(0, i).join(QLatin1Char(' ')).size();
    const qsizetype second = words.mid(i).join(QLatin1Char(' ')).size();
    const qsizetype longer = std::max(first, second);
    if (best_longer < 0 || longer < best_longer) {
      best = i;
      best_longer = longer;
    }
  }
  return words.mid(0, best).join(QLatin1Char(' ')) + QLatin1Char('\n') +
         words.mid(best).join(QLatin1Char(' '));
}

std::vector<CellText> format_position_cells(
    const std::vector<PositionColumn>& columns,
    const std::map<std::string, std::optional<double>>& values, long long hand_count,
    const base::ReportingCurrency& money) {
  std::vector<CellText> out;
  out.reserve(columns.size());
  const QString green = QLatin1String(kit::GREEN);
  const QString red = QLatin1String(kit::RED);
  for (const PositionColumn& column : columns) {
    if (!column.key) {
      out.push_back({qs(base::grouped_int(hand_count)), std::nullopt});
      continue;
    }
    const auto it = values.find(*column.key);
    // A key that is absent and a key without a value look the same, so an unknown number never
    // passes for zero.
    if (it == values.end() || !it->second) {
      out.push_back({QStringLiteral("—"), QLatin1String(kit::DIM)});
      continue;
    }
    const double v = *it->second;
    if (column.kind == "money") {
      // The colour follows the unrounded value: -0.001 is red whatever the two decimals show.
      out.push_back({qs(money.text(v, {.with_plus = true})), v >= 0 ? green : red});
    } else if (column.kind == "signed") {
      out.push_back({qs(base::signed_fixed(v, 2)), v >= 0 ? green : red});
    } else if (column.kind == "plain") {
      out.push_back({qs(base::fixed(v, 2)), QLatin1String(kit::TEXT)});
    } else {
      // The column carries no band limits, so the registry is asked again. The value is already in
      // percent: 24.5 becomes "24.50%" with no scaling.
      const analysis::StatEntry* entry = analysis::STAT_REGISTRY_BY_ID.find(*column.key);
      out.push_back({qs(base::fixed(v, 2)) + QLatin1Char('%'),
                     entry ? kit::band_color(v, entry->lo, entry->hi)
                           : QString(QLatin1String(kit::NO_BAND))});
    }
  }
  return out;
}

QFont position_measure_font() {
  QFont font{QLatin1String(kit::UI_FAMILY)};
  font.setPixelSize(12);
  font.setBold(true);
  return font;
}

namespace {

constexpr int PADDING = 24 + 10;

}  // namespace

// Expects a header already passed through wrap_header; an unwrapped label is measured as one line
// and widens the column. Cell values play no part, so the width does not change with the data.
int position_column_width(const QFont& font, const QString& header, std::string_view kind) {
  const QFontMetrics metrics(font);
  int widest = metrics.horizontalAdvance(qs(kind_sample(kind)));
  for (const QString& line : header.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest + PADDING;
}

int position_first_column_width(const QFont& font) {
  const QFontMetrics metrics(font);
  return std::max(metrics.horizontalAdvance(QStringLiteral("Position")),
                  metrics.horizontalAdvance(QStringLiteral("BTN/SB"))) +
         PADDING;
}

}  // namespace quillrake::ui::stats
