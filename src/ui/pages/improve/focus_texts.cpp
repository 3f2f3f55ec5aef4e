/*
 * Turns coaching findings, tracks, history rows and spot pools into the strings, text widgets and
 * runs of the focus column. The small builders fix font and colour; the others assemble a sentence
 * piece by piece and leave out pieces whose value is absent. No state is kept between calls, so
 * their order doesn't matter. The session intro also weighs the pool's actual folds against the
 * solver's to name where the gap is largest.
 */
#include "ui/pages/improve/focus_texts.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/number_text.h"
#include "core/coaching/leak_families.h"
#include "core/coaching/practice_plan.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/practice_texts.h"

namespace quillrake::ui::improve {

namespace {

namespace coaching = core::coaching;
using card_kit::count;
using card_kit::whole;

constexpr double LINE = 21.87;

/// The dimension of a finding's id: after the first ":" up to the "=".
std::string dimension_of(const std::string& leak_id) {
  // With "x:hands=y" the colon is at 1 and "=" at 7, so 7 - 1 - 1 = 5 characters remain: "hands".
  // An id without a colon gives an empty dimension, which training_title turns into the bare
  // title.
  const size_t colon = leak_id.find(':');
  if (colon == std::string::npos) return {};
  const size_t eq = leak_id.find('=', colon + 1);
  return leak_id.substr(colon + 1, eq == std::string::npos ? std::string::npos : eq - colon - 1);
}

// training_intro compares the result with this fallback phrase to leave the place out, so the
// wording must change in both spots together.
QString where_of(const coaching::Leak& leak) {
  return leak.where.empty() ? QStringLiteral("across the board") : utf8(leak.where);
}

}  // namespace

card_kit::CssText* focus_caption(const QString& s) {
  return card_kit::text(s.toUpper(), card_kit::mono(11, 600, 0.1),
                        QString::fromLatin1(card_kit::DIMMER), 14, true);
}

card_kit::CssText* dim_line(const QString& s) {
  return card_kit::text(s, card_kit::sans(13.5), QString::fromLatin1(card_kit::DIM), LINE);
}

card_kit::CssText* notice_line(const QString& s) {
  return card_kit::text(s, card_kit::sans(13.5), QString::fromLatin1(card_kit::TEXT), LINE);
}

card_kit::Run line_run(const QString& s) {
  return {s, card_kit::sans(13.5), QString::fromLatin1(card_kit::DIM), {}};
}

QString active_line(const database::TrackRow& track, double hands_per_week) {
  if (track.status() == "paused")
    return QStringLiteral(
        "Paused: this spot hasn't come up for a while. Measuring resumes by itself.");
  // Progress and leak may each be missing; zeros then go to when_text, and the bracketed time
  // appears only if it returns some text.
  const long long remaining = track.progress ? track.progress->remaining : 0;
  const double per = track.leak ? track.leak->frequency_per_1000 : 0.0;
  QString s = QStringLiteral("Next check after ~%1 more spots").arg(count(remaining));
  const QString when = card_kit::when_text(remaining, per, hands_per_week);
  if (!when.isEmpty()) s += QStringLiteral(" (%1)").arg(when);
  s += QLatin1Char('.');
  // The conditional makes a temporary optional, which the const reference keeps alive until the
  // function ends. A checkpoint without a verdict reads the same as no checkpoint.
  const auto& last = track.progress ? track.progress->last_checkpoint : std::nullopt;
  if (last && last->verdict) {
    s += QStringLiteral(" Last check: %1.").arg(card_kit::verdict_label(*last->verdict));
  } else {
    s += QStringLiteral(" Not enough new spots to judge yet.");
  }
  return s;
}

QString suggestion_line(const coaching::Suggestion& suggestion, double hands_per_week) {
  const double per = suggestion.leak.frequency_per_1000;
  const QString shown = per >= 1 ? whole(per) : utf8(base::fixed(per, 1));
  QString s = QStringLiteral("Comes up %1 times per 1,000 hands").arg(shown);
  const QString when = card_kit::when_text(suggestion.required, per, hands_per_week);
  // Both branches end in a space, so text appended to this sentence needs no separator of its own.
  if (!when.isEmpty()) {
    s += QStringLiteral(", so a re-check takes %1 at your pace. ").arg(when);
  } else {
    s += QStringLiteral(". ");
  }
  return s;
}

QString watching_text(const std::optional<coaching::Leak>& leak) {
  // All four conditions must hold for the longer explanation; a missing finding, a level below 2
  // or "Low" confidence falls through to the cautious wording.
  if (leak && !leak->prescriptive && leak->level >= 2 && leak->confidence != "Low")
    return QStringLiteral(
        "A clear difference from players in your games. With no theoretical benchmark here, "
        "Quillrake can't say which way is better, so it isn't suggested as a focus area.");
  return QStringLiteral("Possible pattern; not enough evidence to call it a leak yet.");
}

QString record_text(const database::HistoryEntry& row) {
  const database::StoredTrack& t = row.track.stored;
  QStringList parts;
  const long long base_n = t.baseline_n.value_or(0);
  // A missing or zero baseline count skips this part, which also avoids a division by zero. With
  // 30 of 120 the rate is 100 * 30 / 120, shown as "Before 25% of 120".
  if (base_n != 0) {
    const double before =
        100.0 * static_cast<double>(t.baseline_k.value_or(0)) / static_cast<double>(base_n);
    parts << QStringLiteral("Before %1% of %2").arg(whole(before), count(base_n));
  }
  // Unlike the baseline, which is computed from counts, final_rate is printed as a percentage
  // without scaling.
  if (row.final_rate)
    parts << QStringLiteral("at resolution %1% of %2")
                 .arg(whole(*row.final_rate), count(row.final_n.value_or(0)));
  if (t.target_source) {
    const coaching::Target target{*t.target_source, t.target_value.value_or(0.0), t.target_lo,
                                  t.target_hi};
    parts << QStringLiteral("target %1").arg(utf8(target.describe()));
  }
  parts << QStringLiteral("started %1, resolved %2")
               .arg(card_kit::date(t.focus_started_at), card_kit::date(t.resolved_at));
  if (t.returned_at) parts << QStringLiteral("returned %1").arg(card_kit::date(t.returned_at));
  return parts.join(QStringLiteral(" · "));
}

QString related_theme(const coaching::Leak& related, const coaching::Leak& home) {
  // The order of the related finding's tags decides: with tags {a, b} here and {b, a} on the
  // suggestion, a is chosen.
  for (const std::string& tag : related.tags) {
    if (std::find(home.tags.begin(), home.tags.end(), tag) == home.tags.end()) continue;
    for (const auto& [cluster, title] : coaching::CLUSTER_TITLES)
      if (cluster == tag) return utf8(title);
    return utf8(tag);
  }
  return QStringLiteral("a similar pattern");
}

QString training_title(const coaching::Leak& leak) {
  const std::string dim = dimension_of(leak.leak_id);
  const QString where = where_of(leak);
  if (dim == "matchup") return QStringLiteral("Defending against opens (%1)").arg(where);
  if (dim == "hands") {
    QString group = where;
    // Drops the five characters of "with ", since the title below adds that word itself.
    if (group.startsWith(QStringLiteral("with "))) group = group.mid(5);
    return QStringLiteral("Defending against opens with %1").arg(group);
  }
  return QStringLiteral("Defending against opens");
}

QStringList training_intro(const coaching::Leak& leak, const std::vector<coaching::Spot>& pool) {
  QStringList lines;
  const QString where = where_of(leak) == QStringLiteral("across the board")
                            ? QString()
                            : QStringLiteral(" (%1)").arg(where_of(leak));
  lines << QStringLiteral(
               "You fold %1% facing an open%2 with the hands the solver data covers; the solver "
               "folds %3% with the same hands.")
               .arg(whole(leak.hero_rate), where, whole(leak.benchmark_rate.value_or(0.0)));

  // Largest first; a stable sort keeps the pool's order between equal excesses.
  auto top = [](std::vector<std::pair<std::string, double>> excess, size_t most) {
    std::erase_if(excess, [](const auto& e) { return e.second <= 0; });
    std::stable_sort(excess.begin(), excess.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (excess.size() > most) excess.resize(most);
    return excess;
  };
  const auto matchups = top(coaching::matchup_excess(pool), 2);
  // A vector, not a map, keeps the groups in the order the pool first names them, which the stable
  // sort then uses for ties.
  std::vector<std::pair<std::string, double>> groups;
  for (const coaching::Spot& spot : pool) {
    const std::string group = spot.group();
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == group; });
    if (it == groups.end()) it = groups.insert(groups.end(), {group, 0.0});
    // Adds actual folds minus the folds the solver's mix would give: 8 folds in 10 decisions at a
    // fold share of 0.5 add 8 - 5 = 3. Folding less than the solver lowers the sum, and top()
    // drops totals of zero or below.
    it->second += static_cast<double>(spot.record.fold) -
                  spot.mix.fold * static_cast<double>(spot.record.n());
  }
  const auto group = top(std::move(groups), 1);
  // The hand group is only named as an addition to this sentence, so without a matchup in excess
  // it isn't mentioned either.
  if (!matchups.empty()) {
    QStringList names;
    for (const auto& m : matchups) names << utf8(m.first);
    QString line =
        QStringLiteral("The gap is biggest in %1").arg(names.join(QStringLiteral(" and ")));
    line += group.empty() ? QStringLiteral(".")
                          : QStringLiteral(", and with %1.").arg(utf8(group.front().first));
    lines << line;
  }
  // The counts follow the coaching constants, but "about 4 minutes" is fixed text to revisit when
  // SESSION_SIZE changes.
  lines << QStringLiteral(
               "%1 decisions, about 4 minutes. Every spot uses the solver's own setup: %2-max, "
               "%3bb, the opener's standard size, folded to the opener.")
               .arg(count(coaching::SESSION_SIZE), count(coaching::TABLE_SIZE),
                    count(coaching::STACK_BB));
  return lines;
}

}  // namespace quillrake::ui::improve
