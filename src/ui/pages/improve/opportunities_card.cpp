/*
 * Builds the widget tree for a list of ranked findings from an already computed result, holding no
 * state once the builder returns. build_opportunities_card lays out the header, then either stops
 * at a single message or goes on to the shared threads, one leak_panel per opportunity, a short
 * run of watch_row entries and the closing paragraph. Wording with numbers in it comes largely
 * from the leaks_texts functions, while colours are picked here from a finding's level and trend.
 * The buttons carry their own copies of the finding and of the action, so a click needs nothing
 * from the builder's arguments.
 */
#include "ui/pages/improve/opportunities_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/number_text.h"
#include "ui/kit/cards.h"
#include "ui/kit/guarded.h"
#include "ui/kit/leak_rows.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/leaks_pieces.h"
#include "ui/pages/improve/leaks_texts.h"

namespace quillrake::ui::improve {

namespace coaching = core::coaching;
namespace texts = leaks_texts;

// A const at namespace scope is local to its file by default; the extern declaration in the
// included header is what lets other files link to this one.
const char* const HOW_IT_WORKS =
    "How this list is built: every decision you've made is compared with players in your own "
    "games (weighted to the stakes you play), situation by situation. A difference only counts "
    "once it's too big to be chance -- allowing for the hundreds of situations checked -- and "
    "shows up in both the older and newer halves of your hands. Where a real benchmark exists "
    "(solver ranges preflop, Minimum Defense Frequency for folding), it has to agree before "
    "anything is called a potential leak; if you're closer to theory than the pool, it isn't "
    "flagged. Ranking uses how often the spot comes up, how far off you are, and how big the pots "
    "are. Your results in a spot are shown for context only -- they can't show whether a decision "
    "was right.";

namespace {

// Used when there is neither a message nor a result; a message from the caller takes its place.
const QString ANALYSING = QStringLiteral("Analysing your decisions...");
// Takes the place of the panels only: the watch list and the closing paragraph still follow it.
const QString NOTHING_STANDS_OUT = QStringLiteral(
    "Nothing stands out strongly enough to be sure of yet -- that's the engine refusing to guess, "
    "not a clean bill of health. Widen the period or play more hands.");

// A wrapped plain-text label: 12 px TEXT unless told, DIM whenever `dim`.
QLabel* wrap(const QString& text, int size = 12, const QString& color = kit::TEXT,
             bool dim = false) {
  QLabel* label = wrapping(kit::lbl(text, size, color, false, dim));
  label->setWordWrap(true);
  return label;
}

// The single colour argument fills both %1 markers, so text and border match. Plain text format
// keeps characters such as "<" in a finding's text from being read as markup.
QLabel* chip(const QString& text, const QString& color) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color:%1;border:1px solid %1;border-radius:9px;"
                                      "padding:1px 8px;font-size:10.5px;font-weight:700;"
                                      "background:transparent;")
                           .arg(color));
  return label;
}

// Missing evidence counts as 0 hands, the same as an empty id list, so callers need not test the
// optional themselves.
long long evidence_count(const coaching::Leak& leak) {
  return leak.evidence ? static_cast<long long>(leak.evidence->hand_ids.size()) : 0;
}

// The layout inside margins of its own: the chips and body sit right of the rank.
QLayout* indented(QLayout* inner, int left, int top) {
  // Returning the same layout lets the call sit inside addLayout, which hands it to the parent
  // layout.
  inner->setContentsMargins(left, top, 0, 0);
  return inner;
}

// Stacks three parts: the head row, the chips and the body. The level's colour ties them together,
// being used for the left stripe, the rank number and the level chip.
QFrame* leak_panel(int rank, const coaching::Leak& leak, const FindingAction& on_study,
                   const FindingAction& on_view) {
  const QString color = level_color(leak.level);
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("oppPanel"));
  // The selector names this frame, so the stripe and background are not picked up by the labels
  // and buttons inside it.
  panel->setStyleSheet(QStringLiteral("QFrame#oppPanel { background:%1; border-radius:8px; "
                                      "border:none; border-left:3px solid %2; }")
                           .arg(QLatin1String(kit::BG3), color));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(16, 12, 14, 12);
  layout->setSpacing(6);

  // Head: rank, title, the two buttons.
  const long long n = evidence_count(leak);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  QLabel* number = kit::lbl(qs(base::grouped_int(rank)), 20, color, true);
  // This fixed width of 22 plus the row spacing of 10 gives the left margin of 32 used for the
  // chips and body, which lines them up under the title. Change the three together.
  number->setFixedWidth(22);
  head->addWidget(number, 0, Qt::AlignTop);
  QLabel* title = wrapping(kit::lbl(qs(leak.title), 14, kit::TEXT, true));
  title->setWordWrap(true);
  head->addWidget(title, 1);
  QPushButton* study = kit::study_icon_button(qs(texts::study_tooltip(n)));
  QPushButton* view = kit::icon_button(QStringLiteral("\u2630"), qs(texts::view_tooltip(n)));
  study->setObjectName(QStringLiteral("studyButton"));
  view->setObjectName(QStringLiteral("viewButton"));
  // With no hand behind the finding there is nothing to open, so both buttons are greyed out but
  // keep their place in the row.
  study->setEnabled(n > 0);
  view->setEnabled(n > 0);
  // Action and finding are captured by value because the click comes long after this function has
  // returned, when its reference parameters may no longer be valid.
  QObject::connect(study, &QPushButton::clicked, study,
                   kit::guarded([on_study, leak] { on_study(leak); }));
  QObject::connect(view, &QPushButton::clicked, view,
                   kit::guarded([on_view, leak] { on_view(leak); }));
  head->addWidget(study, 0, Qt::AlignTop);
  head->addWidget(view, 0, Qt::AlignTop);
  layout->addLayout(head);

  // Chips: level, confidence, priority, trend.
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  chips->addWidget(chip(qs(leak.level_name), color));
  chips->addWidget(chip(qs(leak.confidence + " confidence"),
                        leak.confidence == "High" ? kit::GREEN : kit::ORANGE));
  QLabel* priority =
      chip(qs(leak.impact + " priority"), leak.impact == "High" ? kit::TEXT : kit::DIM);
  priority->setToolTip(qs(leak.why_priority));
  chips->addWidget(priority);
  chips->addWidget(chip(qs(texts::trend_text(leak.trend)), trend_color(leak.trend)));
  chips->addStretch(1);
  layout->addLayout(indented(chips, 32, 0));

  // Body.
  auto* body = new QVBoxLayout;
  body->setSpacing(6);
  body->addWidget(wrap(qs(leak.what)));
  std::vector<kit::TwinBarRow> bars;
  // Rates are percentages and the bars get fractions, so 24 becomes 0.24. A solver finding is
  // drawn against its benchmark alone; the pool's rate, if known, is told in the text line below
  // instead. A missing benchmark gives an unnamed bar at 0.
  if (leak.comparison == "solver") {
    bars = {{QStringLiteral("You"), leak.hero_rate / 100.0, kit::RED},
            {qs(leak.benchmark_name.value_or("")), leak.benchmark_rate.value_or(0.0) / 100.0,
             kit::GREEN}};
  } else {
    bars = {{QStringLiteral("You"), leak.hero_rate / 100.0, kit::RED},
            {QStringLiteral("Pool"), leak.pool_rate / 100.0, kit::DIM}};
    // Outside solver findings the benchmark is an optional third bar, added only when its rate is
    // present.
    if (leak.benchmark_rate) {
      bars.push_back(
          {qs(leak.benchmark_name.value_or("")), *leak.benchmark_rate / 100.0, kit::GREEN});
    }
  }
  body->addWidget(kit::twin_bars(bars, 300));
  // An empty string means the line does not apply to this finding, so no label is added and no
  // blank gap is left in the body.
  if (const std::string line = texts::solver_pool_line(leak); !line.empty()) {
    body->addWidget(wrap(qs(line), 11, kit::TEXT, true));
  }
  if (const std::string line = texts::hidden_by_average_line(leak); !line.empty()) {
    body->addWidget(wrap(qs(line), 11, kit::TEXT, true));
  }
  if (!leak.hotspots.empty()) {
    body->addWidget(kit::lbl(QStringLiteral("Sharpest"), 11, kit::DIM, true));
    for (const std::string& spot : leak.hotspots) {
      body->addWidget(wrap(QStringLiteral("\u2022  ") + qs(spot), 11, kit::TEXT, true));
    }
  }
  body->addWidget(wrap(qs(texts::summary_line(leak)), 11, kit::TEXT, true));
  if (!leak.caveat.empty()) body->addWidget(wrap(qs(leak.caveat), 11, kit::ORANGE));
  if (!leak.study.empty()) {
    body->addWidget(wrap(QStringLiteral("Study: ") + qs(leak.study), 11, kit::TEXT));
  }
  layout->addLayout(indented(body, 32, 2));
  return panel;
}

// A compact form of a finding: one line of text and a view button, with no study button. The
// caveat, which leak_panel prints in full, is only a tooltip here.
QFrame* watch_row(const coaching::Leak& leak, const FindingAction& on_view) {
  auto* row = new QFrame;
  row->setObjectName(QStringLiteral("watchRow"));
  row->setStyleSheet(QStringLiteral("QFrame#watchRow { background:transparent; border:none; "
                                    "border-top:1px solid %1; }")
                         .arg(QLatin1String(kit::BORDER)));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 6, 4, 6);
  layout->setSpacing(8);
  QLabel* text = wrap(qs(texts::watch_line(leak)), 11);
  if (!leak.caveat.empty()) text->setToolTip(qs(leak.caveat));
  layout->addWidget(text, 1);
  QPushButton* view =
      kit::icon_button(QStringLiteral("\u2630"), QStringLiteral("View the hands behind this"));
  QObject::connect(view, &QPushButton::clicked, view,
                   kit::guarded([on_view, leak] { on_view(leak); }));
  layout->addWidget(view, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

QString level_color(long long level) {
  if (level == 3) return QLatin1String(kit::RED);
  if (level == 2) return QLatin1String(kit::ORANGE);
  return QLatin1String(kit::DIM);
}

QString trend_color(const std::string& trend) {
  if (trend == "improving") return QLatin1String(kit::GREEN);
  if (trend == "worsening") return QLatin1String(kit::RED);
  if (trend == "new") return QLatin1String(kit::ORANGE);
  return QLatin1String(kit::DIM);
}

QFrame* build_opportunities_card(const std::optional<coaching::EngineResult>& result,
                                 FindingAction on_study, FindingAction on_view,
                                 const QString& status, const QString& message, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(12, 44, 12, 12);
  layout->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->addWidget(
      kit::lbl(QStringLiteral("YOUR BIGGEST OPPORTUNITIES"), 11, kit::TEXT, false, true));
  header->addStretch(1);
  // Depends on the result alone, so the counts stay in the header even when a message replaces the
  // list.
  if (result)
    header->addWidget(kit::lbl(qs(texts::result_counts(*result)), 11, kit::TEXT, false, true));
  layout->addLayout(header);

  // Added before the early return below, so a status also appears above a message.
  if (!status.isEmpty()) layout->addWidget(wrap(status, 11, kit::ORANGE));
  // A message wins even when a result is present. Past this return the result is known to hold a
  // value, which the dereferences below rely on.
  if (!message.isEmpty() || !result) {
    layout->addWidget(wrap(message.isEmpty() ? ANALYSING : message, 12, kit::TEXT, true));
    return card;
  }

  const std::vector<coaching::Leak>& opportunities = result->opportunities;
  if (opportunities.empty()) layout->addWidget(wrap(NOTHING_STANDS_OUT, 12, kit::TEXT, true));
  for (const coaching::Cluster& cluster : result->clusters) {
    const std::vector<int> ranks = texts::cluster_ranks(cluster, opportunities);
    // A thread has to link at least two listed findings. Ranks 2 and 1 give a line ending "(#2,
    // #1)", while a cluster with only one finding in the list is skipped.
    if (ranks.size() >= 2) {
      layout->addWidget(wrap(qs(texts::common_thread(cluster.title, ranks)), 11, kit::ORANGE));
    }
  }
  for (size_t i = 0; i < opportunities.size(); ++i) {
    // Ranks start at 1, matching those from cluster_ranks, so "#1" in a thread line points to the
    // first panel.
    layout->addWidget(leak_panel(static_cast<int>(i) + 1, opportunities[i], on_study, on_view));
  }
  if (!result->watching.empty()) {
    layout->addSpacing(4);
    layout->addWidget(kit::lbl(QStringLiteral("ALSO WORTH WATCHING"), 11, kit::TEXT, false, true));
    // Caps the rows without reading past the end: 9 findings show the first 6, and 4 show all 4.
    const size_t shown = std::min(result->watching.size(), MAX_WATCH_ROWS);
    for (size_t i = 0; i < shown; ++i) layout->addWidget(watch_row(result->watching[i], on_view));
  }
  layout->addSpacing(4);
  layout->addWidget(wrap(QString::fromUtf8(HOW_IT_WORKS), 11, kit::TEXT, true));
  return card;
}

}  // namespace quillrake::ui::improve
