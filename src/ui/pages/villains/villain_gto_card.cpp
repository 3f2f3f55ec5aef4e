/*
 * Shows one villain's reads as a card: a header, a two-button switch, and one pane of rows for
 * preflop and one for postflop. The constructor takes over both lists, builds both panes and hides
 * the postflop one. The builders attach style rules to the pieces as they go, and the
 * constructor's last step gathers these into one sheet, so a piece has to be inside the card by
 * then. Later the switch swaps the panes through show_view, and the "Show all" button folds or
 * unfolds the extra preflop rows. Row clicks leave the card as signals that carry the read.
 */
#include "ui/pages/villains/villain_gto_card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/number_text.h"
#include "ui/filters/flow_layout.h"
#include "ui/pages/villains/villain_gto_parts.h"

namespace quillrake::ui::villains {

namespace reads = core::coaching::villain_reads;
using namespace detail;

namespace {

// The card's fixed texts.
constexpr const char* PREFLOP_FOOT =
    "Uses every decision they made in each spot, not just hands where they showed cards. Solver: "
    "Quillrake's own preflop solution, 6-max cash, 100bb. Spots with fewer than 30 decisions, or "
    "within 5 points of the solver, aren't shown.";
constexpr const char* POSTFLOP_FOOT =
    "No solver covers postflop in Quillrake, so these compare them with the Pool, and folds also "
    "with Minimum Defense Frequency: how often a bet of that size has to get through before "
    "bluffing it always profits. Stats with fewer than 30 chances, or within 8 points of both, "
    "aren't shown.";
constexpr const char* TOURNAMENT_NOTE = "Preflop reads cover cash games only.";
// The 30 and the 5 here, like the limits named in the other texts, are plain wording. Nothing in
// the card filters by them, so they have to change together with the code that picks the reads.
constexpr const char* NO_PREFLOP_NOTE =
    "Nothing stands out yet: every spot with 30 or more decisions is within 5 points of a solver.";
constexpr const char* NO_POSTFLOP_NOTE =
    "Nothing stands out yet: every stat with 30 or more chances is within 8 points of the Pool "
    "and of the most the bet sizes they faced justify folding.";

QString qs(const std::string& text) { return QString::fromStdString(text); }

// `n` is the length of the whole list, not the number of rows still hidden: six reads with two of
// them hidden give "Show all 6 spots".
QString show_all_text(size_t n) {
  return qs("Show all " + base::grouped_int(static_cast<long long>(n)) + " spots");
}

// A number in bold in `color`, for the pills.
QString bold(const std::string& text, const char* color) {
  // The two-argument arg() fills both places in one pass, so a percent sign inside `text` can't be
  // taken for a placeholder. `text` lands in rich text as it is, which suits the formatted numbers
  // the callers pass.
  return QStringLiteral("<b style=\"color:%1\">%2</b>").arg(QLatin1String(color), qs(text));
}

QLabel* pill(const QString& html) {
  auto* made = new QLabel(html);
  made->setTextFormat(Qt::RichText);
  made->setFont(paint_font(12));
  made->setObjectName(QStringLiteral("vgPill"));
  // The rule text is the same for every pill, so share_rules keeps a single copy for the lot.
  add_rule(made, QStringLiteral("QLabel#vgPill { background: %1; border: 1px solid %2; "
                                "border-radius: 6px; padding: 7px 11px; color: %3; "
                                "font-size: 12px; }")
                     .arg(QLatin1String(BG), QLatin1String(BORDER), QLatin1String(DIM)));
  return made;
}

void add_pills(QVBoxLayout* pane, const std::vector<QString>& pills) {
  QBoxLayout* row = add_box(pane, QBoxLayout::LeftToRight, 8);
  for (const QString& html : pills) row->addWidget(pill(html));
  row->addStretch(1);
  pane->addSpacing(12);
}

QLabel* foot(const char* text) {
  return label(QString::fromUtf8(text), 11, FAINT, 400, false, true);
}

// A swatch is a 10 by 10 square that stands for a bar's fill, a tick a 2 by 11 line like the marks
// on the gauge. With none the entry is text alone and its colour goes unread.
enum class Mark { none, swatch, tick };

struct LegendItem {
  Mark mark;
  QColor color;
  const char* text;
};

QWidget* legend(const std::vector<LegendItem>& items) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("vgLegend"));
  // The application sheet gives every plain widget the window colour; the items sit on the card.
  add_rule(box, QStringLiteral(
                    "QWidget#vgLegend, QWidget#vgLegend > QWidget { background: transparent; }"));
  auto* flow = new filters::FlowLayout(box, 14);
  for (const LegendItem& item : items) {
    auto* entry = new QWidget;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    if (item.mark != Mark::none) {
      auto* mark = new QFrame;
      const bool swatch = item.mark == Mark::swatch;
      mark->setFixedSize(swatch ? 10 : 2, swatch ? 10 : 11);
      // The shared sheet selects a mark by this key, so it names both shape and colour: a swatch
      // in #58a6ff becomes "swatch-58a6ff". Equal marks then share a rule, and different ones
      // don't restyle each other.
      const QString key =
          (swatch ? QStringLiteral("swatch-") : QStringLiteral("tick-")) + item.color.name().mid(1);
      mark->setProperty("vgMark", key);
      add_rule(mark, QStringLiteral("QFrame[vgMark=\"%3\"] { background: %1; border: none; "
                                    "border-radius: %2px; }")
                         .arg(item.color.name(), swatch ? QStringLiteral("2") : QStringLiteral("1"),
                              key));
      row->addWidget(mark);
    }
    row->addWidget(label(QString::fromUtf8(item.text), 11, DIM));
    flow->addWidget(entry);
  }
  return box;
}

// A pane lets the card's colour through, so its pills stand out on it.
QWidget* new_pane(const char* name, QWidget* card) {
  auto* pane = new QWidget(card);
  pane->setObjectName(QLatin1String(name));
  // Selecting by object name keeps the transparent background on the pane itself; a declaration
  // without a selector would reach its children too.
  add_rule(pane,
           QStringLiteral("QWidget#%1 { background: transparent; }").arg(QLatin1String(name)));
  return pane;
}

QVBoxLayout* pane_layout(QWidget* pane) {
  auto* layout = new QVBoxLayout(pane);
  // Gaps between the sections come from explicit addSpacing calls, so a section that is left out
  // takes its gap with it.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

// The lists are moved into the members before the body runs, so the body and the builders have to
// read preflop_ and postflop_, not the parameters.
VillainGtoCard::VillainGtoCard(std::vector<PreflopRead> preflop,
                               std::optional<PreflopSummary> summary,
                               std::vector<PostflopRead> postflop, long long hands, bool tournament,
                               QWidget* parent)
    : QFrame(parent), preflop_(std::move(preflop)), postflop_(std::move(postflop)) {
  setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(0);

  QBoxLayout* header = add_box(layout, QBoxLayout::LeftToRight, 8);
  for (const char* text : {"GTO EXPLOITS", "·", "their preflop decisions next to a solver's", "·",
                           "click one for example hands"}) {
    header->addWidget(label(QString::fromUtf8(text), 11, DIM));
  }
  // The title is found by position, so "GTO EXPLOITS" has to stay the first item of the header.
  // Its letters are set apart by 2% of the 11 px size, which is 0.22 px.
  QWidget* title = header->itemAt(0)->widget();
  QFont spaced = title->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 11 * 0.02);
  title->setFont(spaced);
  header->addStretch(1);

  layout->addSpacing(10);
  // These counts cover the complete lists, including the preflop rows folded away behind "Show
  // all".
  views_ = new ViewSwitch(
      {qs("Preflop  " + base::grouped_int(static_cast<long long>(preflop_.size()))),
       qs("Postflop  " + base::grouped_int(static_cast<long long>(postflop_.size())))});
  layout->addWidget(views_);
  layout->addSpacing(12);

  pre_pane_ = build_preflop_pane(summary, tournament);
  post_pane_ = build_postflop_pane(hands);
  layout->addWidget(pre_pane_);
  layout->addWidget(post_pane_);
  // This matches the switch, which starts with button 0 checked.
  post_pane_->hide();
  connect(views_, &ViewSwitch::picked, this, &VillainGtoCard::show_view);
  // One sheet for every piece of the card, the rows' pieces included.
  share_rules(this);
}

QWidget* VillainGtoCard::build_preflop_pane(const std::optional<PreflopSummary>& summary,
                                            bool tournament) {
  // Besides the pane itself this fills pre_rows_ and, for a long list, more_btn_, the two members
  // toggle_more works on.
  QWidget* pane = new_pane("vgPrePane", this);
  QVBoxLayout* layout = pane_layout(pane);
  if (summary) {
    const auto count = [](size_t n) { return base::grouped_int(static_cast<long long>(n)); };
    add_pills(layout,
              {
                  QStringLiteral("Folds more than a solver in ") +
                      bold(count(summary->fold_more.size()) + " of " + count(summary->spots.size()),
                           GOLD) +
                      QStringLiteral(" spots facing an open"),
                  QStringLiteral("3-bets ") + bold(reads::detail::pct(summary->three_bet), GOLD) +
                      QStringLiteral(" of the time (solver ") +
                      qs(reads::detail::pct(summary->solver_three_bet)) + QStringLiteral(")"),
                  QStringLiteral("Based on ") + bold(base::grouped_int(summary->decisions), TEXT) +
                      QStringLiteral(" decisions"),
              });
  }
  // With no rows the pane gives the reason instead, and `tournament` picks which one. When there
  // are rows the flag has no effect.
  if (preflop_.empty()) {
    layout->addWidget(foot(tournament ? TOURNAMENT_NOTE : NO_PREFLOP_NOTE));
  } else {
    QBoxLayout* rows = add_box(layout, QBoxLayout::TopToBottom, 8);
    for (size_t i = 0; i < preflop_.size(); ++i) {
      // The pane is passed as parent so that Row::finish finds one and leaves the row's rules to
      // the card's sheet.
      auto* row = new PreflopRow(preflop_[i], pane);
      // Each connection holds its own copy of the read: the signal's argument outlives the card
      // should a receiver delete it.
      connect(row, &Row::clicked, this,
              [this, read = preflop_[i]] { Q_EMIT preflop_clicked(read); });
      connect(row, &PreflopRow::grid_clicked, this,
              [this, read = preflop_[i]] { Q_EMIT grid_clicked(read); });
      rows->addWidget(row);
      pre_rows_.push_back(row);
      // Rows from index 4 on start hidden but stay in the layout, ready for toggle_more.
      if (i >= static_cast<size_t>(SHOW)) row->hide();
    }
  }
  // Five reads give one hidden row and the button; four give neither, and more_btn_ stays null.
  if (pre_rows_.size() > static_cast<size_t>(SHOW)) {
    layout->addSpacing(8);
    more_btn_ = new QPushButton(show_all_text(pre_rows_.size()));
    more_btn_->setObjectName(QStringLiteral("vgMore"));
    more_btn_->setCursor(Qt::PointingHandCursor);
    add_rule(more_btn_,
             QStringLiteral("QPushButton#vgMore { background: transparent; border: 1px dashed %1; "
                            "color: %2; border-radius: 6px; padding: 8px; font-size: 12px; "
                            "font-weight: 600; }"
                            "QPushButton#vgMore:hover { color: %3; border-color: %4; }")
                 .arg(QLatin1String(BORDER), QLatin1String(DIM), QLatin1String(TEXT),
                      QLatin1String(HOVER_EDGE)));
    connect(more_btn_, &QPushButton::clicked, this, &VillainGtoCard::toggle_more);
    layout->addWidget(more_btn_);
  }
  layout->addSpacing(10);
  layout->addWidget(legend({{Mark::swatch, FOLD, "Fold"},
                            {Mark::swatch, CALL, "Call"},
                            {Mark::swatch, RAISE, "3-bet / 4-bet"},
                            {Mark::none, QColor(), "Faded bar = the solver"}}));
  layout->addSpacing(8);
  layout->addWidget(foot(PREFLOP_FOOT));
  return pane;
}

QWidget* VillainGtoCard::build_postflop_pane(long long hands) {
  QWidget* pane = new_pane("vgPostPane", this);
  QVBoxLayout* layout = pane_layout(pane);
  // Counts the listed fold reads that are flagged high. Two high folds, one low fold and a high
  // read of another kind give 2.
  const auto fold_high = std::count_if(postflop_.begin(), postflop_.end(), [](const auto& read) {
    return read.kind == "fold" && read.high;
  });
  // Unlike the preflop pills these don't depend on a summary, so they appear even with no reads
  // listed, with a fold count of 0.
  add_pills(layout,
            {
                QStringLiteral("Folds too much to ") + bold(base::grouped_int(fold_high), GOLD) +
                    QStringLiteral(" kinds of bet"),
                QStringLiteral("Based on ") + bold(base::grouped_int(hands), TEXT) +
                    QStringLiteral(" hands"),
            });
  if (postflop_.empty()) {
    layout->addWidget(foot(NO_POSTFLOP_NOTE));
  } else {
    QBoxLayout* rows = add_box(layout, QBoxLayout::TopToBottom, 8);
    // Postflop rows are shown in full whatever their number, so they aren't kept in a member for
    // later folding.
    for (size_t i = 0; i < postflop_.size(); ++i) {
      auto* row = new PostflopRow(postflop_[i], pane);
      connect(row, &Row::clicked, this,
              [this, read = postflop_[i]] { Q_EMIT postflop_clicked(read); });
      rows->addWidget(row);
    }
  }
  layout->addSpacing(10);
  layout->addWidget(legend(
      {{Mark::swatch, QColor(QLatin1String(PURPLE)), "Them"},
       {Mark::tick, QColor(QLatin1String(SOFT)), "The Pool (everyone else in your database)"},
       {Mark::tick, QColor(QLatin1String(GOLD)),
        "Most they should fold, given the bet sizes they faced (100% minus MDF)"}}));
  layout->addSpacing(8);
  layout->addWidget(foot(POSTFLOP_FOOT));
  return pane;
}

// Runs when the user picks a button and can be called by the host as well. Checking the button
// here doesn't lead back into this method, because the switch reports user clicks and not changes
// made by code.
void VillainGtoCard::show_view(int index) {
  pre_pane_->setVisible(index == 0);
  post_pane_->setVisible(index == 1);
  views_->set_checked(index);
}

void VillainGtoCard::toggle_more() {
  // The first foldable row speaks for the whole tail. isHidden reads the row's own flag, so the
  // answer holds even while the pane or the window is off screen, when isVisible would be false.
  // The index is valid because the button that leads here is made for more than SHOW rows.
  const bool expand = pre_rows_[SHOW]->isHidden();
  for (size_t i = SHOW; i < pre_rows_.size(); ++i) pre_rows_[i]->setVisible(expand);
  more_btn_->setText(expand ? QStringLiteral("Show fewer") : show_all_text(pre_rows_.size()));
}

}  // namespace quillrake::ui::villains
