/*
 * Builds one finding's full card in a single pass through the constructor. The finding, its
 * optional track and the caller's options are first reduced to a few locals (status, key,
 * baseline, target), and the legend, sub-line, buttons, tiles, detail lines and method text are
 * all derived from those. The legend, sub-line and buttons must be ready before layer1_card
 * assembles the top part, and the tiles, lines and method text before the two panels are made. The
 * parts stay in members for the accessors. Clicks go out through callbacks held by the buttons.
 */
#include "ui/pages/improve/card_kit/leak_card.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/coaching/focus_questions.h"
#include "ui/kit/guarded.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/disclosure.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/card_kit/practice_note.h"
#include "ui/pages/improve/card_kit/rate_bar.h"

namespace quillrake::ui::card_kit {

namespace coaching = core::coaching;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString pct(double v) { return whole(v) + QLatin1Char('%'); }

// Gives the caption of the Target tile. A source without a wording here shows as its own id.
QString source_word(const std::string& source) {
  if (source == "solver") return QStringLiteral("solver");
  if (source == "mdf") return QStringLiteral("MDF limit");
  if (source == "pool") return QStringLiteral("your games");
  return qs(source);
}

// The id must carry "matchup=" straight after its first colon, as in "threebet:matchup=x". An id
// that ends at the colon or soon after it is handled too: compare then looks at a shorter piece,
// which doesn't match, so the answer is false.
bool is_matchup_grid_finding(const coaching::Leak& leak) {
  if (leak.family != "fold_vs_open" && leak.family != "threebet") return false;
  const size_t colon = leak.leak_id.find(':');
  return colon != std::string::npos && leak.leak_id.compare(colon + 1, 8, "matchup=") == 0;
}

// A button whose click runs `action`, guarded so that a failure reaches the crash handler.
CssButton* button(const QString& label, bool primary, std::function<void()> action) {
  auto* b = new CssButton(label, primary);
  // The button is also the connection's context, so the connection ends with it. The action lives
  // inside the lambda, and an empty one makes the click do nothing.
  QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
    if (action) kit::run_guarded(action);
  });
  return b;
}

// With the lead "Sharpest: " and the parts a and b this gives "Sharpest: a; b.". The callers test
// for an empty list first, since that would leave the lead followed by a bare full stop.
QString join_sentence(const QString& lead, const QStringList& parts) {
  return lead + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

}  // namespace

// Takes the rate in percent and works in fractions. 50% over 100 spots gives a centre of 0.5 and a
// half width of about 0.096, so roughly 40.4 to 59.6. Unlike a plain normal interval it keeps a
// width at the extremes: 0% over 10 spots gives 0 to about 27.8. The rate must lie within 0 to
// 100, or the square root may get a negative number.
std::pair<double, double> wilson(double rate_pct, long long n, double z) {
  if (n <= 0) return {0.0, 100.0};
  const double p = rate_pct / 100.0;
  const double nn = static_cast<double>(n);
  const double d = 1.0 + z * z / nn;
  const double centre = (p + z * z / (2.0 * nn)) / d;
  const double half = z * std::sqrt(p * (1.0 - p) / nn + z * z / (4.0 * nn * nn)) / d;
  return {100.0 * (centre - half), 100.0 * (centre + half)};
}

LeakCard::LeakCard(LeakCardKind kind, const coaching::Leak& leak,
                   const std::optional<database::TrackRow>& track, LeakCardCallbacks callbacks,
                   LeakCardOptions options, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  const bool active = kind == LeakCardKind::active;
  // Without a track the card reads as "found" and the key stays empty. The empty key later leaves
  // out the buttons that act on a track: work, stop and deliberate.
  const std::string status = track ? track->status() : std::string("found");
  const std::string key = track ? track->key() : std::string();
  const std::optional<database::TrackProgress>& progress = options.progress;
  // Nonzero only when there is a track, so the code below may dereference `track` after testing
  // baseline_n alone. The same test keeps the division out of reach of a zero: 30 of 120 gives
  // 25.0, no baseline gives 0.0.
  const long long baseline_n = track ? track->stored.baseline_n.value_or(0) : 0;
  const double before_rate =
      baseline_n != 0 ? 100.0 * static_cast<double>(track->stored.baseline_k.value_or(0)) /
                            static_cast<double>(baseline_n)
                      : 0.0;

  // The target frozen when work started, else the one the finding would get now.
  const coaching::Target target =
      track && track->stored.target_source
          ? coaching::Target{*track->stored.target_source, track->stored.target_value.value_or(0.0),
                             track->stored.target_lo, track->stored.target_hi}
          : coaching::target_for(leak);
  // The legend and the Target tile share this text, so they show the same target.
  const QString target_text = qs(target.describe());

  // What the rate bar marks. Before and after are compared only on an active card with a baseline;
  // any other card, also an active one without a baseline, shows just the finding's own rate as
  // "now".
  std::optional<double> before;
  std::optional<double> now;
  if (active && baseline_n != 0) {
    before = before_rate;
    // With no spots since the start, `now` stays empty: the bar gets no value for it and the
    // legend says so in words, so that no data isn't taken for a rate of 0%.
    if (progress && progress->n != 0) now = progress->rate;
    legend_ = {{QStringLiteral("before"), QStringLiteral("Before: ") + pct(*before)},
               {QStringLiteral("now"), now ? QStringLiteral("Since you started: ") + pct(*now)
                                           : QStringLiteral("Since you started: no spots yet")},
               {QStringLiteral("target"), QStringLiteral("Target: ") + target_text}};
  } else {
    now = leak.hero_rate;
    legend_ = {{QStringLiteral("now"), QStringLiteral("You now: ") + pct(*now)},
               {QStringLiteral("target"), QStringLiteral("Target: ") + target_text}};
  }

  // Why it matters, then where the measuring stands.
  sub_ = qs(coaching::why_it_matters(leak));
  // Paused comes first: such a card gets no next-check sentence even when progress was given,
  // though the numbers layer still adds its "Next check" tile.
  if (active && status == "paused") {
    sub_ += QStringLiteral(
        " Paused: this spot hasn't come up for a while; measuring resumes by itself.");
  } else if (active && progress) {
    sub_ += QStringLiteral(" Next check after about ") + count(progress->remaining) +
            QStringLiteral(" more spots");
    const QString when =
        when_text(progress->remaining, leak.frequency_per_1000, options.hands_per_week);
    // An empty estimate drops the brackets as well, so the sentence ends right after "more spots".
    if (!when.isEmpty()) sub_ += QStringLiteral(" (") + when + QLatin1Char(')');
    sub_ += QLatin1Char('.');
    if (progress->last_checkpoint) {
      sub_ += QStringLiteral(" Last check: ") +
              verdict_text(progress->last_checkpoint->verdict.value_or(""));
    } else {
      sub_ += QStringLiteral(" Not enough new opportunities to judge yet.");
    }
  }

  // The actions, in their fixed order.
  if ((kind == LeakCardKind::suggestion || kind == LeakCardKind::returned) && !key.empty()) {
    // The callback and the key are copied into the lambda, because a click comes long after the
    // constructor's arguments are gone. The button is left out without a key, as there would be no
    // track to name.
    CssButton* work =
        button(kind == LeakCardKind::suggestion ? QStringLiteral("Work on this")
                                                : QStringLiteral("Work on this again"),
               true, [work = callbacks.work, key] {
                 if (work) work(key);
               });
    // With no free slot the button stays visible but disabled, and the tooltip says why.
    work->setEnabled(options.slots_free > 0);
    if (options.slots_free <= 0) {
      work->setToolTip(
          QStringLiteral("You're already working on three areas. Resolve or stop one first."));
    }
    buttons_.push_back(work);
  }
  if (options.training) {
    const Training& training = *options.training;
    // Primary on an active card only, where no "Work on this" button is built; on the other kinds
    // that button is the primary one.
    CssButton* train = button(QStringLiteral("Train this leak"), active, training.on_train);
    train->setEnabled(training.ok);
    if (!training.ok && !training.reason.isEmpty()) train->setToolTip(training.reason);
    buttons_.push_back(train);
  }
  // Missing evidence counts as no hands. The button is built either way, but with a count of 0 it
  // is disabled and its label carries no number.
  const long long hand_count =
      leak.evidence ? static_cast<long long>(leak.evidence->hand_ids.size()) : 0;
  CssButton* hands = button(
      hand_count > 0 ? QStringLiteral("See the hands (") + count(hand_count) + QLatin1Char(')')
                     : QStringLiteral("See the hands"),
      false, [hands = callbacks.hands, leak] {
        // `leak` is captured by value, so the button keeps its own finding whatever happens to the
        // caller's.
        if (hands) hands(leak);
      });
  hands->setEnabled(hand_count > 0);
  buttons_.push_back(hands);
  // The callback is tested here and not in the lambda: without one there is no button at all, so
  // the click can call it directly.
  if (callbacks.grid && is_matchup_grid_finding(leak)) {
    buttons_.push_back(
        button(QStringLiteral("Range grid"), false, [grid = callbacks.grid, leak] { grid(leak); }));
  }
  // An active card can be stopped and a suggestion can be declared deliberate; a returned card
  // gets neither button.
  if (active && !key.empty()) {
    buttons_.push_back(
        button(QStringLiteral("Stop working on this"), false, [stop = callbacks.stop, key] {
          if (stop) stop(key);
        }));
  } else if (kind == LeakCardKind::suggestion && !key.empty()) {
    CssButton* deliberate = button(QStringLiteral("This is deliberate\u2026"), false,
                                   [deliberate = callbacks.deliberate, key] {
                                     if (deliberate) deliberate(key);
                                   });
    deliberate->setToolTip(
        QStringLiteral("You play this way on purpose. Quillrake stops suggesting it but keeps "
                       "tracking it; you can undo this."));
    buttons_.push_back(deliberate);
  }

  // A family without an entry in FAMILY_MEASURE passes an empty text to the bar.
  const auto measure = coaching::FAMILY_MEASURE().find(leak.family);
  auto* bar =
      new RateBar(before, now, target.lo, target.hi,
                  measure == coaching::FAMILY_MEASURE().end() ? QString() : qs(measure->second));
  // The card wants plain widgets, so the pointers are copied into a QWidget list in the same
  // order; buttons_ keeps the typed ones for buttons().
  card_ = layer1_card(qs(coaching::headline(leak)), qs(status), sub_, bar, legend_,
                      std::vector<QWidget*>(buttons_.begin(), buttons_.end()), options.on_title);

  // The note needs a past session or the chance to start one. When practice can't start and has no
  // history, it is left out; with no history but a possible start, it holds the reminder alone.
  if (options.training && (options.training->summary || options.training->ok)) {
    std::vector<std::vector<Run>> lines;
    if (options.training->summary) {
      lines.push_back(practice_runs(options.training->summary, options.training->ago));
    }
    lines.push_back(
        {Run{QString::fromLatin1(PRACTICE_REMINDER), sans(13), QString::fromLatin1(DIM), {}}});
    card_->body()->addWidget(new PracticeNote(std::move(lines)));
  }

  // The numbers layer.
  if (baseline_n != 0) {
    tiles_.push_back(
        {QStringLiteral("Before"), pct(before_rate), QStringLiteral("of ") + count(baseline_n)});
    const QString since = QStringLiteral("Since ") + short_date(track->stored.focus_started_at);
    if (progress && progress->n != 0) {
      tiles_.push_back(
          {since, pct(progress->rate.value_or(0.0)), QStringLiteral("of ") + count(progress->n)});
    } else {
      tiles_.push_back({since, QStringLiteral("\u2014"), QStringLiteral("no spots yet")});
    }
  } else {
    tiles_.push_back({QStringLiteral("You now"), pct(leak.hero_rate),
                      QStringLiteral("of ") + count(leak.sample)});
  }
  tiles_.push_back({QStringLiteral("Target"), target_text, source_word(target.source)});
  tiles_.push_back({QStringLiteral("Confidence"), qs(leak.confidence), {}});
  // At most one check tile: progress wins over the suggestion when both are given.
  if (progress) {
    tiles_.push_back({QStringLiteral("Next check"),
                      QLatin1Char('~') + count(progress->remaining) + QStringLiteral(" more"),
                      when_text(progress->remaining, leak.frequency_per_1000,
                                options.hands_per_week, QStringLiteral("\u2248"))});
  } else if (options.suggestion) {
    tiles_.push_back(
        {QStringLiteral("First check"),
         QLatin1Char('~') + count(options.suggestion->required) + QStringLiteral(" spots"),
         when_text(options.suggestion->required, leak.frequency_per_1000, options.hands_per_week,
                   QStringLiteral("\u2248"))});
  }

  if (!leak.hotspots.empty()) {
    QStringList spots;
    for (const std::string& spot : leak.hotspots) spots << qs(spot);
    lines_.push_back(join_sentence(QStringLiteral("Sharpest: "), spots));
  }
  // The checkpoints are read while the card is built, so checks made later don't appear on it.
  // Each part reads like "after 120, 24% (...)", with the verdict's label in the brackets; a
  // missing count or rate shows as 0.
  if (track && callbacks.checkpoints) {
    const std::vector<database::StoredEvent> checks = callbacks.checkpoints(key);
    if (!checks.empty()) {
      QStringList parts;
      for (const database::StoredEvent& c : checks) {
        parts << QStringLiteral("after ") + count(c.n.value_or(0)) + QStringLiteral(", ") +
                     pct(c.rate.value_or(0.0)) + QStringLiteral(" (") +
                     verdict_label(c.verdict.value_or("")) + QLatin1Char(')');
      }
      lines_.push_back(join_sentence(QStringLiteral("Checks so far: "), parts));
    }
  }
  if (options.suggestion && !options.suggestion->related.empty()) {
    QStringList titles;
    for (const coaching::Leak& related : options.suggestion->related) {
      titles << qs(coaching::short_title(related));
    }
    lines_.push_back(join_sentence(QStringLiteral("Related patterns: "), titles));
  }

  // How we know.
  const auto [low, high] = wilson(leak.hero_rate, leak.sample);
  const QString range = whole(low) + QStringLiteral("\u2013") + whole(high) + QLatin1Char('%');
  QStringList method;
  // Against the solver, the player's rate covers just the spots in leak.sample, so the pool is set
  // beside a separate rate over all spots. In the other case the sample is already all spots and
  // one rate serves both.
  if (leak.comparison == "solver") {
    method << QStringLiteral("95% range for your rate: ") + range + QStringLiteral(" (") +
                  count(leak.sample) + QStringLiteral(" spots the solver data covers, of ") +
                  count(leak.total_opportunities) + QStringLiteral(" in all your cash hands).");
    // A finding stored before the pool's own rate was kept reads the rate over all spots.
    method << QStringLiteral("Pool in your games: ") + pct(leak.pool_rate) +
                  QStringLiteral(" (re-weighted to your stakes), against your ") +
                  pct(leak.pool_hero_rate.value_or(leak.hero_rate)) + QStringLiteral(" over all ") +
                  count(leak.total_opportunities) + QStringLiteral(" spots.");
  } else {
    method << QStringLiteral("95% range for your rate: ") + range + QStringLiteral(" (") +
                  count(leak.sample) + QStringLiteral(" spots, all your cash hands).");
    method << QStringLiteral("Pool in your games: ") + pct(leak.pool_rate) +
                  QStringLiteral(" (re-weighted to your stakes).");
  }
  // Chosen by the target's source and not by leak.comparison: a target frozen on the track keeps
  // its own explanation even if the finding is now compared another way. The 3 points are fixed
  // wording, not read from target.lo and target.hi.
  if (target.source == "solver") {
    method << QStringLiteral(
        "Target is the solver's rate for the exact hands you held (6-max, 100bb, one open size "
        "per position), \u00b13 points; grading other open sizes against it is approximate. "
        "Spots the source data doesn't cover are left out of your rate, the target and your "
        "progress alike.");
  } else if (target.source == "mdf") {
    method << QStringLiteral(
        "Target is a limit, not a goal: Minimum Defense Frequency says how much you can fold "
        "before the bets you faced profit with any two cards.");
  } else {
    method << QStringLiteral(
        "No theoretical benchmark exists here yet, so the target is players in your games, "
        "\u00b13 points; they aren't necessarily right.");
  }
  method << QStringLiteral(
                "Detected among every situation Quillrake checks, with false-discovery control at "
                "1%, and only because it shows up in both the older and newer halves of your "
                "hands (") +
                qs(leak.level_name).toLower() + QStringLiteral(").");
  if (baseline_n != 0) {
    const long long required = track->stored.required_n.value_or(0);
    // Half the first requirement, rounded down: 150 gives 75 and 45 gives 22. The floor of 1 keeps
    // the text from promising a check every 0 spots when the requirement is missing or below 2.
    const long long step = std::max<long long>(1, required / 2);
    // A baseline of exactly SMALL_BASELINE already gets the 95% wording.
    const QString strict =
        baseline_n < coaching::SMALL_BASELINE ? QStringLiteral("99%") : QStringLiteral("95%");
    method << QStringLiteral(
                  "Progress compares everything since you started with the frozen "
                  "before-snapshot, only at set checks (after about ") +
                  count(required) + QStringLiteral(" new spots, then every ") + count(step) +
                  QStringLiteral("); better means one-sided ") + strict +
                  QStringLiteral(
                      " confidence, and Resolved needs the target at two checks in a row. It "
                      "shows what changed, not why.");
  }
  method << QStringLiteral(
      "Your results in these spots are shown in the hand list for context; they can't show "
      "whether a decision was right.");
  // The sentences are joined by single spaces, so each entry must end with its own full stop and
  // carry no space at its end.
  method_ = method.join(QLatin1Char(' '));

  // The panel is filled from tiles_ and lines_ as they stand now, so anything added to them
  // afterwards would be missing from it.
  numbers_ = new NumbersPanel(tiles_, lines_);
  method_panel_ = new MethodPanel(method_);
  // The layout makes the three parts children of this widget, which then deletes them. Without
  // margins or spacing, the layers sit directly under the card.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(card_);
  column->addWidget(numbers_);
  column->addWidget(method_panel_);
}

}  // namespace quillrake::ui::card_kit
