// The Overall page: one card group per category, rows of at most seven cards, Turn and River
// shut on every drawing, the Customise dialog and the click through to the hand list.
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <filesystem>

#include "base/json_writer.h"
#include "config/settings.h"
#include "core/analysis/stat_registry.h"
#include "stats_fixture.h"
#include "test_paths.h"
#include "ui/kit/cards.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/web_test_env.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::stats {
namespace {

using test_support::LIMIT_MS;
using test_support::StatsPageTest;

namespace fs = std::filesystem;

// One drawn group: its header button and the rows of cards under it.
struct Group {
  QPushButton* header = nullptr;
  QWidget* cards = nullptr;
  std::vector<std::vector<QWidget*>> rows;
};

// Reads the drawn page back through its layouts, so make_tab() must have run first. The pointers
// it hands out belong to one drawing: after a refresh or redraw, call groups() again.
class OverallPageTest : public StatsPageTest {
 protected:
  QVBoxLayout* page_layout() const {
    return static_cast<QVBoxLayout*>(tab->overall_scroll->widget()->layout());
  }

  // The page's widgets in layout order (the deleted drawing's are no longer in the layout).
  std::vector<QWidget*> page_widgets() const {
    std::vector<QWidget*> out;
    QVBoxLayout* layout = page_layout();
    // Layout items that hold no widget, such as spacers, return null and are skipped.
    for (int i = 0; i < layout->count(); ++i)
      if (QWidget* w = layout->itemAt(i)->widget()) out.push_back(w);
    return out;
  }

  // Picks out the group frames by object name, then relies on their layout: item 0 is the header
  // button, item 1 the container whose own layout holds one nested layout per row. A group not yet
  // opened comes back with no rows.
  std::vector<Group> groups() const {
    std::vector<Group> out;
    for (QWidget* widget : page_widgets()) {
      if (widget->objectName() != QLatin1String("card")) continue;
      Group group;
      QLayout* layout = widget->layout();
      group.header = qobject_cast<QPushButton*>(layout->itemAt(0)->widget());
      group.cards = layout->itemAt(1)->widget();
      QLayout* rows = group.cards->layout();
      for (int r = 0; r < rows->count(); ++r) {
        QLayout* row = rows->itemAt(r)->layout();
        std::vector<QWidget*> cards;
        // Every item is counted, even one without a widget, so a filler beside a lone card would
        // show up as an extra entry.
        for (int c = 0; c < row->count(); ++c) cards.push_back(row->itemAt(c)->widget());
        group.rows.push_back(cards);
      }
      out.push_back(group);
    }
    return out;
  }
};

// A shut group's cards are made when it is first opened.
TEST_F(OverallPageTest, EveryStatisticInFiveGroupsWithTurnAndRiverShut) {
  StatsTab& stats = make_tab();
  stats.show();
  refresh();
  std::vector<Group> drawn = groups();
  ASSERT_EQ(drawn.size(), 5u);
  const QStringList titles = {"▾  OVERALL", "▾  PREFLOP", "▾  FLOP", "▸  TURN", "▸  RIVER"};
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    ASSERT_NE(drawn[i].header, nullptr);
    EXPECT_EQ(drawn[i].header->text(), titles[static_cast<int>(i)]);
    // Indexes 3 and 4 are Turn and River, the two that start hidden and unfilled.
    EXPECT_EQ(drawn[i].cards->isHidden(), i >= 3) << titles[static_cast<int>(i)].toStdString();
    EXPECT_EQ(drawn[i].rows.empty(), i >= 3);
  }
  drawn[3].header->click();
  // River is opened, shut and opened again, so a second opening that added its cards once more
  // would raise the total below.
  drawn[4].header->click();
  drawn[4].header->click();
  drawn[4].header->click();
  // The rows were copied before the clicks, so they are read again to include the new cards.
  drawn = groups();
  std::size_t cards = 0;
  for (const Group& group : drawn) {
    for (const auto& row : group.rows) {
      EXPECT_LE(row.size(), 7u);
      cards += row.size();
    }
  }
  EXPECT_EQ(cards, core::analysis::STAT_REGISTRY.size()) << "a group was filled twice or not";
}

// Eight statistics of one category: one row of seven and a row whose single card takes the
// full width.
TEST_F(OverallPageTest, EightCardsGiveARowOfSevenAndOneOfOne) {
  // Stored before the tab is made, so that its first drawing already uses this choice.
  config::set_overall_stat_ids(config::StringList{"vpip", "pfr", "three_bet", "fold_3bet",
                                                  "four_bet", "fold_4bet", "squeeze", "limp"});
  StatsTab& stats = make_tab();
  // The width checks below need a shown tab whose layouts have been applied.
  stats.show();
  refresh();
  const std::vector<Group> drawn = groups();
  ASSERT_EQ(drawn.size(), 1u) << "a category with no chosen statistic drew a group";
  EXPECT_EQ(drawn[0].header->text(), QStringLiteral("▾  PREFLOP"));
  ASSERT_EQ(drawn[0].rows.size(), 2u);
  EXPECT_EQ(drawn[0].rows[0].size(), 7u);
  ASSERT_EQ(drawn[0].rows[1].size(), 1u);
  const QWidget* single = drawn[0].rows[1][0];
  EXPECT_EQ(single->width(), drawn[0].cards->width());
  // A seventh of the row is always under a sixth: in a row 700 wide, a card gets at most 100
  // against a limit of 116.
  for (const QWidget* card : drawn[0].rows[0]) EXPECT_LT(card->width(), single->width() / 6);
}

TEST_F(OverallPageTest, TurnAndRiverShutAgainOnEveryDrawing) {
  StatsTab& stats = make_tab();
  stats.show();
  refresh();
  Group turn = groups()[3];
  turn.header->click();
  EXPECT_FALSE(turn.cards->isHidden());
  EXPECT_EQ(turn.header->text(), QStringLiteral("▾  TURN"));
  Group preflop = groups()[1];
  // Preflop is changed the opposite way, so the test covers a group that must open again as well
  // as one that must shut.
  preflop.header->click();
  EXPECT_TRUE(preflop.cards->isHidden());

  refresh({2026, 1, 1}, {2026, 2, 1});
  // The earlier Group values point into the replaced drawing and must not be used from here on.
  const std::vector<Group> drawn = groups();
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_FALSE(drawn[1].cards->isHidden());
  EXPECT_TRUE(drawn[3].cards->isHidden());
  EXPECT_EQ(drawn[3].header->text(), QStringLiteral("▸  TURN"));
}

TEST_F(OverallPageTest, AFilterMatchingNoHandsShowsTheHeaderAndItsMessageOnly) {
  make_tab();
  refresh({2020, 1, 1}, {2020, 1, 31});
  EXPECT_TRUE(groups().empty());
  QStringList texts;
  // Only widgets placed directly in the page layout are looked at, so labels nested inside the
  // header don't join the list.
  for (QWidget* w : page_widgets())
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
  EXPECT_EQ(texts, QStringList{"No hands match the current Period / Stakes / Site filter — try "
                               "widening it."});
}

// An empty database draws every card, each value "—".
TEST_F(OverallPageTest, AnEmptyDatabaseDrawsEveryCardWithoutValues) {
  // The database is swapped before make_tab(), so the tab never loads the fixture's hands.
  db->close();
  db = std::make_unique<database::PokerDatabase>((data() / "empty.db").string());
  ASSERT_EQ(db->hand_count(), 0);
  make_tab();
  refresh();
  ASSERT_EQ(groups().size(), 5u);
  const QLabel* value = nullptr;
  for (QLabel* label : groups()[1].rows[0][0]->findChildren<QLabel*>())
    if (label->text() == QStringLiteral("—")) value = label;
  EXPECT_NE(value, nullptr);
}

// OK stores the picked ids in registry order and draws the kept load again without a query.
TEST_F(OverallPageTest, CustomiseOkStoresAndRedrawsWithoutAQuery) {
  StatsTab& stats = make_tab();
  refresh();
  QStringList titles;
  // Stands in for the player while the dialog is open: it works the boxes and returns the dialog's
  // result code.
  answer = [&](QDialog& dialog) {
    titles << dialog.windowTitle();
    EXPECT_EQ(dialog.size(), QSize(420, 600));
    auto& picker = static_cast<StatPickerDialog&>(dialog);
    // Sets every box, ticked or not, so the outcome doesn't depend on what was chosen before.
    for (const core::analysis::StatEntry& entry : core::analysis::STAT_REGISTRY)
      picker.box(std::string(entry.id))->setChecked(entry.id == "wtsd" || entry.id == "vpip");
    return static_cast<int>(QDialog::Accepted);
  };
  QPushButton* customise = nullptr;
  for (QPushButton* b : page_widgets()[0]->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Customise")) customise = b;
  ASSERT_NE(customise, nullptr);
  const int renders = stats.render_count();
  customise->click();
  EXPECT_EQ(titles, QStringList{"Customise Overall Stats"});
  // Checked straight after click() with no wait: storing the choice and redrawing must be finished
  // when it returns.
  EXPECT_EQ(stats.render_count(), renders + 1);
  EXPECT_FALSE(kit::has_running_async_work(&stats)) << "the redraw ran a query";
  EXPECT_EQ(config::get_overall_stat_ids(), (config::StringList{"wtsd", "vpip"}));
  // The two picked statistics belong to different categories, hence two groups.
  ASSERT_EQ(groups().size(), 2u);

  // Cancel changes nothing.
  answer = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
  // The button is looked up again because the redraw replaced the header that held the first one.
  for (QPushButton* b : page_widgets()[0]->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Customise")) b->click();
  EXPECT_EQ(stats.render_count(), renders + 1);
  EXPECT_EQ(stats.overall_stat_ids(), (std::vector<std::string>{"wtsd", "vpip"}));
}

// Points web window launches at another executable for one scope. The destructor sets an empty
// path rather than the previous one, so guards don't nest.
struct ExecutableGuard {
  explicit ExecutableGuard(fs::path exe) { web::set_launch_executable(std::move(exe)); }
  ~ExecutableGuard() { web::set_launch_executable({}); }
};

// A card with a hand condition opens the hand list of the hands behind it; one without has no
// click at all.
TEST_F(OverallPageTest, ACardClickOpensTheHandListOfItsStatistic) {
  test::ScopedTempFolder tmp;
  ExecutableGuard exe(LAUNCH_PROBE);
  const fs::path out = tmp.path() / "probe.txt";
  // Tells the launched program where to write its arguments; the test reads them back from that
  // file.
  test::ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
  StatsTab& stats = make_tab();
  stats.show();
  refresh();
  const std::vector<Group> drawn = groups();
  auto* vpip = qobject_cast<kit::ClickableFrame*>(drawn[1].rows[0][0]);
  ASSERT_NE(vpip, nullptr) << "VPIP is not clickable";
  // A card without a hand condition must be a different widget type, not merely a clickable one
  // with nothing connected.
  EXPECT_EQ(qobject_cast<kit::ClickableFrame*>(drawn[0].rows[0][0]), nullptr)
      << "BB/100 has no hand condition";
  Q_EMIT vpip->clicked();
  // The launch runs in a separate process, so the test waits for its file to appear.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(out); }, LIMIT_MS));
  const std::string args = test::read_file(out);
  const std::string head = "--webview\nhand_list_web\n";
  ASSERT_EQ(args.rfind(head, 0), 0u) << args;
  // Arguments are written one per line. Cutting the head and the final newline leaves the path of
  // the payload file.
  const std::string path = args.substr(head.size(), args.size() - head.size() - 1);
  const base::Json payload = base::read_json(test::read_file(path));
  EXPECT_EQ(payload.at("stat_label"), "VPIP");
  EXPECT_EQ(payload.at("currency"), "£");
  // The share is a percentage of opportunities, so 25.0 over 200 would mean 50 hands. The 0.5
  // tolerance below allows for rounding but not for a list that is one hand off.
  const double vpip_share = *stats.last_result()->stats.values.at("vpip");
  const double opps = static_cast<double>(stats.last_result()->stats.opp_counts.at("vpip"));
  EXPECT_NEAR(static_cast<double>(web::hand_list_web::rows_from_launch(payload.at("rows")).size()),
              vpip_share / 100.0 * opps, 0.5);
}

}  // namespace
}  // namespace quillrake::ui::stats
