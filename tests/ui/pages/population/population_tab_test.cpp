/*
 * Tests the Population page, its Pool Insights dialog and the text helpers against in-memory
 * databases. A page test writes stats rows, commits them and calls open(), which builds the page,
 * refreshes it and waits for the background load; the table is then read back as text. Search,
 * filters and sorting take effect at once on the loaded rows, whereas a later refresh() has to be
 * followed by settle(). The dialog tests poll finished() instead. The empty-card cases reuse the
 * same fixture with databases that hold hands of the hero alone.
 */
#include "ui/pages/population/population_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "database/poker_database.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/theme.h"
#include "ui/pages/population/pool_insights_dialog.h"
#include "ui/pages/villains/villain_detail.h"

namespace quillrake::ui::population {
namespace {

// An upper bound for polling, not a delay: qWaitFor returns as soon as its condition holds.
constexpr int LIMIT_MS = 20000;
// The period from here to JAN31 takes in 10 January, the day on which the stats rows of these
// tests are dated.
const base::Date JAN1{2026, 1, 1};
const base::Date JAN31{2026, 1, 31};

// `hands` stats rows of `name` on 10 January: the first `vpip` of them voluntary, the first `pfr`
// raised, each won `profit` in all, from `source`. Without `opp`, no hand gave a VPIP chance.
void add_player(database::PokerDatabase& db, const std::string& name, int hands, int vpip, int pfr,
                double profit = 0.0, const std::string& source = "demo", bool opp = true) {
  for (int i = 0; i < hands; ++i) {
    const std::string id = name + "#" + std::to_string(i);
    db.conn.execute("INSERT INTO hands (hand_id, source) VALUES (?, ?)", id, source);
    // The whole profit sits on hand 0, so the sum does not depend on the number of hands. Every
    // fourth hand is won, starting with hand 0: 50 hands give 13 wins.
    db.conn.execute(
        "INSERT INTO hand_player_stats (hand_id, player_name, played_at, profit, vpip_pfr_opp, "
        "vpip, pfr, saw_flop, won_hand, reached_showdown, source, session_type, stakes_label) "
        "VALUES (?, ?, '2026-01-10T12:00:00', ?, ?, ?, ?, 1, ?, 0, ?, 'cash', '$0.05/$0.10')",
        id, name, i == 0 ? profit : 0.0, opp ? 1LL : 0LL, i < vpip ? 1LL : 0LL, i < pfr ? 1LL : 0LL,
        i % 4 == 0 ? 1LL : 0LL, source);
  }
}

class PopulationPage : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each one starts from its own empty database.
  void SetUp() override { db_ = std::make_unique<database::PokerDatabase>(":memory:"); }
  // The fixture pool: one of each type worth telling apart.
  void add_pool() {
    // The hand counts matter as much as the types. Three players tie at 100 to show the order of
    // equals, and 50 and 49 lie on either side of the 50-hand filter. Changing a count here shifts
    // the row numbers and sums that several tests expect.
    add_player(*db_, "xabx", 50, 20, 11);                      // 40% / 22%: Fish, profit exactly 0
    add_player(*db_, "Tight", 100, 18, 15, 12.5);              // Tight Reg
    add_player(*db_, "Winner", 80, 20, 16, -3.0);              // 25% / 20%: Winning Reg
    add_player(*db_, "Passive", 100, 29, 10);                  // Passive Reg
    add_player(*db_, "Plain", 100, 25, 12);                    // Reg
    add_player(*db_, "Station", 30, 15, 3);                    // 50% / 10%: Calling Station
    add_player(*db_, "<b>x</b>", 49, 0, 0, 0, "demo", false);  // no chance: Unknown
    add_player(*db_, "Hero", 120, 30, 20);
    db_->conn.commit();
  }
  std::unique_ptr<PopulationTab> open(const std::optional<base::Date>& from = JAN1,
                                      const std::optional<base::Date>& to = JAN31) {
    // The page shows pounds although the rows hold dollars, so the money checks cover the
    // conversion too. The "cash" below matches the session type add_player() writes.
    auto page = std::make_unique<PopulationTab>("Hero", *db_, "\u00a3");
    page->refresh(from, to, std::nullopt, std::nullopt, QStringLiteral("cash"));
    settle(*page);
    return page;
  }
  // Waits for the background work first and then runs the event loop, so that events posted by
  // that work are handled before the test reads the page.
  void settle(PopulationTab& page) {
    kit::wait_for_async_work(&page);
    QCoreApplication::processEvents();
  }
  // Column 0 from top to bottom as displayed, so a pooled row is included when there is one.
  static QStringList names(const PopulationTab& page) {
    QStringList out;
    for (int r = 0; r < page.table->rowCount(); ++r) out << page.table->item(r, 0)->text();
    return out;
  }
  // The cell must exist: item() gives null outside the table, and the result is used unchecked.
  static QString cell(const PopulationTab& page, int row, int col) {
    return page.table->item(row, col)->text();
  }

  // The pages are locals of the test bodies, so they are destroyed before this database, which
  // they were given by reference.
  std::unique_ptr<database::PokerDatabase> db_;
};

TEST_F(PopulationPage, RowsShowTypesPercentagesAndMoneyMostHandsFirst) {
  add_pool();
  auto page = open();
  ASSERT_EQ(page->rows().size(), 7u);  // the hero is no villain
  // Most hands first; equal counts keep the name order of the load.
  EXPECT_EQ(names(*page),
            (QStringList{"Passive", "Plain", "Tight", "Winner", "xabx", "<b>x</b>", "Station"}));
  // Row numbers taken from the order checked just above; they hold only for that order.
  const int winner = 3, fish = 4, unknown = 5;
  EXPECT_EQ(cell(*page, winner, 1), "Winning Reg");
  EXPECT_EQ(cell(*page, winner, 4), "25.0%");
  EXPECT_EQ(cell(*page, winner, 5), "20.0%");
  EXPECT_EQ(cell(*page, winner, 3), "\u00a3-2.22");  // $3.00 in pounds
  EXPECT_EQ(page->table->item(winner, 3)->foreground().color(), QColor(kit::RED));
  EXPECT_EQ(cell(*page, fish, 1), "Fish");
  // A result of exactly zero is shown as a gain, with a plus sign and in green.
  EXPECT_EQ(cell(*page, fish, 3), "\u00a3+0.00");
  EXPECT_EQ(page->table->item(fish, 3)->foreground().color(), QColor(kit::GREEN));
  EXPECT_EQ(cell(*page, fish, 2), "50");
  EXPECT_EQ(cell(*page, unknown, 1), "Unknown");
  // Without a single VPIP chance there is nothing to divide by, so both percentages show a dash
  // and not 0%.
  EXPECT_EQ(cell(*page, unknown, 4), "\u2014");
  EXPECT_EQ(cell(*page, unknown, 5), "\u2014");
  // A seat name is shown as written and escaped in its tooltip.
  EXPECT_EQ(page->table->item(unknown, 0)->toolTip(), "&lt;b&gt;x&lt;/b&gt;");
  EXPECT_TRUE(page->empty_state()->isHidden());
  EXPECT_EQ(page->table->verticalHeader()->defaultSectionSize(), 34);
}

TEST_F(PopulationPage, SearchAndMinimumHandsFilter) {
  add_pool();
  auto page = open();
  // The search ignores case and matches inside a name: "AB" finds "xabx".
  page->search()->setText("AB");
  EXPECT_EQ(names(*page), QStringList{"xabx"});
  page->search()->clear();
  page->min_hands()->setCurrentIndex(2);  // Min 50 hands: exactly 50 stays
  EXPECT_TRUE(names(*page).contains("xabx"));
  EXPECT_FALSE(names(*page).contains("<b>x</b>"));
  EXPECT_FALSE(names(*page).contains("Station"));
}

TEST_F(PopulationPage, ATypePinsAPooledRowOfPooledCounts) {
  add_pool();
  auto page = open();
  // This one filter entry covers four types: Passive Reg, Reg, Tight Reg and Winning Reg.
  page->type_filter()->setCurrentText("Regs \U0001F3AF");
  const QStringList shown = names(*page);
  ASSERT_EQ(shown.size(), 5);
  EXPECT_EQ(shown.front(), "\u25c6 All Regs \U0001F3AF (4)");
  EXPECT_EQ(shown.mid(1), (QStringList{"Passive", "Plain", "Tight", "Winner"}));
  // 100 + 100 + 100 + 80 hands. The four percentages 29, 25, 18 and 25 would average 24.25, close
  // to the pooled 92 / 380 = 24.21, so the second decimal is what tells the two apart.
  EXPECT_EQ(cell(*page, 0, 2), "380");
  // (29 + 25 + 18 + 20) / 380 voluntary, not a mean of the four percentages.
  EXPECT_EQ(cell(*page, 0, 4), "24.21%");
  EXPECT_TRUE(page->table->item(0, 0)->font().bold());
  EXPECT_EQ(page->table->item(0, 0)->background().color(), QColor(kit::BG3));
  EXPECT_EQ(page->table->item(0, 2)->foreground().color(), QColor(kit::ACCENT2));

  page->type_filter()->setCurrentText("Fish \U0001F41F");
  // A group of one still gets its pooled row.
  EXPECT_EQ(names(*page), (QStringList{"\u25c6 All Fish \U0001F41F (1)", "xabx"}));
  // The Fish filter is still on here, so search and type apply together.
  page->search()->setText("nobody");
  EXPECT_EQ(page->table->rowCount(), 0);  // no visible row, no pooled row
  page->search()->clear();
  page->type_filter()->setCurrentIndex(0);
  EXPECT_FALSE(names(*page).front().startsWith("\u25c6"));
}

// The application's sheet in force while it lives, as in the program (its cell padding is what
// cut values in the first widths).
class AppSheet {
 public:
  // The initializer reads the old sheet before the body replaces it; the other way round there
  // would be nothing to restore.
  AppSheet() : before_(qApp->styleSheet()) { qApp->setStyleSheet(kit::STYLE); }
  // Runs also when a failed ASSERT leaves the test early, so the sheet does not leak into later
  // tests.
  ~AppSheet() { qApp->setStyleSheet(before_); }
  // A copy would put the old sheet back a second time, possibly while the other object should
  // still be in force.
  AppSheet(const AppSheet&) = delete;
  AppSheet& operator=(const AppSheet&) = delete;

 private:
  QString before_;
};

TEST_F(PopulationPage, TheWidestValuesAndTitlesFitTheirColumns) {
  const AppSheet sheet;
  // Four-digit hand counts, a five-digit loss, a third and a whole hundred per cent.
  add_player(*db_, "Grinder", 1533, 511, 511, -16696.30);
  add_player(*db_, "Maniac", 60, 60, 60, 9999.99);
  add_player(*db_, "Hero", 10, 1, 1);
  db_->conn.commit();
  auto page = open();
  ASSERT_EQ(page->table->rowCount(), 2);
  EXPECT_EQ(cell(*page, 0, 2), "1,533");
  // -16,696.30 dollars at a rate of about 0.7394. The same rate turns the 3.00 dollars of the
  // first test into 2.22 pounds.
  EXPECT_EQ(cell(*page, 0, 3), "\u00a3-12,345.68");
  EXPECT_EQ(cell(*page, 0, 4), "33.33%");
  EXPECT_EQ(cell(*page, 1, 4), "100.0%");
  // Captures the page by reference and measures it as it stands at each call, so the same check
  // serves the plain and the pooled table. A column has to be as wide as its widest cell and also
  // as its title; `when` tells the two calls apart in a failure message.
  const auto check_fit = [&](const char* when) {
    QHeaderView* head = page->table->horizontalHeader();
    for (int c = 0; c < page->table->columnCount(); ++c) {
      // What sizing the column to its contents would give: the delegate's own measure of each
      // cell, and the grid line.
      int content = 0;
      for (int r = 0; r < page->table->rowCount(); ++r)
        content = std::max(
            content, page->table->sizeHintForIndex(page->table->model()->index(r, c)).width());
      if (page->table->showGrid()) ++content;
      EXPECT_GE(page->table->columnWidth(c), content) << when << ": column " << c;
      EXPECT_GE(page->table->columnWidth(c), head->sectionSizeHint(c)) << when << ": title " << c;
    }
  };
  check_fit("loaded");
  // Columns whose values fit keep their first widths.
  EXPECT_EQ(page->table->columnWidth(0), 130);
  EXPECT_EQ(page->table->columnWidth(1), 118);

  // The pooled row is bold and sums the group's hands.
  const auto pools_grinder = [&] {
    // The row count is tested first because item(1, 0) is null in a table of one row.
    return page->table->rowCount() >= 2 && page->table->item(1, 0)->text() == "Grinder";
  };
  // Tries each type until Grinder stands right below a pooled row, so the test need not know which
  // type he is given. Index 0 is skipped because it filters nothing and has no pooled row.
  for (int i = 1; i < page->type_filter()->count() && !pools_grinder(); ++i)
    page->type_filter()->setCurrentIndex(i);
  // The loop can also end by running out of types, so the match is confirmed before row 0 is taken
  // as the pooled one.
  ASSERT_TRUE(pools_grinder());
  ASSERT_TRUE(page->table->item(0, 0)->font().bold());
  check_fit("pooled");
}

TEST_F(PopulationPage, HeaderClicksSortStablyWithAbsentValuesLast) {
  add_pool();
  auto page = open();
  // The first call sorts descending and a repeated call on the same column flips the order.
  // Passive, Plain and Tight tie at 100 hands, and Passive leads because equals keep their name
  // order.
  page->sort_by(2);
  EXPECT_EQ(names(*page).front(), "Passive");
  EXPECT_EQ(page->table->horizontalHeader()->sortIndicatorSection(), 2);
  EXPECT_EQ(page->table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  page->sort_by(2);
  EXPECT_EQ(names(*page).front(), "Station");
  EXPECT_EQ(page->table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  page->sort_by(0);  // another column: descending, Z to A by lower case
  EXPECT_EQ(names(*page).front(), "xabx");
  // The character < comes before the letters, so this name ends up last in a descending sort.
  EXPECT_EQ(names(*page).back(), "<b>x</b>");
  page->sort_by(4);  // VPIP: the player without a chance last
  EXPECT_EQ(names(*page).front(), "Station");
  EXPECT_EQ(names(*page).back(), "<b>x</b>");
  // A real header click goes the same way.
  QHeaderView* head = page->table->horizontalHeader();
  // The page is sized and shown first so that the header has laid out sections to click on.
  page->resize(1400, 800);
  page->show();
  QTest::mouseClick(head->viewport(), Qt::LeftButton, {},
                    QPoint(head->sectionViewportPosition(4) + 10, head->height() / 2));
  // Column 4 was already sorted descending, so the click flips it. The player without a percentage
  // now comes first: an absent value ranks below the numbers and moves with the direction.
  EXPECT_TRUE(page->sort_ascending());
  EXPECT_EQ(names(*page).front(), "<b>x</b>");
}

TEST_F(PopulationPage, APooledSelectionIsDroppedOnceNoPooledRowIsLeft) {
  add_pool();
  auto page = open();
  page->type_filter()->setCurrentText("Fish \U0001F41F");
  // Row 0 is the pooled row. Its group has one member, yet the selection counts as pooled and not
  // as the villain xabx.
  page->on_select(0, 3);
  EXPECT_TRUE(page->selection_pooled());
  EXPECT_EQ(page->detail->current_group(), QStringList{"xabx"});
  // Back to all types, which takes the pooled row away; the selection is then checked after a new
  // load.
  page->type_filter()->setCurrentIndex(0);
  page->refresh(JAN1, JAN31, std::nullopt, std::nullopt, QStringLiteral("cash"));
  settle(*page);
  EXPECT_FALSE(page->selection().has_value());
  // The panel keeps what it shows.
  EXPECT_EQ(page->detail->current_group(), QStringList{"xabx"});

  // A villain is shown again with the new scope.
  page->on_select(1, 0);
  EXPECT_EQ(page->detail->current_name(), "Plain");
  // The shorter period still includes 10 January, so Plain stays in the list and stays selected
  // while the panel takes over the new end date.
  page->refresh(JAN1, base::Date{2026, 1, 20}, std::nullopt, std::nullopt, QStringLiteral("cash"));
  settle(*page);
  EXPECT_EQ(page->selection(), "Plain");
  EXPECT_EQ(page->detail->scope().d_to, (base::Date{2026, 1, 20}));
}

// One row of the table of cases below. `says` is a fragment of the card's text and is not read
// when there is no title.
struct EmptyCase {
  const char* name;
  std::vector<std::string> hero_sources;  // one hand of the hero's from each
  // Opens the page on January 2024, which misses the hands of 2026, and also makes the test expect
  // a button on the card.
  bool far_period;
  std::optional<const char*> title;  // none: no card
  const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EmptyCase. Failures then show the case by name.
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

// Joins the database fixture with the parameter, so a case can use open() and db_ as well as
// GetParam().
class PopulationEmpty : public PopulationPage, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(PopulationEmpty, TheCardSaysWhyThereIsNoVillain) {
  const EmptyCase& c = GetParam();
  int n = 0;
  for (const std::string& source : c.hero_sources) {
    // The counter keeps ids apart (h0, h1) when a case lists the same source twice.
    const std::string id = "h" + std::to_string(n++);
    db_->conn.execute("INSERT INTO hands (hand_id, source) VALUES (?, ?)", id, source);
    // Only the hero gets a stats row, so there are hands in the database but no opponent to list.
    db_->conn.execute(
        "INSERT INTO hand_player_stats (hand_id, player_name, played_at, source) VALUES (?, "
        "'Hero', '2026-01-10T12:00:00', ?)",
        id, source);
  }
  db_->conn.commit();
  auto page = c.far_period ? open(base::Date{2024, 1, 1}, base::Date{2024, 1, 31}) : open();
  ASSERT_TRUE(page->rows().empty());
  kit::EmptyState* card = page->empty_state();
  // Returns before the title is dereferenced below, as it holds no value in this case.
  if (!c.title) {
    EXPECT_TRUE(card->isHidden());
    return;
  }
  // isHidden() asks about the card itself. isVisible() would be false either way, because the page
  // is never shown.
  ASSERT_FALSE(card->isHidden());
  EXPECT_EQ(card->title_label()->text(), *c.title);
  EXPECT_TRUE(card->text().contains(QString::fromUtf8(c.says))) << card->text().toStdString();
  const auto buttons = card->buttons();
  // Only the card for an empty period offers a way out; the other cards have no button.
  if (c.far_period) {
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons.front()->text(), "Change period");
  } else {
    EXPECT_TRUE(buttons.empty());
  }
}

// Two hands from one anonymous site let the card name it, while two different sites fall back to
// "a site". The last two cases use the same hand and differ only in the period, which decides
// between the "no villains" and the "no hands" card.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopulationEmpty,
    ::testing::Values(EmptyCase{"empty database", {}, false, std::nullopt, ""},
                      EmptyCase{"one anonymous site",
                                {"ggpoker", "ggpoker"},
                                false,
                                "Opponents are anonymous here",
                                "every hand here is from GGPoker, which"},
                      EmptyCase{"two anonymous sites",
                                {"ggpoker", "coinpoker"},
                                false,
                                "Opponents are anonymous here",
                                "every hand here is from a site, which"},
                      EmptyCase{"a named site",
                                {"pokerstars"},
                                false,
                                "No villains to show yet",
                                "come back once you've played more hands"},
                      EmptyCase{"nothing in the period",
                                {"pokerstars"},
                                true,
                                "No hands match these filters",
                                "Period / Stakes / Site filter \u2014 try widening it."}));

TEST_F(PopulationPage, PoolInsightsWithoutCardsGivesTheNotEnoughLine) {
  add_pool();
  PoolInsightsDialog dialog(*db_, "Hero", JAN1, JAN31);
  EXPECT_EQ(dialog.windowTitle(), "Pool Insights");
  // Read before the event loop has run again, so the dialog still shows its loading line.
  EXPECT_EQ(dialog.status()->text(), "Loading showdown hands...");
  // The dialog is never shown, so loading has to start without show().
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.finished(); }, LIMIT_MS));
  ASSERT_EQ(dialog.result_labels().size(), 1);
  EXPECT_EQ(dialog.result_labels().front()->text(), PoolInsightsDialog::NOT_ENOUGH);
  EXPECT_TRUE(dialog.status()->isHidden());
}

TEST(PoolInsights, RowsForBucketsWithHandsAndTheCapInTheFootnote) {
  database::PokerDatabase db(":memory:");
  InsightsResult result;
  // 1 strong of 3 hands gives the 33.3% expected below. Bucket 1 stays at zero and must get no
  // row.
  result.counts[0].strong = 1;
  result.counts[0].weak = 2;
  result.counts[2].strong = 1234;
  result.capped = true;
  PoolInsightsDialog shown(db, "Hero");
  // The dialog's own load has to finish first. Its line then stands at index 0, and show_result()
  // adds its labels after it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.finished(); }, LIMIT_MS));
  shown.show_result(result);
  // The not-enough line of the empty load, then two rows and the footnote.
  ASSERT_EQ(shown.result_labels().size(), 4);
  const QString first = shown.result_labels()[1]->text();
  EXPECT_TRUE(first.contains("33-50% pot")) << first.toStdString();
  // The leading > ties the match to the end of the tag, so the number must begin exactly there.
  EXPECT_TRUE(first.contains(">33.3%</span> three-of-a-kind or better \u00b7 3 hand(s)"))
      << first.toStdString();
  EXPECT_TRUE(shown.result_labels()[2]->text().contains("100.0%</span>"));
  EXPECT_TRUE(shown.result_labels()[2]->text().contains("1,234 hand(s)"));
  // 3 + 1,234 hands from the two filled buckets. The part about the newest 5,000 showdowns goes
  // with `capped`.
  EXPECT_EQ(shown.result_labels()[3]->text(),
            "Drawn from 1,237 showdown hand(s) with a river bet among the newest 5,000 "
            "showdowns of this period \u2014 a pattern for your own player pool, not a universal "
            "claim.");
}

TEST(PopulationText, TypeLabelsLoseTheirEmojiAndPercentagesTheirTrailingZeros) {
  EXPECT_EQ(type_text("Fish \U0001F41F"), "Fish");
  // Only the emoji and the space before it go; the space inside the type name stays.
  EXPECT_EQ(type_text("Tight Reg \U0001F3AF"), "Tight Reg");
  EXPECT_EQ(type_text("Unknown"), "Unknown");
  // A whole number keeps one decimal, 23.45 keeps both, and 12.5 is not padded to 12.50.
  EXPECT_EQ(percent_text(25.0), "25.0%");
  EXPECT_EQ(percent_text(23.45), "23.45%");
  EXPECT_EQ(percent_text(12.5), "12.5%");
  EXPECT_EQ(percent_text(std::nullopt), "\u2014");
}

}  // namespace
}  // namespace quillrake::ui::population
