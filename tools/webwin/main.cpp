// Opens a web window on a copy of a payload file through the program's own launch, so the file
// given is kept:
//   webwin [--exe PROGRAM] [--screenshot PNG] range-grid|replayer|hand-list PAYLOAD
// or a replayer on stored hands, read-only from the active profile's database unless --db names
// another, for the profile's hero unless --hero names another subject:
//   webwin [--exe PROGRAM] [--screenshot PNG] replay [--db FILE] (--hand ID | --first N)
//          [--hero NAME]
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
#include "database/engine_store.h"
#include "database/hand_loader.h"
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
               "(--hand ID | --first N) [--hero NAME]\n");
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

}  // namespace

int main(int argc, char** argv) {
  fs::path exe = QUILLRAKE_EXECUTABLE;
  std::string screenshot;
  std::string kind;
  std::string payload_path;
  ReplayChoice replay;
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
    } else if (kind.empty()) {
      kind = arg;
    } else if (kind != "replay" && payload_path.empty()) {
      payload_path = arg;
    } else {
      return usage();
    }
  }
  const bool replaying = kind == "replay";
  const auto module = MODULES.find(replaying ? std::string("replayer") : kind);
  if (module == MODULES.end()) return usage();
  if (!replaying && payload_path.empty()) return usage();
  if (replaying && replay.hand_id.empty() == (replay.first == 0)) return usage();
  try {
    quillrake::base::Json payload;
    if (replaying) {
      payload = replay_payload(replay);
    } else {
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
    quillrake::ui::web::launch(module->second, payload);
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
