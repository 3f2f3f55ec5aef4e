/*
 * Lists the hero's cash sessions or tournaments in one table, with summary tiles for cash, exports
 * and a tilt report. refresh stores the scope and starts a background query; its result reaches
 * render_cash or render_tournament, which keeps the rows and rebuilds the table from them. Table
 * row r is element r of the kept rows, and double-clicks rely on that, so sorting or filtering the
 * table alone would open the wrong entry. Direct database calls on the page's own thread are made
 * under query_lock.
 */
#include "ui/pages/results/sessions_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <mutex>

#include "base/number_text.h"
#include "core/reports/tournament_summary.h"
#include "database/drilldown_queries.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "models/sites.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/guarded.h"
#include "ui/kit/table_export.h"
#include "ui/kit/table_polish.h"
#include "ui/kit/theme.h"
#include "ui/pages/results/log_tournament_result_dialog.h"
#include "ui/pages/results/results_look.h"
#include "ui/pages/results/tilt_report_dialog.h"
#include "ui/pages/results/tournament_texts.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::pages::results {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const QString DASH = QStringLiteral("\u2014");
const QString CASH_TIP = QStringLiteral("Double-click a session to see the hands played in it");
const QString TOURNAMENT_TIP =
    QStringLiteral("Double-click a row to log or edit its finish and payout");
const QString SEP = QStringLiteral("  \u00b7  ");

// A centred cell, in `color` when one is given.
QTableWidgetItem* cell(const QString& text, const char* color = nullptr) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  if (color != nullptr) item->setForeground(QColor(QLatin1String(color)));
  return item;
}

// Zero counts as green here, while the summary's winning count needs a profit above 0.
const char* sign_color(double value) { return value >= 0 ? kit::GREEN : kit::RED; }

// A place or a field size: "—" when absent or 0.
QString place_text(const std::optional<int>& n) {
  if (!n || *n == 0) return DASH;
  return q(base::grouped_int(*n));
}

QString count_text(std::size_t n) { return q(base::fixed(static_cast<double>(n), 0)); }

QString day_text(const base::Date& d) { return q(base::format_date(d)); }

}  // namespace

// Builds the page from top to bottom: header buttons, empty state, summary tiles, table. No data
// is read until refresh gives the page a database.
SessionsTab::SessionsTab(QWidget* parent) : QWidget(parent) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(20, 20, 20, 20);
  page->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->addWidget(kit::lbl(QStringLiteral("SESSIONS"), 11, kit::TEXT, false, true));
  header->addStretch(1);
  csv_button_ = kit::secondary(new QPushButton(QStringLiteral("Export to CSV...")));
  pdf_button_ = kit::secondary(new QPushButton(QStringLiteral("Export to PDF...")));
  pdf_button_->setToolTip(
      QStringLiteral("A printable summary \u2014 for your own tax/accounting records"));
  tilt_button_ = new QPushButton(QStringLiteral("Tilt Report..."));
  tilt_button_->setToolTip(QStringLiteral("Does your VPIP shift in the minutes after a big loss?"));
  for (QPushButton* b : {csv_button_, pdf_button_, tilt_button_}) {
    b->setCursor(Qt::PointingHandCursor);
    header->addWidget(b);
  }
  connect(csv_button_, &QPushButton::clicked, this, kit::guarded([this] { _export_csv(); }));
  connect(pdf_button_, &QPushButton::clicked, this, kit::guarded([this] { _export_pdf(); }));
  connect(tilt_button_, &QPushButton::clicked, this,
          kit::guarded([this] { _on_tilt_report_clicked(); }));
  // The default opener reads run_dialog_ when it is called, not now, so a runner set after
  // construction is still used.
  tilt_ = [this](QWidget* over, database::PokerDatabase& db, const QString& hero,
                 const base::Date& d_from, const base::Date& d_to,
                 const std::optional<QString>& stake, const std::optional<QString>& site) {
    open_tilt_report(db, hero, d_from, d_to, stake, site, over, run_dialog_);
  };
  page->addLayout(header);

  empty_ = new kit::EmptyState(
      QStringLiteral("sessions"), QStringLiteral("No sessions match these filters"), QString(),
      {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }}});
  // Stays hidden until a load comes back empty; the render methods then set the wording for cash
  // or for tournaments.
  empty_->hide();
  page->addWidget(empty_);

  strip_ = new QWidget;
  auto* tiles = new QHBoxLayout(strip_);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(10);
  for (const QString& title : TILE_TITLES) {
    auto* tile = new QFrame;
    // The name confines the sheet to the tile itself. QLabel is a QFrame too, so a plain QFrame
    // rule would also draw the border and background around the labels inside.
    tile->setObjectName(QStringLiteral("sumTile"));
    tile->setStyleSheet(QStringLiteral("QFrame#sumTile { background: %1; border: 1px solid %2;"
                                       " border-radius: 8px; }")
                            .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER)));
    auto* lines = new QVBoxLayout(tile);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(2);
    lines->addWidget(kit::lbl(title, 10, kit::TEXT, false, true));
    QLabel* value = kit::lbl(DASH, 16, kit::TEXT, true);
    value->setStyleSheet(value_style(kit::TEXT));
    lines->addWidget(value);
    // Kept by title, the key _fill_summary uses to find the label again.
    tiles_[title] = value;
    tiles->addWidget(tile, 1);
  }
  page->addWidget(strip_);

  table_ = new QTableWidget;
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(32);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setAlternatingRowColors(true);
  table_->setToolTip(CASH_TIP);
  table_->setItemDelegate(new kit::RowPolishDelegate(table_));
  // Gives the table its cash headings before the first load arrives.
  reset_table(CASH_COLUMNS, 0);
  connect(table_, &QTableWidget::cellDoubleClicked, this,
          kit::guarded([this](int row, int column) { on_double_click(row, column); }));
  page->addWidget(table_, 1);
}

SessionsTab::~SessionsTab() = default;

void SessionsTab::refresh(database::PokerDatabase& db, const QString& hero,
                          const base::Date& d_from, const base::Date& d_to, const QString& currency,
                          const std::optional<QString>& stake, const std::optional<QString>& site,
                          const QString& game_type) {
  // The arguments may be references into scope_ itself, as when _on_log_result_clicked reloads.
  // The temporary copies them all before the assignment, so they still hold the same values
  // afterwards.
  scope_ = ResultsScope{&db, hero, d_from, d_to, currency, stake, site, game_type};
  money_ = base::ReportingCurrency(currency.toStdString());
  const bool tournament = game_type == QStringLiteral("tournament");
  // The button and the tiles switch at once, but the rows and showing_tournaments_ change only
  // when the load is delivered.
  tilt_button_->setVisible(!tournament);
  strip_->setVisible(!tournament);
  // The worker gets this pointer and its own copy of the scope, so a later refresh can replace
  // scope_ while the query runs. The database has to outlive the query.
  database::PokerDatabase* database = &db;
  if (tournament) {
    table_->setToolTip(TOURNAMENT_TIP);
    // Tournaments are not kept apart by stake.
    run_async(
        [database, scope = scope_.rows_at_every_stake()] {
          return database::tournament_list_query(*database, scope);
        },
        [this](std::vector<database::TournamentRow> rows) { render_tournament(std::move(rows)); });
    return;
  }
  table_->setToolTip(CASH_TIP);
  run_async(
      [database, scope = scope_.rows()] { return database::sessions_query(*database, scope); },
      [this](std::vector<database::SessionRow> rows) { render_cash(std::move(rows)); });
}

// Tells a filter that matches nothing from a database without hands: only the first gets the
// "widen the filter" message. Before the first refresh there is no database and the answer is
// false.
bool SessionsTab::database_has_hands() const {
  if (scope_.db == nullptr) return false;
  // Waits here, on the calling thread, while another thread holds the lock.
  const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
  return scope_.db->hand_count() > 0;
}

void SessionsTab::reset_table(const QStringList& columns, int rows) {
  // Dropping to no rows deletes the old items first. Without it, cells of the previous view would
  // stay in place when the table goes from tournament columns to cash columns or back.
  table_->setRowCount(0);
  table_->setColumnCount(static_cast<int>(columns.size()));
  table_->setHorizontalHeaderLabels(columns);
  table_->setRowCount(rows);
}

// Stores the rows before anything else, because _fill_summary, the double-click and the PDF
// subtitle all read cash_rows_. An empty result from a database without hands leaves the empty
// state hidden and the table blank.
void SessionsTab::render_cash(std::vector<database::SessionRow> rows) {
  cash_rows_ = std::move(rows);
  showing_tournaments_ = false;
  if (cash_rows_.empty() && database_has_hands()) {
    empty_->set_content(
        QStringLiteral("No sessions match these filters"),
        QStringLiteral(
            "No sessions match the current Period / Stakes / Site filter \u2014 try widening it."),
        {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }}});
    empty_->show();
  } else {
    empty_->hide();
  }
  _fill_summary();

  // Repainting is held back while the cells are filled and must be switched on again at the end,
  // or the table stays frozen.
  table_->setUpdatesEnabled(false);
  reset_table(CASH_COLUMNS, static_cast<int>(cash_rows_.size()));
  for (int r = 0; r < static_cast<int>(cash_rows_.size()); ++r) {
    const database::SessionRow& s = cash_rows_[static_cast<std::size_t>(r)];
    table_->setItem(r, 0, cell(q(s.day)));
    // The label is the site's text: an item shows it as plain text.
    table_->setItem(r, 1, cell(s.stakes_label ? q(*s.stakes_label) : DASH));
    table_->setItem(r, 2, cell(q(base::grouped_int(s.hands))));
    table_->setItem(r, 3,
                    cell(q(money_.text(s.profit, {.with_plus = true})), sign_color(s.profit)));
    table_->setItem(r, 4, cell(q(base::signed_fixed(s.bb100, 2)), sign_color(s.bb100)));
    table_->setItem(r, 5, cell(q(base::signed_fixed(s.ev_bb100, 2)), sign_color(s.ev_bb100)));
    table_->setItem(r, 6, cell(q(base::fixed(s.hours, 1)) + QLatin1Char('h')));
  }
  table_->setUpdatesEnabled(true);
}

void SessionsTab::_fill_summary() {
  // Besides showing dashes, this early return keeps the winning percentage below from dividing by
  // zero sessions. The sheet is reset as well, since an earlier load may have left a value green
  // or red.
  if (cash_rows_.empty()) {
    for (const auto& [title, value] : tiles_) {
      value->setText(DASH);
      value->setStyleSheet(value_style(kit::TEXT));
    }
    return;
  }
  long long hands = 0;
  long long winning = 0;
  double profit = 0.0;
  double weighted = 0.0;
  double hours = 0.0;
  for (const database::SessionRow& s : cash_rows_) {
    hands += s.hands;
    profit += s.profit;
    // A break-even session is not a winning one. With 3 winning sessions out of 4 the tile reads
    // "75%  (3)".
    if (s.profit > 0) ++winning;
    // Weights each session's rate by its hands. 100 hands at +10 and 300 hands at -2 give 1000 -
    // 600 = 400, and 400 / 400 hands is +1; a plain average of the two rates would say +4.
    weighted += s.bb100 * static_cast<double>(s.hands);
    hours += s.hours;
  }
  // Sessions may add up to no hands, in which case the rate is 0 instead of a division by zero.
  const double bb100 = hands == 0 ? 0.0 : weighted / static_cast<double>(hands);
  const auto sessions = static_cast<long long>(cash_rows_.size());
  // Figures are matched to tiles by their position in TILE_TITLES, so reordering that list means
  // reordering the calls below. The lookup throws for a title that has no tile.
  const auto set = [&](const QString& title, const QString& text, const char* color) {
    QLabel* value = tiles_.at(title);
    value->setText(text);
    value->setStyleSheet(value_style(QLatin1String(color)));
  };
  set(TILE_TITLES[0], q(base::grouped_int(sessions)), kit::TEXT);
  set(TILE_TITLES[1],
      q(base::fixed(100.0 * static_cast<double>(winning) / static_cast<double>(sessions), 0)) +
          QStringLiteral("%  (") + q(base::grouped_int(winning)) + QLatin1Char(')'),
      kit::TEXT);
  set(TILE_TITLES[2], q(money_.text(profit, {.with_plus = true})), sign_color(profit));
  set(TILE_TITLES[3], q(base::signed_fixed(bb100, 2)), sign_color(bb100));
  set(TILE_TITLES[4], q(base::grouped(hours, 1)) + QLatin1Char('h'), kit::TEXT);
}

// Follows the steps of render_cash without a summary. cash_rows_ keeps its old content, so
// showing_tournaments_ decides which rows clicks and the PDF export use.
void SessionsTab::render_tournament(std::vector<database::TournamentRow> rows) {
  tournament_rows_ = std::move(rows);
  showing_tournaments_ = true;
  if (tournament_rows_.empty() && database_has_hands()) {
    empty_->set_content(
        QStringLiteral("No tournaments match these filters"),
        QStringLiteral(
            "No tournament hands match the current Period / Site filter \u2014 try widening it."),
        {{QStringLiteral("Change period"), [this] { kit::open_period_picker(this); }}});
    empty_->show();
  } else {
    empty_->hide();
  }

  table_->setUpdatesEnabled(false);
  reset_table(TOURNAMENT_COLUMNS, static_cast<int>(tournament_rows_.size()));
  for (int r = 0; r < static_cast<int>(tournament_rows_.size()); ++r) {
    const database::TournamentRow& t = tournament_rows_[static_cast<std::size_t>(r)];
    // A payout is what makes a result count as logged. A payout of 0 is therefore logged: it is
    // shown as an amount without colour, and the last column offers "Edit".
    const bool logged = t.payout.has_value();
    // Keeps the first ten characters, the day of a stamp such as "2024-03-09 21:15"; a shorter
    // text is kept whole.
    table_->setItem(r, 0, cell(t.last_played_at ? q(t.last_played_at->substr(0, 10)) : QString()));
    table_->setItem(r, 1, cell(t.source ? q(models::site_label(*t.source)) : QString()));
    table_->setItem(r, 2, cell(q(t.tournament_id)));
    table_->setItem(r, 3, cell(q(base::grouped_int(t.hand_count))));
    table_->setItem(r, 4, cell(buy_in_text(t.buy_in, tournament_currency(t))));
    table_->setItem(r, 5, cell(place_text(t.field_size)));
    table_->setItem(r, 6, cell(place_text(t.finish_position)));
    // The payout is written in its own currency through payout_currency, not in the page's
    // reporting currency as cash profit is.
    table_->setItem(r, 7,
                    logged ? cell(q(base::money_text(payout_currency(t), *t.payout)),
                                  *t.payout > 0 ? kit::GREEN : nullptr)
                           : cell(DASH));
    // A tournament can have no ROI, and then gets a dash; an ROI of 0 is a real value and is drawn
    // green.
    const std::optional<double> roi = core::reports::tournament_roi_pct(tournament_entry(t));
    table_->setItem(r, 8,
                    roi ? cell(q(base::signed_fixed(*roi, 0)) + QLatin1Char('%'), sign_color(*roi))
                        : cell(DASH));
    // This text is only a prompt: a double-click on any column of the row opens the form.
    table_->setItem(r, 9,
                    logged ? cell(QStringLiteral("Edit \u270e"), kit::DIM)
                           : cell(QStringLiteral("Log Result \u203a")));
  }
  table_->setUpdatesEnabled(true);
}

// The column is ignored. The row is checked against the list now on show, because it indexes the
// kept rows directly.
void SessionsTab::on_double_click(int row, int) {
  if (scope_.db == nullptr || row < 0) return;
  if (showing_tournaments_) {
    if (row < static_cast<int>(tournament_rows_.size())) _on_log_result_clicked(row);
    return;
  }
  if (row >= static_cast<int>(cash_rows_.size())) return;
  const database::SessionRow session = cash_rows_[static_cast<std::size_t>(row)];
  // An empty site means every site, so it is passed on as absent. The stake comes from the
  // session's own label, not from the filter.
  std::optional<std::string> site;
  if (scope_.site && !scope_.site->isEmpty()) site = scope_.site->toStdString();
  std::vector<models::HandListRow> hands;
  {
    // The lock covers the query alone and is released before the hand list window opens.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    hands = database::hands_for_session_query(*scope_.db, scope_.hero.toStdString(), session.day,
                                              session.stakes_label, site);
  }
  const std::string title =
      session.day + " \u00b7 " + session.stakes_label.value_or("Unknown stakes");
  web::hand_list_web::open_hand_list_window(hands, *scope_.db, scope_.hero.toStdString(), title,
                                            money_.symbol());
}

void SessionsTab::_on_log_result_clicked(int row) {
  // A copy: a load delivered while the form is open replaces the rows.
  const database::TournamentRow t = tournament_rows_[static_cast<std::size_t>(row)];
  // Keeps the database that was in scope when the form opened, so the result is written there even
  // if a refresh changes scope_ in the meantime.
  const ResultsScope at = scope_;
  std::optional<database::TournamentResult> existing;
  // Only a row with a payout hands an existing result to the form; otherwise the form is opened
  // with none.
  if (t.payout)
    existing = database::TournamentResult{t.finish_position, t.field_size, t.payout, t.currency};
  LogTournamentResultDialog dialog(q(t.tournament_id), t.buy_in, t.fee, tournament_currency(t),
                                   existing, this);
  // A runner set in run_dialog_ takes the place of exec() and must return the dialog's result
  // code. Anything but Accepted leaves the database untouched.
  const int result = run_dialog_ ? run_dialog_(dialog) : dialog.exec();
  if (result != QDialog::Accepted || at.db == nullptr) return;
  const LogTournamentResultDialog::Values v = dialog.result_values();
  {
    // Held only for the write, and released before the reload below starts its query.
    const std::lock_guard<std::recursive_mutex> lock(database::query_lock());
    at.db->set_tournament_result(t.tournament_id, v.finish_position, v.field_size, v.payout,
                                 dialog.payout_currency());
  }
  // Reloads the scope the page has now, not the copy in `at`, so a filter changed while the form
  // was open is kept.
  refresh(*scope_.db, scope_.hero, scope_.d_from, scope_.d_to, scope_.currency, scope_.stake,
          scope_.site, scope_.game_type);
}

// Totals come from the kept rows, the same ones the table was filled from, not from the tiles'
// texts. The cash line ends with the profit; the tournament line stops at the number of hands.
QString SessionsTab::pdf_subtitle() const {
  QString text = scope_.hero + SEP + day_text(scope_.d_from) + QStringLiteral(" to ") +
                 day_text(scope_.d_to) + SEP;
  if (showing_tournaments_) {
    long long hands = 0;
    for (const database::TournamentRow& t : tournament_rows_) hands += t.hand_count;
    return text + count_text(tournament_rows_.size()) + QStringLiteral(" tournament(s)") + SEP +
           q(base::grouped_int(hands)) + QStringLiteral(" hands");
  }
  long long hands = 0;
  double profit = 0.0;
  for (const database::SessionRow& s : cash_rows_) {
    hands += s.hands;
    profit += s.profit;
  }
  return text + count_text(cash_rows_.size()) + QStringLiteral(" session(s)") + SEP +
         q(base::grouped_int(hands)) + QStringLiteral(" hands") + SEP +
         q(money_.text(profit, {.with_plus = true}));
}

// Writes whichever view the table shows, with the same suggested file name for both.
void SessionsTab::_export_csv() {
  kit::export_table_to_csv(table_, this, QStringLiteral("sessions.csv"));
}

void SessionsTab::_export_pdf() {
  // Asks what was last drawn, not scope_.game_type, which is already the new one while a load is
  // on its way. Title, subtitle and file name thus fit the table's rows.
  if (showing_tournaments_) {
    kit::export_table_to_pdf(table_, this, QStringLiteral("Quillrake Tournament Summary"),
                             pdf_subtitle(), QStringLiteral("tournament_summary.pdf"));
  } else {
    kit::export_table_to_pdf(table_, this, QStringLiteral("Quillrake Session Summary"),
                             pdf_subtitle(), QStringLiteral("session_summary.pdf"));
  }
}

void SessionsTab::_on_tilt_report_clicked() {
  // Does nothing before the first refresh or when the opener has been set to an empty function.
  if (scope_.db == nullptr || !tilt_) return;
  tilt_(this, *scope_.db, scope_.hero, scope_.d_from, scope_.d_to, scope_.stake, scope_.site);
}

}  // namespace quillrake::ui::pages::results
