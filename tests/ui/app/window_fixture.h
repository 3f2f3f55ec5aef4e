#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "config/crash_handler.h"
#include "config/data_home.h"
#include "config/settings.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "fixed_clock.h"
#include "ui/app/app_window.h"
#include "ui/app/periods.h"
#include "ui/dialogs/restart_app.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/graph_widgets.h"
#include "ui/kit/queued_asker.h"
#include "ui/pages/data_analysis/data_analysis_tab.h"
#include "ui/pages/population/population_tab.h"
#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/sessions_tab.h"
#include "ui/pages/results/tournament_view.h"
#include "ui/pages/stats/stats_tab.h"
#include "window_access.h"

/// Test failures show QString values as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace quillrake::test {

inline constexpr int LIMIT_MS = 20000;

/// A temporary data folder whose default profile holds the first `hand_count()` demo hands,
/// the window on it (made by `open_window`), a test asker that must answer every question, a
/// counted restart and a counted crash report. The program's clock is held at noon on
/// 2026-01-20, a few weeks after the first demo hand.
class WindowTest : public DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    prepare_profile();
    clock.emplace("2026-01-20T12:00:00");
    asker = std::make_unique<ui::kit::QueuedAsker>();
    ui::dialogs::set_restart_hook(
        [this](const QString&, const QStringList& args) { restarts.push_back(args); });
    config::set_crash_notifier([this] { ++crashes; });
    config::set_hero_name(std::string(core::parsers::DEMO_HERO));
    config::set_currency_symbol("£");
    db = std::make_unique<database::PokerDatabase>(db_path().string());
    hands = core::parsers::generate_demo_hands(hand_count());
    if (!hands.empty()) {
      database::ImportOptions options;
      options.ev_iterations = 1;
      options.hero = std::string(core::parsers::DEMO_HERO);
      database::import_hands_with_outcome(*db, hands, options);
    }
  }
  void TearDown() override {
    if (window) {
      window->close();
      window.reset();
    }
    if (db) db->close();
    db.reset();
    config::set_crash_notifier(nullptr);
    ui::dialogs::set_restart_hook({});
    clock.reset();
    EXPECT_TRUE(asker->problems().isEmpty()) << asker->problems().join("; ").toStdString();
    EXPECT_EQ(asker->pending(), 0);
    asker.reset();
    DataHomeTest::TearDown();
  }
  virtual int hand_count() const { return 240; }
  /// Runs before anything is stored: a test may make another profile active here.
  virtual void prepare_profile() {}
  /// The window's database: the active profile's.
  virtual std::filesystem::path db_path() const { return data() / "qv_poker.db"; }

  void open_window() {
    window = std::make_unique<ui::app::AppWindow>(
        QString::fromUtf8(core::parsers::DEMO_HERO.data()), *db, QStringLiteral("£"));
    settle();
  }
  /// Waits until no page or list load of the window runs and every result was handed over.
  void settle() {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !ui::kit::has_running_async_work(window.get()); }, LIMIT_MS));
    QCoreApplication::processEvents();
  }
  /// The window's widgets, and its imports' folder watcher and background importer.
  ui::app::WindowTestAccess::Parts parts() const { return ui::app::WindowTestAccess::of(*window); }
  ui::app::LiveFolderWatcher* live_watcher() const {
    return ui::app::WindowTestAccess::live_watcher(window->imports());
  }
  ui::app::BackgroundImporter* importer() const {
    return ui::app::WindowTestAccess::importer(window->imports());
  }
  static QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
  }
  /// "Title: text" of every message box shown, in order.
  QStringList box_texts() const {
    QStringList out;
    for (const ui::kit::Asked& a : asker->asked()) {
      if (a.kind == ui::kit::Asked::Kind::message) out << a.title() + ": " + a.message.text;
    }
    return out;
  }

  /// The fixture's hands played up to `last`, counted from the hands themselves.
  long long hands_until(const base::Date& last) const {
    long long n = 0;
    for (const auto& h : hands) n += h.played_at->date() <= last ? 1 : 0;
    return n;
  }
  static QString in_scope(long long n) {
    return QString::fromStdString(std::to_string(n)) + " hands in scope";
  }
  /// The Overview's hands line (its stats box): "Hands: 1,234".
  QString overview_hands() const {
    return parts().tab_overview->stats_box()->row_label(QStringLiteral("hands"))->text();
  }
  static QString hands_line(long long n) {
    return QStringLiteral("Hands: ") + QString::fromStdString(base::grouped_int(n));
  }
  /// The Overview's last scope: "hero | first day | last day | stake | site | game type", "all"
  /// for an absent stake or site.
  QString overview_scope() const {
    const auto& s = parts().tab_overview->scope();
    const auto day = [](const base::Date& d) {
      return QString::fromStdString(base::format_date(d));
    };
    return QStringList{s.hero,
                       day(s.d_from),
                       day(s.d_to),
                       s.stake.value_or(QStringLiteral("all")),
                       s.site.value_or(QStringLiteral("all")),
                       s.game_type}
        .join(QStringLiteral(" | "));
  }

  std::optional<FixedClock> clock;
  std::unique_ptr<ui::kit::QueuedAsker> asker;
  std::unique_ptr<database::PokerDatabase> db;
  std::unique_ptr<ui::app::AppWindow> window;
  std::vector<models::Hand> hands;
  std::vector<QStringList> restarts;
  int crashes = 0;
};

}  // namespace quillrake::test
