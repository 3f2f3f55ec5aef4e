// The hand-list window's side of its Filters panel: the payload's "filters" entry, the six calls
// of the host and the panel spliced into the page; and, in a real view, one child filtering its
// rows through its own filter session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/paths.h"
#include "config/saved_filters.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_filter.h"
#include "ui/web/hand_list_fixtures.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"
#include "web_view_support.h"

namespace quillrake::ui::web::hand_list_web {
namespace {

namespace fs = std::filesystem;
using base::Json;
using test::HeldBatches;
using test::HERO;
using test::showdown_hand;
using test::StoredHands;

// A data folder of the test's own for the saved filters and the panel state.
class FiltersHome : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    config::detail::reset_fixed_profile_dir();
  }
  void TearDown() override { config::detail::reset_fixed_profile_dir(); }
  QTemporaryDir home_;
  test::ScopedEnv data_{"XDG_DATA_HOME", home_.path().toStdString()};
};

class HandListFilters : public FiltersHome {
 protected:
  void SetUp() override {
    FiltersHome::SetUp();
    stored_.store(
        {showdown_hand("h1", "2024-03-01T10:00:00", {"A\u2660", "K\u2666"}),
         showdown_hand("h2", "2024-03-02T10:00:00", {"Q\u2665", "Q\u2663"}),
         showdown_hand("h3", "2024-03-03T10:00:00", {"7\u2665", "2\u2663"}, "Bob", HERO, 2)});
  }
  Json launch(std::optional<Json> filters = std::nullopt, std::optional<bool> hero = true) {
    Json data = launch_payload(stored_.rows(), stored_.path(), HERO, "VPIP", "$", filters,
                               hero.value_or(true));
    if (!hero) data.erase("subject_is_hero");
    return data;
  }
  StoredHands stored_;
};

// The host of a list opened from its launch data, as the child makes it.
std::unique_ptr<HandListApi> host_of(const Json& data) {
  OpenList list = open_list(data);
  return std::make_unique<HandListApi>(list.table, data.at("db_path").get<std::string>(),
                                       data.at("subject_name").get<std::string>(), list.session,
                                       list.loader, list.launch_filters);
}

TEST_F(HandListFilters, ThePanelsOptionsComeOnceTheSessionIsOpen) {
  config::set_panel_open("hand_list", false);
  const Json data = launch(Json{{"pos", {"BTN"}}});
  // What the panel needs at once rides in the page's head.
  EXPECT_EQ(open_list(data).head.at("filters"), (Json{{"initial", {{"pos", {"BTN"}}}},
                                                      {"subject_is_hero", true},
                                                      {"panel_open", false},
                                                      {"name_limit", 60}}));
  const Json f = host_of(data)->filter_options();
  EXPECT_EQ(f.at("stakes"), Json::array({"$0.50/$1.00"}));
  EXPECT_EQ(f.at("sites"), Json::array({Json::array({"pokerstars", "PokerStars"})}));
  EXPECT_EQ(f.at("pot_max"), 10);
  EXPECT_EQ(f.at("missing"), 0);
  EXPECT_EQ(f.at("initial"), (Json{{"pos", {"BTN"}}}));
  EXPECT_EQ(f.at("subject_is_hero"), true);
  EXPECT_EQ(f.at("panel_open"), false);
}

TEST_F(HandListFilters, TheSessionOpensOnceTheNewestRowsAreInOrAfterItsWait) {
  using namespace std::chrono_literals;
  // The loading is held before the list opens and released before it closes (its loader waits
  // for the held batch when it stops).
  {
    // While the first batch is held the session does not read beside it; it opens once the
    // batch is in.
    HeldBatches held(0);
    OpenList list = open_list(launch());
    EXPECT_EQ(list.session.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(list.table->ready(), 0u);
    held.release();
    EXPECT_EQ(list.session.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(list.table->ready(), 3u);
    EXPECT_EQ(list.session.get()->count(Json::object()), 3);
  }
  {
    // A load that never brings its first rows leaves the panel without them, not without its
    // session.
    HeldBatches held(0);
    OpenList list = open_list(launch());
    EXPECT_EQ(list.session.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(list.table->ready(), 0u);
    EXPECT_EQ(list.session.get()->count(Json::object()), 3);
    held.release();
  }
}

TEST_F(HandListFilters, LaunchDataWithoutTheHeroFlagCountsAsTheHeros) {
  const Json data = launch(std::nullopt, std::nullopt);
  ASSERT_FALSE(data.contains("subject_is_hero"));
  EXPECT_EQ(open_list(data).head.at("filters").at("subject_is_hero"), true);
  const Json f = host_of(data)->filter_options();
  EXPECT_EQ(f.at("subject_is_hero"), true);
  EXPECT_EQ(f.at("initial"), Json::object());
  EXPECT_EQ(f.at("panel_open"), true);  // never stored
}

TEST_F(HandListFilters, TheHostFiltersThroughTheListsSession) {
  const auto owned = host_of(launch());
  HandListApi& host = *owned;
  const QStringList methods = host.method_names();
  for (const char* name :
       {"filter_options", "filter", "spec_counts", "saved_filters", "save_filter", "delete_filter",
        "set_panel_open", "replay", "replay_many", "export_csv"}) {
    EXPECT_TRUE(methods.contains(QString::fromLatin1(name))) << name;
  }
  const Json all = host.filter(nullptr);
  std::set<std::string> ids(all.at("ids").begin(), all.at("ids").end());
  EXPECT_EQ(ids, (std::set<std::string>{"h1", "h2", "h3"}));
  EXPECT_EQ(all.at("counts").at("played"), 3);
  const Json btn = host.filter(Json{{"pos", {"BTN"}}});
  EXPECT_EQ(btn.at("ids").size(), 2u);
  EXPECT_EQ(host.spec_counts(Json::array({Json::object(), Json{{"pos", {"BTN"}}}})),
            (std::vector<long long>{3, 2}));
  EXPECT_TRUE(host.spec_counts(nullptr).empty());
  EXPECT_THROW(host.spec_counts(Json("x")), std::invalid_argument);
}

TEST_F(HandListFilters, SavedFiltersThroughTheHost) {
  const std::string name75(75, 'n');
  const Json list = HandListApi::save_filter(name75, Json{{"played", true}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("name"), std::string(60, 'n'));
  // Characters, not bytes: 61 two-byte letters keep 60.
  std::string wide;
  for (int i = 0; i < 61; ++i) wide += "\u00e9";
  HandListApi::save_filter(wide, nullptr);
  const Json saved = HandListApi::saved_filters();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1].at("name").get<std::string>().size(), 120u);
  EXPECT_EQ(saved[1].at("spec"), Json::object());
  EXPECT_THROW(HandListApi::save_filter(Json(5), Json::object()), std::invalid_argument);
  EXPECT_THROW(HandListApi::save_filter("   ", Json::object()), std::invalid_argument);
  EXPECT_EQ(HandListApi::delete_filter(std::string(60, 'N')).size(), 2u);  // exact names only
  EXPECT_EQ(HandListApi::delete_filter(std::string(60, 'n')).size(), 1u);
  HandListApi::set_panel_open(false);
  EXPECT_FALSE(config::get_panel_open("hand_list", true));
  HandListApi::set_panel_open(true);
  EXPECT_TRUE(config::get_panel_open("hand_list", false));
}

TEST_F(HandListFilters, TheChildsPageCarriesThePanel) {
  const ChildWindow child = child_window(launch());
  for (const char* part :
       {"id=\"fpanel\"", "id=\"filters-btn\"", "window.FilterModel = ", "#fpanel {"}) {
    EXPECT_NE(child.page.find(part), std::string::npos) << part;
  }
  // The button sits in the top strip before the Range Grid button, the panel first in #layout.
  EXPECT_LT(child.page.find("id=\"filters-btn\""), child.page.find("id=\"range-btn\""));
  EXPECT_LT(child.page.find("<div id=\"layout\">"), child.page.find("id=\"fpanel\""));
  EXPECT_LT(child.page.find("id=\"fpanel\""), child.page.find("<div id=\"main\">"));
  EXPECT_EQ(child.page.find("{{"), std::string::npos);
  delete child.bridge;
}

// ---- A real child ----------------------------------------------------------------------

constexpr int WAIT_MS = 30000;

WebWindow* the_window() {
  const std::vector<WebWindow*> shown = test::shown_web_windows();
  return shown.empty() ? nullptr : shown.front();
}

class WebViewHandListFilters : public test::WebViewChildTest {};

TEST_F(WebViewHandListFilters, ARealChildFiltersThroughItsSession) {
  StoredHands stored;
  stored.store(core::parsers::generate_demo_hands(80, 7), std::string(core::parsers::DEMO_HERO));
  const std::string hero(core::parsers::DEMO_HERO);
  const auto rows = stored.rows(hero);
  ASSERT_GT(rows.size(), 20u);
  // The hands a 3-bet pot leaves, as the filter functions count them.
  long long three_bet = 0;
  {
    database::Connection conn(stored.path());
    three_bet = static_cast<long long>(
        database::matching_hand_ids(conn, "s.player_name = ?", {hero}, Json{{"pot_type", {"3bet"}}})
            .size());
  }
  ASSERT_GT(three_bet, 0);
  const fs::path payload = write_payload_file(
      IDENTIFIER, launch_payload(rows, stored.path(), hero, "VPIP", "$", std::nullopt, true));
  const std::string total = std::to_string(rows.size());
  bool driven = false;
  QTimer::singleShot(0, [&] {
    struct CloseAll {
      ~CloseAll() {
        if (WebWindow* w = the_window()) w->close();
      }
    } close_all;
    ASSERT_TRUE(QTest::qWaitFor([&] { return the_window() != nullptr; }, WAIT_MS));
    WebWindow* list = the_window();
    ASSERT_TRUE(wait_until(list,
                           "typeof FilterPanelPage === 'object' && "
                           "FilterPanelPage.counts() !== null"));
    EXPECT_EQ(js(list, "FilterPanelPage.shown()").toLongLong(),
              static_cast<long long>(rows.size()));
    // "3-bet" under Pot type.
    js(list,
       "[...document.querySelectorAll('.fp-group')].find((g) => { const l = "
       "g.querySelector('.fp-glabel'); return l && l.textContent === 'Pot type'; })"
       ".querySelectorAll('.fp-chip').forEach((c) => { if (c.querySelector('.fp-lbl')"
       ".textContent === '3-bet') c.click(); }); 1");
    const QString shown = QString::fromStdString(std::to_string(three_bet));
    ASSERT_TRUE(wait_until(list, "FilterPanelPage.shown() === " + shown));
    EXPECT_EQ(
        js(list, "document.getElementById('fp-count').textContent").toString(),
        shown + QStringLiteral(" of ") + QString::fromStdString(total) + QStringLiteral(" hands"));
    EXPECT_EQ(js(list, "document.querySelector('#active .fp-pill').textContent").toString(),
              QStringLiteral("Pot type3-bet\u00d7"));
    EXPECT_EQ(js(list, "HandListPage.shownOrder().length").toLongLong(), three_bet);
    // Saving goes through the host into the saved filters.
    js(list,
       "document.getElementById('fp-save').click(); "
       "const i = document.getElementById('save-name'); i.value = '3-bet pots'; "
       "i.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'})); 1");
    ASSERT_TRUE(wait_until(list, "document.querySelector('.fp-toast') !== null"));
    const auto saved = config::load_saved_filters();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "3-bet pots");
    EXPECT_EQ(saved[0].spec, (Json{{"pot_type", {"3bet"}}}));
    // Hiding the panel is remembered.
    js(list, "document.getElementById('fp-close').click(); 1");
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !config::get_panel_open("hand_list", true); }, WAIT_MS));
    driven = true;
  });
  EXPECT_EQ(run_from_cli(payload.string()), 0);
  EXPECT_TRUE(driven);
}

}  // namespace
}  // namespace quillrake::ui::web::hand_list_web
