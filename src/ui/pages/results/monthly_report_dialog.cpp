/*
 * Shows one month's report and lets the user step through the months. Each change of month goes
 * through _refresh(), which empties the body, shows the loading state and hands compute() to the
 * background runner; the outcome arrives in _render() or _on_error(). compute() gets copies of the
 * hero, site and month and touches no widgets. year_ and month_ are the state that the arrows, the
 * title and the next load share.
 */
#include "ui/pages/results/monthly_report_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/iso_datetime.h"
#include "base/money.h"
#include "database/overview_queries.h"
#include "database/poker_database.h"
#include "database/stats_queries.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::pages::results {

namespace reports = core::reports;

namespace {

// Passes the length along because a string_view need not end in a null character.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text tone leaves the switch and takes the final return, which also covers a value outside
// the enumeration.
QString tone_color(reports::Tone tone) {
  switch (tone) {
    case reports::Tone::dim:
      return QLatin1String(kit::DIM);
    case reports::Tone::green:
      return QLatin1String(kit::GREEN);
    case reports::Tone::red:
      return QLatin1String(kit::RED);
    case reports::Tone::orange:
      return QLatin1String(kit::ORANGE);
    case reports::Tone::text:
      break;
  }
  return QLatin1String(kit::TEXT);
}

// A change against the month before as the rich text of its label: one span in its colour.
QString _delta_html(const reports::ToneText& delta) {
  // The text is escaped because the label reads it as HTML: "<5" must arrive as "&lt;5". Giving
  // both arguments in one arg() call keeps a "%1" inside the text from being replaced in turn.
  return QStringLiteral("<span style=\"color:%1\">%2</span>")
      .arg(tone_color(delta.tone), qs(delta.text).toHtmlEscaped());
}

// A plain-text label of `text` in its tone at `size` px.
QLabel* tone_label(const reports::ToneText& text, int size, int weight = 400) {
  QLabel* label = kit::lbl(qs(text.text), size, tone_color(text.tone));
  // 400 is the normal weight, so nothing is added for it. Other weights are appended to the
  // label's own style sheet, which keeps the size and colour set there.
  if (weight != 400)
    label->setStyleSheet(label->styleSheet() + QStringLiteral("font-weight: %1;").arg(weight));
  return label;
}

// A BG3 frame of radius 6 holding `layout` with the given margins.
QFrame* panel(QBoxLayout* layout, int horizontal, int vertical) {
  auto* frame = new QFrame;
  // The style is bound to this object name because QLabel derives from QFrame: a plain QFrame rule
  // would also give every label inside the panel its own background and rounded corners.
  frame->setObjectName(QStringLiteral("reportFrame"));
  frame->setStyleSheet(QStringLiteral("QFrame#reportFrame { background: %1; border-radius: 6px; }")
                           .arg(QLatin1String(kit::BG3)));
  layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
  // The frame takes ownership of the layout and becomes the parent of the widgets in it.
  frame->setLayout(layout);
  return frame;
}

// A dim line of the body.
QLabel* dim_line(std::string_view text, int size = 13) {
  QLabel* label = kit::lbl(qs(text), size, QLatin1String(kit::TEXT), false, true);
  label->setWordWrap(true);
  return label;
}

// Strictly earlier: December 2024 is before January 2025 by its year, and a month is not before
// itself.
bool before(int year, int month, int other_year, int other_month) {
  return year < other_year || (year == other_year && month < other_month);
}

}  // namespace

// The database is used by later background loads, so it must outlive the dialog and any load still
// running. Year and month fall back to today's separately: a year given alone is combined with the
// current month.
MonthlyReportDialog::MonthlyReportDialog(database::PokerDatabase& db, const QString& hero,
                                         const QString& currency,
                                         const std::optional<QString>& site,
                                         std::optional<int> year, std::optional<int> month,
                                         QWidget* parent)
    : QDialog(parent), db_(db), hero_(hero.toStdString()), currency_(currency.toStdString()) {
  if (site) site_ = site->toStdString();
  const base::DateTime now = base::now_local();
  year_ = year.value_or(now.year);
  month_ = month.value_or(now.month);

  setStyleSheet(kit::STYLE);
  setWindowTitle(QStringLiteral("Monthly Performance Report"));
  resize(560, 480);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  auto* nav = new QHBoxLayout();
  back_ = new QPushButton(QStringLiteral("◀"), this);
  back_->setFixedWidth(32);
  month_label_ = kit::lbl(QString(), 14, QLatin1String(kit::TEXT), true);
  month_label_->setAlignment(Qt::AlignCenter);
  forward_ = new QPushButton(QStringLiteral("▶"), this);
  forward_->setFixedWidth(32);
  nav->addWidget(back_);
  nav->addWidget(month_label_, 1);
  nav->addWidget(forward_);
  layout->addLayout(nav);

  status_ = kit::lbl(QStringLiteral("Loading..."), 13, QLatin1String(kit::TEXT), false, true);
  status_->setWordWrap(true);
  layout->addWidget(status_);
  busy_ = new QProgressBar(this);
  busy_->setRange(0, 0);  // no range: it keeps moving
  busy_->setTextVisible(false);
  layout->addWidget(busy_);
  body_ = new QWidget(this);
  body_layout_ = new QVBoxLayout(body_);
  body_layout_->setContentsMargins(0, 0, 0, 0);
  body_layout_->setSpacing(12);
  layout->addWidget(body_);
  layout->addStretch(1);

  connect(back_, &QPushButton::clicked, this, kit::guarded([this] { step_back(); }));
  connect(forward_, &QPushButton::clicked, this, kit::guarded([this] { step_forward(); }));
  // Has to come last, as it uses the arrows, title, status line, progress bar and body layout made
  // above.
  _refresh();
}

void MonthlyReportDialog::step_back() {
  // The old pair is read before either member is assigned, so year and month change together.
  std::tie(year_, month_) = base::previous_month(year_, month_);
  _refresh();
}

void MonthlyReportDialog::step_forward() {
  const base::DateTime now = base::now_local();
  // Tests against the clock again instead of relying on the button's state, which dates from the
  // last refresh. The current month is the last one that can be reached.
  if (!before(year_, month_, now.year, now.month)) return;
  std::tie(year_, month_) = base::next_month(year_, month_);
  _refresh();
}

void MonthlyReportDialog::clear_body() {
  // takeAt() hands over the layout item but not its widget, so the two are released separately.
  // The widget is hidden at once because deleteLater() acts only when control is back in the event
  // loop, and until then it would show along with the new content. Only widgets may be added
  // straight to the body: a bare layout would leave its widgets behind.
  while (QLayoutItem* item = body_layout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

void MonthlyReportDialog::_refresh() {
  const base::DateTime now = base::now_local();
  forward_->setEnabled(before(year_, month_, now.year, now.month));
  month_label_->setText(qs(reports::month_title(year_, month_)));
  clear_body();
  status_->setText(QStringLiteral("Loading..."));
  status_->show();
  busy_->show();
  // Local copies for the background job, which can then run while the arrows change the members.
  // Only the database is shared, through a pointer.
  database::PokerDatabase* database = &db_;
  const std::string hero = hero_;
  const std::optional<std::string> site = site_;
  const int year = year_;
  const int month = month_;
  run_async(
      [database, hero, site, year, month] { return compute(*database, hero, site, year, month); },
      [this](const reports::MonthlyReport& report) { _render(report); },
      [this](const QString& message) { _on_error(message); });
}

// Runs the same three queries for the chosen month and the one before it, then lets
// build_monthly_report() compare them. For March 2025 that means March and February 2025. It works
// from its arguments alone, which lets the background job call it without the dialog.
reports::MonthlyReport MonthlyReportDialog::compute(database::PokerDatabase& db,
                                                    const std::string& hero,
                                                    const std::optional<std::string>& site,
                                                    int year, int month) {
  struct Month {
    reports::OverviewValues overview;
    core::coaching::leak_finder::PositionBreakdown hero;
    core::coaching::leak_finder::PositionBreakdown pool;
  };
  // Every stake; the overview's cash hands, the breakdowns' hands of either game type.
  const auto month_of = [&](int y, int m) {
    const auto [first, last] = base::month_range(y, m);
    // Both scopes take the same dates and site, so the hero's figures and the pool's cover the
    // same period.
    const database::Scope own = database::Scope::of(hero).during(first, last).on_site(site);
    const database::Scope pool = database::Scope::pool_of(hero).during(first, last).on_site(site);
    Month out;
    out.overview = database::hero_overview_query(db, own).values;
    out.hero = database::leak_breakdown(database::position_breakdown_query(db, own));
    out.pool = database::leak_breakdown(database::population_by_position_query(db, pool));
    return out;
  };
  const Month current = month_of(year, month);
  const auto [previous_year, previous_month] = base::previous_month(year, month);
  const Month previous = month_of(previous_year, previous_month);
  // Each kind of value goes in as a pair, this month before the previous one. The breakdowns of
  // hero and pool share a type, so the compiler would not notice a swap.
  return reports::build_monthly_report(year, month, current.overview, previous.overview,
                                       current.hero, previous.hero, current.pool, previous.pool);
}

void MonthlyReportDialog::_render(const reports::MonthlyReport& report) {
  // Counted before the early return, so a month without hands counts as a render too.
  ++renders_;
  status_->hide();
  busy_->hide();
  // Clears again although _refresh() did, so a second result replaces the first instead of being
  // added below it.
  clear_body();
  if (!reports::has_hands(report)) {
    body_layout_->addWidget(dim_line(reports::no_hands_text(report)));
    return;
  }
  const base::ReportingCurrency money(currency_);
  auto* strip = new QHBoxLayout();
  strip->setSpacing(20);
  // Each figure becomes a column of its own: label, value, then the change against the month
  // before.
  for (const reports::HeadlineStat& stat : report.headline) {
    auto* cell = new QVBoxLayout();
    cell->setSpacing(2);
    cell->addWidget(dim_line(stat.label, 10));
    cell->addWidget(tone_label(reports::headline_value_text(stat, money), 16, 600));
    auto* delta = new QLabel(_delta_html(reports::headline_delta_text(stat, money)));
    // Set explicitly so that Qt does not have to guess from the text whether it is HTML.
    delta->setTextFormat(Qt::RichText);
    delta->setStyleSheet(QStringLiteral("font-size: 11px; background: transparent;"));
    cell->addWidget(delta);
    strip->addLayout(cell);
  }
  auto* headline = panel(strip, 16, 12);
  body_layout_->addWidget(headline);
  if (!report.has_previous_month_data)
    body_layout_->addWidget(dim_line(reports::NO_PREVIOUS_MONTH_TEXT));

  // Adds a framed heading and line at the end of the body, so the order of the calls below is the
  // order on screen.
  const auto framed = [this](std::string_view heading, const reports::ToneText& line) {
    auto* lines = new QVBoxLayout();
    lines->addWidget(dim_line(heading, 10));
    QLabel* text = tone_label(line, 13);
    text->setWordWrap(true);
    lines->addWidget(text);
    body_layout_->addWidget(panel(lines, 16, 12));
  };
  framed(reports::LEAK_HEADING, reports::leak_text(report));
  framed(reports::IMPROVEMENT_HEADING, reports::improvement_text(report));
}

// Leaves the month and the arrows as they are, so the user can step on after a failed load; the
// next _refresh() puts the loading text back over the message.
void MonthlyReportDialog::_on_error(const QString& message) {
  status_->setText(qs(reports::report_error_text(message.toStdString())));
  status_->show();
  busy_->hide();
  clear_body();
}

void open_monthly_report(database::PokerDatabase& db, const QString& hero, const QString& currency,
                         const std::optional<QString>& site, QWidget* parent,
                         const std::function<int(QDialog&)>& run) {
  // The dialog lives on the stack and is gone when this function returns, so `run` must not keep
  // the reference it gets. The absent year and month open the report on the current month.
  MonthlyReportDialog dialog(db, hero, currency, site, std::nullopt, std::nullopt, parent);
  // A given `run` takes the place of exec(); an empty function tests false and the dialog opens
  // modally.
  if (run)
    run(dialog);
  else
    dialog.exec();
}

}  // namespace quillrake::ui::pages::results
