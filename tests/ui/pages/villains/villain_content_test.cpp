// The villain panel's profile on an imported database: the header, the Stats cards, the exploit
// notes, the solver card and the similar players, a group's reduced profile, the load error, and
// the drill-downs, whose launches a probe program records in place of the windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "base/number_text.h"
#include "config/data_home.h"
#include "core/analysis/hand_notation.h"
#include "core/analysis/stat_registry.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/leak_notes.h"
#include "core/parsers/demo_hands.h"
#include "database/drilldown_queries.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "database/stats_queries.h"
#include "test_paths.h"
#include "ui/kit/app_style.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/cards.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/motion_switch.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/trend_line.h"
#include "ui/pages/villains/results_strip.h"
#include "ui/pages/villains/villain_detail.h"
#include "ui/pages/villains/villain_gto_card.h"
#include "ui/web/gto_range_grid_web.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/web_test_env.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::villains {
namespace {

namespace fs = std::filesystem;

// Upper bound for each wait on a worker or a started process. The waits return as soon as their
// condition holds, so a passing run does not spend it.
constexpr int LIMIT_MS = 20000;
// FROM and TO span the demo hands, so the date filter is always set but drops none that a test
// counts on.
const base::Date FROM{2000, 1, 1};
const base::Date TO{2030, 1, 1};
const QString HERO = QString::fromUtf8(core::parsers::DEMO_HERO.data());

// Sets the program that window launches start and clears it in the destructor, so an early return
// from a test cannot leave the probe in place. It resets to an empty path, not to an earlier
// value, so two guards must not overlap.
struct ExecutableGuard {
  explicit ExecutableGuard(fs::path exe) { web::set_launch_executable(std::move(exe)); }
  ~ExecutableGuard() { web::set_launch_executable({}); }
};

// The payload of the one window the probe saw started, and its module.
struct Launch {
  // The argument after "--webview", which names the window to open.
  std::string module;
  // The parsed content of the file whose path was the last argument; null when nothing was
  // started.
  base::Json payload;
};

// 300 demo hands in a profile database of a temporary data folder, and a panel over them with
// motion off. The villain is the opponent with the most hands.
class VillainContent : public test::DataHomeTest {
 protected:
  // Runs once before the suite's first test, so the application style is in place before any panel
  // is built.
  static void SetUpTestSuite() { kit::install(*qApp); }

  // The order matters: the base class prepares the folder that data() names, the import fills the
  // database, the pool and averages come from the import, and the panel is built last over all of
  // it.
  void SetUp() override {
    DataHomeTest::SetUp();
    kit::detail::set_motion_enabled(false);
    db_ = std::make_unique<database::PokerDatabase>((data() / "qv_poker.db").string());
    database::ImportOptions options;
    options.ev_iterations = 1;
    options.hero = HERO.toStdString();
    database::import_hands_with_outcome(*db_, core::parsers::generate_demo_hands(300, 7), options);
    // The pool covers the same dates and session type that show() asks for, so its rows fit the
    // profile being drawn.
    pool_ = database::population_summary_query(
        *db_, database::Scope::pool_of(HERO.toStdString()).during(FROM, TO).of_type("cash"));
    averages_ = core::analysis::compute_population_averages(pool_);
    // The empty check comes first because pool_.at() would throw for an empty name. The comparison
    // is strict, so on a tie the name that sorts first in the map stays the villain.
    for (const auto& [name, row] : pool_)
      if (villain_.isEmpty() || row.hands > pool_.at(villain_.toStdString()).hands)
        villain_ = QString::fromStdString(name);
    panel_ = std::make_unique<VillainDetail>(HERO, *db_, QStringLiteral("\u00a3"));
    panel_->resize(1100, 900);
    panel_->show();
  }
  // Workers may still be reading, so they are waited for before the panel goes, and the database
  // is closed after both. The null check serves the test that destroys the panel itself.
  void TearDown() override {
    if (panel_) kit::wait_for_async_work(panel_.get());
    panel_.reset();
    db_.reset();
    kit::detail::set_motion_enabled(std::nullopt);
    DataHomeTest::TearDown();
  }

  // Asks for the villain (or `name`) over everything and waits until it is drawn.
  void show(const QString& name = QString(),
            const std::optional<QString>& game = QStringLiteral("cash")) {
    // The spy is connected before the request, so a draw cannot slip by between the two.
    QSignalSpy drawn(panel_.get(), &VillainDetail::profile_drawn);
    panel_->show_villain(name.isEmpty() ? villain_ : name, FROM, TO, std::nullopt, averages_, pool_,
                         std::nullopt, game);
    // A fatal assertion in a helper returns from the helper alone; the calling test carries on and
    // fails on its later checks as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  }
  // The same dates and session type as a default show(), which lets a test run a query itself and
  // compare the answer with what the panel drew.
  database::Scope villain_scope() const {
    return database::Scope::of(villain_.toStdString()).during(FROM, TO).of_type("cash");
  }

  // Runs `click`, then reads what the probe recorded of the window it started.
  Launch launched(const std::function<void()>& click) {
    // The folder, the launch program and the variable are all in place before the click, and are
    // destroyed in reverse order, so the folder outlives the settings that point into it.
    test::ScopedTempFolder tmp;
    ExecutableGuard exe(LAUNCH_PROBE);
    const fs::path out = tmp.path() / "probe.txt";
    test::ScopedEnv probe_out("QUILLRAKE_PROBE_OUT", out.string());
    click();
    Launch launch;
    if (!QTest::qWaitFor([&] { return fs::exists(out); }, LIMIT_MS)) {
      // Recorded as a non-fatal failure because the fatal ASSERT macros need a function returning
      // void. The caller then gets a Launch with an empty module and a null payload.
      ADD_FAILURE() << "no window was started";
      return launch;
    }
    const std::string args = test::read_file(out);
    // "--webview", the module, the payload path, each on a line.
    const size_t first = args.find('\n');
    // For "--webview", "hand_list_web" and "/tmp/p.json", each ended by a newline, first is 9 and
    // second is 23. The module is then 13 characters from 10, and the path 11 characters from 24,
    // without the final newline.
    const size_t second = args.find('\n', first + 1);
    EXPECT_EQ(args.substr(0, first), "--webview");
    launch.module = args.substr(first + 1, second - first - 1);
    const std::string path = args.substr(second + 1, args.size() - second - 2);
    launch.payload = base::read_json(test::read_file(path));
    return launch;
  }

  // Collects the descendants of a tab's content at any depth, subclasses of W included. QLabel
  // derives from QFrame, so asking for QFrame returns labels too.
  template <class W>
  std::vector<W*> in_page(int page) const {
    const QList<W*> found = panel_->page(page)->widget()->findChildren<W*>();
    return {found.begin(), found.end()};
  }
  // The object name separates the wanted rows from the other frames and labels that
  // in_page<QFrame>() returns.
  std::vector<QFrame*> frames_named(int page, const QString& name) const {
    std::vector<QFrame*> out;
    for (QFrame* f : in_page<QFrame>(page))
      if (f->objectName() == name) out.push_back(f);
    return out;
  }
  // Keeps the order findChildren() gives; callers take the first label as the row's title or name,
  // so a row's labels must not be reordered lightly.
  std::vector<QLabel*> labels_of(QWidget* w) const {
    std::vector<QLabel*> out;
    for (QLabel* l : w->findChildren<QLabel*>()) out.push_back(l);
    return out;
  }

  // Declared before the panel, so that it is also destroyed after it if TearDown() did not get
  // that far.
  std::unique_ptr<database::PokerDatabase> db_;
  std::unique_ptr<VillainDetail> panel_;
  // Keyed by player name. It serves as the similar-player candidates handed to the panel and as
  // the source of other villains to ask for.
  std::map<std::string, core::analysis::PopulationRow> pool_;
  core::analysis::PopulationAverages averages_;
  QString villain_;
};

// ---- the profile ------------------------------------------------------------------------------

TEST_F(VillainContent, TheHeaderTakesTheHandCountFromTheStatsAndBothAmountsFromTheGraph) {
  show();
  // The expected numbers come from the same queries run directly, so the test checks the wiring of
  // the header and not the sums themselves.
  const database::StatsQueryResult stats = database::villain_stats_query(*db_, villain_scope());
  // This scope sets no session type, unlike the one for the statistics: the graph has its own
  // filter.
  const database::VillainGraphResult graph = database::villain_graph_query(
      *db_, HERO.toStdString(), database::Scope::of(villain_.toStdString()).during(FROM, TO));
  // With zero hands the comparisons below would hold for an empty profile too.
  ASSERT_GT(stats.hand_count, 0);
  EXPECT_TRUE(panel_->placeholder()->isHidden());
  EXPECT_TRUE(panel_->content()->isVisible());
  EXPECT_EQ(panel_->name_lbl()->text(), villain_);
  const base::ReportingCurrency pounds("\u00a3");
  const QString summary = panel_->hands_lbl()->text();
  EXPECT_TRUE(summary.startsWith(QString::fromStdString(base::grouped_int(stats.hand_count)) +
                                 QStringLiteral(" hands  \u00b7  Villain: ")))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains(
      QString::fromStdString(pounds.text(graph.villain_total, {.with_plus = true}))));
  // The amount after this label must start with a span, since it carries its own colour inside the
  // rich text.
  EXPECT_TRUE(summary.contains(QStringLiteral("  \u00b7  vs Villain: ") + QStringLiteral("<span")));
  EXPECT_TRUE(
      summary.contains(QString::fromStdString(pounds.text(graph.hero_total, {.with_plus = true}))));
  // The type in its colour, the graph's lines and the strip's curve.
  const core::coaching::PlayerType type =
      core::coaching::classify_player(stats.values.at("vpip"), stats.values.at("pfr"));
  EXPECT_EQ(panel_->type_lbl()->text().toStdString(), type.label);
  EXPECT_TRUE(panel_->type_lbl()->styleSheet().contains(kit::note_color(type.color)));
  ASSERT_TRUE(panel_->series().has_value());
  // The graph keeps every point, while the strip may thin its curve out.
  EXPECT_EQ(panel_->series()->x.size(), graph.graph.x.size());
  EXPECT_EQ(panel_->hand_end(), graph.graph.x.back());
  // Sampling keeps the last value, so the strip ends on the graph's final total however many
  // points were dropped.
  EXPECT_EQ(panel_->strip()->spark()->values().back(), graph.graph.total.back());
}

// Eight compact cards a row in registry order, per category with stats; the header folds its
// grid away and back.
TEST_F(VillainContent, StatsCardsComeEightARowUnderFoldingCategoryHeaders) {
  show();
  // Made when the tab first shows.
  EXPECT_TRUE(in_page<QFrame>(VillainDetail::STATS_TAB).empty());
  // Showing the tab is what builds its cards, so the searches below would find nothing without
  // this line.
  panel_->below_tabs->setCurrentIndex(VillainDetail::STATS_TAB);
  // The fold headers are the checkable buttons on this page, found in category order.
  std::vector<QPushButton*> headers;
  for (QPushButton* b : in_page<QPushButton>(2))
    if (b->isCheckable()) headers.push_back(b);
  ASSERT_EQ(headers.size(), core::analysis::STAT_CATEGORIES.size());
  EXPECT_EQ(headers[0]->text(), QStringLiteral("\u25be  OVERALL"));
  EXPECT_EQ(headers[1]->text(), QStringLiteral("\u25be  PREFLOP"));
  std::vector<const core::analysis::StatEntry*> preflop;
  for (const auto& stat : core::analysis::STAT_REGISTRY)
    if (stat.category == "Preflop") preflop.push_back(&stat);
  // More than eight are needed for a second row to exist.
  ASSERT_GT(preflop.size(), 8u);
  // A category's box holds the header at layout position 0 and the grid's holder at 1, so a widget
  // inserted between them breaks this lookup.
  QWidget* grid_holder = headers[1]->parentWidget()->layout()->itemAt(1)->widget();
  auto* grid = qobject_cast<QGridLayout*>(grid_holder->layout());
  ASSERT_NE(grid, nullptr);
  // One cell per statistic. The ninth has index 8, and 8 / 8 = 1 with remainder 0 puts it at row
  // 1, column 0.
  EXPECT_EQ(grid->count(), static_cast<int>(preflop.size()));
  EXPECT_EQ(grid->columnCount(), 8);
  // The ninth card starts the second row and shows the ninth stat's label.
  QLayoutItem* ninth = grid->itemAtPosition(1, 0);
  ASSERT_NE(ninth, nullptr);
  // The card holds several texts, so it is enough that one of its labels equals the statistic's.
  bool labelled = false;
  for (QLabel* l : ninth->widget()->findChildren<QLabel*>())
    labelled = labelled ||
               l->text() == QString::fromUtf8(preflop[8]->label.data(),
                                              static_cast<qsizetype>(preflop[8]->label.size()));
  EXPECT_TRUE(labelled);

  // Only the stats with a hand condition open hands.
  size_t drillable = 0;
  for (const auto& stat : core::analysis::STAT_REGISTRY)
    if (database::is_drilldown_stat(stat.id)) ++drillable;
  // The count must lie strictly between none and all; otherwise the comparison with the clickable
  // cards could not tell a filter from its absence.
  ASSERT_GT(drillable, 0u);
  ASSERT_LT(drillable, core::analysis::STAT_REGISTRY.size());
  EXPECT_EQ(in_page<kit::ClickableFrame>(2).size(), drillable);

  headers[1]->click();
  // isHidden() reads the widget's own hidden flag, so the check does not depend on whether its
  // parents are showing.
  EXPECT_TRUE(grid_holder->isHidden());
  EXPECT_EQ(headers[1]->text(), QStringLiteral("\u25b8  PREFLOP"));
  headers[1]->click();
  EXPECT_FALSE(grid_holder->isHidden());
  EXPECT_EQ(headers[1]->text(), QStringLiteral("\u25be  PREFLOP"));
}

TEST_F(VillainContent, NotesCarryTheirSeverityEdgeAndTheSolverCardFollowsThem) {
  show();
  const database::StatsQueryResult stats = database::villain_stats_query(*db_, villain_scope());
  // Generated from the same values and opportunity counts as the panel's notes, so titles,
  // severities and order can be compared one by one.
  const auto notes = core::coaching::generate_leaks(stats.values, stats.opp_counts);
  ASSERT_FALSE(notes.empty());
  const std::vector<QFrame*> rows = frames_named(0, QStringLiteral("exploitNote"));
  // Fatal, because the loop indexes both vectors with the same i.
  ASSERT_EQ(rows.size(), notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(notes[i].title);
    EXPECT_EQ(labels_of(rows[i]).front()->text().toStdString(), notes[i].title);
    EXPECT_TRUE(rows[i]->styleSheet().contains(
        QStringLiteral("border-left: 3px solid ") +
        kit::note_color(core::coaching::severity_color(notes[i].severity))));
    // A note without a leak id has no hands to look up, so its row must be a plain frame and the
    // cast gives null.
    const bool clickable = qobject_cast<kit::ClickableFrame*>(rows[i]) != nullptr;
    EXPECT_EQ(clickable, notes[i].leak_id.has_value());
  }
  // Notes card, solver card, stretch; then the panel's own notes box.
  QLayout* container = panel_->exploits_container()->layout();
  // Fatal, because itemAt() gives null past the end and the positions below are dereferenced.
  ASSERT_EQ(container->count(), 3);
  ASSERT_NE(panel_->gto_card(), nullptr);
  EXPECT_EQ(container->itemAt(1)->widget(), panel_->gto_card());
  EXPECT_NE(container->itemAt(2)->spacerItem(), nullptr);
  // The Similar tab shows for a single player; the group test checks the opposite.
  EXPECT_TRUE(panel_->below_tabs->isTabVisible(1));
}

// A group's counts are pooled; it has no similar players, no solver card, and nothing on it
// opens hands.
TEST_F(VillainContent, AGroupHidesSimilarPlayersHasNoSolverCardAndNothingClickable) {
  // The single villain is drawn first, so the group has a solver card and a visible Similar tab to
  // take away.
  show();
  ASSERT_NE(panel_->gto_card(), nullptr);
  // Every name in the pool goes into the group, so the label's count and the pooled query cover
  // the same players.
  QStringList names;
  for (const auto& [name, row] : pool_) names << QString::fromStdString(name);
  QSignalSpy drawn(panel_.get(), &VillainDetail::profile_drawn);
  const QString label = QStringLiteral("\u25c6 Everyone (%1)").arg(names.size());
  panel_->show_villain_group(names, label, FROM, TO, std::nullopt, averages_, std::nullopt,
                             QStringLiteral("cash"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  EXPECT_EQ(panel_->name_lbl()->text(), label);
  EXPECT_FALSE(panel_->below_tabs->isTabVisible(1));
  // Both the pointer and the page are checked: a cleared pointer alone would not show that the old
  // card has left the layout.
  EXPECT_EQ(panel_->gto_card(), nullptr);
  EXPECT_TRUE(in_page<VillainGtoCard>(0).empty());
  EXPECT_TRUE(in_page<kit::ClickableFrame>(0).empty());
  panel_->below_tabs->setCurrentIndex(VillainDetail::STATS_TAB);
  EXPECT_TRUE(in_page<kit::ClickableFrame>(2).empty());
  // Proves that the Stats page was built, so the missing clickable frames are not just the result
  // of an empty page.
  EXPECT_FALSE(in_page<QFrame>(2).empty());
  bool header = false;
  for (QLabel* l : in_page<QLabel>(0)) header = header || l->text() == "EXPLOIT NOTES";
  EXPECT_TRUE(header);
  const database::StatsQueryResult pooled =
      database::villain_group_stats_query(*db_, database::Scope::group_of([&] {
                                                  // Converts the names to the strings the scope takes,
                                                  // so the pooled query runs over exactly the group
                                                  // that was shown.
                                                  std::vector<std::string> v;
                                                  for (const QString& n : names)
                                                    v.push_back(n.toStdString());
                                                  return v;
                                                }())
                                                    .during(FROM, TO)
                                                    .of_type("cash"));
  // The header must give the pooled hand count of the group, not the count of the villain drawn
  // before it.
  EXPECT_TRUE(panel_->hands_lbl()->text().startsWith(
      QString::fromStdString(base::grouped_int(pooled.hand_count)) + QStringLiteral(" hands")));
}

// Tournaments have no preflop reads; the graph still walks the villain's cash hands.
TEST_F(VillainContent, TheTournamentScopeLoadsNoMatchupDataAndKeepsTheCashGraph) {
  PanelScope scope{FROM, TO, std::nullopt, std::nullopt, QStringLiteral("tournament")};
  // Calls the loader directly, without the panel, so its result can be inspected field by field.
  VillainLoad load = load_villain(*db_, HERO.toStdString(), villain_.toStdString(), scope);
  // The solver data exists even for tournaments; its flag and its empty lists tell the card what
  // to say.
  ASSERT_TRUE(load.solver.has_value());
  EXPECT_TRUE(load.solver->tournament);
  EXPECT_TRUE(load.solver->spots.empty());
  EXPECT_TRUE(load.solver->shown.empty());
  EXPECT_TRUE(load.solver->gto_rows.empty());
  EXPECT_EQ(load.stats.hand_count, 0);  // the demo hands are all cash
  EXPECT_FALSE(load.graph.graph.x.empty());
  // The same scope with just the session type changed, so any difference between the two loads
  // comes from that field.
  scope.session_type = QStringLiteral("cash");
  const VillainLoad cash = load_villain(*db_, HERO.toStdString(), villain_.toStdString(), scope);
  EXPECT_FALSE(cash.solver->tournament);
  EXPECT_FALSE(cash.solver->spots.empty());
  // Equal graphs under both session types show that the graph does not follow the filter.
  EXPECT_EQ(cash.graph.graph, load.graph.graph);

  show(QString(), QStringLiteral("tournament"));
  // This follows from the empty scope: with hands in it a tournament profile does get a solver
  // card, as the next test shows.
  EXPECT_EQ(panel_->gto_card(), nullptr);  // no hands in scope
  EXPECT_TRUE(panel_->hands_lbl()->text().startsWith(QStringLiteral("0 hands")));
  EXPECT_TRUE(panel_->series().has_value());
}

// The solver card of a tournament scope with hands says why it has no preflop rows.
TEST_F(VillainContent, ATournamentSolverCardSaysPreflopReadsCoverCashOnly) {
  // Built by hand because the demo data has no tournament hands that could produce this state.
  VillainLoad load;
  // Any count above zero will do; at zero the panel makes no solver card.
  load.stats.hand_count = 12;
  load.solver = SolverCardData{};
  load.solver->tournament = true;
  // Draws at once on this thread with no load behind it, so nothing has to be waited for.
  panel_->draw_profile(QStringLiteral("Someone"), load, false);
  ASSERT_NE(panel_->gto_card(), nullptr);
  bool said = false;
  for (QLabel* l : panel_->gto_card()->findChildren<QLabel*>())
    said = said || l->text() == "Preflop reads cover cash games only.";
  EXPECT_TRUE(said);
  // The graph of the hand-made load is empty, so the panel must hold no series, not one left over
  // or one without points.
  EXPECT_FALSE(panel_->series().has_value());
  EXPECT_TRUE(panel_->hands_lbl()->text().contains(QStringLiteral("\u00a3+0.00")));
}

TEST_F(VillainContent, AFailedLoadShowsItsErrorAndTheNextLoadThePanelAgain) {
  show();
  // A separate file, so that dropping the table leaves the fixture's database intact for the
  // second half of the test.
  database::PokerDatabase broken((data() / "broken.db").string());
  broken.conn.execute("DROP TABLE hand_player_stats");
  // The panel reads through this pointer, and `broken` is local to the test. It must not be used
  // after the test ends.
  panel_->db = &broken;
  panel_->show_villain(QStringLiteral("Ghost"), FROM, TO);
  // Waits for the placeholder instead of profile_drawn, since a failed load does not draw a
  // profile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->placeholder()->isVisible(); }, LIMIT_MS));
  EXPECT_FALSE(panel_->content()->isVisible());
  EXPECT_EQ(panel_->placeholder()->title_label()->text(), "Couldn't load Ghost");
  EXPECT_FALSE(panel_->placeholder()->text().isEmpty());
  // Any worker still using `broken` must finish before the pointer moves back and the local
  // database is destroyed.
  kit::wait_for_async_work(panel_.get());

  panel_->db = db_.get();
  // A good load after the failure must undo both visibility changes, not just fill in the texts.
  show();
  EXPECT_TRUE(panel_->placeholder()->isHidden());
  EXPECT_TRUE(panel_->content()->isVisible());
  EXPECT_EQ(panel_->name_lbl()->text(), villain_);
}

// Only the newest request of a quick series is drawn.
TEST_F(VillainContent, AQuickSeriesOfRequestsDrawsOnlyTheLast) {
  QSignalSpy drawn(panel_.get(), &VillainDetail::profile_drawn);
  auto it = pool_.begin();
  const QString first = QString::fromStdString(it->first);
  // The increment moves the iterator to the next map entry, so the two names differ.
  const QString second = QString::fromStdString((++it)->first);
  panel_->show_villain(first, FROM, TO, std::nullopt, averages_, pool_);
  // Sent without returning to the event loop, so the first request cannot have been drawn yet.
  panel_->show_villain(second, FROM, TO, std::nullopt, averages_, pool_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  // After the first draw, the remaining workers are awaited and their queued results delivered. A
  // late draw of the replaced request would then raise the count to 2 or change the name.
  kit::wait_for_async_work(panel_.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(drawn.count(), 1);
  EXPECT_EQ(panel_->name_lbl()->text(), second);
}

// The panel's two tabs of cards as drawn, once every pending show and layout has run.
std::vector<QImage> tab_images(VillainDetail& panel) {
  std::vector<QImage> out;
  // Grabs the whole panel once per tab, so the header and the graph are compared along with the
  // cards.
  for (int tab : {VillainDetail::EXPLOITS_TAB, VillainDetail::SIMILAR_TAB}) {
    panel.below_tabs->setCurrentIndex(tab);
    // One round can queue further show and layout events, so several are run before the picture is
    // taken.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    out.push_back(panel.grab().toImage());
  }
  // Leaves the Exploits tab current, so that a second call starts from the same state as the
  // first.
  panel.below_tabs->setCurrentIndex(VillainDetail::EXPLOITS_TAB);
  return out;
}

// The load's reads side by side on connections of their own give what each query gives alone
// on the file's connection, and what it hands ahead is the statistics and solver data it returns.
TEST_F(VillainContent, TheLoadsReadsSideBySideGiveWhatEachQueryGivesAlone) {
  const PanelScope scope{FROM, TO, std::nullopt, std::nullopt, QStringLiteral("cash")};
  // Takes a copy of each load that is handed ahead; the count matters as much as the content.
  std::vector<VillainLoad> handed;
  const VillainLoad load = load_villain(*db_, HERO.toStdString(), villain_.toStdString(), scope,
                                        [&](const VillainLoad& ahead) { handed.push_back(ahead); });
  const std::string hero = HERO.toStdString();
  const std::string name = villain_.toStdString();
  EXPECT_EQ(load.stats, database::villain_stats_query(*db_, villain_scope()));
  EXPECT_EQ(
      load.graph.graph,
      database::villain_graph_query(*db_, hero, database::Scope::of(name).during(FROM, TO)).graph);
  ASSERT_TRUE(load.solver.has_value());
  // Without this the query could answer from the cache that the load has just filled, and the
  // comparison would prove little.
  database::clear_pool_postflop_cache();
  EXPECT_EQ(load.solver->pool,
            database::pool_postflop_values_query(
                *db_, database::Scope::pool_of(hero).during(FROM, TO).of_type("cash"), name));
  // Compares the number of spots, not their content. The scope carries no session type.
  EXPECT_EQ(load.solver->spots.size(),
            database::villain_preflop_spots_query(*db_, database::Scope::of(name).during(FROM, TO))
                .size());
  // The callback must run exactly once; the checks below also index element 0.
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].stats, load.stats);
  ASSERT_TRUE(handed[0].solver.has_value());
  EXPECT_EQ(handed[0].solver->pool, load.solver->pool);
  EXPECT_EQ(handed[0].solver->gto_rows.size(), load.solver->gto_rows.size());
  // The graph is still empty in what is handed ahead, which shows that the hand-over does not wait
  // for it.
  EXPECT_TRUE(handed[0].graph.graph.x.empty());
}

// A load's cards are made on the UI thread while its graph is still read; drawn, they are the
// cards of drawing the whole load at once, pixel for pixel.
TEST_F(VillainContent, CardsMadeWhileTheGraphIsReadDrawWhatDrawingTheLoadAtOnceDraws) {
  show();
  // Confirms that show() took the path where cards are made before the graph arrives; otherwise
  // both pictures could come from the same way of drawing.
  EXPECT_EQ(panel_->cards_made_ahead(), 1);
  const std::vector<QImage> ahead = tab_images(*panel_);

  VillainLoad load;
  {
    // The mutex is recursive, so code called on this thread can take it again without a deadlock.
    // The inner block releases it before anything is drawn.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    load = load_villain(*db_, HERO.toStdString(), villain_.toStdString(),
                        {FROM, TO, std::nullopt, std::nullopt, QStringLiteral("cash")});
  }
  panel_->draw_profile(villain_, load, false);
  EXPECT_EQ(tab_images(*panel_), ahead);
  // Still 1, so the second drawing made its cards in place and did not go through the early path.
  EXPECT_EQ(panel_->cards_made_ahead(), 1);
  ASSERT_NE(panel_->gto_card(), nullptr);
  // Drawing again must replace the solver card, not add a second one below it.
  EXPECT_EQ(panel_->exploits_container()->findChildren<VillainGtoCard*>().size(), 1);
}

// The cards made ahead for a request that a newer one replaced are neither drawn nor kept.
TEST_F(VillainContent, CardsMadeAheadForAReplacedRequestAreNotDrawnForTheNext) {
  // Takes the last pool entry with at least 30 hands that is not the villain, so the replaced
  // request has a real profile from which cards could be made.
  QString other;
  for (const auto& [name, row] : pool_)
    if (QString::fromStdString(name) != villain_ && row.hands >= 30)
      other = QString::fromStdString(name);
  ASSERT_FALSE(other.isEmpty());
  QSignalSpy drawn(panel_.get(), &VillainDetail::profile_drawn);
  panel_->show_villain(other, FROM, TO, std::nullopt, averages_, pool_);
  panel_->show_villain(villain_, FROM, TO, std::nullopt, averages_, pool_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  kit::wait_for_async_work(panel_.get());
  QCoreApplication::processEvents();
  // One draw for two requests: the replaced one must not reach the screen, even late.
  EXPECT_EQ(drawn.count(), 1);

  // Leftover cards would show up as a second solver card, a second notes title or a second
  // similar-players title, so each is counted.
  EXPECT_EQ(panel_->exploits_container()->findChildren<VillainGtoCard*>().size(), 1);
  int notes = 0;
  for (QLabel* l : panel_->exploits_container()->findChildren<QLabel*>())
    if (l->text().startsWith(QStringLiteral("EXPLOIT NOTES"))) ++notes;
  EXPECT_EQ(notes, 1);
  std::vector<QString> similar_titles;
  for (QLabel* l : in_page<QLabel>(VillainDetail::SIMILAR_TAB))
    if (l->text().startsWith(QStringLiteral("SIMILAR PLAYERS")))
      similar_titles.push_back(l->text());
  ASSERT_EQ(similar_titles.size(), 1u);
  // The one title left must name the villain asked for last.
  EXPECT_TRUE(similar_titles[0].endsWith(villain_)) << similar_titles[0].toStdString();
}

// A worker still reading when its panel goes hands nothing to the panel that is gone.
TEST_F(VillainContent, APanelDestroyedWhileItsVillainLoadsIsHandedNothing) {
  // There is no wait here, so the panel is destroyed while its worker may still be reading.
  panel_->show_villain(villain_, FROM, TO, std::nullopt, averages_, pool_);
  panel_.reset();
  // The worker outlives the panel and may still use the database, so it must finish before
  // TearDown() closes that.
  EXPECT_TRUE(QTest::qWaitFor([] { return kit::orphaned_async_workers() == 0; }, LIMIT_MS));
  // Delivers whatever the worker queued. A result aimed at the destroyed panel would be handled
  // here.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The graph's later lines are rasterised on workers while the first draws; what they leave is
// the very pixels of drawing each in place, in both units and with a line hidden.
TEST_F(VillainContent, TheCurvesRasterisedOffTheUiThreadDrawWhatTheyDrawInPlace) {
  show();
  struct Case {
    bool big_blinds;
    // An index into the pills. With -1 no index matches, so every pill is checked.
    int hidden;  // the legend pill turned off, or -1
  };
  for (const Case c : {Case{false, -1}, Case{true, -1}, Case{false, VillainDetail::SHOWDOWN}}) {
    SCOPED_TRACE(testing::Message() << c.big_blinds << " " << c.hidden);
    QTest::mouseClick(
        c.big_blinds ? panel_->unit_switch()->bb_button() : panel_->unit_switch()->money_button(),
        Qt::LeftButton);
    // Sets all pills in each case, so a line hidden by an earlier case comes back.
    for (std::size_t i = 0; i < panel_->pills().size(); ++i)
      panel_->pills()[i]->setChecked(static_cast<int>(i) != c.hidden);
    // A switch shared by all lines. The reference picture is drawn with it off, and each pass ends
    // with it on again.
    stats::TrendLine::set_off_thread(false);
    panel_->plot()->replot();
    const QImage in_place = panel_->plot()->grab().toImage();
    stats::TrendLine::set_off_thread(true);
    // The counter runs on across redraws, so the difference is what counts. The first visible line
    // is drawn in place: with n lines and none hidden n - 1 go to workers, with one hidden n - 2.
    const int before = stats::TrendLine::off_thread_draws();
    panel_->plot()->replot();
    // All but the first visible line.
    EXPECT_EQ(stats::TrendLine::off_thread_draws() - before,
              VillainDetail::LINES - 1 - (c.hidden >= 0 ? 1 : 0));
    EXPECT_EQ(panel_->plot()->grab().toImage(), in_place);
  }
}

// ---- similar players --------------------------------------------------------------------------

core::analysis::PopulationRow row_of(const std::string& name, long long hands) {
  // Rows differ in name and hand count alone; 30 and 20 out of 100 are the same for everyone, so
  // similarity cannot decide who is listed.
  core::analysis::PopulationRow row(name);
  row.hands = hands;
  row.vpip_pfr_opp = 100;
  row.vpip = 30;
  row.pfr = 20;
  return row;
}

TEST_F(VillainContent, SimilarPlayersNeedThirtyHandsAndShowTheirNamesAsWritten) {
  // Identical profiles but for their hands: every candidate is 100% similar.
  std::map<std::string, core::analysis::PopulationRow> pool;
  // The villain is in the pool and has enough hands, yet must not be listed as similar to
  // themselves.
  pool.emplace(villain_.toStdString(), row_of(villain_.toStdString(), 300));
  pool.emplace("<b>Bold</b>", row_of("<b>Bold</b>", 1499));
  // One hand short of the minimum of 30.
  pool.emplace("Small", row_of("Small", 29));
  QSignalSpy drawn(panel_.get(), &VillainDetail::profile_drawn);
  panel_->show_villain(villain_, FROM, TO, std::nullopt, averages_, pool);
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  const std::vector<QFrame*> rows = frames_named(1, QStringLiteral("similarRow"));
  // Of the three pool entries just one qualifies: the villain is left out, and so is the player
  // with 29 hands.
  ASSERT_EQ(rows.size(), 1u);
  const std::vector<QLabel*> labels = labels_of(rows[0]);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text(), "<b>Bold</b>");
  // Plain text keeps a name that contains markup from being drawn as bold.
  EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
  EXPECT_EQ(labels[1]->text(), QStringLiteral("100% similar  \u00b7  1,499 hands"));
  EXPECT_EQ(rows[0]->toolTip(), "Click to view this player's profile");

  // Without pool rows: the one dim line.
  drawn.clear();
  // Leaves out the averages and the pool, so there are no candidates to compare with.
  panel_->show_villain(villain_, FROM, TO);
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  EXPECT_TRUE(frames_named(1, QStringLiteral("similarRow")).empty());
  bool line = false;
  for (QLabel* l : in_page<QLabel>(1))
    line = line ||
           l->text() == "No one in your current data has a close enough overall stat profile yet.";
  EXPECT_TRUE(line);
}

TEST_F(VillainContent, ClickingASimilarPlayerResetsTheFoldAndLoadsThemInTheSameScope) {
  show();
  const std::vector<QFrame*> rows = frames_named(1, QStringLiteral("similarRow"));
  ASSERT_FALSE(rows.empty());
  // Copied before the click, because loading the other player rebuilds the rows.
  const QString other = labels_of(rows[0]).front()->text();
  ASSERT_NE(other, villain_);
  // Fold the graph from the Stats page, which is long.
  panel_->below_tabs->setCurrentIndex(2);
  QScrollBar* bar = panel_->page(2)->verticalScrollBar();
  // The page gets its height after the tab shows, so the test waits until there is enough to
  // scroll.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 400; }, LIMIT_MS));
  bar->setValue(bar->maximum());
  // Scrolling down is what folds the graph; without this check the reset below could pass
  // unnoticed.
  ASSERT_TRUE(panel_->folded());
  // A copy, so it still holds the old scope when it is compared after the click.
  const PanelScope before = panel_->scope();

  QSignalSpy drawn(panel_.get(), &VillainDetail::profile_drawn);
  QTest::mouseClick(rows[0], Qt::LeftButton);
  // These checks run before any wait: the click itself must unfold the graph, scroll back and
  // switch the name while keeping scope and pool. The profile follows later.
  EXPECT_FALSE(panel_->folded());
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(panel_->current_name(), other);
  EXPECT_EQ(panel_->scope(), before);
  EXPECT_EQ(panel_->all_rows(), pool_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, LIMIT_MS));
  EXPECT_EQ(panel_->name_lbl()->text(), other);
  // Drawn while the Stats tab shows: its cards are made at once.
  EXPECT_FALSE(in_page<kit::ClickableFrame>(VillainDetail::STATS_TAB).empty());
}

// ---- drill-downs ------------------------------------------------------------------------------

// One drill-down: what starts it, the hand list's title and the rows it should carry.
struct DrillCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  // Starts the drill-down by calling the panel, so no particular widget has to exist or be found.
  std::function<void(VillainDetail&)> click;
  std::string title;
  // Runs the matching query itself on the fixture's database, for the villain named by the second
  // argument.
  std::function<std::vector<models::HandListRow>(database::PokerDatabase&, const std::string&)>
      rows;
};
void PrintTo(const DrillCase& c, std::ostream* os) { *os << c.name; }

// A read of the big blind facing a button open, which the panel titles "BB vs BTN open". The other
// fields keep their defaults.
core::coaching::villain_reads::PreflopRead bb_vs_btn() {
  core::coaching::villain_reads::PreflopRead read;
  read.decision = "vs_open";
  read.position = "BB";
  read.opponent = "BTN";
  return read;
}

// Returns a reference into the registry; an unknown id makes at() throw, so a typo fails loudly.
const core::analysis::StatEntry& stat_entry(std::string_view id) {
  return core::analysis::STAT_REGISTRY_BY_ID.at(id);
}

// The preflop drill-down passes false, because its hands are looked up without a session type.
database::Scope scope_of(const std::string& name, bool with_type = true) {
  database::Scope scope = database::Scope::of(name).during(FROM, TO);
  return with_type ? scope.of_type("cash") : scope;
}

// The fixture already derives from GoogleTest's Test class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class VillainDrillDown : public VillainContent, public ::testing::WithParamInterface<DrillCase> {};

TEST_P(VillainDrillDown, OpensTheHandListOfTheVillainWithItsTitle) {
  show();
  const DrillCase& c = GetParam();
  const Launch launch = launched([&] { c.click(*panel_); });
  EXPECT_EQ(launch.module, "hand_list_web");
  ASSERT_TRUE(launch.payload.is_object());
  EXPECT_EQ(launch.payload.at("stat_label"), c.title);
  EXPECT_EQ(launch.payload.at("subject_name"), villain_.toStdString());
  EXPECT_EQ(launch.payload.at("currency"), "\u00a3");
  const auto expected = c.rows(*db_, villain_.toStdString());
  // An empty expectation would match an empty list and prove nothing.
  EXPECT_FALSE(expected.empty());
  // Compares the number of rows after they are read back from the payload, not their content.
  EXPECT_EQ(web::hand_list_web::rows_from_launch(launch.payload.at("rows")).size(),
            expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, VillainDrillDown,
    ::testing::Values(
        DrillCase{"StatCard", [](VillainDetail& p) { p.open_stat_hands(stat_entry("vpip")); },
                  "VPIP",
                  [](database::PokerDatabase& db, const std::string& name) {
                    return database::hands_for_stat_query(db, scope_of(name), "vpip");
                  }},
        DrillCase{"ExploitNote",
                  [](VillainDetail& p) {
                    // The title given here must come back as the window's title, while the id at
                    // the end selects the hands.
                    p.open_leak_hands({"\U0001F534", "Loose preflop", "advice", "vpip_loose"});
                  },
                  "Loose preflop",
                  [](database::PokerDatabase& db, const std::string& name) {
                    return database::hands_for_leak_query(db, scope_of(name), "vpip_loose");
                  }},
        DrillCase{"PreflopRead", [](VillainDetail& p) { p.open_preflop_hands(bb_vs_btn()); },
                  "BB vs BTN open",
                  [](database::PokerDatabase& db, const std::string& name) {
                    return database::hands_for_preflop_matchup_query(db, scope_of(name, false),
                                                                     "vs_open", "BB", "BTN");
                  }},
        DrillCase{"PostflopRead",
                  [](VillainDetail& p) {
                    // The window title joins street and name as "Flop: Fold to c-bet"; stat_id is
                    // what the query uses.
                    core::coaching::villain_reads::PostflopRead read;
                    read.stat_id = "flop_fold_cbet";
                    read.street = "Flop";
                    read.name = "Fold to c-bet";
                    p.open_postflop_hands(read);
                  },
                  "Flop: Fold to c-bet",
                  [](database::PokerDatabase& db, const std::string& name) {
                    return database::hands_for_postflop_chance_query(db, scope_of(name),
                                                                     "flop_fold_cbet");
                  }}),
    [](const ::testing::TestParamInfo<DrillCase>& param) { return param.param.name; });

// Clicks through the widgets reach the same drill-downs: a note row, a stat card.
TEST_F(VillainContent, ClickingANoteOrAStatCardOpensItsHands) {
  show();
  kit::ClickableFrame* note = nullptr;
  // Takes the first note that is clickable, since notes without a leak id are plain frames.
  for (QFrame* f : frames_named(0, QStringLiteral("exploitNote")))
    if (!note) note = qobject_cast<kit::ClickableFrame*>(f);
  ASSERT_NE(note, nullptr);
  const QString title = labels_of(note).front()->text();
  // A press without a release is enough to open the hands.
  const Launch from_note = launched([&] { QTest::mousePress(note, Qt::LeftButton); });
  EXPECT_EQ(from_note.payload.at("stat_label"), title.toStdString());

  panel_->below_tabs->setCurrentIndex(VillainDetail::STATS_TAB);
  // The cards exist because the tab was switched just before; the first clickable one may belong
  // to any statistic, so only the module is checked.
  const std::vector<kit::ClickableFrame*> cards = in_page<kit::ClickableFrame>(2);
  ASSERT_FALSE(cards.empty());
  const Launch from_card = launched([&] { QTest::mousePress(cards.front(), Qt::LeftButton); });
  EXPECT_EQ(from_card.module, "hand_list_web");
}

// The grid needs no query: the solver's answer for each charted hand and the villain's own mix
// of the kept matchup rows.
TEST_F(VillainContent, TheRangeGridCarriesTheSolverAndActualMixesOfTheSpot) {
  show();
  // A reference to the rows the panel keeps from its load. Replacing them fixes the villain's mix
  // without touching the database.
  auto& rows = panel_->gto_rows();
  rows.clear();
  core::coaching::gto_matchup_leak_finder::GtoMatchupRow aks;
  aks.hand_id = "h1";
  aks.decision_type = "vs_open";
  aks.hero_position = "BB";
  aks.opponent_position = "BTN";
  aks.action = "raise";
  // Ace and king of one suit, which the grid files under the label AKs.
  aks.hole_card1 = "A\u2660";
  aks.hole_card2 = "K\u2660";
  rows.push_back(aks);
  // The same hand and spot with the opposite action, so the mix must split evenly.
  auto folded = aks;
  folded.hand_id = "h2";
  folded.action = "fold";
  rows.push_back(folded);
  // The same hand against another opponent position, which must not enter the spot's mix.
  auto elsewhere = aks;
  elsewhere.hand_id = "h3";
  elsewhere.opponent_position = "CO";
  rows.push_back(elsewhere);

  const Launch launch = launched([&] { panel_->open_range_grid(bb_vs_btn()); });
  EXPECT_EQ(launch.module, "gto_range_grid_web");
  EXPECT_EQ(launch.payload.at("title"), villain_.toStdString() + ": BB vs BTN open");
  // Two of the three rows match BB against BTN; the one against CO is left out.
  EXPECT_EQ(launch.payload.at("n_hands"), 2);
  const base::Json& actual = launch.payload.at("actual_mix");
  // Both matching rows fall under AKs, so the mix has one label: one raise and one fold out of two
  // hands give 0.5 each.
  ASSERT_EQ(actual.size(), 1u);
  EXPECT_DOUBLE_EQ(actual.at("AKs").at("raise").get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(actual.at("AKs").at("fold").get<double>(), 0.5);
  const base::Json& solver = launch.payload.at("gto_mix");
  // Counts the labels the solver answers. The grid has 13 x 13 = 169 of them and each must have an
  // answer here.
  size_t answered = 0;
  for (const auto& line : core::analysis::grid_layout())
    for (const std::string& label : line)
      if (auto mix = core::coaching::gto_action_mix("vs_open", "BB", "BTN", label)) {
        ++answered;
        EXPECT_DOUBLE_EQ(solver.at(label).at("call").get<double>(), mix->call) << label;
      }
  EXPECT_EQ(answered, 169u);
  // Equal sizes mean that the payload holds no labels beyond the ones just checked.
  EXPECT_EQ(solver.size(), answered);
}

}  // namespace
}  // namespace quillrake::ui::villains
