#include "ui/pages/data_analysis/data_analysis_tab.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <utility>

#include "base/number_text.h"
#include "config/settings.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "database/villain_queries.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/data_analysis/data_analysis_settings_dialog.h"
#include "ui/pages/data_analysis/exploit_hand_list_dialog.h"
#include "ui/pages/data_analysis/exploit_texts.h"

namespace quillrake::ui::data_analysis {

namespace exploit = core::coaching::population_exploit_finder;

namespace {

constexpr int COLUMN_MAX_WIDTH = 920;
constexpr const char* MONO = "font-family: Consolas, monospace;";

QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A plain-text label of the kit with more declarations after its own.
QLabel* label(const QString& text, int size, const QString& color, bool bold = false,
              const QString& extra = QString()) {
  QLabel* l = kit::lbl(text, size, color, bold);
  if (!extra.isEmpty()) l->setStyleSheet(l->styleSheet() + QLatin1Char(' ') + extra);
  return l;
}

QLabel* wrapped(QLabel* l) {
  l->setWordWrap(true);
  return l;
}

// A small plain-text tag: a position or a role.
QLabel* chip(const QString& text, const QString& background, const QString& color,
             const QString& edge = QString()) {
  auto* c = new QLabel(text);
  c->setTextFormat(Qt::PlainText);
  QString sheet = QStringLiteral(
                      "background: %1; color: %2; border-radius: 4px; padding: 3px 8px; "
                      "font-size: 10px; font-weight: 700;")
                      .arg(background, color);
  if (!edge.isEmpty()) sheet += QStringLiteral(" border: 1px solid %1;").arg(edge);
  c->setStyleSheet(sheet);
  return c;
}

QLabel* position_chip(const std::string& position) {
  if (position == "IP")
    return chip(QStringLiteral("IP"), QStringLiteral("rgba(63,185,80,0.16)"), kit::GREEN);
  return chip(QStringLiteral("OOP"), QStringLiteral("rgba(247,120,186,0.16)"), kit::PINK);
}

QWidget* size_chip(const exploit::SizeBreakdown& size) {
  auto* frame = new QFrame;
  frame->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 6px;")
                           .arg(QLatin1String(kit::BG3), QLatin1String(kit::BORDER)));
  auto* lines = new QVBoxLayout(frame);
  lines->setContentsMargins(11, 7, 11, 7);
  lines->setSpacing(2);
  lines->addWidget(label(q(size_chip_label(size.size_bucket)), 10, kit::DIM));
  lines->addWidget(label(q(base::fixed(size.bluff_pct * 100.0, 0)) + QStringLiteral("% bluffs"), 11,
                         kit::TEXT, true, QLatin1String(MONO)));
  lines->addWidget(label(QStringLiteral("n=") + q(base::grouped_int(size.n)), 9, kit::DIM));
  return frame;
}

QLabel* takeaway_callout(const PopulationExploitEntry& e) {
  auto* callout = new QLabel(q(takeaway_text(e)));
  callout->setTextFormat(Qt::PlainText);
  callout->setWordWrap(true);
  callout->setStyleSheet(
      QStringLiteral("color: %1; background: rgba(63,185,80,0.08); border-left: 3px solid %2; "
                     "padding: 9px 13px; font-size: 12px;")
          .arg(QLatin1String(kit::TEXT),
               QLatin1String(e.deviation() <= 0 ? kit::GREEN : kit::RED)));
  return callout;
}

QLabel* funnel_line(const PopulationExploitEntry& e) {
  // Only numbers go into the markup; pre-wrap keeps the two blanks round each arrow.
  auto* funnel = new QLabel(
      QStringLiteral("<span style=\"white-space: pre-wrap;\">%1 times this exact line was bet  "
                     "\u2192  %2 called with both hands shown  \u2192  <span style=\"color: %3; "
                     "font-weight: 600;\">clears the significance gate</span></span>")
          .arg(q(base::grouped_int(e.reach_total)), q(base::grouped_int(e.n)),
               QLatin1String(kit::GREEN)));
  funnel->setTextFormat(Qt::RichText);
  funnel->setWordWrap(true);
  funnel->setStyleSheet(
      QStringLiteral("font-size: 10px; color: %1; background: transparent; border: none;")
          .arg(QLatin1String(kit::DIM)));
  return funnel;
}

}  // namespace

std::vector<PopulationExploitEntry> load_findings(database::PokerDatabase& db,
                                                  const database::Scope& scope,
                                                  long long min_sample, double max_ci) {
  return exploit::find_population_exploits(database::population_exploit_groups_query(db, scope),
                                           min_sample, max_ci);
}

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
  centring->addStretch(1);
  auto* column = new QWidget;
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
}

void DataAnalysisTab::refresh(const base::Date& d_from, const base::Date& d_to,
                              const std::optional<QString>& stake,
                              const std::optional<QString>& site,
                              const std::optional<QString>& session_type) {
  database::Scope scope = database::Scope::anyone().during(d_from, d_to);
  if (stake) scope = scope.at_stake(stake->toStdString());
  if (site) scope = scope.on_site(site->toStdString());
  if (session_type) scope = scope.of_type(session_type->toStdString());
  scope_ = std::move(scope);
  expanded_.clear();
  tournament_ = session_type == QStringLiteral("tournament");
  if (!tournament_) {
    start_load();
    return;
  }
  // A cash load still on its way would draw its findings over the note.
  cancel_async_callbacks();
  entries_.clear();
  clear_cards();
  scroll_->hide();
  hands_lbl_->clear();
  empty_->set_content(q(TOURNAMENT_ONLY_TITLE), q(TOURNAMENT_ONLY_MESSAGE),
                      {{QStringLiteral("Switch to Cash"), [this] { kit::switch_to_cash(this); }}});
  empty_->show();
}

void DataAnalysisTab::start_load() {
  database::PokerDatabase* db = &db_;
  const database::Scope scope = scope_.value_or(database::Scope::anyone());
  const long long min_sample = min_sample_;
  const double max_ci = max_ci_;
  run_async(
      [db, scope, min_sample, max_ci] { return load_findings(*db, scope, min_sample, max_ci); },
      [this](std::vector<PopulationExploitEntry> entries) {
        Q_EMIT findings_received();
        render(std::move(entries));
      });
}

void DataAnalysisTab::clear_cards() {
  while (QLayoutItem* item = cards_layout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();  // it may hold the button whose click is running now
    }
    delete item;
  }
  headline_ = nullptr;
  finding_cards_.clear();
}

void DataAnalysisTab::render(std::vector<PopulationExploitEntry> entries) {
  entries_ = std::move(entries);
  clear_cards();
  if (entries_.empty()) {
    hands_lbl_->clear();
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
  column->hide();
  headline_ = build_headline(column);
  cards_layout_->addWidget(headline_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    QWidget* card = build_finding_card(static_cast<int>(i), entries_[i], column);
    finding_cards_.push_back(card);
    cards_layout_->addWidget(card);
  }
  cards_layout_->addStretch();
  column->show();
  Q_EMIT rendered();
}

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
  lines->addWidget(wrapped(label(q(headline_title(entries_)), 17, kit::TEXT, true)));
  lines->addWidget(wrapped(label(q(headline_line(entries_.size())), 12, kit::DIM)));

  auto* grid = new QGridLayout;
  grid->setSpacing(1);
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
    grid->addWidget(box, 0, column++);
  }
  lines->addLayout(grid);
  return frame;
}

QWidget* DataAnalysisTab::build_finding_card(int index, const PopulationExploitEntry& e,
                                             QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(20, 18, 20, 18);
  row->setSpacing(14);
  QLabel* rank = label(q(base::grouped_int(index + 1)), 13, kit::DIM, true, QLatin1String(MONO));
  rank->setFixedWidth(20);
  rank->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(rank, 0, Qt::AlignTop | Qt::AlignLeft);

  auto* body = new QVBoxLayout;
  body->setSpacing(12);
  row->addLayout(body, 1);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(position_chip(e.position));
  head->addWidget(chip(q(e.role), kit::BG3, kit::DIM, kit::BORDER));
  head->addWidget(wrapped(label(q(line_title(e)), 13, kit::TEXT)), 1);
  const bool open = expanded_.count(index) > 0;
  QPushButton* info =
      kit::icon_button(QStringLiteral("i"), QStringLiteral("Explain this spot"), open, true);
  info->setObjectName(QStringLiteral("infoButton"));
  connect(info, &QPushButton::clicked, this, kit::guarded([this, index] { toggle_info(index); }));
  head->addWidget(info, 0, Qt::AlignTop);
  QPushButton* hands =
      kit::icon_button(QStringLiteral("\u2630"), QStringLiteral("Show the hands behind this"));
  hands->setObjectName(QStringLiteral("handsButton"));
  connect(hands, &QPushButton::clicked, this, kit::guarded([this, index] { open_hands(index); }));
  head->addWidget(hands, 0, Qt::AlignTop);
  body->addLayout(head);

  const double scale = std::max({0.4, e.bluff_pct, e.benchmark});
  auto* compare = new QVBoxLayout;
  compare->setSpacing(6);
  compare->addLayout(kit::compare_row(QStringLiteral("This pool"), e.bluff_pct, scale, kit::GREEN));
  compare->addLayout(
      kit::compare_row(QStringLiteral("GTO benchmark"), e.benchmark, scale, kit::DIM));
  body->addLayout(compare);

  auto* metrics = new QHBoxLayout;
  metrics->setSpacing(10);
  metrics->addWidget(kit::metric_box(
      q(base::grouped_int(e.n)),
      QStringLiteral("showdowns \u00b7 \u00b1") + q(base::fixed(e.ci * 100.0, 1)) + u'%'));
  metrics->addWidget(kit::metric_box(q(base::fixed(e.call_rate * 100.0, 0)) + u'%',
                                     QStringLiteral("gets called")));
  metrics->addWidget(kit::metric_box(
      q(base::signed_fixed(e.deviation() * 100.0, 0)) + QStringLiteral("pp"),
      QStringLiteral("vs. equilibrium"), e.deviation() > 0 ? kit::RED : kit::GREEN));
  metrics->addStretch();
  body->addLayout(metrics);

  body->addWidget(takeaway_callout(e));

  if (!e.size_breakdown.empty()) {
    auto* sizes = new QVBoxLayout;
    sizes->setSpacing(7);
    sizes->addWidget(label(QStringLiteral("BY RIVER SIZE"), 9, kit::DIM, true));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const exploit::SizeBreakdown& size : e.size_breakdown) chips->addWidget(size_chip(size));
    chips->addStretch();
    sizes->addLayout(chips);
    body->addLayout(sizes);
  }

  body->addWidget(funnel_line(e));
  if (open) body->addWidget(build_explanation(e, card));
  return card;
}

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
      block->addWidget(wrapped(label(q(paragraph), 12, kit::TEXT)));
    lines->addLayout(block);
  }
  auto* takeaway = new QLabel(q(takeaway_text(e)));
  takeaway->setTextFormat(Qt::PlainText);
  takeaway->setWordWrap(true);
  takeaway->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 10px 13px; "
                                         "font-size: 12px; font-weight: 600;")
                              .arg(QLatin1String(kit::BG3)));
  lines->addWidget(takeaway);
  return panel;
}

void DataAnalysisTab::toggle_info(int index) {
  if (!expanded_.erase(index)) expanded_.insert(index);
  render(entries_);
}

void DataAnalysisTab::open_hands(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  if (hand_list_popup_) hand_list_popup_->close();
  hand_list_popup_ = nullptr;
  const PopulationExploitEntry& e = entries_[static_cast<size_t>(index)];
  const database::Scope scope = scope_.value_or(database::Scope::anyone());
  std::vector<database::ExploitHandRow> rows;
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    rows = database::hands_for_population_exploit_query(db_, scope, e.position, e.role, e.line);
  }
  auto* popup = new ExploitHandListDialog(std::move(rows), db_, q(hands_title(e)), currency_, this);
  hand_list_popup_ = popup;
  popup->show();
}

void DataAnalysisTab::customise() {
  DataAnalysisSettingsDialog dialog(static_cast<int>(min_sample_), max_ci_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const auto [sample, ci] = dialog.result_values();
  min_sample_ = sample;
  max_ci_ = ci;
  config::set_population_exploit_min_sample(sample);
  config::set_population_exploit_max_ci(ci);
  if (!tournament_) start_load();
}

}  // namespace quillrake::ui::data_analysis
