/*
 * Turns a practice spot and the player's answer into the English sentences that a training card
 * shows. The functions keep no state and may be called in any order. Ids pass through utf8() on
 * their way to a QString, and a lookup that finds no words falls back to the id or to an empty
 * string instead of failing. record_line returns styled runs because its opening words are bold;
 * the other sentences are plain text, styled by the caller.
 */
#include "ui/pages/improve/practice_texts.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

#include "base/number_text.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::improve {

namespace {

namespace coaching = core::coaching;
using card_kit::Run;

/// How the panel says where the player sits.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> WHERE{{
    {"BB", "in the big blind"},
    {"SB", "in the small blind"},
    {"BTN", "on the button"},
    {"CO", "in the cutoff"},
    {"MP", "in middle position"},
}};

// Linear search of WHERE; a seat without an entry gives an empty view rather than an error.
std::string_view where(std::string_view seat) {
  for (const auto& [key, words] : WHERE) {
    if (key == seat) return words;
  }
  return {};
}

/// The seat's place in the acting order; SEATS.size() for an unknown seat.
size_t seat_index(std::string_view seat) {
  return static_cast<size_t>(std::distance(
      coaching::SEATS.begin(), std::find(coaching::SEATS.begin(), coaching::SEATS.end(), seat)));
}

QString count_text(long long n) { return utf8(std::to_string(n)); }

}  // namespace

QString utf8(std::string_view s) {
  // A string_view need not end in a zero byte, so the length goes along with the pointer.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString bb_text(double bb) { return utf8(base::format_g(bb, 6)); }

QString action_label(std::string_view action) {
  const std::string_view label = coaching::action_label(action);
  return utf8(label.empty() ? action : label);
}

QString band_text(std::string_view band) {
  const std::string_view text = coaching::band_text(band);
  return utf8(text.empty() ? band : text);
}

QString situation_text(const coaching::Spot& spot) {
  const QString opens = utf8(spot.opener) + QStringLiteral(" opens to ") + bb_text(spot.open_bb()) +
                        QStringLiteral("bb.");
  const size_t from = seat_index(spot.opener);
  const size_t to = seat_index(spot.seat);
  // The order test comes first because the indices are unsigned: for an opener seated after the
  // player, to - from would wrap to a huge distance. Indices 2 and 5 differ by 3, so seats lie
  // between them; 3 and 4 differ by 1, so the player is next.
  const bool folds_between = from < to && to - from > 1;
  return opens +
         (folds_between ? QStringLiteral(" Everyone folds to you ")
                        : QStringLiteral(" You're next, ")) +
         utf8(where(spot.seat)) + QLatin1Char('.');
}

std::vector<Run> record_line(const coaching::Spot& spot) {
  const coaching::Record& record = spot.record;
  std::vector<Run> runs{{QStringLiteral("Your hands: "),
                         card_kit::sans(13.5, 600),
                         QString::fromLatin1(card_kit::TEXT),
                         {}}};
  // Zero has to be handled before the folds are compared: with no hands, fold == n would hold as 0
  // == 0 and claim that the player folded.
  const long long n = record.n();
  QString rest;
  if (n == 0) {
    rest = QStringLiteral("no eligible hands of yours in exactly this spot.");
  } else {
    // An unreadable time leaves the clause out rather than showing "(last )".
    QString when;
    const std::optional<std::string> last =
        record.last.empty() ? std::nullopt : std::optional<std::string>(record.last);
    // short_date serves here only as a test that the time can be read; the words shown come from
    // date().
    if (last && !card_kit::short_date(last).isEmpty()) {
      when = QStringLiteral(" (last ") + card_kit::date(last) + QLatin1Char(')');
    }
    const QString hand = utf8(spot.hand);
    if (record.fold == n) {
      rest = QStringLiteral("you folded ") + hand + QStringLiteral(" here all ") + count_text(n) +
             QStringLiteral(" times") + when + QLatin1Char('.');
    } else if (record.fold > 0) {
      rest = QStringLiteral("you've folded ") + hand + QStringLiteral(" here ") +
             count_text(record.fold) + QStringLiteral(" of ") + count_text(n) +
             QStringLiteral(" times (") + utf8(record.text()) + QLatin1Char(')') + when +
             QLatin1Char('.');
    } else {
      rest = utf8(record.text()) + when + QLatin1Char('.');
    }
  }
  runs.push_back({rest, card_kit::sans(13.5), QString::fromLatin1(card_kit::DIM), {}});
  return runs;
}

QString relation_line(const coaching::Spot& spot, std::string_view chosen, std::string_view grade) {
  if (spot.kind == "leak") {
    // Both conditions are needed: a fold with another grade gets the general sentence below.
    if (chosen == "fold" && grade == "not_played")
      return QStringLiteral(
          "Folding hands the solver continues with is the pattern behind your finding.");
    return QStringLiteral("This is one of the spots behind your finding.");
  }
  if (spot.kind == "control" && spot.mix.fold >= coaching::CONTROL_SOLVER_FOLD)
    return QStringLiteral("Not every hand continues here: the solver folds this one.");
  return {};
}

}  // namespace quillrake::ui::improve
