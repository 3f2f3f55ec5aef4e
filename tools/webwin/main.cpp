// Opens a web window on a copy of a payload file through the program's own launch, so the file
// given is kept:
//   webwin [--exe PROGRAM] [--screenshot PNG] range-grid|replayer|hand-list PAYLOAD
// or a replayer on stored hands, read-only from the active profile's database unless --db names
// another, for the profile's hero unless --hero names another subject:
//   webwin [--exe PROGRAM] [--screenshot PNG] replay [--db FILE] (--hand ID | --first N)
//          [--hero NAME]
// or a hand list as a page opens one: the hands in which the player made the stat ("vpip" unless
// --stat names another), labelled as the stat registry names it, from the active profile's
// database unless --db names another, for the profile's hero unless --player names another:
//   webwin [--exe PROGRAM] [--screenshot PNG] hand-list [--db FILE] [--player NAME] [--stat ID]
// --screenshot saves a picture of the window once its page has loaded and waits for it (under
// xvfb-run, the window goes with the display when the tool ends).
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "config/paths.h"
#include "config/settings.h"
#include "core/analysis/stat_registry.h"
#include "database/drilldown_queries.h"
#include "database/engine_store.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/hand_replayer_web.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> MODULES = {
    {"range-grid", "gto_range_grid_web"},
    {"replayer", "hand_replayer_web"},
    {"hand-list", "hand_list_web"},
};

int usage() {
  std::fprintf(stderr,
               "usage: webwin [--exe PROGRAM] [--screenshot PNG] range-grid|replayer|hand-list "
               "PAYLOAD\n"
               "       webwin [--exe PROGRAM] [--screenshot PNG] replay [--db FILE] "
               "(--hand ID | --first N) [--hero NAME]\n"
               "       webwin [--exe PROGRAM] [--screenshot PNG] hand-list [--db FILE] "
               "[--player NAME] [--stat ID]\n");
  return 2;
}

// What `replay` reads from its arguments.
struct ReplayChoice {
  std::string db;
  std::string hand_id;
  long long first = 0;
  std::optional<std::string> hero;
};

bool parse_count(const std::string& text, long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoll(text);
  return out > 0;
}

// The replay payload of the chosen stored hands, read through a read-only connection.
quillrake::base::Json replay_payload(const ReplayChoice& choice) {
  namespace db = quillrake::database;
  const std::string path = choice.db.empty()
                               ? (quillrake::config::profile_data_dir() / "qv_poker.db").string()
                               : choice.db;
  if (!fs::exists(path)) throw std::runtime_error("no database at " + path);
  db::ReadOnlyConnection ro(path);
  std::vector<quillrake::models::Hand> hands;
  if (!choice.hand_id.empty()) {
    auto hand = db::load_hand(ro.conn, choice.hand_id);
    if (!hand) throw std::runtime_error("no stored hand " + choice.hand_id);
    hands.push_back(std::move(*hand));
  } else {
    hands = db::load_stored_window(ro.conn, 0, static_cast<size_t>(choice.first)).first;
    if (hands.empty()) throw std::runtime_error("the database holds no hands");
  }
  const std::string hero =
      choice.hero ? *choice.hero : quillrake::config::get_hero_name().value_or(std::string());
  return quillrake::ui::web::hand_replayer_web::launch_payload(hands, hero, 0);
}

// What a hand list opened from a database is about.
struct HandListQuery {
  bool chosen = false;  ///< an option was given: the list comes from the database
  std::string db;
  std::string player;
  std::string stat = "vpip";
};

// Opens the hand list of the stat's hands, as a stat card does.
void open_stat_hand_list(const HandListQuery& query) {
  namespace analysis = quillrake::core::analysis;
  namespace database = quillrake::database;
  const analysis::StatEntry* entry = analysis::STAT_REGISTRY_BY_ID.find(query.stat);
  if (entry == nullptr) throw std::runtime_error("no stat has the id " + query.stat);
  if (!database::is_drilldown_stat(query.stat))
    throw std::runtime_error("the stat " + query.stat + " lists no hands");
  const std::string path = query.db.empty()
                               ? (quillrake::config::profile_data_dir() / "qv_poker.db").string()
                               : fs::absolute(query.db).string();
  if (!fs::exists(path)) throw std::runtime_error("no database at " + path);
  std::string player = query.player;
  if (player.empty()) {
    const auto hero = quillrake::config::get_hero_name();
    if (!hero) throw std::runtime_error("no hero is stored: name the player with --player");
    player = *hero;
  }
  database::PokerDatabase db(path);
  const auto rows = database::hands_for_stat_query(db, database::Scope::of(player), query.stat);
  std::printf("%zu hands of %s\n", rows.size(), player.c_str());
  const std::string currency = quillrake::config::get_currency_symbol().value_or("$");
  quillrake::ui::web::hand_list_web::open_hand_list_window(rows, db, player,
                                                           std::string(entry->label), currency);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path exe = QUILLRAKE_EXECUTABLE;
  std::string screenshot;
  std::string kind;
  std::string payload_path;
  ReplayChoice replay;
  HandListQuery list;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--exe" && has_value) {
      exe = argv[++i];
    } else if (arg == "--screenshot" && has_value) {
      screenshot = fs::absolute(argv[++i]).string();
    } else if (kind == "replay" && arg == "--db" && has_value) {
      replay.db = argv[++i];
    } else if (kind == "replay" && arg == "--hand" && has_value) {
      replay.hand_id = argv[++i];
    } else if (kind == "replay" && arg == "--first" && has_value) {
      if (!parse_count(argv[++i], replay.first)) return usage();
    } else if (kind == "replay" && arg == "--hero" && has_value) {
      replay.hero = argv[++i];
    } else if (kind == "hand-list" && payload_path.empty() && arg == "--db" && has_value) {
      list.db = argv[++i];
      list.chosen = true;
    } else if (kind == "hand-list" && payload_path.empty() && arg == "--player" && has_value) {
      list.player = argv[++i];
      list.chosen = true;
    } else if (kind == "hand-list" && payload_path.empty() && arg == "--stat" && has_value) {
      list.stat = argv[++i];
      list.chosen = true;
    } else if (kind.empty()) {
      kind = arg;
    } else if (kind != "replay" && payload_path.empty() && !list.chosen) {
      payload_path = arg;
    } else {
      return usage();
    }
  }
  const bool replaying = kind == "replay";
  const auto module = MODULES.find(replaying ? std::string("replayer") : kind);
  if (module == MODULES.end()) return usage();
  const bool listing = kind == "hand-list" && payload_path.empty();
  if (!replaying && !listing && payload_path.empty()) return usage();
  if (replaying && replay.hand_id.empty() == (replay.first == 0)) return usage();
  try {
    quillrake::base::Json payload;
    if (replaying) {
      payload = replay_payload(replay);
    } else if (!listing) {
      std::ifstream in(payload_path, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read " + payload_path);
      std::ostringstream text;
      text << in.rdbuf();
      payload = quillrake::base::read_json(text.str());
    }
    if (!screenshot.empty()) {
      std::error_code ec;
      fs::remove(screenshot, ec);
      setenv(quillrake::ui::web::SCREENSHOT_ENV, screenshot.c_str(), 1);
    }
    quillrake::ui::web::set_launch_executable(exe);
    if (listing) {
      open_stat_hand_list(list);
    } else {
      quillrake::ui::web::launch(module->second, payload);
    }
    if (!screenshot.empty()) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!fs::exists(screenshot)) {
        if (std::chrono::steady_clock::now() > deadline)
          throw std::runtime_error("no screenshot came from the window");
        QThread::msleep(50);
      }
      // Written through a temporary name by the window, so it is whole once it exists.
      std::printf("%s\n", screenshot.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "webwin: %s\n", e.what());
    return 1;
  }
  return 0;
}
