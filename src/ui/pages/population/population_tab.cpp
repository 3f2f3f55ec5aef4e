/*
 * Shows the hero's opponents as a table that can be searched, filtered and sorted, beside a detail
 * view of the selected one. refresh stores the filters and loads the rows in the background;
 * on_loaded turns each row into an Entry with its cell texts and colours ready, so later filtering
 * and sorting need no database. visible_sorted, pooled_of and fill then draw the table, both after
 * a load and on each change of a filter or the sort. They pass around pointers into entries_,
 * which hold only until the next load rebuilds it. The selection is remembered by its text, not by
 * its row, so that it can be found again after a redraw.
 */
#include "ui/pages/population/population_tab.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <set>

#include "base/number_text.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "models/sites.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/icons.h"
#include "ui/kit/table_export.h"
#include "ui/kit/table_polish.h"
#include "ui/kit/theme.h"
#include "ui/pages/population/pool_insights_dialog.h"
#include "ui/pages/villains/villain_detail.h"
#include "ui/web/page_template.h"

namespace quillrake::ui::population {

namespace {

using core::analysis::PopulationRow;

// Passes the length explicitly, since a string_view need not end in a null character.
QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<std::string> text_of(const std::optional<QString>& s) {
  if (!s || s->isEmpty()) return std::nullopt;
  return s->toStdString();
}

// The values index the table's columns and an Entry's texts alike. The five percentages must stay
// consecutive from VPIP on, because their place in pcts is the column minus VPIP.
enum Column { PLAYER, TYPE, HANDS, PROFIT, VPIP, PFR, THREE_BET, FOLD_3BET, WWSF };

// The item's list of pooled names, which only the pooled row's Player item carries.
constexpr int NAMES_ROLE = Qt::UserRole + 1;

// Works from the percentages alone, so the pooled row's summed counts can be classified in the
// same way as a single player.
core::coaching::PlayerType type_of(const PopulationRow& row) {
  return core::coaching::classify_player(row.vpip_pct(), row.pfr_pct(), row.three_bet_pct(),
                                         row.wtsd_pct());
}

// An option without a text to look for lets every type through; otherwise a match anywhere in the
// label is enough.
bool passes_type(std::string_view label, const TypeOption& option) {
  return !option.contains || label.find(*option.contains) != std::string_view::npos;
}

// The sites that relabel every opponent in every hand.
bool anonymous_site(const std::string& key) { return models::relabels_opponents(key); }

}  // namespace

// Drops every UTF-16 unit from 0x2000 up, which removes emoji (their surrogates lie at 0xD800 and
// above) and symbols, then trims the space they leave. A star, a space and "Loose" become "Loose".
QString type_text(std::string_view label) {
  QString out;
  for (QChar c : q(label))
    if (c.unicode() < 0x2000) out += c;
  return out.trimmed();
}

// A missing percentage shows as a dash, which keeps it apart from a real zero.
QString percent_text(const std::optional<double>& pct) {
  if (!pct) return QStringLiteral("\u2014");
  return QString::fromStdString(base::repr_float(*pct)) + QStringLiteral("%");
}

// An empty symbol falls back to the pound sign. money_ is built from the member and not from the
// parameter, so the fallback reaches the formatted amounts too.
PopulationTab::PopulationTab(const QString& hero_name, database::PokerDatabase& database,
                             const QString& currency_symbol, QWidget* parent)
    : QWidget(parent),
      hero(hero_name),
      db(&database),
      currency(currency_symbol.isEmpty() ? QStringLiteral("\u00a3") : currency_symbol),
      money_(currency.toStdString()) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("poolSplitter"));
  splitter_->setHandleWidth(6);
  splitter_->setStyleSheet(
      QStringLiteral("QSplitter#poolSplitter::handle { background: transparent; } "
                     "QSplitter#poolSplitter::handle:hover { background: %1; }")
          .arg(QLatin1String(kit::BORDER)));
  outer->addWidget(splitter_);

  auto* left = new QWidget;
  left->setMinimumWidth(320);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(20, 20, 8, 20);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->addWidget(kit::lbl(QStringLiteral("VILLAIN POOL"), 11, kit::DIM, false, true));
  header->addStretch(1);
  insights_btn_ = new QPushButton(QStringLiteral("Pool Insights..."));
  insights_btn_->setCursor(Qt::PointingHandCursor);
  insights_btn_->setToolTip(
      QStringLiteral("Population-wide patterns across your whole showdown history"));
  connect(insights_btn_, &QPushButton::clicked, this, kit::guarded([this] { open_insights(); }));
  header->addWidget(insights_btn_);
  export_btn_ = kit::secondary(new QPushButton(QStringLiteral("Export to CSV...")));
  export_btn_->setCursor(Qt::PointingHandCursor);
  connect(export_btn_, &QPushButton::clicked, this, kit::guarded([this] {
            kit::export_table_to_csv(table, this, QStringLiteral("villain_pool.csv"));
          }));
  header->addWidget(export_btn_);
  column->addLayout(header);

  search_ = new QLineEdit;
  search_->setPlaceholderText(QStringLiteral("Search player name..."));
  search_->addAction(QIcon(kit::icon_pixmap(QStringLiteral("search"), QColor(kit::DIM), 16)),
                     QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, kit::guarded([this] { apply_filters(); }));
  column->addWidget(search_);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(8);
  type_cb_ = new QComboBox;
  // Items are added in the order of the option arrays, because the filters later use the combo's
  // index to look up the option.
  for (const TypeOption& option : TYPE_OPTIONS) type_cb_->addItem(q(option.text));
  min_cb_ = new QComboBox;
  for (const auto& [text, hands] : MIN_HAND_OPTIONS) min_cb_->addItem(q(text));
  // Connected only after both boxes are filled: adding the first item moves the index from -1 to
  // 0, and that signal would run apply_filters before the table exists.
  for (QComboBox* box : {type_cb_, min_cb_}) {
    connect(box, &QComboBox::currentIndexChanged, this, kit::guarded([this] { apply_filters(); }));
    filters->addWidget(box);
  }
  column->addLayout(filters);

  empty_ = new kit::EmptyState(QStringLiteral("population"));
  empty_->hide();
  column->addWidget(empty_);

  table = new QTableWidget(0, static_cast<int>(COLUMNS.size()));
  QStringList titles;
  for (const auto& [title, width] : COLUMNS) titles << q(title);
  table->setHorizontalHeaderLabels(titles);
  QHeaderView* head = table->horizontalHeader();
  head->setSectionResizeMode(QHeaderView::Interactive);
  for (int i = 0; i < static_cast<int>(COLUMNS.size()); ++i)
    table->setColumnWidth(i, COLUMNS[static_cast<std::size_t>(i)].second);
  head->setStretchLastSection(true);
  head->setSectionsClickable(true);
  head->setSortIndicatorShown(true);
  // Section -1 shows no arrow until a header is clicked. The table's own sorting stays off;
  // sort_by orders the entries and refills the rows, which keeps the pooled row on top.
  head->setSortIndicator(-1, Qt::DescendingOrder);
  connect(head, &QHeaderView::sectionClicked, this,
          kit::guarded([this](int section) { sort_by(section); }));
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(34);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setAlternatingRowColors(true);
  // A view does not take ownership of its delegates, so the table is given as their parent to have
  // them deleted with it.
  table->setItemDelegate(new kit::RowPolishDelegate(table));
  table->setItemDelegateForColumn(TYPE, new kit::PillDelegate(table));
  connect(table, &QTableWidget::cellClicked, this,
          kit::guarded([this](int row, int col) { on_select(row, col); }));
  column->addWidget(table, 1);

  detail = new villains::VillainDetail(hero, *db, currency);
  splitter_->addWidget(left);
  splitter_->addWidget(detail);
  // Extra width goes to the detail view, while the list keeps its size when the window grows.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({560, 760});

  // With no entries yet this leaves an empty table, but it already widens the columns to fit their
  // headers.
  apply_filters();
}

PopulationTab::~PopulationTab() = default;

// ---- load -------------------------------------------------------------------------------------

void PopulationTab::refresh(const std::optional<base::Date>& d_from,
                            const std::optional<base::Date>& d_to,
                            const std::optional<QString>& stake, const std::optional<QString>& site,
                            const std::optional<QString>& session_type) {
  // The filters are kept because the empty state, the detail view and the insights dialog read
  // them after this call has returned.
  d_from_ = d_from;
  d_to_ = d_to;
  stake_ = stake;
  site_ = site;
  session_type_ = session_type;
  database::PokerDatabase* database = db;
  const database::Scope scope = database::Scope::pool_of(hero.toStdString())
                                    .during(d_from, d_to)
                                    .at_stake(text_of(stake))
                                    .on_site(text_of(site))
                                    .of_type(text_of(session_type));
  // No error callback: a failed load keeps what the page shows.
  run_async([database, scope] { return database::population_summary_query(*database, scope); },
            [this](std::map<std::string, PopulationRow> rows) { on_loaded(std::move(rows)); });
}

// The order matters: the rows come first, then the averages and entries made from them, and only
// then pointers to entries. The table is filled before the selection is restored, since that step
// searches the table's cells.
void PopulationTab::on_loaded(std::map<std::string, PopulationRow> rows) {
  rows_ = std::move(rows);
  pop_averages_ = core::analysis::compute_population_averages(rows_);
  entries_.clear();
  entries_.reserve(rows_.size());
  for (const auto& [name, row] : rows_)
    entries_.push_back(entry_of(row, QString::fromStdString(name)));
  {
    // Measured over all entries, not just the visible ones, so the measuring is done once per load
    // and typing in the search box does not change the widths needed for single players.
    std::vector<const Entry*> all;
    all.reserve(entries_.size());
    for (const Entry& e : entries_) all.push_back(&e);
    value_widths_ = needed_widths(all, false);
  }
  update_empty_state();
  const std::vector<const Entry*> shown = visible_sorted();
  // Computed once and shared, so the row drawn and the group shown in the detail view have the
  // same members.
  const std::optional<Pooled> pooled = pooled_of(shown);
  fill(shown, pooled);
  show_selection_again(pooled);
}

// Prepares everything a cell needs. It serves single players and the pooled row alike, which is
// why the name comes in separately from the row.
PopulationTab::Entry PopulationTab::entry_of(const PopulationRow& row, const QString& name) const {
  Entry e;
  e.row = row;
  e.name = name;
  // Lower-cased once here, for the search and the sort by player, both of which ignore case.
  e.lower = name.toLower();
  e.type = type_of(row);
  e.type_text = type_text(e.type.label);
  // Same order as the columns from VPIP on; the texts below and the sort rely on it.
  e.pcts = {row.vpip_pct(), row.pfr_pct(), row.three_bet_pct(), row.fold_3bet_pct(),
            row.wwsf_pct()};
  e.texts[PLAYER] = name;
  e.texts[TYPE] = e.type_text;
  e.texts[HANDS] = QString::fromStdString(base::grouped_int(row.hands));
  e.texts[PROFIT] = QString::fromStdString(money_.text(row.total_profit, {.with_plus = true}));
  for (std::size_t i = 0; i < e.pcts.size(); ++i) e.texts[VPIP + i] = percent_text(e.pcts[i]);
  // Qt tooltips render text that looks like HTML, so a name such as "<b>x" is escaped to appear as
  // written.
  e.tip = QString::fromStdString(web::html_escape(name.toStdString()));
  e.type_color = QColor(kit::note_color(e.type.color));
  // A result of exactly zero counts as green.
  e.profit_color = QColor(QLatin1String(row.total_profit >= 0 ? kit::GREEN : kit::RED));
  return e;
}

// ---- empty state ------------------------------------------------------------------------------

void PopulationTab::update_empty_state() {
  // Any row at all hides the placeholder, even if the search or the combo filters then leave the
  // table without rows.
  if (!rows_.empty()) {
    empty_->hide();
    return;
  }
  database::PokerDatabase* database = db;
  // Asks for the hero's own hands per site instead of opponents, to tell a period without hands
  // from one whose opponents cannot be tracked.
  const database::Scope scope = database::Scope::of(hero.toStdString())
                                    .during(d_from_, d_to_)
                                    .at_stake(text_of(stake_))
                                    .on_site(text_of(site_));
  run_async([database, scope] { return database::hero_hand_sources_query(*database, scope); },
            [this](const std::map<std::string, long long>& sources) { show_sources(sources); }, {},
            QStringLiteral("population_empty_state"));
}

// Picks one of four outcomes: nothing stored at all hides the placeholder, no hands under the
// filters suggests widening them, hands from relabelling sites alone explain the anonymity, and
// anything else asks for more hands.
void PopulationTab::show_sources(const std::map<std::string, long long>& sources) {
  long long total = 0;
  for (const auto& [key, n] : sources) total += n;
  if (total == 0) {
    long long stored = 0;
    {
      // The inner block releases the lock right after the count, before any widget is changed.
      const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
      stored = db->hand_count();
    }
    if (stored == 0) {
      empty_->hide();
      return;
    }
    empty_->set_content(
        QStringLiteral("No hands match these filters"),
        QStringLiteral("No hands match the current Period / Stakes / Site filter \u2014 try "
                       "widening it."),
        {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }}});
    empty_->show();
    return;
  }
  // Starts true and is cleared by the first site with hands that does not relabel opponents. Sites
  // with a count of zero have no say, and as the total is not zero here, some site does.
  bool anonymous = true;
  for (const auto& [key, n] : sources)
    if (n > 0 && !anonymous_site(key)) anonymous = false;
  if (anonymous) {
    // The site is named only if the map holds a single key; with several the text stays general.
    const QString site = sources.size() == 1
                             ? QString::fromStdString(models::site_label(sources.begin()->first))
                             : QStringLiteral("a site");
    empty_->set_content(
        QStringLiteral("Opponents are anonymous here"),
        QStringLiteral("No villains to show for this period \u2014 every hand here is from ") +
            site +
            QStringLiteral(", which anonymizes opponents with a new random label every hand, so "
                           "there's no stable identity to track. Hands from other sites will "
                           "show up here normally."),
        {});
  } else {
    empty_->set_content(QStringLiteral("No villains to show yet"),
                        QStringLiteral("No villains to show yet for this period \u2014 come back "
                                       "once you've played more hands against the same "
                                       "opponents."),
                        {});
  }
  empty_->show();
}

// ---- filters, sort, pooled row ------------------------------------------------------------------

std::vector<const PopulationTab::Entry*> PopulationTab::visible_sorted() const {
  // The search, the minimum of hands and the type must all pass. An empty search text lets every
  // name through.
  const QString needle = search_->text().toLower();
  // currentIndex is -1 when nothing is selected; the clamp turns that into the first option
  // instead of an index out of range.
  const long long min_hands =
      MIN_HAND_OPTIONS[static_cast<std::size_t>(std::max(0, min_cb_->currentIndex()))].second;
  const TypeOption& type =
      TYPE_OPTIONS[static_cast<std::size_t>(std::max(0, type_cb_->currentIndex()))];
  std::vector<const Entry*> shown;
  shown.reserve(entries_.size());
  for (const Entry& e : entries_) {
    if (!needle.isEmpty() && !e.lower.contains(needle)) continue;
    if (e.row.hands < min_hands) continue;
    if (!passes_type(e.type.label, type)) continue;
    shown.push_back(&e);
  }
  // Until a header is clicked, players with the most hands come first. Ties keep the order of the
  // map, which is by name.
  if (!sort_column_) {
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Entry* a, const Entry* b) { return a->row.hands > b->row.hands; });
    return shown;
  }
  const bool asc = sort_ascending_;
  // Stable in either direction: equal keys keep the load order.
  auto by = [&](auto key) {
    // Descending order swaps the operands instead of negating the result: a negated "less than"
    // would be true for equal keys, which std::stable_sort does not allow.
    std::stable_sort(shown.begin(), shown.end(), [&](const Entry* a, const Entry* b) {
      return asc ? key(a) < key(b) : key(b) < key(a);
    });
  };
  switch (*sort_column_) {
    case PLAYER:
      by([](const Entry* e) -> const QString& { return e->lower; });
      break;
    case TYPE:
      by([](const Entry* e) -> const QString& { return e->type_text; });
      break;
    case HANDS:
      by([](const Entry* e) { return e->row.hands; });
      break;
    case PROFIT:
      by([](const Entry* e) { return e->row.total_profit; });
      break;
    default: {
      // THREE_BET is column 6 and VPIP column 4, so it reads pcts[2].
      const auto i = static_cast<std::size_t>(*sort_column_ - VPIP);
      // A missing percentage sorts as -1, below a real 0: last in descending order and first in
      // ascending.
      if (i < 5) by([i](const Entry* e) { return e->pcts[i].value_or(-1.0); });
      break;
    }
  }
  return shown;
}

std::optional<PopulationTab::Pooled> PopulationTab::pooled_of(
    const std::vector<const Entry*>& shown) const {
  // Index 0 counts as no type chosen, so there is no pooled row then. The group is made of the
  // players shown, so the search and the minimum of hands narrow it too.
  const int type_index = std::max(0, type_cb_->currentIndex());
  if (type_index == 0 || shown.empty()) return std::nullopt;
  PopulationRow sum;
  QStringList names;
  // Pooled counts, so the percentages are those of the group's hands, not a mean of players.
  for (const Entry* e : shown) {
    // Counts of 10 in 20 and 30 in 180 add up to 40 in 200, or 20%, while the mean of the two
    // players' 50% and 16.7% would be about 33%.
    const PopulationRow& r = e->row;
    sum.hands += r.hands;
    sum.vpip_pfr_opp += r.vpip_pfr_opp;
    sum.vpip += r.vpip;
    sum.pfr += r.pfr;
    sum.three_bet_opp += r.three_bet_opp;
    sum.three_bet += r.three_bet;
    sum.faced_3bet_opp += r.faced_3bet_opp;
    sum.folded_to_3bet += r.folded_to_3bet;
    sum.reached_showdown += r.reached_showdown;
    sum.saw_flop += r.saw_flop;
    sum.won_saw_flop += r.won_saw_flop;
    sum.total_profit += r.total_profit;
    names << e->name;
  }
  const QString label =
      QStringLiteral("\u25c6 All ") + q(TYPE_OPTIONS[static_cast<std::size_t>(type_index)].text) +
      QStringLiteral(" (") +
      QString::fromStdString(base::grouped_int(static_cast<long long>(shown.size()))) +
      QStringLiteral(")");
  sum.name = label.toStdString();
  // entry_of classifies the sums afresh, so the row's type follows from the pooled numbers and not
  // from the chosen option.
  return Pooled{entry_of(sum, label), std::move(names)};
}

// Redraws from the loaded entries and leaves the detail view alone. A selected player who is
// filtered out loses the highlight but stays in selection_, so the highlight returns once the
// filter lets the row through.
void PopulationTab::apply_filters() {
  const std::vector<const Entry*> shown = visible_sorted();
  fill(shown, pooled_of(shown));
  if (selection_) select_row_of(*selection_);
}

// A new column starts in descending order, and each further click on it flips the direction.
void PopulationTab::sort_by(int column) {
  if (sort_column_ == column) {
    sort_ascending_ = !sort_ascending_;
  } else {
    sort_column_ = column;
    sort_ascending_ = false;
  }
  // Set from the tab's own state, so the arrow agrees with the order in which the rows are filled.
  table->horizontalHeader()->setSortIndicator(
      column, sort_ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  apply_filters();
}

// ---- table ------------------------------------------------------------------------------------

int PopulationTab::cell_width(int column, const QString& text, const QFont& font) const {
  // Asks the style for the size of an item cell, so the padding of the style sheet is included,
  // which the bare text width would miss.
  QStyleOptionViewItem option;
  option.initFrom(table);
  option.widget = table;
  // Font and metrics must both follow initFrom, which fills them from the table; without them a
  // bold text would be measured in the table's normal font.
  option.font = font;
  option.fontMetrics = QFontMetrics(font);
  option.text = text;
  // Marks the item as having text; otherwise the style leaves the text out of the size.
  option.features = QStyleOptionViewItem::HasDisplay;
  option.displayAlignment = column == PLAYER ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
  // The grid line takes one pixel of the column, so it is added to the cell's own width.
  const int grid = table->showGrid() ? 1 : 0;
  return table->style()
             ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table)
             .width() +
         grid;
}

// Gives the width each column needs for these entries, in bold for the pooled row. Columns that
// are not measured stay 0, and widen_columns then goes by the header alone.
std::array<int, 9> PopulationTab::needed_widths(const std::vector<const Entry*>& entries,
                                                bool bold) const {
  std::array<int, 9> widths{};
  if (entries.empty()) return widths;
  table->ensurePolished();  // the sheet's font and item padding
  QFont font = table->font();
  font.setBold(bold);
  // Digits stand for the font's widest digit, so a few shapes of text stand for every number:
  // "1,533" and "8,204" need the same room.
  QChar widest = u'0';
  {
    // Finds the widest digit by measuring all ten, as fonts need not draw digits at equal widths.
    const QFontMetrics metrics(font);
    int most = -1;
    for (char16_t d = u'0'; d <= u'9'; ++d)
      if (const int w = metrics.horizontalAdvance(QChar(d)); w > most) {
        most = w;
        widest = QChar(d);
      }
  }
  // Names are elided with the full name in the tooltip, and types are short pills: the player
  // column is fitted only to the pooled row's own label, the type column never.
  for (int c = bold ? PLAYER : HANDS; c <= WWSF; ++c) {
    if (c == TYPE) continue;
    const auto column = static_cast<std::size_t>(c);
    qsizetype longest = 0;
    for (const Entry* e : entries) longest = std::max(longest, e->texts[column].size());
    // A set, so texts of equal shape are measured once: a thousand players with three-digit hand
    // counts cost a single call to cell_width for that shape.
    std::set<QString> shapes;
    for (const Entry* e : entries) {
      const QString& text = e->texts[column];
      // A text one character shorter can still be the wider ("£+999.00" beside "£-1,000.0").
      if (text.size() + 1 < longest) continue;
      QString shape = text;
      for (QChar& ch : shape)
        if (ch.isDigit()) ch = widest;
      shapes.insert(std::move(shape));
    }
    for (const QString& shape : shapes)
      widths[column] = std::max(widths[column], cell_width(c, shape, font));
  }
  return widths;
}

// Columns only ever grow here. A wider column, whether set by the user or by an earlier fill, is
// kept, while one too narrow for its header or its texts is widened at the next fill.
void PopulationTab::widen_columns(const std::array<int, 9>& needed) {
  QHeaderView* head = table->horizontalHeader();
  for (int c = 0; c < static_cast<int>(needed.size()); ++c) {
    const int want = std::max(needed[static_cast<std::size_t>(c)], head->sectionSizeHint(c));
    if (table->columnWidth(c) < want) table->setColumnWidth(c, want);
  }
}

void PopulationTab::fill(const std::vector<const Entry*>& shown,
                         const std::optional<Pooled>& pooled) {
  std::array<int, 9> needed = value_widths_;
  // The pooled row changes with each filter and is bold, so it is measured on every fill and added
  // to the widths kept from the load.
  if (pooled) {
    const std::array<int, 9> pooled_widths = needed_widths({&pooled->entry}, true);
    for (std::size_t c = 0; c < needed.size(); ++c)
      needed[c] = std::max(needed[c], pooled_widths[c]);
  }
  widen_columns(needed);
  // Painting is off until the last line of this method; an early return in between would leave the
  // table frozen.
  table->setUpdatesEnabled(false);
  table->clearContents();
  // The pooled row takes row 0 and moves the players down by one.
  const int offset = pooled ? 1 : 0;
  table->setRowCount(static_cast<int>(shown.size()) + offset);
  // Copies of two set-up items: one allocation per cell for what every cell of a column shares.
  QTableWidgetItem left;
  left.setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QTableWidgetItem centred;
  centred.setTextAlignment(Qt::AlignCenter);
  // setItem hands each new item to the table, which deletes it when the contents are cleared.
  const auto put = [&](int r, const Entry& e) {
    auto* player = new QTableWidgetItem(left);
    player->setText(e.texts[PLAYER]);
    player->setToolTip(e.tip);
    table->setItem(r, PLAYER, player);
    for (int c = TYPE; c < static_cast<int>(e.texts.size()); ++c) {
      auto* item = new QTableWidgetItem(centred);
      item->setText(e.texts[static_cast<std::size_t>(c)]);
      if (c == TYPE) item->setForeground(e.type_color);
      if (c == PROFIT) item->setForeground(e.profit_color);
      table->setItem(r, c, item);
    }
  };
  if (pooled) {
    put(0, pooled->entry);
    // The names serve as data for the detail view and as a mark: on_select takes a row that
    // carries them for the pooled one.
    table->item(0, PLAYER)->setData(NAMES_ROLE, pooled->names);
    const QColor bg{QLatin1String(kit::BG3)};
    const QColor accent{QLatin1String(kit::ACCENT2)};
    for (int c = 0; c < table->columnCount(); ++c) {
      QTableWidgetItem* item = table->item(0, c);
      QFont font = item->font();
      font.setBold(true);
      item->setFont(font);
      item->setBackground(bg);
      // The type and the profit keep the colours that put gave them, since those carry meaning.
      if (c != TYPE && c != PROFIT) item->setForeground(accent);
    }
  }
  // The rows are in place (the view heard of them above); a cell's data needs no notice, as
  // nothing the view keeps depends on it and the table is painted afresh below.
  {
    const QSignalBlocker quiet(table->model());
    int r = offset;
    for (const Entry* e : shown) put(r++, *e);
  }
  table->setUpdatesEnabled(true);
}

// Highlights the first row whose Player text matches exactly, or none. Selecting in code does not
// emit cellClicked, so on_select is not run and the detail view is not loaded again.
void PopulationTab::select_row_of(const QString& text) {
  for (int r = 0; r < table->rowCount(); ++r) {
    if (const QTableWidgetItem* item = table->item(r, PLAYER); item && item->text() == text) {
      table->selectRow(r);
      return;
    }
  }
  table->clearSelection();
}

// Runs after a load to bring the detail view up to the new rows, averages and filters. A selection
// that no longer exists is forgotten, and the detail view is then left as it is.
void PopulationTab::show_selection_again(const std::optional<Pooled>& pooled) {
  if (!selection_) return;
  if (selection_pooled_) {
    if (!pooled) {
      selection_.reset();
      selection_pooled_ = false;
      return;
    }
    // The label contains the number of players, so "(12)" may have become "(14)". The new label
    // must be taken over before the search for the row below.
    selection_ = pooled->entry.name;
    detail->show_villain_group(pooled->names, pooled->entry.name, d_from_, d_to_, stake_,
                               pop_averages_, site_, session_type_);
  } else {
    // Checked against all loaded rows, not the visible ones: a player hidden by a filter is still
    // refreshed in the detail view, just without a highlight.
    if (!rows_.contains(selection_->toStdString())) {
      selection_.reset();
      return;
    }
    detail->show_villain(*selection_, d_from_, d_to_, stake_, pop_averages_, rows_, site_,
                         session_type_);
  }
  select_row_of(*selection_);
}

void PopulationTab::on_select(int row, int /*column*/) {
  const QTableWidgetItem* item = table->item(row, PLAYER);
  if (!item) return;
  selection_ = item->text();
  const QVariant names = item->data(NAMES_ROLE);
  // Only the pooled row has data under NAMES_ROLE, so a valid value tells it from a player even if
  // their texts were alike.
  selection_pooled_ = names.isValid();
  if (selection_pooled_)
    detail->show_villain_group(names.toStringList(), item->text(), d_from_, d_to_, stake_,
                               pop_averages_, site_, session_type_);
  else
    detail->show_villain(item->text(), d_from_, d_to_, stake_, pop_averages_, rows_, site_,
                         session_type_);
}

void PopulationTab::open_insights() {
  // The dialog lives on the stack and exec blocks until it is closed, so it is destroyed on
  // return. It starts with the filters of the last refresh; the search text and the combo filters
  // do not narrow the report.
  PoolInsightsDialog dialog(*db, hero, d_from_, d_to_, stake_, site_, this);
  dialog.exec();
}

}  // namespace quillrake::ui::population
