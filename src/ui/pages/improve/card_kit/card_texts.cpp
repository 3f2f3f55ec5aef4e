/*
 * Words the numbers, dates and practice results that cards show. Timestamps go through one reader,
 * which yields nothing for missing or unreadable text, and each date function then picks its own
 * fallback. Durations are worded in a unit that suits their size, with limits set so that a plural
 * never follows a 1. The last functions return styled runs instead of plain strings, so a piece of
 * a line can carry its own colour and click callback.
 */
#include "ui/pages/improve/card_kit/card_texts.h"

#include <cmath>

#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "base/text.h"
#include "core/coaching/focus_tracks.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

namespace {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Scans the table in order and returns the first match. An id without an entry comes back as its
// own text, so it still shows on the card instead of leaving a blank.
template <size_t N>
QString look_up(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                std::string_view id) {
  for (const auto& [key, words] : table) {
    if (key == id) return qs(words);
  }
  return qs(id);
}

// The first `n` characters (code points) of UTF-8 text.
std::string_view first_chars(std::string_view text, size_t n) {
  // `pos` moves by whole code points, so the cut never splits a multi-byte character; text shorter
  // than `n` comes back whole.
  size_t pos = 0;
  for (size_t i = 0; i < n && pos < text.size(); ++i) base::next_code_point(text, pos);
  return text.substr(0, pos);
}

std::optional<base::DateTime> read(const std::optional<std::string>& iso) {
  if (!iso || iso->empty()) return std::nullopt;
  // Nineteen characters hold a date and time to the second: "2024-03-05T18:30:00.250+01:00" is
  // read as "2024-03-05T18:30:00". Fractions and offsets are dropped, so times are taken as
  // written.
  return base::parse_iso(first_chars(*iso, 19));
}

QString day_month(const base::DateTime& dt) {
  return qs(std::to_string(dt.day)) + QLatin1Char(' ') + qs(base::month_name(dt.month, true));
}

}  // namespace

QString verdict_text(std::string_view verdict) { return look_up(VERDICT_TEXT, verdict); }
QString verdict_label(std::string_view verdict) { return look_up(VERDICT_LABEL, verdict); }

QString whole(double value) {
  std::string text = base::fixed(value, 0);
  if (text == "-0") text = "0";  // a value a hair below zero still reads 0
  return qs(text);
}

QString count(long long n) { return qs(base::grouped_int(n)); }

// Words the wait until `remaining` is reached, with `approx` and a space in front. It is empty
// when no estimate exists or nothing remains, so callers must allow for no text.
QString when_text(long long remaining, double per_1000, double hands_per_week,
                  const QString& approx) {
  const std::optional<double> weeks =
      core::coaching::weeks_to_check(remaining, per_1000, hands_per_week);
  if (!weeks || remaining <= 0) return {};
  const double days = *weeks * 7.0;
  const QString lead = approx + QLatin1Char(' ');
  // Below 1.5 days the fixed words serve, so the next branch starts at "2 days". In the same way
  // 13 days is 1.86 weeks and reads "2 weeks", and 10 weeks divided by 4.35 is 2.3 and reads "2
  // months".
  if (days < 1.5) return lead + QStringLiteral("a day");
  if (days < 13.0) return lead + whole(days) + QStringLiteral(" days");
  if (*weeks < 10.0) return lead + whole(*weeks) + QStringLiteral(" weeks");
  return lead + whole(*weeks / 4.35) + QStringLiteral(" months");
}

QString date(const std::optional<std::string>& iso) {
  if (!iso || iso->empty()) return QStringLiteral("\u2014");
  const std::optional<base::DateTime> dt = read(iso);
  // Text that can't be parsed is shown by its first ten characters, the length of an ISO date,
  // where short_date returns nothing.
  if (!dt) return qs(first_chars(*iso, 10));
  return day_month(*dt) + QLatin1Char(' ') + qs(std::to_string(dt->year));
}

QString short_date(const std::optional<std::string>& iso) {
  const std::optional<base::DateTime> dt = read(iso);
  return dt ? day_month(*dt) : QString();
}

QString took(const std::optional<std::string>& start, const std::optional<std::string>& end) {
  const std::optional<base::DateTime> from = read(start);
  const std::optional<base::DateTime> to = read(end);
  if (!from || !to) return {};
  const long long seconds = base::to_epoch_seconds(*to) - base::to_epoch_seconds(*from);
  // Whole days, rounded down (towards the past for an end before the start).
  const long long days = static_cast<long long>(std::floor(static_cast<double>(seconds) / 86400.0));
  // Also catches an end before the start, whose day count is negative.
  if (days < 1) return QStringLiteral("under a day");
  if (days < 14)
    return qs(std::to_string(days)) +
           (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
  // Rounded to the nearest week: 17 days is 2.43 and reads "2 weeks", 18 days is 2.57 and reads "3
  // weeks".
  return qs(std::to_string(base::round_to_int(static_cast<double>(days) / 7.0))) +
         QStringLiteral(" weeks");
}

// The heading run is always there; the summary and the link are added independently, so a leak
// without practice can still offer training.
std::vector<Run> practice_runs(const std::optional<database::PracticeSummary>& summary,
                               const QString& ago, std::function<void()> on_train,
                               bool last_result) {
  const QString dim = QString::fromLatin1(DIM);
  const QString text = QString::fromLatin1(TEXT);
  std::vector<Run> runs{{QStringLiteral("Practice"), sans(13, 700), text, {}}};
  if (summary) {
    QStringList parts;
    parts << qs(std::to_string(summary->sessions)) + (summary->sessions == 1
                                                          ? QStringLiteral(" session")
                                                          : QStringLiteral(" sessions"));
    parts << qs(std::to_string(summary->decisions)) + QStringLiteral(" decisions");
    parts << QStringLiteral("last ") + ago;
    // With no decisions counted last time, the "x of y" part would read "0 of 0", so it is left
    // out.
    if (last_result && summary->last_n != 0) {
      parts << qs(std::to_string(summary->last_good)) + QStringLiteral(" of ") +
                   qs(std::to_string(summary->last_n)) +
                   QStringLiteral(" on the solver's plays last time");
    }
    runs.push_back(
        {QStringLiteral(" \u00b7 ") + parts.join(QStringLiteral(" \u00b7 ")), sans(13), dim, {}});
  }
  if (on_train) {
    // The separator is a run of its own without a callback, so only the words after it are
    // clickable.
    runs.push_back({QStringLiteral(" \u00b7 "), sans(13), dim, {}});
    runs.push_back({QStringLiteral("Train this leak"), sans(13, 700), text, std::move(on_train)});
  }
  return runs;
}

Run work_link(std::function<void()> callback, const QString& label) {
  return {label, sans(13.5, 700), QString::fromLatin1(DIM), std::move(callback)};
}

}  // namespace quillrake::ui::card_kit
