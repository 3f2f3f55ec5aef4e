/*
 * Assembles a two-column page of sample widgets from fixed figures and then sets its moving parts
 * going. Small builders each return a holder widget, which kit_pieces puts into the left or right
 * column. replay_motion finds what it animates by searching the finished page, the pill row by its
 * object name and the bars by their type, so it keeps no state of its own and can be called again
 * at any time after the page is built. The table's sideways scroll and the pill row's rebuilds are
 * posted to the event loop instead of running at once.
 */
#include "pieces.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "core/analysis/stat_registry.h"
#include "graph_piece.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/leak_rows.h"
#include "ui/kit/motion.h"
#include "ui/kit/pill_tabs.h"
#include "ui/kit/table_export.h"
#include "ui/kit/table_polish.h"
#include "ui/kit/theme.h"

namespace kit = quillrake::ui::kit;
namespace analysis = quillrake::core::analysis;

namespace gallery {

namespace {

QLabel* heading(const char* text) { return kit::lbl(QString::fromUtf8(text), 13, kit::TEXT, true); }

QWidget* stat_cards() {
  auto* holder = new QWidget;
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  const auto& reg = analysis::STAT_REGISTRY_BY_ID;
  struct Card {
    const char* id;
    std::optional<double> value;
    std::optional<long long> sample;
    bool compact;
  };
  // The rows differ in the cases they cover: one stat at three values and sample sizes, a negative
  // and a zero rate, cards without a sample, and "pfr" with a sample but no value. The last four
  // are the compact ones.
  const std::vector<Card> cards = {
      {"vpip", 24.0, 1234, false},         {"vpip", 27.5, 19, false},
      {"vpip", 31.0, 40, false},           {"bb100", -3.2, std::nullopt, false},
      {"bb100", 0.0, std::nullopt, false}, {"total_af", 2.75, std::nullopt, false},
      {"squeeze", 6.4, 12, true},          {"pfr", std::nullopt, 5, true},
      {"wtsd", 29.0, 880, true},           {"three_bet", 11.0, 300, true},
  };
  int i = 0;
  // The callback given to each card is empty, so choosing a stat here leads nowhere.
  for (const Card& card : cards) {
    QFrame* frame = kit::make_stat_card(
        reg.at(card.id), card.value, {}, [](const analysis::StatEntry&) {}, card.sample,
        card.compact);
    // Five cards to a row: the eighth, "pfr", has i = 7 and lands in row 1, column 2.
    grid->addWidget(frame, i / 5, i % 5);
    ++i;
  }
  return holder;
}

QWidget* compare_and_metrics() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addLayout(kit::compare_row(QStringLiteral("You"), 0.375, 0.6, kit::RED));
  column->addLayout(kit::compare_row(QStringLiteral("Pool"), 0.21, 0.6, kit::DIM));
  // The three rows pass the same 0.6, and only this one's value, 0.8, lies above it, so it shows
  // how such a row is drawn.
  column->addLayout(kit::compare_row(QStringLiteral("Over the top"), 0.8, 0.6, kit::GREEN));
  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(8);
  boxes->addWidget(
      kit::metric_box(QStringLiteral("+4.20"), QStringLiteral("bb/100 gained"), kit::GREEN));
  boxes->addWidget(kit::metric_box(QStringLiteral("1,284"), QStringLiteral("hands")));
  boxes->addWidget(kit::icon_button(QStringLiteral("i"), QStringLiteral("Explain"), false, true));
  boxes->addWidget(kit::icon_button(QStringLiteral("\u2630"), QStringLiteral("List"), true));
  boxes->addWidget(kit::study_icon_button(QStringLiteral("Study this")));
  boxes->addWidget(kit::grid_icon_button(QStringLiteral("Range grid")));
  boxes->addStretch(1);
  column->addLayout(boxes);
  return holder;
}

// A By Position table: chips in the frozen first column, a totals row, scrolled sideways.
QTableWidget* position_table() {
  const QStringList header = {QStringLiteral("Position"),   QStringLiteral("Hands"),
                              QStringLiteral("BB/100"),     QStringLiteral("VPIP"),
                              QStringLiteral("PFR"),        QStringLiteral("3-Bet"),
                              QStringLiteral("Fold 3-Bet"), QStringLiteral("Steal"),
                              QStringLiteral("WTSD"),       QStringLiteral("W$SD")};
  // Every row needs as many cells as the header has labels, because the fill loop below indexes by
  // header column; a stat that does not apply is an empty string. The Total row is typed in, not
  // computed, and must stay last. Its 7,274 is the sum of the six Hands cells, and its -1.53 is
  // the plain mean of the six rates (-9.20 / 6), so a changed cell means redoing it by hand.
  const std::vector<QStringList> rows = {
      {"UTG", "1,204", "+3.10", "14.2%", "12.9%", "5.1%", "61.0%", "", "27.4%", "52.0%"},
      {"MP", "1,187", "+5.40", "18.0%", "15.8%", "6.0%", "57.5%", "", "28.1%", "53.3%"},
      {"CO", "1,230", "+9.85", "25.3%", "21.7%", "7.9%", "55.0%", "34.0%", "28.9%", "54.2%"},
      {"BTN", "1,251", "+18.20", "41.8%", "33.0%", "9.4%", "48.1%", "46.2%", "30.0%", "55.1%"},
      {"SB", "1,199", "-14.70", "30.2%", "22.4%", "11.2%", "50.0%", "38.8%", "29.5%", "49.8%"},
      {"BB", "1,203", "-31.05", "34.0%", "9.8%", "12.0%", "44.0%", "", "33.2%", "47.0%"},
      {"Total", "7,274", "-1.53", "27.3%", "19.3%", "8.6%", "52.6%", "39.7%", "29.5%", "51.9%"}};
  auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(header.size()));
  table->setHorizontalHeaderLabels(header);
  table->verticalHeader()->hide();
  table->setAlternatingRowColors(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < header.size(); ++c) {
      auto* item = new QTableWidgetItem(rows[static_cast<size_t>(r)][c]);
      item->setTextAlignment(Qt::AlignCenter);
      table->setItem(r, c, item);
    }
    table->setRowHeight(r, 38);
  }
  table->setColumnWidth(0, 110);
  for (int c = 1; c < header.size(); ++c) table->setColumnWidth(c, 96);
  // A view does not take ownership of its delegate, so the table is also made its parent, which
  // frees it. The frozen view's delegate below is handled the same way.
  table->setItemDelegate(new kit::TotalsRowDelegate(table));
  QTableView* frozen = kit::freeze_first_column(table);
  frozen->setItemDelegate(new kit::ChipColumnDelegate(frozen));
  // Stops one short of the end, so rows 0 to 5 get a chip and Total keeps its plain text. The
  // chips go on the frozen view, but their indexes come from the table's model: setIndexWidget
  // ignores an index of another model, so this relies on both views sharing one.
  for (int r = 0; r + 1 < static_cast<int>(rows.size()); ++r) {
    frozen->setIndexWidget(table->model()->index(r, 0),
                           kit::chip_cell(kit::position_chip(rows[static_cast<size_t>(r)][0])));
  }
  // Row 3 is BTN; selecting it puts the selected look on show beside the chips and the totals row.
  table->selectRow(3);
  return table;
}

QWidget* leak_rows() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  struct Row {
    const char* position;
    const char* title;
    double you;
    double pool;
    bool callout;
  };
  const std::vector<Row> rows = {{"BTN", "Folds to a 3-bet too often", 0.62, 0.48, true},
                                 {"UTG", "Opens too wide", 0.10, 0.25, false}};
  for (const Row& row : rows) {
    // Both styles have the same fill; a callout row adds a 3 px red left edge. BTN gets it, UTG
    // does not.
    const QString style =
        row.callout ? QStringLiteral(
                          "background:%1;border-radius:6px;border:none;border-left:3px solid %2;")
                          .arg(QLatin1String(kit::BG3), QLatin1String(kit::RED))
                    : QStringLiteral("background:%1;border-radius:6px;border:none;")
                          .arg(QLatin1String(kit::BG3));
    auto* line = new kit::HoverRow(style);
    line->setToolTip(QStringLiteral("Click to see example hands"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(14, 10, 12, 10);
    layout->setSpacing(10);
    QLabel* chip = kit::position_chip(QString::fromUtf8(row.position));
    // One width for every chip, so the titles start at the same place whatever the position's
    // name.
    chip->setFixedWidth(52);
    chip->setAlignment(Qt::AlignCenter);
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    // The title alone stretches, which pushes the bars, the button and the chevron to the right
    // edge.
    layout->addWidget(kit::lbl(QString::fromUtf8(row.title), 13), 1);
    layout->addWidget(kit::twin_bars({{QStringLiteral("You"), row.you, kit::RED},
                                      {QStringLiteral("Pool"), row.pool, kit::DIM}}),
                      0, Qt::AlignVCenter);
    layout->addWidget(kit::grid_icon_button(QStringLiteral("Range grid")), 0, Qt::AlignVCenter);
    layout->addWidget(line->chevron());
    column->addWidget(line);
  }
  return holder;
}

}  // namespace

QWidget* kit_pieces() {
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  columns->setContentsMargins(16, 8, 16, 16);
  columns->setSpacing(20);

  auto* left = new QVBoxLayout;
  left->setSpacing(10);
  // The actions capture the page and use it only when clicked. The page has no parent yet at this
  // point, so anything they look for in the surrounding window can be found only later.
  auto* empty = new kit::EmptyState(
      QStringLiteral("overview"), QStringLiteral("No hands match these filters"),
      QStringLiteral("Nothing was played in this period. Pick a longer period, or look at your "
                     "cash games instead."),
      {{QStringLiteral("Change period"), [page] { kit::open_period_picker(page); }},
       {QStringLiteral("Switch to cash"), [page] { kit::switch_to_cash(page); }}});
  left->addWidget(empty);
  left->addWidget(heading("Stat cards"));
  left->addWidget(stat_cards());
  left->addWidget(heading("Comparison rows, metric boxes, row buttons"));
  left->addWidget(compare_and_metrics());
  left->addWidget(graph_piece(), 1);
  columns->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  right->setSpacing(10);
  auto* pills_holder = new QWidget;
  // replay_motion looks the holder up by this name, and the style sheet's selector uses it to keep
  // the transparent background off the pills inside. Change all three together.
  pills_holder->setObjectName(QStringLiteral("pills_holder"));
  pills_holder->setStyleSheet(QStringLiteral("QWidget#pills_holder { background: transparent; }"));
  // The rebuild adds its pills through the holder's layout, so the layout has to exist before
  // replay_motion runs.
  auto* pills_row = new QVBoxLayout(pills_holder);
  pills_row->setContentsMargins(0, 0, 0, 0);
  right->addWidget(pills_holder);

  QTableWidget* table = position_table();
  table->setObjectName(QStringLiteral("position_table"));
  table->setMinimumHeight(330);
  right->addWidget(table);
  auto* exports = new QHBoxLayout;
  auto* csv = kit::secondary(new QPushButton(QStringLiteral("Export to CSV...")));
  auto* pdf = kit::secondary(new QPushButton(QStringLiteral("Export to PDF...")));
  // The table is the connection's context object, so the connection ends with it and the handler
  // cannot run on a deleted table.
  QObject::connect(csv, &QPushButton::clicked, table, [table, page] {
    kit::export_table_to_csv(table, page, QStringLiteral("by_position.csv"));
  });
  QObject::connect(pdf, &QPushButton::clicked, table, [table, page] {
    kit::export_table_to_pdf(table, page, QStringLiteral("Quillrake By Position"),
                             QStringLiteral("Hero  \u00b7  all cash games"),
                             QStringLiteral("by_position.pdf"));
  });
  exports->addWidget(csv);
  exports->addWidget(pdf);
  exports->addStretch(1);
  right->addLayout(exports);
  right->addWidget(heading("Leak rows"));
  right->addWidget(leak_rows());
  right->addStretch(1);
  columns->addLayout(right, 1);

  // Sideways scrolling leaves the chips in place.
  QTimer::singleShot(0, table, [table] { table->horizontalScrollBar()->setValue(150); });
  // Has to come after both columns are added to the page: widgets in a loose layout have no parent
  // until then, and the searches in replay_motion would miss them.
  replay_motion(page);
  return page;
}

void replay_motion(QWidget* page) {
  auto* holder = page->findChild<QWidget*>(QStringLiteral("pills_holder"));
  // Without the holder nothing restarts, the bars included.
  if (holder == nullptr) return;
  // Each choice rebuilds the row with the view that was active as the previous one.
  struct Rebuild {
    // A static function in a local struct, because the click handler has to call it again by name,
    // which a plain lambda cannot do. For example, with Matchups active, a click on Opportunities
    // leads to run(into, "Opportunities", "Matchups").
    static void run(QWidget* into, const QString& active, const QString& previous) {
      const QStringList views = {QStringLiteral("By Position"), QStringLiteral("Matchups"),
                                 QStringLiteral("Opportunities")};
      auto* pills =
          new kit::PillTabs(views, active, previous, 32, [into, active](const QString& chosen) {
            if (chosen == active) return;
            // Deferred so that the click handler returns before the row it belongs to is replaced.
            // With the holder as context, a pending rebuild is dropped if the holder is deleted
            // first.
            QTimer::singleShot(0, into, [into, chosen, active] { run(into, chosen, active); });
          });
      // The new pills have no parent yet, so this finds only the old row; adding them to the
      // layout first would delete them too. deleteLater leaves the old row alive for a while, and
      // hiding it keeps it from taking up space beside the new one.
      for (auto* old : into->findChildren<kit::PillTabs*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
      }
      into->layout()->addWidget(pills);
    }
  };
  // Each replay starts from this same pair, whichever view was chosen before.
  Rebuild::run(holder, QStringLiteral("Matchups"), QStringLiteral("By Position"));
  for (QProgressBar* bar : page->findChildren<QProgressBar*>()) kit::grow_bar(bar);
}

}  // namespace gallery
