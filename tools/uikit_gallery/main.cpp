// uikit_gallery [--pieces | --hand-list | --filters | --cards | --dialog NAME] [--shot FILE]: the
// UI kit's pieces in one window, for looking at them: the shell pieces (sidebar, banner, themed
// controls) and, on the second tab (--pieces opens on it), the smaller pieces (empty state, stat
// cards, frozen table with exports, pills, leak rows); on the third (--hand-list) the embedded
// hand-list panel; on the fourth (--filters) the Filters panel docked beside it; on the fifth
// (--cards) the Improve pages' card kit, whose shot holds the whole card column. --dialog shows
// one of the kit's dialogs instead: settings, hero, range or message (a question box).
// With --shot it saves a PNG of the window and exits, so it runs offscreen too. Started as
// `--webview <module> <payload>` it is that web window's child, as the program would be: the
// hand-list panel's replays open that way.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "cards_piece.h"
#include "config/entry_role.h"
#include "dialogs_piece.h"
#include "filters_piece.h"
#include "hand_list_piece.h"
#include "pieces.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/header_banner.h"
#include "ui/kit/loading_bar.h"
#include "ui/kit/sidebar_nav.h"
#include "ui/kit/theme.h"
#include "ui/web/web_modules.h"

namespace kit = quillrake::ui::kit;

namespace {

QWidget* controls() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  column->addWidget(kit::lbl(QStringLiteral("Themed controls"), 15, kit::TEXT, true));
  column->addWidget(
      kit::lbl(QStringLiteral("<b>markup</b> stays plain text"), 12, kit::TEXT, false, true));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QPushButton(QStringLiteral("Apply")));
  buttons->addWidget(kit::secondary(new QPushButton(QStringLiteral("Export CSV"))));
  buttons->addStretch();
  column->addLayout(buttons);

  auto* boxes = new QHBoxLayout;
  auto* unticked = new QCheckBox(QStringLiteral("Unticked"));
  auto* ticked = new QCheckBox(QStringLiteral("Ticked"));
  ticked->setChecked(true);
  auto* partly = new QCheckBox(QStringLiteral("Partly"));
  partly->setTristate(true);
  partly->setCheckState(Qt::PartiallyChecked);
  auto* disabled = new QCheckBox(QStringLiteral("Disabled"));
  disabled->setChecked(true);
  disabled->setEnabled(false);
  for (QCheckBox* box : {unticked, ticked, partly, disabled}) boxes->addWidget(box);
  boxes->addStretch();
  column->addLayout(boxes);

  auto* radios = new QHBoxLayout;
  auto* cash = new QRadioButton(QStringLiteral("Cash"));
  cash->setChecked(true);
  radios->addWidget(cash);
  radios->addWidget(new QRadioButton(QStringLiteral("Tournament")));
  radios->addStretch();
  column->addLayout(radios);

  auto* inputs = new QHBoxLayout;
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("All stakes"), QStringLiteral("NL10"), QStringLiteral("NL25")});
  inputs->addWidget(combo);
  auto* edit = new QLineEdit;
  edit->setPlaceholderText(QStringLiteral("Search players"));
  inputs->addWidget(edit);
  column->addLayout(inputs);

  auto* tabs = new QTabWidget;
  auto* table = new QTableWidget(3, 3);
  table->setAlternatingRowColors(true);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("Stat"), QStringLiteral("Hero"), QStringLiteral("Pool")});
  const char* cells[3][3] = {
      {"VPIP", "24.1", "27.9"}, {"PFR", "19.8", "16.2"}, {"3-Bet", "7.4", "6.1"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      table->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(cells[r][c])));
    }
  }
  auto* check_item = new QTableWidgetItem(QStringLiteral("VPIP"));
  check_item->setCheckState(Qt::Checked);
  table->setItem(0, 0, check_item);
  tabs->addTab(table, QStringLiteral("Overall"));
  tabs->addTab(new QWidget, QStringLiteral("By Position"));
  column->addWidget(tabs, 1);

  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("card"));
  auto* card_layout = new QVBoxLayout(card);
  card_layout->addWidget(kit::lbl(QStringLiteral("Card"), 13, kit::TEXT, true));
  card_layout->addWidget(kit::lbl(QStringLiteral("+12.40 bb/100"), 13, kit::GREEN));
  column->addWidget(card);
  return page;
}

// The window: the banner with its loading strip across the top, then the sidebar (expanded, and
// collapsed with its popups open) and the themed controls.
class Gallery : public QWidget, public kit::AsyncRunner {
 public:
  explicit Gallery(int tab) {
    setWindowTitle(QStringLiteral("UI kit gallery"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* banner = new kit::HeaderBanner(nullptr, 76);
    banner->setFixedHeight(128);
    auto* banner_rows = new QVBoxLayout(banner);
    banner_rows->setContentsMargins(24, 76, 24, 10);
    auto* filters = new QHBoxLayout;
    auto* period = new QComboBox;
    period->setObjectName(QStringLiteral("period_cb"));  // what an empty state's action opens
    period->addItems({QStringLiteral("Last 30 days"), QStringLiteral("All time")});
    auto* site = new QComboBox;
    site->addItems({QStringLiteral("All sites")});
    filters->addWidget(period);
    filters->addWidget(site);
    filters->addStretch();
    query_button_ = kit::secondary(new QPushButton(QStringLiteral("Run a 2 s query")));
    QObject::connect(query_button_, &QPushButton::clicked, query_button_, [this] { run_query(); });
    filters->addWidget(query_button_);
    banner_rows->addLayout(filters);
    new kit::LoadingBar(banner);
    column->addWidget(banner);

    pages_ = new QTabWidget;
    auto* shell = new QWidget;
    auto* body = new QHBoxLayout(shell);
    body->setContentsMargins(8, 8, 8, 8);
    auto* sidebar = new kit::SidebarNav;
    sidebar->go(QStringLiteral("stats"), QStringLiteral("position"));
    body->addWidget(sidebar);
    rail_ = new kit::SidebarNav;
    rail_->set_collapsed(true);
    rail_->set_current(QStringLiteral("improve"), QStringLiteral("study"));
    body->addWidget(rail_);
    body->addSpacing(180);
    body->addWidget(controls(), 1);
    pages_->addTab(shell, QStringLiteral("Shell"));
    pages_->addTab(gallery::kit_pieces(), QStringLiteral("Pieces"));
    pages_->addTab(gallery::hand_list_piece(), QStringLiteral("Hand list"));
    pages_->addTab(gallery::filters_piece(), QStringLiteral("Filters"));
    pages_->addTab(gallery::cards_piece(), QStringLiteral("Cards"));
    pages_->setCurrentIndex(tab);
    column->addWidget(pages_, 1);
  }

  bool showing_shell() const { return pages_->currentIndex() == 0; }

  /// The window, or on the cards tab the whole card column.
  QPixmap shot() {
    return pages_->currentIndex() == CARDS_TAB ? gallery::cards_shot(pages_->widget(CARDS_TAB))
                                               : grab();
  }
  static constexpr int CARDS_TAB = 4;

  /// A stand-in page query of 2 s, run like every page's through the runner.
  void run_query() {
    query_button_->setText(QStringLiteral("Querying\u2026"));
    run_async(
        [] {
          std::this_thread::sleep_for(std::chrono::seconds(2));
          return QStringLiteral("Run a 2 s query");
        },
        [this](const QString& label) { query_button_->setText(label); });
  }

  /// Opens the rail's Improve fly-out and hovers its Sessions row, so both popups show.
  void open_rail_popups() {
    for (const kit::SidebarNav::Item& row : rail_->rows()) {
      const QPointF at = row.rect.center();
      if (row.id == QLatin1String("improve")) {
        QMouseEvent press(QEvent::MouseButtonPress, at, rail_->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rail_, &press);
      }
      if (row.id == QLatin1String("sessions")) {
        QMouseEvent move(QEvent::MouseMove, at, rail_->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(rail_, &move);
      }
    }
  }

 private:
  kit::SidebarNav* rail_;
  QPushButton* query_button_;
  QTabWidget* pages_;
};

}  // namespace

int main(int argc, char** argv) {
  const quillrake::config::EntryChoice choice =
      quillrake::config::choose_entry_role(std::vector<std::string>(argv + 1, argv + argc));
  if (choice.role == quillrake::config::EntryRole::web_window) {
    try {
      return quillrake::ui::web::run_web_module(choice);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  const char* shot = nullptr;
  const char* dialog = nullptr;
  int tab = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) shot = argv[++i];
    if (std::strcmp(argv[i], "--pieces") == 0) tab = 1;
    if (std::strcmp(argv[i], "--hand-list") == 0) tab = 2;
    if (std::strcmp(argv[i], "--filters") == 0) tab = 3;
    if (std::strcmp(argv[i], "--cards") == 0) tab = Gallery::CARDS_TAB;
    if (std::strcmp(argv[i], "--dialog") == 0 && i + 1 < argc) dialog = argv[++i];
  }
  QApplication app(argc, argv);
  kit::install(app);
  app.setStyleSheet(kit::STYLE);
  if (dialog != nullptr) return gallery::show_dialog(dialog, shot);

  Gallery window(tab);
  window.resize(1280, 760);
  window.show();
  QTimer::singleShot(0, &window, [&window] {
    if (window.showing_shell()) window.open_rail_popups();
    window.run_query();
  });

  if (shot != nullptr) {
    // Mid-way through the query: the strip shows from 150 ms and is sweeping.
    QTimer::singleShot(900, &window, [&window, shot] {
      const bool saved = window.shot().save(QString::fromLocal8Bit(shot), "PNG");
      if (!saved) std::fprintf(stderr, "Could not write %s\n", shot);
      kit::wait_for_async_work(&window);
      QApplication::exit(saved ? 0 : 1);
    });
  }
  const int status = QApplication::exec();
  kit::wait_for_async_work(&window);
  return status;
}
