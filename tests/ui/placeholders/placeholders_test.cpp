/*
 * Checks the placeholder pages' hand count against a second count made in plain C++. The fixture
 * generates one list of demo hands, imports it into a new database and keeps the list, so each
 * scope is counted both by count_hero_hands over the database and by a loop over the same hands.
 * The other tests drop a table to see the load's failure reach each card, and compare the wording
 * of the scope line.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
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
#include "ui/kit/async_runner.h"
#include "ui/placeholders/page_scope.h"

namespace quillrake::ui::placeholders {
namespace {

// Limit for one wait on a card. qWaitFor returns as soon as its condition holds, so a passing run
// does not spend this time.
constexpr int LIMIT_MS = 10000;
constexpr int HANDS = 240;

// A profile database holding the first demo hands, and the same hands in memory to count
// against.
class PlaceholderTest : public test::DataHomeTest {
 protected:
  // The base fixture goes first because data() names the folder the database file is opened in.
  void SetUp() override {
    DataHomeTest::SetUp();
    hands = core::parsers::generate_demo_hands(HANDS);
    db = std::make_unique<database::PokerDatabase>((data() / "qv_poker.db").string());
    database::ImportOptions options;
    // Nothing here looks at EV figures, so a single iteration keeps the import short.
    options.ev_iterations = 1;
    options.hero = std::string(core::parsers::DEMO_HERO);
    database::import_hands_with_outcome(*db, hands, options);
  }
  // Undoes SetUp in reverse: the database is closed and released before the base fixture takes
  // down the data home its file lies in.
  void TearDown() override {
    db->close();
    db.reset();
    DataHomeTest::TearDown();
  }
  // The reference count. A hand drops out at the first part of the scope it fails; an unset site
  // or stake lets it through, and both end days belong to the range.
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
  // A flag instead of a label, because the cases are built before SetUp has generated the hands
  // the stake is read from.
  bool first_stake;
  std::optional<const char*> site;
  const char* game_type;
  bool some;  // the scope holds hands
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the
// struct's bytes.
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
  // Held over both counts. The mutex is recursive, so code called below may take it again on this
  // thread.
  std::lock_guard<std::recursive_mutex> guard(database::query_lock());
  const long long want = expected(s);
  EXPECT_EQ(count_hero_hands(*db, s), want);
  // Without this, an import that stored nothing from an empty list would pass, since zero equals
  // zero.
  EXPECT_EQ(want > 0, GetParam().some);
}

// "first day" starts and ends on the same date, which pins both ends as inclusive; "before any
// hand" stops on the day before it.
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

// A widget that runs the count, as a stand-in page does.
class CountingPage : public QWidget, public kit::AsyncRunner {};

TEST_F(PlaceholderTest, AFailedCountShowsItsMessageOnEveryCard) {
  // The count reads this table, so dropping it makes the load fail with a message that names it.
  db->conn.execute("DROP TABLE hand_player_stats");
  CountingPage page;
  std::vector<ScopeCard*> cards{new ScopeCard(QStringLiteral("One"), &page),
                                new ScopeCard(QStringLiteral("Two"), &page)};
  load_hand_count(page, cards, *db,
                  PageScope{QStringLiteral("DemoHero"),
                            {2026, 1, 1},
                            {2026, 1, 31},
                            std::nullopt,
                            std::nullopt,
                            QStringLiteral("cash")});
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
  // The stake passes through as given, while the site key ggpoker turns into GGPoker and the game
  // type tournament into Tournaments.
  EXPECT_EQ(scope_text(s),
            "Zoë  ·  2026-02-01 → 2026-02-28  ·  £0.05/£0.10  ·  GGPoker  ·  Tournaments");
}

}  // namespace
}  // namespace quillrake::ui::placeholders
