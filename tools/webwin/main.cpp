// Opens a web window on a copy of a payload file through the program's own launch, so the file
// given is kept:
//   webwin [--exe PROGRAM] [--screenshot PNG] range-grid|replayer|hand-list PAYLOAD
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
#include <sstream>
#include <string>

#include "base/json_writer.h"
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
               "PAYLOAD\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path exe = QUILLRAKE_EXECUTABLE;
  std::string screenshot;
  std::string kind;
  std::string payload_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--exe" && i + 1 < argc) {
      exe = argv[++i];
    } else if (arg == "--screenshot" && i + 1 < argc) {
      screenshot = fs::absolute(argv[++i]).string();
    } else if (kind.empty()) {
      kind = arg;
    } else if (payload_path.empty()) {
      payload_path = arg;
    } else {
      return usage();
    }
  }
  const auto module = MODULES.find(kind);
  if (module == MODULES.end() || payload_path.empty()) return usage();
  try {
    std::ifstream in(payload_path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + payload_path);
    std::ostringstream text;
    text << in.rdbuf();
    const auto payload = quillrake::base::read_json(text.str());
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
