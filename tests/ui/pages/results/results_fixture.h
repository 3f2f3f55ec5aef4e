#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "config/data_home.h"
#include "config/settings.h"
#include "core/parsers/demo_hands.h"
#include "database/database_fixture.h"
#include "database/poker_database.h"
#include "test_paths.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/queued_asker.h"
#include "ui/web/web_test_env.h"
#include "ui/web/web_window_launch.h"

/// Test failures show QString values as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace quillrake::test {

inline constexpr int LIMIT_MS = 20000;
inline const QString HERO = QString::fromUtf8(core::parsers::DEMO_HERO.data());

/// A data folder of its own with the demo hero and "£" stored, a profile database (empty until
/// a test fills it), motion off, a test asker that must answer every question, and web windows
/// started as the launch probe, which records what it was given.
class ResultsTest : public DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    ui::kit::detail::set_motion_enabled(false);
    ui::web::set_launch_executable(LAUNCH_PROBE);
    asker = std::make_unique<ui::kit::QueuedAsker>();
    config::set_hero_name(std::string(core::parsers::DEMO_HERO));
    config::set_currency_symbol("\u00a3");
    db = std::make_unique<database::PokerDatabase>((data() / "qv_poker.db").string());
  }
  void TearDown() override {
    if (db) db->close();
    db.reset();
    EXPECT_TRUE(asker->problems().isEmpty()) << asker->problems().join("; ").toStdString();
    EXPECT_EQ(asker->pending(), 0);
    asker.reset();
    ui::web::set_launch_executable({});
    ui::kit::detail::set_motion_enabled(std::nullopt);
    DataHomeTest::TearDown();
  }

  void import_demo(int hands) { import_demo_hands(*db, hands); }

  /// Waits until `page` has no load running and every result was handed over.
  static void settle(QWidget* page) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::kit::has_running_async_work(page); }, LIMIT_MS));
    QCoreApplication::processEvents();
  }

  /// Stores one hero hand of a tournament: its hands row (with the buy-in and fee as printed
  /// in `currency`) and its stats row.
  void add_tournament_hand(const std::string& hand_id, const std::string& tournament_id,
                           const std::string& played_at, std::optional<double> buy_in,
                           std::optional<double> fee, const std::string& currency) {
    database::Statement hand = db->conn.prepare(
        "INSERT INTO hands (hand_id, source, session_type, tournament_id, buy_in, fee, currency,"
        " native_currency, played_at) VALUES (?, 'pokerstars', 'tournament', ?, ?, ?, '$', ?, ?)");
    hand.bind(1, hand_id).bind(2, tournament_id).bind(3, buy_in).bind(4, fee);
    hand.bind(5, currency).bind(6, played_at);
    hand.run();
    database::Statement stats = db->conn.prepare(
        "INSERT INTO hand_player_stats (hand_id, player_name, played_at, source, session_type,"
        " tournament_id, big_blind) VALUES (?, ?, ?, 'pokerstars', 'tournament', ?, 100)");
    stats.bind(1, hand_id).bind(2, HERO.toStdString()).bind(3, played_at).bind(4, tournament_id);
    stats.run();
    db->conn.commit();
  }

  /// Stores one hero cash hand at `stakes` (none: no label) with that profit in US dollars.
  void add_cash_hand(const std::string& hand_id, const std::string& played_at,
                     const std::optional<std::string>& stakes, double profit) {
    database::Statement hand = db->conn.prepare(
        "INSERT INTO hands (hand_id, source, session_type, played_at, currency, big_blind)"
        " VALUES (?, 'pokerstars', 'cash', ?, '$', 1)");
    hand.bind(1, hand_id).bind(2, played_at);
    hand.run();
    database::Statement stats = db->conn.prepare(
        "INSERT INTO hand_player_stats (hand_id, player_name, played_at, source, session_type,"
        " stakes_label, profit, big_blind) VALUES (?, ?, ?, 'pokerstars', 'cash', ?, ?, 1)");
    stats.bind(1, hand_id).bind(2, HERO.toStdString()).bind(3, played_at).bind(4, stakes);
    stats.bind(5, profit);
    stats.run();
    db->conn.commit();
  }

  /// Starts waiting for a launch: call before the click that starts it.
  void expect_launch() {
    const std::filesystem::path out = tmp.path() / ("probe_" + std::to_string(++launches) + ".txt");
    probe_out_.reset();
    probe_out_.emplace("QUILLRAKE_PROBE_OUT", out.string());
  }
  /// The payload of the launch expect_launch() waits for.
  base::Json launched(const std::string& module = "hand_list_web") {
    const std::filesystem::path out = tmp.path() / ("probe_" + std::to_string(launches) + ".txt");
    return read_launch(out, module);
  }
  /// Whether the probe has been started since expect_launch().
  bool launch_started() const {
    return std::filesystem::exists(tmp.path() / ("probe_" + std::to_string(launches) + ".txt"));
  }

  ScopedTempFolder tmp;
  std::unique_ptr<ui::kit::QueuedAsker> asker;
  std::unique_ptr<database::PokerDatabase> db;
  int launches = 0;

 private:
  static base::Json read_launch(const std::filesystem::path& out, const std::string& module) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(out); }, LIMIT_MS));
    const std::string args = read_file(out);
    const std::string head = "--webview\n" + module + "\n";
    EXPECT_EQ(args.rfind(head, 0), 0u) << args;
    if (args.rfind(head, 0) != 0) return base::Json();
    const std::string path = args.substr(head.size(), args.size() - head.size() - 1);
    return base::read_json(read_file(path));
  }

  std::optional<ScopedEnv> probe_out_;
};

}  // namespace quillrake::test
