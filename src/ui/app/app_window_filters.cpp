// The filter bar of the main window: its layout and the cascade period -> sites -> stakes ->
// pages.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "base/number_text.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "models/sites.h"
#include "ui/app/app_window.h"
#include "ui/app/custom_range_dialog.h"
#include "ui/app/game_type_toggle.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/population/population_tab.h"
#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/sessions_tab.h"
#include "ui/pages/stats/stats_tab.h"

namespace quillrake::ui::app {

namespace {

// This text is both the first entry of its combo and the mark for "no filter": apply_filters
// compares the shown text with it, as _current_site does with the one below, and passes on an
// empty optional.
const QString ALL_STAKES = QStringLiteral("All Stakes");
const QString ALL_SITES = QStringLiteral("All Sites");

// A string_view need not end in a zero byte, so the length goes along with the pointer.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* dim(const QString& text) { return kit::lbl(text, 13, kit::TEXT, false, true); }

// Replaces the items without a signal, keeping the shown text when it is still listed.
void refill(QComboBox* combo, const QString& first, const QStringList& items) {
  // Clearing and filling change the current text several times, and each change would run the
  // connected slot and start queries on a half-filled list. The block lasts until the function
  // returns, so the callers start the next step themselves.
  const QSignalBlocker block(combo);
  const QString previous = combo->currentText();
  combo->clear();
  combo->addItem(first);
  combo->addItems(items);
  // findText gives -1 for a text that is no longer listed, and index 0 is then the "All" entry.
  // With "A" shown and new items B and C, the combo falls back to first; with A and B it stays on
  // A.
  const int again = combo->findText(previous);
  combo->setCurrentIndex(again >= 0 ? again : 0);
}

}  // namespace

// Creates the widgets, fills them, lays them out and connects them last, so that no slot runs
// while the bar is still being built. The site and stakes lists hold just their "All" entry until
// the first query results arrive.
QWidget* AppWindow::build_filter_bar() {
  filter_bar_ = new QWidget();
  filter_bar_->setObjectName(QStringLiteral("filter_bar"));
  filter_bar_->setStyleSheet(QStringLiteral("QWidget#filter_bar { background: transparent; }"));
  filter_bar_->setFixedHeight(52);
  auto* row = new QHBoxLayout(filter_bar_);
  row->setContentsMargins(24, 0, 24, 0);
  row->setSpacing(12);

  period_cb_ = new QComboBox(filter_bar_);
  period_cb_->setObjectName(QStringLiteral("period_cb"));
  for (std::string_view period : PERIODS) period_cb_->addItem(qs(period));
  period_cb_->addItem(qs(CUSTOM_RANGE_LABEL));
  // A combo that cannot be edited accepts only a listed text, so this has to follow the adding of
  // the periods.
  period_cb_->setCurrentText(qs(DEFAULT_PERIOD));
  // Every period at once: a scrolling list of twelve hides the custom range below the fold.
  period_cb_->setMaxVisibleItems(period_cb_->count());
  stakes_cb_ = new QComboBox(filter_bar_);
  stakes_cb_->setObjectName(QStringLiteral("stakes_cb"));
  stakes_cb_->addItem(ALL_STAKES);
  site_cb_ = new QComboBox(filter_bar_);
  site_cb_->setObjectName(QStringLiteral("site_cb"));
  site_cb_->addItem(ALL_SITES);
  game_type_toggle_ = new GameTypeToggle(filter_bar_);
  game_type_toggle_->setObjectName(QStringLiteral("game_type_toggle"));
  info_lbl_ = dim(QString());
  refresh_btn_ = new QPushButton(QStringLiteral("↻ Refresh"), filter_bar_);
  refresh_btn_->setObjectName(QStringLiteral("refresh_btn"));
  refresh_btn_->setFixedHeight(28);
  refresh_btn_->setCursor(Qt::PointingHandCursor);
  refresh_btn_->setToolTip(QStringLiteral("Refresh (Ctrl+R)"));
  refresh_btn_->setStyleSheet(
      QStringLiteral("QPushButton#refresh_btn { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: 4px; padding: 0px 12px; }"
                     "QPushButton#refresh_btn:hover { border-color: %4; }"
                     "QPushButton#refresh_btn:disabled { color: #888; }")
          .arg(QLatin1String(kit::BG2), QLatin1String(kit::TEXT), QLatin1String(kit::BORDER),
               QLatin1String(kit::GREEN)));

  row->addWidget(dim(QStringLiteral("Period")));
  row->addWidget(period_cb_);
  row->addSpacing(8);
  row->addWidget(dim(QStringLiteral("Stakes")));
  row->addWidget(stakes_cb_);
  row->addSpacing(8);
  row->addWidget(dim(QStringLiteral("Site")));
  row->addWidget(site_cb_);
  row->addSpacing(8);
  row->addWidget(dim(QStringLiteral("Game")));
  row->addWidget(game_type_toggle_);
  row->addStretch(1);
  row->addWidget(info_lbl_);
  row->addSpacing(12);
  row->addWidget(refresh_btn_);

  // Unlike currentTextChanged, activated also comes when the player picks the entry already shown,
  // which lets a second pick of the custom range open its dialog again.
  connect(period_cb_, &QComboBox::activated, this,
          kit::guarded([this](int) { _on_period_changed(); }));
  connect(stakes_cb_, &QComboBox::currentTextChanged, this,
          kit::guarded([this](const QString&) { apply_filters(); }));
  connect(site_cb_, &QComboBox::currentTextChanged, this,
          kit::guarded([this](const QString&) { _on_site_changed(); }));
  connect(game_type_toggle_, &GameTypeToggle::changed, this,
          kit::guarded([this](const QString&) { _on_game_type_changed(); }));
  return filter_bar_;
}

// Starts the cascade. The combo already shows the new choice here, while last_period_text_ still
// holds the one before it, to go back to when the dialog is cancelled.
void AppWindow::_on_period_changed() {
  const QString text = period_cb_->currentText();
  if (text == qs(CUSTOM_RANGE_LABEL)) {
    // The dialog opens on the custom range accepted last, or on the default period's days when
    // there has been none.
    const DayRange start = custom_range_ ? *custom_range_ : date_range(DEFAULT_PERIOD);
    CustomRangeDialog dialog(start.first, start.second, this);
    if (dialog.exec() != QDialog::Accepted) {
      // Setting the text back is no player's choice: it emits no activated.
      period_cb_->setCurrentText(last_period_text_);
      return;
    }
    // Stored before _current_date_range is called below, which reads it for the custom label.
    custom_range_ = dialog.selected_range();
  }
  last_period_text_ = text;
  const DayRange range = _current_date_range();
  // The query gets a pointer to the database and copies of the name and range, so it reads no
  // widget and no other member of the window while it runs.
  database::PokerDatabase* database = &db;
  const std::string who = hero.toStdString();
  run_async(
      [database, who, range] {
        return database::available_sites_query(
            *database, database::Scope::of(who).during(range.first, range.second));
      },
      [this](const std::vector<std::string>& sources) { _on_sites_loaded(sources); });
}

DayRange AppWindow::_current_date_range() const {
  const QString period = period_cb_->currentText();
  // The label alone names no days, so the custom range counts only once one has been accepted.
  if (period == qs(CUSTOM_RANGE_LABEL) && custom_range_) return *custom_range_;
  return date_range(period.toStdString());
}

// Gives the site key for the queries, or nothing for all sites. The combo shows labels made by
// site_label, so the shown text has to be turned back into a key first.
std::optional<std::string> AppWindow::_current_site() const {
  const QString shown = site_cb_->currentText();
  if (shown.isEmpty() || shown == ALL_SITES) return std::nullopt;
  return models::site_value(shown.toStdString());
}

QString AppWindow::_current_game_type() const { return game_type_toggle_->value(); }

// A site missing from the new period drops to "All Sites" inside refill, which sends no signal;
// the stakes are therefore reloaded explicitly, after the refill, so that they are read for the
// site now shown.
void AppWindow::_on_sites_loaded(const std::vector<std::string>& sources) {
  QStringList labels;
  for (const std::string& key : sources) labels << qs(models::site_label(key));
  refill(site_cb_, ALL_SITES, labels);
  _reload_stakes();
}

void AppWindow::_on_site_changed() { _reload_stakes(); }

void AppWindow::_on_game_type_changed() { _reload_stakes(); }

// Every change of period, site or game type passes through here. The filters are read from the
// widgets before the query starts, and the pages refresh only when its result reaches
// _on_stakes_loaded.
void AppWindow::_reload_stakes() {
  const DayRange range = _current_date_range();
  const std::optional<std::string> site = _current_site();
  const std::string game_type = _current_game_type().toStdString();
  database::PokerDatabase* database = &db;
  const std::string who = hero.toStdString();
  run_async(
      [database, who, range, site, game_type] {
        return database::available_stakes_query(*database, database::Scope::of(who)
                                                               .during(range.first, range.second)
                                                               .on_site(site)
                                                               .of_type(game_type));
      },
      [this](const std::vector<std::string>& stakes) { _on_stakes_loaded(stakes); });
}

void AppWindow::_on_stakes_loaded(const std::vector<std::string>& stakes) {
  QStringList labels;
  for (const std::string& s : stakes) labels << QString::fromStdString(s);
  refill(stakes_cb_, ALL_STAKES, labels);
  // Last step of the cascade. refill has silenced the combo, so the pages would keep the old
  // filters without this call.
  apply_filters();
}

// The header counts the hands of the game type alone; period, site and stakes do not change it.
// The inner block gives up the query lock before the label is touched.
void AppWindow::_update_header_hands_label(const QString& game_type) {
  long long count = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    count = db.hand_count(game_type.toStdString());
  }
  header_hands_lbl_->setText(hands_text(count));
}

// Reads the filters as shown and refreshes the pages, without reloading the site or stakes lists.
// The stakes combo calls it directly, and so do the settings and the stats rebuild.
void AppWindow::apply_filters() {
  // A stakes query can still deliver its result while the window is closing; the pages must not
  // start new work then.
  if (closing_) return;
  const DayRange range = _current_date_range();
  info_lbl_->setText(QString::fromStdString(base::format_date(range.first)) +
                     QStringLiteral(" → ") +
                     QString::fromStdString(base::format_date(range.second)));
  const QString stake_text = stakes_cb_->currentText();
  std::optional<QString> stake;
  if (!stake_text.isEmpty() && stake_text != ALL_STAKES) stake = stake_text;
  std::optional<QString> site;
  if (const auto key = _current_site()) site = QString::fromStdString(*key);
  const QString game_type = _current_game_type();
  _update_header_hands_label(game_type);

  // All five pages get the same range, stake, site and game type, so they agree with each other;
  // an empty stake or site means no restriction.
  tab_overview_->refresh(db, hero, range.first, range.second, currency, stake, site, game_type);
  tab_sessions_->refresh(db, hero, range.first, range.second, currency, stake, site, game_type);
  tab_stats_->refresh(db, hero, range.first, range.second, currency, stake, site, game_type);
  tab_population_->refresh(range.first, range.second, stake, site, game_type);
  tab_data_analysis_->refresh(range.first, range.second, stake, site, game_type);
}

}  // namespace quillrake::ui::app
