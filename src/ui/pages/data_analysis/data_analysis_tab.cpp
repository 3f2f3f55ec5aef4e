/*
 * Builds the page of population findings: a headline and one card for each. refresh() sets the
 * scope, then shows a note for tournaments or calls start_load(), whose worker reads the findings
 * and whose callback has render() rebuild the cards. A finding's place in entries_ is its key:
 * expanded_, card_parts_ and the card buttons go by the same index. Hand lists load separately,
 * and hands_ticket_ tells which of them a refresh or redraw has made stale. customise() changes
 * the two bars and loads again unless the tournament note is up.
 */
#include "ui/pages/data_analysis/data_analysis_tab.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/number_text.h"
#include "config/settings.h"
#include "database/poker_database.h"
#include "database/villain_queries.h"
#include "ui/kit/asker.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/kit/wrapped_label.h"
#include "ui/pages/data_analysis/data_analysis_settings_dialog.h"
#include "ui/pages/data_analysis/exploit_hand_list_dialog.h"
#include "ui/pages/data_analysis/exploit_texts.h"
#include "ui/pages/data_analysis/rich_wrapped_label.h"

namespace quillrake::ui::data_analysis {

namespace exploit = core::coaching::population_exploit_finder;

namespace {

constexpr int COLUMN_MAX_WIDTH = 920;

QString q(const std::string& text) { return QString::fromStdString(text); }
// A string_view need not end in a zero byte, so the length is passed along.
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A plain-text label of the kit with more declarations after its own.
QLabel* label(const QString& text, int size, const QString& color, bool bold = false,
              const QString& extra = QString()) {
  QLabel* l = kit::lbl(text, size, color, bold);
  // The extra text is appended inside the same list of declarations, so it must be bare
  // declarations too, without a selector; where both set a property, the later one wins.
  if (!extra.isEmpty()) l->setStyleSheet(l->styleSheet() + QLatin1Char(' ') + extra);
  return l;
}

// A plain-text label of the kit that wraps its text and remembers its heights.
QLabel* wrapped(const QString& text, int size, const QString& color, bool bold = false) {
  return kit::wrapped_lbl(text, size, color, bold);
}

// The looks of the finding cards' own labels and size chips, one rule per part, shared by every
// card through the column's sheet: a sheet per widget would be parsed and matched for each of
// the hundreds of widgets a page of cards holds. Each part is named by its "daPart" property.
QString card_parts_sheet() {
  // Turns a part name and its declarations into one rule: "rank" gives QLabel[daPart="rank"] { ...
  // }. The name must match the one given to part_label(), or the label gets no look from this
  // sheet.
  const auto label_rule = [](const char* part, const QString& look) {
    return QStringLiteral("QLabel[daPart=\"%1\"] { %2 }").arg(QLatin1String(part), look);
  };
  const auto text = [](const char* color, int size, bool bold, bool mono) {
    return QStringLiteral(
               "color: %1; font-size: %2px; font-weight: %3; background: transparent; "
               "border: none;%4")
        .arg(QLatin1String(color))
        .arg(size)
        .arg(bold ? 700 : 400)
        .arg(mono ? QStringLiteral(" font-family: Consolas, monospace;") : QString());
  };
  const auto chip = [](const char* background, const char* color, const char* edge) {
    QString look = QStringLiteral(
                       "background: %1; color: %2; border-radius: 4px; padding: 3px 8px; "
                       "font-size: 10px; font-weight: 700;")
                       .arg(QLatin1String(background), QLatin1String(color));
    // A null edge leaves the border out: the IP and OOP chips have none, the role chip has one.
    if (edge != nullptr) look += QStringLiteral(" border: 1px solid %1;").arg(QLatin1String(edge));
    return look;
  };
  // Both callouts share the same tinted background; the left edge alone tells under from over.
  const auto callout = [](const char* edge) {
    return QStringLiteral(
               "color: %1; background: rgba(63,185,80,0.08); border-left: 3px solid %2; "
               "padding: 9px 13px; font-size: 12px;")
        .arg(QLatin1String(kit::TEXT), QLatin1String(edge));
  };
  QStringList rules{
      label_rule("rank", text(kit::DIM, 13, true, true)),
      label_rule("title", text(kit::TEXT, 13, false, false)),
      label_rule("sizesHeading", text(kit::DIM, 9, true, false)),
      label_rule("sizeName", text(kit::DIM, 10, false, false)),
      label_rule("sizeShare", text(kit::TEXT, 11, true, true)),
      label_rule("sizeCount", text(kit::DIM, 9, false, false)),
      label_rule("chipIP", chip("rgba(63,185,80,0.16)", kit::GREEN, nullptr)),
      label_rule("chipOOP", chip("rgba(247,120,186,0.16)", kit::PINK, nullptr)),
      label_rule("chipRole", chip(kit::BG3, kit::DIM, kit::BORDER)),
      label_rule("calloutUnder", callout(kit::GREEN)),
      label_rule("calloutOver", callout(kit::RED)),
      label_rule("funnel", QStringLiteral("font-size: 10px; color: %1; background: transparent; "
                                          "border: none;")
                               .arg(QLatin1String(kit::DIM))),
      label_rule("compareName", text(kit::DIM, 11, false, false)),
      label_rule("compareShare", text(kit::TEXT, 12, false, true)),
      label_rule("metricValue", text(kit::TEXT, 16, true, true)),
      label_rule("metricValueRed", text(kit::RED, 16, true, true)),
      label_rule("metricValueGreen", text(kit::GREEN, 16, true, true)),
      label_rule("metricCaption", text(kit::DIM, 10, false, false)),
      QStringLiteral("QFrame[daPart=\"sizeChip\"] { background: %1; border: 1px solid %2; "
                     "border-radius: 6px; }")
          .arg(QLatin1String(kit::BG3), QLatin1String(kit::BORDER)),
  };
  // The accents differ in the edge colour only. metric_box() picks one of these three names, so a
  // new accent needs a rule here as well as an entry there.
  for (const auto& [box, edge] :
       {std::pair{"metricBox", kit::BORDER}, std::pair{"metricBoxRed", kit::RED},
        std::pair{"metricBoxGreen", kit::GREEN}})
    rules << QStringLiteral(
                 "QFrame[daPart=\"%1\"] { background: %2; border: 1px solid %3; "
                 "border-radius: 6px; }")
                 .arg(QLatin1String(box), QLatin1String(kit::BG3), QLatin1String(edge));
  // Radius 4 on a 9 px bar: Qt draws a radius above half the height as square corners.
  for (const auto& [bar, fill] :
       {std::pair{"barPool", kit::GREEN}, std::pair{"barBenchmark", kit::DIM}})
    rules << QStringLiteral(
                 "QProgressBar[daPart=\"%1\"] { background: %2; border: none; "
                 "border-radius: 4px; }"
                 "QProgressBar[daPart=\"%1\"]::chunk { background: %3; "
                 "border-radius: 4px; }")
                 .arg(QLatin1String(bar), QLatin1String(kit::BG3), QLatin1String(fill));
  return rules.join(u'\n');
}

// A plain-text label of a card, made in `parent`, looking as its part's rule says.
QLabel* part_label(const QString& text, const char* part, QWidget* parent, bool wrap = false) {
  // Both kinds of label are matched by the QLabel rules, since a type selector also covers
  // subclasses.
  QLabel* l = wrap ? new kit::WrappedLabel(text, parent) : new QLabel(text, parent);
  // A plain QLabel guesses its format from the text; fixing it here keeps text that looks like
  // markup from being drawn as rich text.
  l->setTextFormat(Qt::PlainText);
  // The property is set before the label is first polished. Changing it on a label already shown
  // would not restyle it by itself.
  l->setProperty("daPart", QLatin1String(part));
  return l;
}

// A row of the name (100 px), a bar over the free width and the share (48 px, right-aligned),
// made in `parent` and styled by the column's sheet; `pool` draws the bar green, else dim.
QHBoxLayout* compare_row(const QString& name, double fraction, double scale, bool pool,
                         QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  QLabel* label = part_label(name, "compareName", parent);
  label->setFixedWidth(100);
  row->addWidget(label);
  auto* bar = new QProgressBar(parent);
  bar->setProperty("daPart", QLatin1String(pool ? "barPool" : "barBenchmark"));
  bar->setTextVisible(false);
  bar->setFixedHeight(9);
  // The bar counts in whole steps, so a range of 1000 gives it finer steps than percent would.
  bar->setRange(0, 1000);
  bar->setValue(kit::compare_bar_value(fraction, scale));
  row->addWidget(bar, 1);
  // The share is a fraction: 0.423 is written as 42.3%. The fixed width keeps the bars of both
  // rows equally long.
  QLabel* share = part_label(q(base::fixed(fraction * 100.0, 1)) + u'%', "compareShare", parent);
  share->setFixedWidth(48);
  share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(share);
  return row;
}

// The values serve as indexes into the two name tables of metric_box(), so their order must stay
// the same as the tables'.
enum class Accent { none, red, green };

// A boxed figure over its caption, made in `parent` and styled by the column's sheet; an accent
// colours the figure and the box's edge.
QFrame* metric_box(const QString& value, const QString& caption, Accent accent, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("metricBox"));
  const char* const box_part[] = {"metricBox", "metricBoxRed", "metricBoxGreen"};
  const char* const value_part[] = {"metricValue", "metricValueRed", "metricValueGreen"};
  const auto a = static_cast<size_t>(accent);
  box->setProperty("daPart", QLatin1String(box_part[a]));
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(14, 9, 14, 9);
  lines->setSpacing(2);
  lines->addWidget(part_label(value, value_part[a], box));
  lines->addWidget(part_label(caption, "metricCaption", box));
  return box;
}

QLabel* position_chip(const std::string& position, QWidget* parent) {
  // Anything but "IP" is drawn as OOP, so an unknown position would show as OOP too.
  if (position == "IP") return part_label(QStringLiteral("IP"), "chipIP", parent);
  return part_label(QStringLiteral("OOP"), "chipOOP", parent);
}

// One river size with its own bluff share and count. The share is a fraction written without
// decimals, so 0.31 reads "31% bluffs".
QWidget* size_chip(const exploit::SizeBreakdown& size, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setProperty("daPart", QStringLiteral("sizeChip"));
  auto* lines = new QVBoxLayout(frame);
  lines->setContentsMargins(11, 7, 11, 7);
  lines->setSpacing(2);
  lines->addWidget(part_label(q(size_chip_label(size.size_bucket)), "sizeName", frame));
  lines->addWidget(part_label(
      q(base::fixed(size.bluff_pct * 100.0, 0)) + QStringLiteral("% bluffs"), "sizeShare", frame));
  lines->addWidget(
      part_label(QStringLiteral("n=") + q(base::grouped_int(size.n)), "sizeCount", frame));
  return frame;
}

QLabel* takeaway_callout(const PopulationExploitEntry& e, QWidget* parent) {
  // A deviation of exactly 0 counts as under here, the same split that colours the deviation's
  // metric box: above 0 is red, the rest green.
  return part_label(q(takeaway_text(e)), e.deviation() <= 0 ? "calloutUnder" : "calloutOver",
                    parent, true);
}

QLabel* funnel_line(const PopulationExploitEntry& e, QWidget* parent) {
  // Only numbers go into the markup; pre-wrap keeps the two blanks round each arrow.
  auto* funnel = new RichWrappedLabel(
      QStringLiteral("<span style=\"white-space: pre-wrap;\">%1 times this exact line was bet  "
                     "\u2192  %2 called with both hands shown  \u2192  <span style=\"color: %3; "
                     "font-weight: 600;\">clears the significance gate</span></span>")
          .arg(q(base::grouped_int(e.reach_total)), q(base::grouped_int(e.n)),
               QLatin1String(kit::GREEN)),
      parent);
  funnel->setProperty("daPart", QLatin1String("funnel"));
  return funnel;
}

}  // namespace

// Called on a worker thread by start_load(), so it works from its arguments alone and touches no
// widget. The query fetches the groups of the scope; the finder then applies the two bars to them.
std::vector<PopulationExploitEntry> load_findings(database::PokerDatabase& db,
                                                  const database::Scope& scope,
                                                  long long min_sample, double max_ci) {
  return exploit::find_population_exploits(database::population_exploit_groups_query(db, scope),
                                           min_sample, max_ci);
}

// Sets up the empty page with the stored bars and loads nothing: the first findings are read once
// refresh() is called. The scroll area and the empty state sit in the same outer layout, and later
// code shows one and hides the other.
DataAnalysisTab::DataAnalysisTab(const QString& hero, database::PokerDatabase& db,
                                 const QString& currency, QWidget* parent)
    : QWidget(parent),
      hero_(hero),
      db_(db),
      currency_(currency),
      min_sample_(config::get_population_exploit_min_sample()),
      max_ci_(config::get_population_exploit_max_ci()) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(12);

  auto* header = new QHBoxLayout;
  hands_lbl_ = kit::lbl(QString(), 13, kit::TEXT, false, true);
  hands_lbl_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  header->addWidget(hands_lbl_);
  header->addStretch(1);
  customise_btn_ = kit::secondary(new QPushButton(QStringLiteral("Customise...")));
  customise_btn_->setCursor(Qt::PointingHandCursor);
  customise_btn_->setToolTip(
      QStringLiteral("Change the minimum sample size and confidence-interval bar for a finding"));
  connect(customise_btn_, &QPushButton::clicked, this, kit::guarded([this] { customise(); }));
  header->addWidget(customise_btn_);
  outer->addLayout(header);

  empty_ = new kit::EmptyState(QStringLiteral("data_analysis"));
  empty_->hide();
  outer->addWidget(empty_);

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea{border:none;background:transparent;}"));
  auto* holder = new QWidget;
  auto* centring = new QHBoxLayout(holder);
  centring->setContentsMargins(0, 0, 0, 0);
  // Equal stretches on both sides keep the column centred once the window is wider than the column
  // may grow.
  centring->addStretch(1);
  auto* column = new QWidget;
  // The sheet sits on the column, so it reaches the cards render() later makes inside it. A card
  // made elsewhere would miss it.
  column->setStyleSheet(card_parts_sheet());
  column->setMaximumWidth(COLUMN_MAX_WIDTH);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  cards_layout_ = new QVBoxLayout(column);
  cards_layout_->setContentsMargins(0, 0, 0, 40);
  cards_layout_->setSpacing(14);
  centring->addWidget(column);
  centring->addStretch(1);
  scroll_->setWidget(holder);
  outer->addWidget(scroll_, 1);
  outer->addStretch();
}

DataAnalysisTab::~DataAnalysisTab() {
  // The overlay lives on the window, not on the page.
  if (hand_list_popup_) hand_list_popup_->close();
  // This overlay was never shown, so it is deleted outright instead of closed. Deleting a null
  // pointer does nothing, so no check is needed.
  delete pending_popup_.data();
}

// Takes over new filters and starts the page afresh. The state tied to the old findings goes
// first: the open explanations are forgotten, because their indexes would point at other spots,
// and the ticket moves on so that a hand list still loading is dropped when it arrives.
void DataAnalysisTab::refresh(const base::Date& d_from, const base::Date& d_to,
                              const std::optional<QString>& stake,
                              const std::optional<QString>& site,
                              const std::optional<QString>& session_type) {
  // The dates are a fixed part of the scope; stake, site and session type narrow it further only
  // when given, and an empty optional leaves that filter out.
  database::Scope scope = database::Scope::anyone().during(d_from, d_to);
  if (stake) scope = scope.at_stake(stake->toStdString());
  if (site) scope = scope.on_site(site->toStdString());
  if (session_type) scope = scope.of_type(session_type->toStdString());
  scope_ = std::move(scope);
  expanded_.clear();
  ++hands_ticket_;
  // An empty optional compares unequal to any string, so a refresh without a session type takes
  // the cash path and loads.
  tournament_ = session_type == QStringLiteral("tournament");
  if (!tournament_) {
    start_load();
    return;
  }
  // A cash load still on its way would draw its findings over the note.
  cancel_async_callbacks();
  // The old findings go together with their cards, so no index into entries_ outlives the cards it
  // belongs to.
  entries_.clear();
  clear_cards();
  scroll_->hide();
  hands_lbl_->clear();
  empty_->set_content(q(TOURNAMENT_ONLY_TITLE), q(TOURNAMENT_ONLY_MESSAGE),
                      {{QStringLiteral("Switch to Cash"), [this] { kit::switch_to_cash(this); }}});
  empty_->show();
}

// Reads the findings for the current scope and bars in the background. Both refresh() and
// customise() come through here, so the scope must already be in scope_ when it is called.
void DataAnalysisTab::start_load() {
  database::PokerDatabase* db = &db_;
  // The worker gets copies of the scope and bars, because the members may change on the UI thread
  // while it reads. With no refresh yet, scope_ is empty and the unfiltered scope stands in. The
  // database itself is passed by pointer and must outlive the load.
  const database::Scope scope = scope_.value_or(database::Scope::anyone());
  const long long min_sample = min_sample_;
  const double max_ci = max_ci_;
  run_async(
      [db, scope, min_sample, max_ci] { return load_findings(*db, scope, min_sample, max_ci); },
      [this](std::vector<PopulationExploitEntry> entries) {
        // Goes out before any card is built; render() sends its own signal when the page stands,
        // so the two mark the start and the end of the drawing.
        Q_EMIT findings_received();
        render(std::move(entries));
      });
}

// Empties the column and drops each pointer kept to its contents, so nothing refers to a card
// waiting for deletion. expanded_ is left alone: a redraw of the same findings opens the same
// explanations again.
void DataAnalysisTab::clear_cards() {
  // takeAt(0) gives null once the layout is empty, which ends the loop. It hands over the item but
  // not the widget, so the two are freed separately; the closing stretch has no widget.
  while (QLayoutItem* item = cards_layout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so without hiding it the old card would stay visible
      // beside the new ones for a moment.
      w->hide();
      w->deleteLater();  // it may hold the button whose click is running now
    }
    delete item;
  }
  headline_ = nullptr;
  finding_cards_.clear();
  card_parts_.clear();
}

// Rebuilds the whole page from the given findings. It takes them by value, so toggle_info() can
// pass entries_ itself: the argument is a copy, and moving it back does no harm.
void DataAnalysisTab::render(std::vector<PopulationExploitEntry> entries) {
  entries_ = std::move(entries);
  // The findings may have changed under their indexes, so a hand list asked for from the previous
  // drawing no longer belongs to this page.
  ++hands_ticket_;
  clear_cards();
  if (entries_.empty()) {
    hands_lbl_->clear();
    // Without findings the page offers the two ways to get some: another period, or looser bars
    // through customise(). The text is set on each pass because the same widget also carries the
    // tournament note.
    empty_->set_content(
        q(NO_FINDINGS_TITLE), q(NO_FINDINGS_MESSAGE),
        {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }},
         {QStringLiteral("Customise..."), [this] { customise(); }}});
    empty_->show();
    scroll_->hide();
    Q_EMIT rendered();
    return;
  }
  empty_->hide();
  scroll_->show();
  hands_lbl_->setText(q(found_text(entries_.size())));
  // The cards are made inside the hidden column: moving a built card into a shown one would
  // polish its whole tree again, and a shown column would lay itself out after every card.
  QWidget* column = cards_layout_->parentWidget();
  // The column is shown again only after the last card is in, so the single layout pass covers
  // them all.
  column->hide();
  headline_ = build_headline(column);
  cards_layout_->addWidget(headline_);
  // finding_cards_ and card_parts_ grow in step with this loop, so the entry, card and parts of
  // one finding share the index i. toggle_info() and open_hands() depend on that.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CardParts parts = build_finding_card(static_cast<int>(i), entries_[i], column);
    finding_cards_.push_back(parts.card);
    card_parts_.push_back(parts);
    cards_layout_->addWidget(parts.card);
  }
  // The stretch takes the spare height, so a few cards stay at the top instead of spreading out.
  cards_layout_->addStretch();
  column->show();
  Q_EMIT rendered();
}

// Sums up all current findings, so entries_ must be filled before the call. The frame is built
// anew on each render and is never updated in place.
QWidget* DataAnalysisTab::build_headline(QWidget* parent) const {
  const HeadlineFigures figures = headline_figures(entries_);
  auto* frame = new QFrame(parent);
  frame->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px;")
                           .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER)));
  auto* lines = new QVBoxLayout(frame);
  lines->setContentsMargins(22, 20, 22, 20);
  lines->setSpacing(8);
  lines->addWidget(label(QStringLiteral("POPULATION EXPLOITS \u00b7 EVERY FINDING, THIS RUN"), 11,
                         kit::GREEN, true));
  lines->addWidget(wrapped(q(headline_title(entries_)), 17, kit::TEXT, true));
  lines->addWidget(wrapped(q(headline_line(entries_.size())), 12, kit::DIM));

  auto* grid = new QGridLayout;
  grid->setSpacing(1);
  // Each entry pairs the figure with its caption and colour. The shares are fractions, so 0.312 is
  // written 31.2%; the last box simply counts the findings.
  const std::pair<QString, std::pair<QString, const char*>> boxes[] = {
      {q(base::fixed(figures.bluff * 100.0, 1)) + u'%',
       {QStringLiteral("actual bluff share"), kit::GREEN}},
      {q(base::fixed(figures.benchmark * 100.0, 1)) + u'%',
       {QStringLiteral("GTO benchmark"), kit::TEXT}},
      {q(base::grouped_int(figures.showdowns)), {QStringLiteral("showdowns analysed"), kit::TEXT}},
      {q(base::grouped_int(static_cast<long long>(entries_.size()))),
       {QStringLiteral("spots that cleared"), kit::TEXT}},
  };
  int column = 0;
  for (const auto& [value, caption] : boxes) {
    auto* box = new QFrame;
    box->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(kit::BG3)));
    auto* box_lines = new QVBoxLayout(box);
    box_lines->setContentsMargins(16, 12, 16, 12);
    box_lines->setSpacing(3);
    box_lines->addWidget(
        label(value, 18, caption.second, true, QStringLiteral("font-family: Consolas,monospace;")));
    box_lines->addWidget(label(caption.first, 10, kit::DIM));
    // All boxes go into row 0, and the column moves on by one after each. The grid's spacing of 1
    // leaves a thin line of the frame's background between them.
    grid->addWidget(box, 0, column++);
  }
  lines->addLayout(grid);
  return frame;
}

// Builds one card and returns the pieces that toggle_info() needs to open or close it later
// without a rebuild. The widgets belong to the card, so the returned pointers hold only until
// clear_cards() runs.
DataAnalysisTab::CardParts DataAnalysisTab::build_finding_card(int index,
                                                               const PopulationExploitEntry& e,
                                                               QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(20, 18, 20, 18);
  row->setSpacing(14);
  // The index counts from 0 and the rank from 1: the first card shows 1.
  QLabel* rank = part_label(q(base::grouped_int(index + 1)), "rank", card);
  rank->setFixedWidth(20);
  rank->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(rank, 0, Qt::AlignTop | Qt::AlignLeft);

  auto* body = new QVBoxLayout;
  body->setSpacing(12);
  row->addLayout(body, 1);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(position_chip(e.position, card));
  head->addWidget(part_label(q(e.role), "chipRole", card));
  head->addWidget(part_label(q(line_title(e)), "title", card, true), 1);
  // The open state is read from expanded_, so a card opened before a redraw comes back open with
  // its button active.
  const bool open = expanded_.count(index) > 0;
  QPushButton* info =
      kit::icon_button(QStringLiteral("i"), QStringLiteral("Explain this spot"), open, true);
  info->setObjectName(QStringLiteral("infoButton"));
  // The handler keeps the index and not a reference to the entry, because render() replaces
  // entries_; toggle_info() and open_hands() look the index up again and check its range.
  connect(info, &QPushButton::clicked, this, kit::guarded([this, index] { toggle_info(index); }));
  head->addWidget(info, 0, Qt::AlignTop);
  QPushButton* hands =
      kit::icon_button(QStringLiteral("\u2630"), QStringLiteral("Show the hands behind this"));
  hands->setObjectName(QStringLiteral("handsButton"));
  connect(hands, &QPushButton::clicked, this, kit::guarded([this, index] { open_hands(index); }));
  head->addWidget(hands, 0, Qt::AlignTop);
  body->addLayout(head);

  // Both bars of the card share one scale, so their lengths can be compared. It is at least 0.4,
  // which keeps small shares from filling the bar: 0.25 against 0.33 uses 0.4, while 0.52 against
  // 0.33 uses 0.52.
  const double scale = std::max({0.4, e.bluff_pct, e.benchmark});
  auto* compare = new QVBoxLayout;
  compare->setSpacing(6);
  compare->addLayout(compare_row(QStringLiteral("This pool"), e.bluff_pct, scale, true, card));
  compare->addLayout(compare_row(QStringLiteral("GTO benchmark"), e.benchmark, scale, false, card));
  body->addLayout(compare);

  auto* metrics = new QHBoxLayout;
  metrics->setSpacing(10);
  metrics->addWidget(
      metric_box(q(base::grouped_int(e.n)),
                 QStringLiteral("showdowns \u00b7 \u00b1") + q(base::fixed(e.ci * 100.0, 1)) + u'%',
                 Accent::none, card));
  metrics->addWidget(metric_box(q(base::fixed(e.call_rate * 100.0, 0)) + u'%',
                                QStringLiteral("gets called"), Accent::none, card));
  // The deviation is a fraction shown in whole points: 0.08 is written as 8 points and drawn red,
  // -0.12 as 12 points below and green. Exactly 0 is green.
  metrics->addWidget(metric_box(
      q(base::signed_fixed(e.deviation() * 100.0, 0)) + QStringLiteral("pp"),
      QStringLiteral("vs. equilibrium"), e.deviation() > 0 ? Accent::red : Accent::green, card));
  metrics->addStretch();
  body->addLayout(metrics);

  body->addWidget(takeaway_callout(e, card));

  // Without a breakdown the heading is left out too, so no empty section shows.
  if (!e.size_breakdown.empty()) {
    auto* sizes = new QVBoxLayout;
    sizes->setSpacing(7);
    sizes->addWidget(part_label(QStringLiteral("BY RIVER SIZE"), "sizesHeading", card));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const exploit::SizeBreakdown& size : e.size_breakdown)
      chips->addWidget(size_chip(size, card));
    chips->addStretch();
    sizes->addLayout(chips);
    body->addLayout(sizes);
  }

  body->addWidget(funnel_line(e, card));
  // The explanation stays null while the card is closed; toggle_info() reads that as not built
  // yet.
  CardParts parts{card, body, info, nullptr};
  if (open) {
    parts.explanation = build_explanation(e, card);
    body->addWidget(parts.explanation);
  }
  return parts;
}

// Builds the text panel of an opened card from the sections explanation() gives, in their order,
// and ends with the same takeaway the callout shows. It is called for open cards only, so closed
// ones cost no labels.
QWidget* DataAnalysisTab::build_explanation(const PopulationExploitEntry& e,
                                            QWidget* parent) const {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QStringLiteral("explanation"));
  panel->setStyleSheet(QStringLiteral("border-top: 1px solid %1;").arg(QLatin1String(kit::BORDER)));
  auto* lines = new QVBoxLayout(panel);
  lines->setContentsMargins(0, 12, 0, 0);
  lines->setSpacing(12);
  for (const ExplanationSection& section : explanation(e)) {
    auto* block = new QVBoxLayout;
    block->setSpacing(4);
    block->addWidget(label(q(section.heading), 10, kit::GREEN, true));
    for (const std::string& paragraph : section.paragraphs)
      block->addWidget(wrapped(q(paragraph), 12, kit::TEXT));
    // The block's labels have no parent until now; joining the panel's layout makes the panel
    // their owner, so deleting the panel frees them all.
    lines->addLayout(block);
  }
  auto* takeaway = new kit::WrappedLabel(q(takeaway_text(e)));
  takeaway->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 10px 13px; "
                                         "font-size: 12px; font-weight: 600;")
                              .arg(QLatin1String(kit::BG3)));
  lines->addWidget(takeaway);
  return panel;
}

void DataAnalysisTab::toggle_info(int index) {
  // erase() returns how many it removed: 0 means the card was closed, so its index is added;
  // otherwise it was open and is closed now.
  if (!expanded_.erase(index)) expanded_.insert(index);
  // With no card of that index to change in place, the page is drawn again from the findings it
  // holds.
  if (index < 0 || index >= static_cast<int>(card_parts_.size())) {
    render(entries_);
    return;
  }
  // Only this card changes: building every card again would show the same page, many times
  // slower, and would take the focus from the button just pressed.
  CardParts& parts = card_parts_[static_cast<size_t>(index)];
  // expanded_ was updated above, so this is the new state. Comparing it with the panel pointer
  // below keeps a second panel from being built and a missing one from being deleted.
  const bool open = expanded_.count(index) > 0;
  kit::set_icon_button_active(parts.info, open, true);
  if (open && parts.explanation == nullptr) {
    parts.explanation = build_explanation(entries_[static_cast<size_t>(index)], parts.card);
    parts.body->addWidget(parts.explanation);
    // A child made inside a parent that is already visible stays hidden until it is shown.
    parts.explanation->show();
  } else if (!open && parts.explanation != nullptr) {
    // A deleted widget leaves its layout by itself, so body needs no call. The pointer must be
    // cleared, or the next opening would take the dead panel for a built one.
    delete parts.explanation;  // labels only: nothing of it is running now
    parts.explanation = nullptr;
  }
  Q_EMIT rendered();
}

// Opens the hands behind one finding. An earlier overlay goes first, whether shown or still
// waiting, so one at most is in use. Then the load starts and the new overlay is built hidden in
// pending_popup_; the result fills it and moves it to hand_list_popup_.
void DataAnalysisTab::open_hands(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  if (hand_list_popup_) hand_list_popup_->close();
  hand_list_popup_ = nullptr;
  delete pending_popup_.data();
  // The reference is used on this thread only until the function ends; the worker gets its own
  // copies of position, role and line, since render() may replace entries_ while it reads.
  const PopulationExploitEntry& e = entries_[static_cast<size_t>(index)];
  database::PokerDatabase* db = &db_;
  const database::Scope scope = scope_.value_or(database::Scope::anyone());
  // The callbacks compare this number with the current one. If the load starts with ticket 5 and a
  // refresh raises the counter to 6, the list that arrives for 5 is discarded.
  const int ticket = ++hands_ticket_;
  // The result callback needs pending_popup_, which is set after this call returns, so the result
  // has to arrive later through the event loop and not from within the call.
  run_async(
      [db, scope, position = e.position, role = e.role, line = e.line,
       currency = currency_.toStdString()] {
        return load_exploit_hand_list(
            *db, database::hands_for_population_exploit_query(*db, scope, position, role, line),
            currency);
      },
      [this, ticket](ExploitHandList list) {
        if (ticket != hands_ticket_) {
          delete pending_popup_.data();  // a refresh or a new drawing came first
          return;
        }
        // With the waiting overlay already gone there is nothing to fill, and the list is dropped.
        if (!pending_popup_) return;
        ExploitHandListDialog* popup = pending_popup_;
        // The overlay changes hands here: cleared from pending_popup_, it can no longer be deleted
        // as a waiting one, and the next open_hands() closes it through hand_list_popup_.
        pending_popup_ = nullptr;
        // The list goes in before show(), so the overlay never appears empty.
        popup->set_list(std::move(list));
        hand_list_popup_ = popup;
        popup->show();
        Q_EMIT hands_shown();
      },
      [this, ticket](const QString& message) {
        // A failure of an outdated load is not reported, as the user has moved on from that card.
        if (ticket != hands_ticket_) return;
        delete pending_popup_.data();
        kit::show_warning(this, QStringLiteral("Data Analysis"),
                          QStringLiteral("Couldn't load these hands: ") + message);
      },
      QStringLiteral("exploit_hands"));
  // Built while the worker reads: the hands arrive to an overlay made and ready to show.
  pending_popup_ = new ExploitHandListDialog(db_, q(hands_title(e)), this);
}

// Edits the two bars in a modal dialog that lives on the stack, so exec() blocks here until it is
// closed. Cancelling leaves the bars, the settings and the page as they were.
void DataAnalysisTab::customise() {
  DataAnalysisSettingsDialog dialog(static_cast<int>(min_sample_), max_ci_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const auto [sample, ci] = dialog.result_values();
  min_sample_ = sample;
  max_ci_ = ci;
  // The bars are stored as well as kept in the members, because a page made later reads them from
  // the settings in its constructor. The interval is stored as a fraction, 0.05 for 5 points.
  config::set_population_exploit_min_sample(sample);
  config::set_population_exploit_max_ci(ci);
  // While the tournament note is up nothing is loaded, as findings would replace it; the new bars
  // take effect with the next cash refresh.
  if (!tournament_) start_load();
}

}  // namespace quillrake::ui::data_analysis
