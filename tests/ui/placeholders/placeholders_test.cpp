#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/data_home.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "models/stakes.h"
#include "ui/placeholders/page_scope.h"
#include "ui/placeholders/stats_tab.h"

namespace quillrake::ui::placeholders {
namespace {

constexpr int LIMIT_MS = 10000;
constexpr int HANDS = 240;

// A profile database holding the first demo hands, and the same hands in memory to count
// against.
class PlaceholderTest : public test::DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    hands = core::parsers::generate_demo_hands(HANDS);
    db = std::make_unique<database::PokerDatabase>((data() / "qv_poker.db").string());
    database::ImportOptions options;
    options.ev_iterations = 1;
    options.hero = std::string(core::parsers::DEMO_HERO);
    database::import_hands_with_outcome(*db, hands, options);
  }
  void TearDown() override {
    db->close();
    db.reset();
    DataHomeTest::TearDown();
  }
  long long expected(const PageScope& scope) const {
    long long n = 0;
    for (const models::Hand& h : hands) {
      const base::Date day = h.played_at->date();
      if (day < scope.d_from || scope.d_to < day) continue;
      if (scope.site && h.source != scope.site->toStdString()) continue;
      if (scope.stake && models::stakes_label(h) != scope.stake->toStdString()) continue;
      if (scope.game_type != QLatin1String("cash")) continue;  // demo hands are all cash
      ++n;
    }
    return n;
  }
  std::string first_stake() const { return models::stakes_label(hands.front()); }

  std::vector<models::Hand> hands;
  std::unique_ptr<database::PokerDatabase> db;
};

struct ScopeCase {
  const char* name;
  base::Date d_from;
  base::Date d_to;
  bool first_stake;
  std::optional<const char*> site;
  const char* game_type;
  bool some;  // the scope holds hands
};

void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

class CountTest : public PlaceholderTest, public ::testing::WithParamInterface<ScopeCase> {
 protected:
  PageScope scope() const {
    const ScopeCase& c = GetParam();
    PageScope s{QString::fromUtf8(core::parsers::DEMO_HERO.data()),
                c.d_from,
                c.d_to,
                std::nullopt,
                std::nullopt,
                QString::fromUtf8(c.game_type)};
    if (c.first_stake) s.stake = QString::fromStdString(first_stake());
    if (c.site) s.site = QString::fromUtf8(*c.site);
    return s;
  }
};

TEST_P(CountTest, CountsTheHerosHandsInScope) {
  const PageScope s = scope();
  std::lock_guard<std::recursive_mutex> guard(database::query_lock());
  const long long want = expected(s);
  EXPECT_EQ(count_hero_hands(*db, s), want);
  EXPECT_EQ(want > 0, GetParam().some);
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, CountTest,
    ::testing::Values(
        ScopeCase{"everything", {2000, 1, 1}, {2030, 1, 1}, false, std::nullopt, "cash", true},
        ScopeCase{"first day", {2026, 1, 1}, {2026, 1, 1}, false, std::nullopt, "cash", true},
        ScopeCase{"one stake", {2000, 1, 1}, {2030, 1, 1}, true, std::nullopt, "cash", true},
        ScopeCase{"demo site", {2000, 1, 1}, {2030, 1, 1}, false, "demo", "cash", true},
        ScopeCase{"another site", {2000, 1, 1}, {2030, 1, 1}, false, "ggpoker", "cash", false},
        ScopeCase{
            "tournaments", {2000, 1, 1}, {2030, 1, 1}, false, std::nullopt, "tournament", false},
        ScopeCase{
            "before any hand", {2025, 1, 1}, {2025, 12, 31}, false, std::nullopt, "cash", false}));

TEST_F(PlaceholderTest, AFailedCountShowsItsMessageOnEveryCardOfThePage) {
  db->conn.execute("DROP TABLE hand_player_stats");
  StatsTab stats("DemoHero", *db, "$");
  stats.refresh(*db, "DemoHero", {2026, 1, 1}, {2026, 1, 31}, "$", std::nullopt, std::nullopt,
                "cash");
  std::vector<ScopeCard*> cards;
  for (ScopeCard* card : stats.cards()) cards.push_back(card);
  for (ScopeCard* card : cards) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return card->count_line().startsWith(QStringLiteral("Couldn't load: ")); }, LIMIT_MS))
        << card->count_line().toStdString();
    EXPECT_TRUE(card->count_line().contains(QStringLiteral("hand_player_stats")))
        << card->count_line().toStdString();
  }
}

TEST_F(PlaceholderTest, ScopeTextNamesStakeSiteAndGame) {
  const PageScope s{"Zoë", {2026, 2, 1}, {2026, 2, 28}, "£0.05/£0.10", "ggpoker", "tournament"};
  EXPECT_EQ(scope_text(s),
            "Zoë  ·  2026-02-01 → 2026-02-28  ·  £0.05/£0.10  ·  GGPoker  ·  Tournaments");
}

TEST_F(PlaceholderTest, StatsContainerHoldsFiveNamedSubPagesFilledByOneLoad) {
  StatsTab stats("DemoHero", *db, "£");
  ASSERT_EQ(stats.sub_tabs->count(), 5);
  EXPECT_EQ(stats.sub_tabs->widget(0), static_cast<QWidget*>(stats.overall_scroll));
  EXPECT_EQ(stats.sub_tabs->widget(1), static_cast<QWidget*>(stats.position_scroll));
  EXPECT_EQ(stats.sub_tabs->widget(2), static_cast<QWidget*>(stats.trend_page));
  EXPECT_EQ(stats.sub_tabs->widget(3), static_cast<QWidget*>(stats.overview_scroll));
  EXPECT_EQ(stats.sub_tabs->widget(4), static_cast<QWidget*>(stats.study_scroll));
  const QStringList titles = {"Stats › Overall", "Stats › By Position", "Stats › Trend",
                              "Improve › Leaks", "Improve › Focus"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stats.cards()[static_cast<size_t>(i)]->title(), titles[i]);

  const base::Date from{2000, 1, 1};
  const base::Date to{2030, 1, 1};
  stats.refresh(*db, "DemoHero", from, to, "$", std::nullopt, std::nullopt, "cash");
  const QString want = QString::fromStdString(std::to_string(HANDS)) + " hands in scope";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        for (ScopeCard* c : stats.cards()) {
          if (c->count_line() != want) return false;
        }
        return true;
      },
      LIMIT_MS));
  EXPECT_EQ(stats.currency(), "$");
}

TEST_F(PlaceholderTest, StatsContainerKeepsTheAnalysisMarks) {
  StatsTab stats("DemoHero", *db, "£");
  EXPECT_FALSE(stats.analysis_paused());
  stats.pause_analysis();
  EXPECT_TRUE(stats.analysis_paused());
  stats.resume_analysis();
  EXPECT_FALSE(stats.analysis_paused());
  stats.stop_analysis();
  EXPECT_TRUE(stats.analysis_stopped());
}

}  // namespace
}  // namespace quillrake::ui::placeholders
