// The Leaks page's views other than "Biggest Opportunities": the priced matchup leaks with
// their explain panels, the leaks by position, the hero's own leak notes and the leaks against
// the solver, with the hand lists and range grids behind them.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/number_text.h"
#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/leak_notes.h"
#include "database/drilldown_queries.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/kit/cards.h"
#include "ui/kit/guarded.h"
#include "ui/kit/leak_rows.h"
#include "ui/kit/motion.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/leaks_page.h"
#include "ui/pages/improve/leaks_pieces.h"
#include "ui/pages/improve/leaks_texts.h"
#include "ui/pages/improve/opportunities_card.h"
#include "ui/pages/improve/share_image.h"
#include "ui/pages/improve/simple_leaks_card.h"
#include "ui/web/gto_range_grid_web.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::improve {

namespace texts = leaks_texts;
using coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry;
using coaching::leak_finder::LeakEntry;
using coaching::matchup_leak_finder::MatchupLeakEntry;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The matchup view's bright green (headings, the highlighted label) and its dimmer grey.
const QString GREEN_BRIGHT = QStringLiteral("#56d364");
const QString DIMMER = QStringLiteral("#636b74");

const QString NO_MATCHUP_LEAK = QStringLiteral("No priced matchup leak found for this period yet.");
const QString NO_CROSS_LEAK = QStringLiteral("No leak found with enough hands to trust yet.");
// Shown inside the card when the category filter leaves nothing. With no position leaks at all,
// NO_CROSS_LEAK replaces the whole card, category box included.
const QString NO_CATEGORY_LEAK =
    QStringLiteral("No leak found in this category with enough hands to trust yet.");
// A hint above the rows when priced leaks were found but some matchup lines in scope have no hole
// cards. GTO_UNGRADED takes the whole view when such lines exist and no leak was found, and
// GTO_NONE is for an empty result with no such lines.
const QString GTO_PARTLY_GRADED = QStringLiteral(
    "Only hands imported since your last update are graded here. Run Tools \u2192 Rebuild Stats "
    "Database once to include your older hands.");
const QString GTO_UNGRADED = QStringLiteral(
    "Your older hands haven't been graded against GTO yet. Run Tools \u2192 Rebuild Stats "
    "Database once to include them.");
const QString GTO_NONE = QStringLiteral(
    "No priced leak vs the GTO solve found for this period yet \u2014 either you're matching it "
    "closely, or none of the covered spots (RFI, 3-bet, 4-bet defense) have enough hands yet.");

// The style of the matchup view's cards; it cascades into children that set nothing themselves.
QString card_style() {
  // The rule has no selector, so child widgets inherit the background and the border too. That is
  // why labels placed in such a card set "border:none" and a transparent background themselves;
  // without it each would draw a box of its own.
  return QStringLiteral("background:%1;border:1px solid %2;border-radius:8px;")
      .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER));
}

// The layout is created without a parent. The caller has to hand it to another layout with
// addLayout, which takes ownership.
QVBoxLayout* column(int spacing) {
  auto* box = new QVBoxLayout;
  box->setSpacing(spacing);
  return box;
}

QLabel* badge(const QString& text, const QString& bg, const QString& fg, const QString& border) {
  auto* label = new QLabel(text);
  // Plain text keeps Qt from guessing the format, so a badge text with "<" or "&" in it is shown
  // as written.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("background:%1;color:%2;border:1px solid %3;"
                                      "border-radius:10px;padding:4px 10px;font-size:10.5px;"
                                      "font-weight:700;")
                           .arg(bg, fg, border));
  return label;
}

QLabel* beats_badge(const QString& text) {
  return badge(text, QStringLiteral("rgba(63,185,80,0.14)"), GREEN_BRIGHT,
               QStringLiteral("rgba(63,185,80,0.35)"));
}

QLabel* caveat_badge(const QString& text) {
  return badge(text, QStringLiteral("rgba(210,153,34,0.1)"), QLatin1String(kit::ORANGE),
               QStringLiteral("rgba(210,153,34,0.3)"));
}

QLabel* definitive_badge(const QString& text) {
  return badge(text, QStringLiteral("rgba(56,139,253,0.14)"), QLatin1String(kit::ACCENT2),
               QStringLiteral("rgba(56,139,253,0.35)"));
}

QLabel* heading(const QString& text) {
  return text_label(text, QStringLiteral("10"), GREEN_BRIGHT, 700);
}

QLabel* paragraph(const std::string& text) {
  return wrapped_label(qs(text), QStringLiteral("12.5"), QLatin1String(kit::TEXT));
}

// Lays the value cells side by side in equal widths, each with its caption in capitals above its
// figure. An empty list gives an empty row.
QWidget* value_model_row(const std::vector<texts::ValueCell>& cells) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (const texts::ValueCell& cell : cells) {
    auto* box = new QFrame;
    box->setStyleSheet(QStringLiteral("background:%1;").arg(QLatin1String(kit::BG3)));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(14, 10, 14, 10);
    lines->setSpacing(3);
    lines->addWidget(kit::lbl(qs(cell.label).toUpper(), 9, kit::TEXT, false, true));
    // The cell's kind picks the colour of the figure: "neg" red, "mid" orange, "pos" green. Any
    // other kind falls back to the normal text colour, so a new kind still draws but without an
    // accent.
    const QString color = cell.kind == "neg"   ? QLatin1String(kit::RED)
                          : cell.kind == "mid" ? QLatin1String(kit::ORANGE)
                          : cell.kind == "pos" ? QLatin1String(kit::GREEN)
                                               : QLatin1String(kit::TEXT);
    lines->addWidget(text_label(qs(cell.value), QStringLiteral("14"), color, 700, MONOSPACE));
    layout->addWidget(box, 1);
  }
  return row;
}

// One line of the comparison in the why card: a fixed 170 px name column, a track that takes the
// spare width, and a fixed 104 px impact column. The fixed columns make the tracks of both rows
// start and end at the same place, so their bars can be compared by eye. `fill` is the bar's share
// of the track out of 100.
QWidget* why_bar_row(const QString& stat_label, const QString& freq_text, int fill,
                     const QString& bar_text, const QString& bar_color, const QString& impact_text,
                     bool impact_big) {
  auto* row = new QWidget;
  row->setStyleSheet(QStringLiteral("background:transparent;"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  auto* names = new QWidget;
  names->setFixedWidth(170);
  auto* name_lines = new QVBoxLayout(names);
  name_lines->setContentsMargins(0, 0, 0, 0);
  name_lines->setSpacing(1);
  name_lines->addWidget(kit::lbl(stat_label, 12, kit::TEXT, true));
  name_lines->addWidget(text_label(freq_text, QStringLiteral("10.5"), DIMMER));
  layout->addWidget(names);

  auto* track = new QFrame;
  track->setFixedHeight(20);
  track->setStyleSheet(
      QStringLiteral("background:%1;border-radius:4px;").arg(QLatin1String(kit::BG3)));
  auto* track_line = new QHBoxLayout(track);
  track_line->setContentsMargins(0, 0, 0, 0);
  track_line->setSpacing(0);
  auto* bar = new QFrame;
  bar->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(bar_color));
  auto* bar_line = new QHBoxLayout(bar);
  bar_line->setContentsMargins(8, 0, 4, 0);
  bar_line->addWidget(text_label(bar_text, QStringLiteral("10"), QStringLiteral("#04150a"), 700));
  bar_line->addStretch(1);
  // The bar and the empty rest share the track by stretch factors: a fill of 60 gives 60 to 40.
  // The lower bound of 1 keeps the bar in the proportional split at a fill of 0 (1 to 100), and
  // the rest is held at 0 when the fill reaches or passes 100, as a stretch factor must not be
  // negative.
  track_line->addWidget(bar, std::max(1, fill));
  track_line->addStretch(std::max(0, 100 - fill));
  layout->addWidget(track, 1);

  QLabel* impact = text_label(impact_text, QStringLiteral("13"),
                              impact_big ? QLatin1String(kit::RED) : DIMMER, 700, MONOSPACE);
  impact->setFixedWidth(104);
  impact->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(impact);
  return row;
}

QFrame* matchup_headline_card(const std::vector<MatchupLeakEntry>& leaks,
                              long long hero_total_hands, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("matchupHeadline"));
  card->setStyleSheet(card_style());
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(24, 22, 24, 22);
  layout->setSpacing(8);
  layout->addWidget(kit::lbl(QStringLiteral("LEAKS BY MATCHUP \u00b7 RANKED BY REAL COST"), 11,
                             GREEN_BRIGHT, true));
  QLabel* headline = wrapping(kit::lbl(qs(texts::matchup_headline(leaks)), 17, kit::TEXT, true));
  headline->setWordWrap(true);
  layout->addWidget(headline);
  QLabel* lead = wrapping(kit::lbl(
      QStringLiteral("Each leak is priced using your own actual results when you continue vs. "
                     "when you fold in that exact matchup \u2014 not just how far your frequency "
                     "is off the pool."),
      12, kit::TEXT, false, true));
  lead->setWordWrap(true);
  layout->addWidget(lead);

  auto* grid = new QGridLayout;
  grid->setSpacing(1);
  const std::vector<texts::HeadlineBox> boxes = texts::headline_boxes(leaks, hero_total_hands);
  // The colours go by position, so they depend on the order in which headline_boxes returns its
  // boxes: the first figure is red, the second green, the next two plain. The loop below stops at
  // four boxes because this array has four entries; a fifth box needs a fifth colour and a higher
  // bound.
  const QString colors[] = {QLatin1String(kit::RED), QLatin1String(kit::GREEN),
                            QLatin1String(kit::TEXT), QLatin1String(kit::TEXT)};
  for (size_t i = 0; i < boxes.size() && i < 4; ++i) {
    auto* box = new QFrame;
    box->setStyleSheet(QStringLiteral("background:%1;").arg(QLatin1String(kit::BG3)));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(16, 12, 16, 12);
    lines->setSpacing(3);
    QLabel* value = text_label(qs(boxes[i].value), QStringLiteral("18"), colors[i], 700, MONOSPACE);
    mark_count_up(value);
    lines->addWidget(value);
    QLabel* caption = wrapping(kit::lbl(qs(boxes[i].caption), 10, kit::TEXT, false, true));
    caption->setWordWrap(true);
    lines->addWidget(caption);
    grid->addWidget(box, 0, static_cast<int>(i));
  }
  layout->addLayout(grid);
  kit::add_shadow(card);
  return card;
}

// Sets the leak with the widest frequency gap against the one that ranks first, to show that the
// two orders differ. The section passes the entry at widest_index as `widest` and the first entry
// of the list as `top`, and builds this card only when shows_why_card agrees.
QFrame* matchup_why_card(const MatchupLeakEntry& widest, const MatchupLeakEntry& top,
                         QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("whycard"));
  // Unlike card_style, this rule names the card by its object name, so it stays on the frame and
  // does not reach the children. The object name set above and the selector have to change
  // together.
  card->setStyleSheet(
      QStringLiteral("QFrame#whycard { background:%1; border:1px solid %2; border-radius:8px; }")
          .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER)));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(22, 20, 22, 20);
  layout->setSpacing(14);
  QLabel* title = wrapping(kit::lbl(qs(texts::why_title(widest, top)), 15, kit::TEXT, true));
  title->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(wrapped_label(qs(texts::why_ratio_text(widest, top)), QStringLiteral("12.5"),
                                  QLatin1String(kit::DIM)));

  auto* bars = column(12);
  // Both bars are measured against the larger of the two gaps, whatever its sign: deviations of 12
  // and -20 give a scale of 20. Two gaps of zero would give a scale of 0, so 1.0 is used then.
  double scale = std::max(std::abs(top.deviation()), std::abs(widest.deviation()));
  if (scale == 0.0) scale = 1.0;
  const auto bar_for = [&](const MatchupLeakEntry& leak, bool is_top) {
    // The impact is negated for display, so a stored cost of 2.4 bb/100 reads as -2.4. The gap is
    // shown without its sign, as a distance from the pool in percentage points. The first-ranked
    // leak gets the red bar and red impact, the other one the dim grey.
    return why_bar_row(qs(leak.label), qs(base::grouped_int(leak.n) + " times this period"),
                       texts::why_fill(leak.deviation(), scale),
                       qs(base::fixed(std::abs(leak.deviation()), 1) + "pp off pool"),
                       is_top ? QLatin1String(kit::RED) : DIMMER,
                       qs(base::fixed(-leak.impact_bb100, 1) + " bb/100"), is_top);
  };
  bars->addWidget(bar_for(top, true));
  bars->addWidget(bar_for(widest, false));
  layout->addLayout(bars);
  QLabel* foot = wrapping(kit::lbl(qs(texts::why_foot(widest, top)), 12, kit::TEXT, false, true));
  foot->setWordWrap(true);
  layout->addWidget(foot);
  return card;
}

QFrame* matchup_methodology_card(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setStyleSheet(card_style());
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(22, 20, 22, 20);
  layout->setSpacing(10);
  layout->addWidget(
      kit::lbl(QStringLiteral("How these numbers are computed"), 14, kit::TEXT, true));
  // Each pair is a bold lead and the text that continues the same sentence. The second parts
  // therefore begin with their own space or colon, and nothing is put between the two when they
  // are joined.
  const std::pair<const char*, const char*> points[] = {
      {"bb/100 impact",
       " = (the missing fraction of hands you fold instead of continuing, relative to the pool's "
       "own rate in the same matchup) \u00d7 your existing bb/100 edge between continuing and "
       "folding \u00d7 how often the spot comes up, expressed as a share of your overall hand "
       "volume this period."},
      {"Every \"continue\" and \"fold\" number above is a real average from your own database",
       " this period \u2014 not modeled or estimated. Only the projected recovery in the value "
       "model is an estimate, and it deliberately credits new hands at your own existing rate, "
       "not an idealized one."},
      {"Ranked by real cost, not raw percentage-point gap",
       " \u2014 a bigger-looking gap that comes up rarely can be worth far less than a smaller "
       "gap that comes up constantly (see the comparison above, when there is one)."},
      {"Only two decision points are priced so far",
       ": facing a 3-bet after opening, and 3-betting or folding vs. an open. Facing a 4-bet and "
       "facing a steal are planned additions to the same engine."}};
  for (const auto& [lead, rest] : points) {
    // The label is rich text, so both parts are escaped first and the only markup left is the
    // bullet's spacing and the bold tag. The texts hold quotation marks and dashes, which have to
    // come through as written.
    auto* point = new WrapLabel(
        QStringLiteral("\u2022&nbsp;&nbsp;<b>%1</b>%2")
            .arg(QString::fromUtf8(lead).toHtmlEscaped(), QString::fromUtf8(rest).toHtmlEscaped()));
    point->setTextFormat(Qt::RichText);
    point->setWordWrap(true);
    point->setStyleSheet(
        QStringLiteral("color:%1;font-size:13px;background:transparent;border:none;")
            .arg(QLatin1String(kit::DIM)));
    layout->addWidget(point);
  }
  return card;
}

// Builds the text that opens under a matchup card: what happens, what the frequency hides, what
// closing the leak is worth, and the caveat if there is one. The panel is created without a parent
// and belongs to the card once it is added to the card's layout. `worse_branch_name` is used only
// when `show_caveat` is set.
QFrame* matchup_explain_panel(const MatchupLeakEntry& leak, bool show_caveat,
                              const std::string& worse_branch_name) {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("explainPanel"));
  panel->setStyleSheet(QStringLiteral("border-top:1px dashed %1;").arg(QLatin1String(kit::BORDER)));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 14, 0, 0);
  layout->setSpacing(12);
  // Adds a heading with its paragraphs to the end of the panel, so the order of the calls is the
  // order on screen. The part on the leak's worth is built by hand because its value cells stand
  // between heading and paragraph.
  const auto section = [&](const QString& title, const std::vector<std::string>& paragraphs) {
    auto* box = column(4);
    box->addWidget(heading(title));
    for (const std::string& text : paragraphs) box->addWidget(paragraph(text));
    layout->addLayout(box);
  };
  section(QStringLiteral("WHAT'S ACTUALLY HAPPENING"), {texts::happening_text(leak)});
  section(QStringLiteral("THE PART FREQUENCY ALONE MISSES"), {texts::misses_text(leak)});
  auto* worth = column(8);
  worth->addWidget(heading(QStringLiteral("WHAT CLOSING IT IS WORTH")));
  worth->addWidget(value_model_row(texts::value_cells(leak)));
  worth->addWidget(paragraph(texts::worth_text(leak)));
  layout->addLayout(worth);
  if (show_caveat) {
    section(QStringLiteral("WHY THE CAVEAT"), {texts::caveat_text(worse_branch_name)});
  }
  return panel;
}

// Whether the stat id belongs to the category of that name.
bool in_category(const std::string& stat_id, const QString& category) {
  // The first category with a matching name decides. A name that is not in the table gives false,
  // so the caller has to deal with "All" before it asks here.
  for (const auto& entry : coaching::leak_finder::LEAK_CATEGORIES()) {
    if (qsv(entry.name) != category) continue;
    return std::find(entry.stat_ids.begin(), entry.stat_ids.end(), stat_id) != entry.stat_ids.end();
  }
  return false;
}

}  // namespace

// ---- The current view ---------------------------------------------------------------------

QWidget* LeaksPage::build_view(const LeaksPageArgs& args, QWidget* parent) {
  // The view is chosen by comparing its name with the literals below, so a pill's name and its
  // literal have to stay the same. Each branch makes its widget in `parent`, including the cards
  // shown for an empty list.
  const QString& view = leaks_view_;
  if (view == QStringLiteral("Leaks by Matchup")) {
    if (args.matchup_leaks.empty()) return _empty_leaks_card(NO_MATCHUP_LEAK, false, parent);
    return _build_matchup_section(args.matchup_leaks, args.hand_count, parent);
  }
  if (view == QStringLiteral("Leaks vs GTO")) return build_gto_view(args, parent);
  if (view == QStringLiteral("Leaks by Position")) {
    if (args.cross_leaks.empty()) return _empty_leaks_card(NO_CROSS_LEAK, false, parent);
    return _build_cross_leaks_card(args.cross_leaks, parent);
  }
  if (view == QStringLiteral("Your Leaks")) return build_your_leaks(args, parent);
  // This is the branch for "Biggest Opportunities" and for any name not matched above. It alone
  // draws from the engine's result, status and message, not from `args`, so a new engine answer
  // can change it without a new load.
  return build_opportunities_card(
      engine_result_, [this](const coaching::Leak& leak) { on_opportunity_study(leak); },
      [this](const coaching::Leak& leak) { on_opportunity_view(leak); }, engine_status_,
      engine_message_, parent);
}

// ---- Leaks by Matchup ---------------------------------------------------------------------

QWidget* LeaksPage::_build_matchup_section(const std::vector<MatchupLeakEntry>& matchup_leaks,
                                           long long hand_count, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setMaximumWidth(920);
  section->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 16, 0, 0);
  layout->setSpacing(14);
  layout->addWidget(matchup_headline_card(matchup_leaks, hand_count, section));
  if (texts::shows_why_card(matchup_leaks)) {
    // The list is indexed without a check. build_view calls this method only with at least one
    // leak, which makes entry 0 valid.
    layout->addWidget(matchup_why_card(matchup_leaks[texts::widest_index(matchup_leaks)],
                                       matchup_leaks[0], section));
  }
  auto* priced = new QHBoxLayout;
  priced->addWidget(kit::lbl(QStringLiteral("Priced in bb/100"), 15, kit::TEXT, true), 1);
  priced->addWidget(kit::lbl(QStringLiteral("using your real continue-vs-fold results"), 12,
                             kit::TEXT, false, true));
  layout->addLayout(priced);
  QLabel* note = wrapping(kit::lbl(
      QStringLiteral("These are leaks where \"fold\" and \"continue\" are a clean either/or, so we "
                     "can compare your actual bb/100 on each branch directly."),
      12, kit::TEXT, false, true));
  note->setWordWrap(true);
  layout->addWidget(note);
  // The old pointers belong to an earlier section and are dropped before the new cards are added.
  // Card i has to stand for matchup leak i, because a toggle finds the card, its leak and its
  // expanded state through that one index.
  matchup_cards_.clear();
  for (size_t i = 0; i < matchup_leaks.size(); ++i) {
    matchup_cards_.push_back(
        _build_matchup_leak_card(static_cast<int>(i), matchup_leaks[i], section));
    layout->addWidget(matchup_cards_.back());
  }
  layout->addWidget(matchup_methodology_card(section));
  // Redrawing a single card needs this pointer as the parent and as the owner of the layout. While
  // it is null, _redraw_matchup_card does nothing.
  matchup_section_ = section;
  return section;
}

// Used both for the first drawing of the section and for redrawing one card after a toggle.
// Whether the explain panel is included is read from matchup_expanded_, so a caller changes that
// set first and then builds the card.
QFrame* LeaksPage::_build_matchup_leak_card(int index, const MatchupLeakEntry& leak,
                                            QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("matchupCard"));
  card->setStyleSheet(card_style());
  auto* layout = new QHBoxLayout(card);
  layout->setContentsMargins(20, 18, 20, 18);
  layout->setSpacing(14);

  QLabel* rank = text_label(qs(base::grouped_int(index + 1)), QStringLiteral("13"),
                            QLatin1String(kit::DIM), 700, MONOSPACE);
  rank->setFixedWidth(20);
  layout->addWidget(rank, 0, Qt::AlignTop | Qt::AlignLeft);

  auto* main = column(10);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(kit::position_chip(qs(leak.hero_position)), 0, Qt::AlignTop);
  auto* title = new WrapLabel(qs(texts::card_title_html(leak)));
  title->setTextFormat(Qt::RichText);
  title->setWordWrap(true);
  title->setStyleSheet(QStringLiteral("color:%1;font-size:14.5px;font-weight:600;"
                                      "background:transparent;border:none;")
                           .arg(QLatin1String(kit::TEXT)));
  head->addWidget(title, 1);
  // The expanded state is kept by place in the list, not by leak. If the list changes while an
  // index stays in the set, the panel opens on whichever leak now has that place.
  const bool expanded = matchup_expanded_.contains(index);
  QPushButton* info =
      kit::icon_button(QStringLiteral("i"), QStringLiteral("Explain this leak"), expanded, true);
  info->setObjectName(QStringLiteral("infoButton"));
  connect(info, &QPushButton::clicked, this,
          kit::guarded([this, index] { on_matchup_info_toggled(index); }));
  QPushButton* hands =
      kit::icon_button(QStringLiteral("\u2630"), QStringLiteral("Show the hands behind this"));
  hands->setObjectName(QStringLiteral("handsButton"));
  // The leak is captured as a copy, so the button keeps asking for the matchup it was drawn with
  // even after the page's args have been replaced or dropped. The info button above captures just
  // the index, as it works on the card's current state.
  connect(hands, &QPushButton::clicked, this,
          kit::guarded([this, leak] { on_matchup_leak_clicked(leak); }));
  QPushButton* share = make_share_icon_button(card, qs(texts::share_caption(leak)),
                                              QStringLiteral("Share this leak"));
  share->setObjectName(QStringLiteral("shareButton"));
  head->addWidget(info, 0, Qt::AlignTop);
  head->addWidget(hands, 0, Qt::AlignTop);
  head->addWidget(share, 0, Qt::AlignTop);
  main->addLayout(head);

  // Worked out once and used twice: it adds the badge here and the matching section in the explain
  // panel, so the two appear together or not at all.
  const bool caveat = texts::shows_caveat(leak);
  auto* badges = new QHBoxLayout;
  badges->setSpacing(8);
  badges->addWidget(beats_badge(qs(texts::beats_badge(leak))));
  if (caveat) badges->addWidget(caveat_badge(qs(texts::caveat_badge(leak))));
  badges->addWidget(definitive_badge(qs(texts::definitive_badge(leak))));
  badges->addStretch(1);
  main->addLayout(badges);

  const double hero_fold = leak.hero_fold_pct / 100.0;
  const double pool_fold = leak.population_fold_pct / 100.0;
  // Both bars get the same scale, so their lengths can be compared. It is at least 0.4, which
  // keeps small percentages from looking large: folds of 20% and 15% are drawn against 0.4, while
  // folds of 55% and 48% are drawn against 0.55.
  const double scale = std::max({0.4, hero_fold, pool_fold});
  auto* compare = column(6);
  compare->addLayout(kit::compare_row(QStringLiteral("You fold"), hero_fold, scale, kit::RED));
  compare->addLayout(kit::compare_row(QStringLiteral("Pool folds"), pool_fold, scale, kit::DIM));
  main->addLayout(compare);

  auto* metrics = new QHBoxLayout;
  metrics->setSpacing(10);
  const std::vector<texts::HeadlineBox> boxes = texts::metric_boxes(leak);
  for (size_t i = 0; i < boxes.size(); ++i) {
    QFrame* box = kit::metric_box(qs(boxes[i].value), qs(boxes[i].caption),
                                  i == 0 ? QLatin1String(kit::RED) : QString());
    // The figure is taken to be the first item in the box's layout. The cast leaves the box
    // without the count-up mark when that item is not a label, but the layout must have at least
    // one item.
    if (auto* value = qobject_cast<QLabel*>(box->layout()->itemAt(0)->widget())) {
      mark_count_up(value);
    }
    metrics->addWidget(box);
  }
  main->addLayout(metrics);

  if (expanded) {
    QFrame* panel = matchup_explain_panel(leak, caveat, texts::worse_branch_name(leak));
    // Registers the panel so that the next click on the info button can slide it shut. On a redraw
    // this replaces the pointer to the panel of the old card, which is about to be deleted.
    explain_panels_[index] = panel;
    main->addWidget(panel);
    // explain_opening_ holds a value only while a toggle redraws its card, so the slide runs just
    // for the panel being opened. A card that was already expanded shows its panel at once when
    // the view is rebuilt.
    if (explain_opening_ == index) kit::slide_open(panel, 240);
  }
  layout->addLayout(main, 1);
  return card;
}

void LeaksPage::on_matchup_info_toggled(int index) {
  if (matchup_expanded_.contains(index)) {
    // Runs when the slide has finished, after this method has returned, so it captures `index` by
    // value. Until then the card still counts as expanded. The index leaves the set before the
    // redraw because the card builder reads the set; in the other order the panel would be built
    // again.
    const auto close = [this, index] {
      matchup_expanded_.erase(index);
      explain_panels_.erase(index);
      _redraw_matchup_card(index);
    };
    if (auto it = explain_panels_.find(index); it != explain_panels_.end()) {
      kit::slide_closed(it->second, close, 180);
    } else {
      // Without a registered panel there is nothing to slide, so the state is cleared and the card
      // redrawn at once.
      close();
    }
    return;
  }
  // The index has to be in the set before the redraw, or the new card would have no panel. For a
  // click on card 2 the set gains 2, explain_opening_ becomes 2, the new card is built with a
  // panel that slides open, and the marker is cleared so that later redraws do not slide again.
  matchup_expanded_.insert(index);
  explain_opening_ = index;
  _redraw_matchup_card(index);
  explain_opening_.reset();
}

void LeaksPage::_redraw_matchup_card(int index) {
  // Only the toggled card changes: the rest of the view stays as it is drawn.
  if (!leaks_page_args_ || matchup_section_ == nullptr || index < 0 ||
      static_cast<size_t>(index) >= matchup_cards_.size() ||
      static_cast<size_t>(index) >= leaks_page_args_->matchup_leaks.size()) {
    // A closing slide can end after a refresh has dropped the args, and then lands here. The
    // expanded state is already updated by that time, so the next drawing of the view comes out
    // right. The index is checked against the cards and the leaks separately because the two lists
    // are filled at different times.
    return;
  }
  QFrame* old = matchup_cards_[static_cast<size_t>(index)];
  QFrame* fresh = _build_matchup_leak_card(
      index, leaks_page_args_->matchup_leaks[static_cast<size_t>(index)], matchup_section_);
  // replaceWidget puts the new card in the old one's place and returns the layout item that held
  // the old card. That item now belongs to the caller and is deleted here; the old card itself is
  // not, and is still a child of the section.
  delete matchup_section_->layout()->replaceWidget(old, fresh);
  // The click that led here may come from the old card: it goes at the next turn.
  old->hide();
  old->deleteLater();
  // A child made after its parent is on screen starts out hidden.
  fresh->show();
  // Without this the list would keep pointing at the card that is about to be deleted, and the
  // next toggle would use it.
  matchup_cards_[static_cast<size_t>(index)] = fresh;
}

void LeaksPage::on_matchup_leak_clicked(const MatchupLeakEntry& leak) {
  std::vector<models::HandListRow> rows;
  {
    // The lock covers the query alone and is released at the end of the block, before the window
    // opens, so other users of the database do not wait for the window. The other click handlers
    // on this page follow the same pattern.
    const Lock hold(database::query_lock());
    rows = database::hands_for_preflop_matchup_query(*db_, engine_scope(), leak.decision_type,
                                                     leak.hero_position, leak.opponent_position);
  }
  web::hand_list_web::open_hand_list_window(rows, *db_, hero_, leak.label, currency_.toStdString());
}

// ---- Leaks by Position ----------------------------------------------------------------------

QFrame* LeaksPage::_build_cross_leaks_card(const std::vector<LeakEntry>& cross_leaks,
                                           QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  // The pills are 32 px high and cover the top 16 px of the card. A top margin of 28 leaves 12 px
  // below them, the same as on the other sides.
  layout->setContentsMargins(12, 28, 12, 12);
  layout->setSpacing(8);

  auto* header = new QHBoxLayout;
  QLabel* title =
      kit::lbl(QStringLiteral("LEAKS BY POSITION  \u00b7  click one to see example hands"), 11,
               kit::TEXT, false, true);
  title->setToolTip(
      QStringLiteral("Ranked by deviation from the population, weighted by sample size"));
  header->addWidget(title, 1);
  auto* category = new QComboBox;
  category->setObjectName(QStringLiteral("leakCategory"));
  category->addItem(QStringLiteral("All"));
  for (const auto& entry : coaching::leak_finder::LEAK_CATEGORIES()) {
    category->addItem(qsv(entry.name));
  }
  // The stored category is selected before the signal is connected. The other way round, restoring
  // it would count as a change by the user and start another redraw in the middle of this one.
  category->setCurrentText(leak_category_);
  connect(category, &QComboBox::currentTextChanged, this,
          kit::guarded([this](const QString& text) { on_leak_category_changed(text); }));
  header->addWidget(category);
  layout->addLayout(header);

  std::vector<LeakEntry> kept;
  for (const LeakEntry& leak : cross_leaks) {
    if (leak_category_ == QStringLiteral("All") || in_category(leak.stat_id, leak_category_)) {
      kept.push_back(leak);
    }
  }
  // The category filter comes first, then diversify_leaks, then the cut to five rows. Cutting
  // earlier could use up the places on leaks of other categories and leave the chosen one with too
  // few rows or none.
  kept = coaching::leak_finder::diversify_leaks(kept);
  if (kept.empty()) {
    // The header with the category box is already in the card, so the user can still pick another
    // category from here.
    layout->addWidget(kit::lbl(NO_CATEGORY_LEAK, 13, kit::TEXT, false, true));
    return card;
  }
  const size_t shown = std::min<size_t>(kept.size(), 5);
  for (size_t i = 0; i < shown; ++i) {
    const LeakEntry& leak = kept[i];
    // The first leak left after filtering is set apart by a red left edge, larger text and a
    // shadow. The rows below it share the plain style.
    const bool callout = i == 0;
    const QString style = callout ? QStringLiteral(
                                        "background:%1;border-radius:6px;border:none;"
                                        "border-left:3px solid %2;")
                                        .arg(QLatin1String(kit::BG3), QLatin1String(kit::RED))
                                  : QStringLiteral("background:%1;border-radius:6px;border:none;")
                                        .arg(QLatin1String(kit::BG3));
    auto* row = new kit::HoverRow(style);
    row->setToolTip(QStringLiteral("Click to see example hands"));
    // `kept` ends with this method, so the handler holds its own copy of the leak.
    connect(row, &kit::HoverRow::clicked, this,
            kit::guarded([this, leak] { on_cross_leak_clicked(leak); }));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 12, 10);
    line->setSpacing(10);
    QLabel* chip = kit::position_chip(qs(leak.position));
    chip->setFixedWidth(52);
    chip->setAlignment(Qt::AlignCenter);
    line->addWidget(chip, 0, Qt::AlignVCenter);
    auto* words = column(4);
    QLabel* head =
        wrapping(kit::lbl(qs(texts::cross_leak_title(leak)), callout ? 13 : 12, kit::TEXT, true));
    head->setWordWrap(true);
    words->addWidget(head);
    words->addWidget(kit::lbl(qs(texts::cross_leak_detail(leak)), 11, kit::TEXT, false, true));
    line->addLayout(words, 1);
    // The rates are percentages and the bars take fractions: 32 becomes 0.32.
    line->addWidget(
        kit::twin_bars({{QStringLiteral("You"), leak.hero_rate / 100.0, kit::RED},
                        {QStringLiteral("Pool"), leak.population_rate / 100.0, kit::DIM}}),
        0, Qt::AlignVCenter);
    line->addWidget(row->chevron(), 0, Qt::AlignVCenter);
    if (callout) kit::add_shadow(row, 22, 4, 110);
    layout->addWidget(row);
  }
  layout->addStretch(1);
  return card;
}

void LeaksPage::on_leak_category_changed(const QString& category) {
  // Stored before any redraw, because the card reads it for both the filter and the box's
  // selection. With neither an owner's redraw nor args at hand, it waits for the next drawing.
  leak_category_ = category;
  if (host_.render_last_load) {
    host_.render_last_load();
  } else if (leaks_page_args_) {
    _rerender();
  }
}

void LeaksPage::on_cross_leak_clicked(const LeakEntry& leak) {
  std::vector<models::HandListRow> rows;
  {
    const Lock hold(database::query_lock());
    // The scope is narrowed to the leak's position, so the list holds hands for that one seat and
    // statistic instead of the statistic over all seats.
    rows =
        database::hands_for_stat_query(*db_, rows_scope().at_position(leak.position), leak.stat_id);
  }
  web::hand_list_web::open_hand_list_window(
      rows, *db_, hero_, leak.stat_label + " \u2014 " + leak.position, currency_.toStdString());
}

// ---- Your Leaks -----------------------------------------------------------------------------

QFrame* LeaksPage::build_your_leaks(const LeaksPageArgs& args, QWidget* parent) {
  std::vector<SimpleLeakRow> rows;
  // The notes are worked out from the load's percentages together with the number of opportunities
  // behind each, on every drawing of this view.
  for (const coaching::LeakNote& note :
       coaching::generate_hero_leaks(args.values, args.opp_counts)) {
    SimpleLeakRow row{qs(note.severity), qs(note.title), qs(note.advice), {}, std::nullopt, {}};
    // Only a note with a leak id can be clicked, as the id is what the hand query selects by. The
    // id and title are copied into the handler because the note is gone once the loop ends.
    if (note.leak_id) {
      row.on_click = [this, id = *note.leak_id, title = note.title] { on_leak_clicked(id, title); };
    }
    rows.push_back(std::move(row));
  }
  return build_simple_leaks_card(
      QStringLiteral("YOUR LEAKS  \u00b7  click one to see example hands"), rows, parent);
}

void LeaksPage::on_leak_clicked(const std::string& leak_id, const std::string& title) {
  std::vector<models::HandListRow> rows;
  {
    const Lock hold(database::query_lock());
    rows = database::hands_for_leak_query(*db_, rows_scope(), leak_id);
  }
  web::hand_list_web::open_hand_list_window(rows, *db_, hero_, title, currency_.toStdString());
}

// ---- Leaks vs GTO ---------------------------------------------------------------------------

QFrame* LeaksPage::build_gto_view(const LeaksPageArgs& args, QWidget* parent) {
  if (args.gto_leaks.empty()) {
    // Ungraded lines are checked first: while some remain, an empty result may just mean that they
    // were not looked at, so the card asks for the rebuild instead of reporting no leak.
    if (args.gto_ungraded > 0) return _empty_leaks_card(GTO_UNGRADED, true, parent);
    return _empty_leaks_card(GTO_NONE, false, parent);
  }
  // Each grid button keeps the rows of this drawing: a refresh empties the page's until the next
  // load is drawn, and the rows on screen are still this load's.
  const std::shared_ptr<const GtoRows> drawn_rows = gto_rows_;
  std::vector<SimpleLeakRow> rows;
  for (const GtoMatchupLeakEntry& leak : args.gto_leaks) {
    SimpleLeakRow row;
    // A cost of 1.0 bb/100 or more is marked red and anything below it orange, so 1.0 is red and
    // 0.9 orange.
    row.icon =
        leak.impact_bb100 >= 1.0 ? qsv(coaching::SEVERITY_RED) : qsv(coaching::SEVERITY_ORANGE);
    row.title = qs(texts::gto_title(leak));
    row.advice = qs(texts::gto_advice(leak));
    row.on_click = [this, leak] { _on_gto_leak_clicked(leak); };
    row.extra =
        ExtraButton{QStringLiteral("#"), QStringLiteral("View range grid comparison"),
                    [this, leak, drawn_rows] { _on_gto_range_grid_clicked(leak, *drawn_rows); }};
    row.bars = {{QStringLiteral("You fold"), leak.hero_fold_pct / 100.0, kit::RED},
                {QStringLiteral("GTO folds"), leak.gto_fold_pct / 100.0, kit::DIM}};
    rows.push_back(std::move(row));
  }
  QFrame* card = build_simple_leaks_card(
      QStringLiteral("LEAKS VS GTO  \u00b7  click one to see example hands"), rows, parent);
  if (args.gto_ungraded > 0) {
    // Index 1 places the hint directly after the card's first item. The cast is not checked and
    // relies on build_simple_leaks_card giving its card a vertical box layout.
    static_cast<QVBoxLayout*>(card->layout())->insertWidget(1, _rebuild_hint(GTO_PARTLY_GRADED));
  }
  return card;
}

void LeaksPage::_on_gto_leak_clicked(const GtoMatchupLeakEntry& leak) {
  std::vector<models::HandListRow> rows;
  {
    const Lock hold(database::query_lock());
    // The hands are fetched by the ids stored with the leak, without a scope, so the list shows
    // the hands the finder recorded even if the filter bar has moved on since.
    rows = database::hands_by_matchup_hand_ids_query(*db_, hero_, leak.decision_type,
                                                     leak.leak_hand_ids);
  }
  web::hand_list_web::open_hand_list_window(rows, *db_, hero_, leak.label + " vs GTO",
                                            currency_.toStdString());
}

void LeaksPage::_on_gto_range_grid_clicked(const GtoMatchupLeakEntry& leak,
                                           const GtoRows& gto_rows) {
  // Walks the hand grid row by row and collects the solver's mix for each label in this spot,
  // which gives the entries the order the window expects. A hand without a solver mix is left out,
  // so the result can be shorter than the grid.
  MixGrid solver;
  for (const auto& row : core::analysis::grid_layout()) {
    for (const std::string& label : row) {
      if (auto mix = coaching::gto_action_mix(leak.decision_type, leak.hero_position,
                                              leak.opponent_position, label)) {
        solver.emplace_back(label, *mix);
      }
    }
  }
  // The hero's side is computed from the rows passed in, not from the page's current ones, so it
  // matches the leak shown on the clicked row.
  const MixGrid actual = coaching::gto_matchup_leak_finder::actual_action_mix_grid(
      gto_rows, leak.decision_type, leak.hero_position, leak.opponent_position);
  web::gto_range_grid_web::open_range_grid_window(leak.label, leak.n, solver, actual);
}

}  // namespace quillrake::ui::improve
