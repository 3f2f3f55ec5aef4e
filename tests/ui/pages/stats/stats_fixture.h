#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "config/data_home.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "models/hand.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/pages/stats/stats_tab.h"

/// Test failures show QString values as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace quillrake::ui::stats::test_support {

inline constexpr int LIMIT_MS = 20000;
inline constexpr int HANDS = 300;
inline const QString HERO = QString::fromUtf8(core::parsers::DEMO_HERO.data());

/// A profile database of demo hands (all cash, from 2026-01-01), and a Stats container over it
/// whose dialogs the test answers.
class StatsPageTest : public quillrake::test::DataHomeTest {
 protected:
  static void SetUpTestSuite() { kit::install(*qApp); }

  void SetUp() override {
    DataHomeTest::SetUp();
    hands = core::parsers::generate_demo_hands(HANDS, 7);
    db = std::make_unique<database::PokerDatabase>((data() / "qv_poker.db").string());
    import(hands);
  }
  void TearDown() override {
    tab.reset();
    db->close();
    db.reset();
    DataHomeTest::TearDown();
  }

  void import(const std::vector<models::Hand>& more) {
    database::ImportOptions options;
    options.ev_iterations = 1;
    options.hero = std::string(core::parsers::DEMO_HERO);
    database::import_hands_with_outcome(*db, more, options);
  }

  /// Builds the container (after the test has set what it reads at construction); its dialogs
  /// are answered by `answer`, rejected while it is unset.
  StatsTab& make_tab() {
    tab = std::make_unique<StatsTab>(HERO, *db, QStringLiteral("£"));
    tab->run_dialog = [this](QDialog& dialog) {
      return answer ? answer(dialog) : static_cast<int>(QDialog::Rejected);
    };
    tab->resize(1300, 900);
    return *tab;
  }

  /// Refreshes over `from`..`to` and waits until every load has been drawn.
  void refresh(base::Date from = {2000, 1, 1}, base::Date to = {2030, 1, 1},
               std::optional<QString> game = QStringLiteral("cash")) {
    tab->refresh(*db, HERO, from, to, QStringLiteral("£"), std::nullopt, std::nullopt, game);
    settle();
  }

  /// Waits until no worker of the container runs and nothing is waiting to be drawn.
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !kit::has_running_async_work(tab.get()) && !tab->position_debounce()->isActive();
        },
        LIMIT_MS));
    QApplication::processEvents();
  }

  /// The hero's demo hands played from `from` to `to`, counted from the generated hands.
  long long hands_between(base::Date from, base::Date to) const {
    long long n = 0;
    for (const models::Hand& hand : hands) {
      const base::Date day = hand.played_at->date();
      if (!(day < from) && !(to < day)) ++n;
    }
    return n;
  }

  std::vector<models::Hand> hands;
  std::unique_ptr<database::PokerDatabase> db;
  std::unique_ptr<StatsTab> tab;
  std::function<int(QDialog&)> answer;
};

}  // namespace quillrake::ui::stats::test_support
