// The one executable: the application, or a web-window child started with
// `--webview <module> <payload>`.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "config/entry_role.h"
#include "ui/app/startup.h"
#include "ui/web/web_modules.h"
#include "ui/web/web_window_launch.h"

namespace {

namespace config = quillrake::config;
namespace web = quillrake::ui::web;

// Started without a console (a desktop launcher may close the standard streams), writes to
// stdout or stderr must still succeed, so a closed stream becomes one that discards.
void ensure_standard_streams() {
#if !defined(_WIN32)
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) continue;
    if (sink != fd) {
      ::dup2(sink, fd);
      ::close(sink);
    } else {
      // open() reused the closed descriptor itself; it must survive exec of child processes.
      ::fcntl(fd, F_SETFD, 0);
    }
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
  ensure_standard_streams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const config::EntryChoice choice = config::choose_entry_role(args);
  switch (choice.role) {
    case config::EntryRole::web_window:
      try {
        return web::run_web_module(choice);
      } catch (const std::exception& e) {
        // The window modules log their own failures; here only the status is decided.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
      }
    case config::EntryRole::unknown_web_module:
      std::fprintf(stderr, "Unknown web window module: %s\n", choice.module.c_str());
      return 2;
    case config::EntryRole::application:
      break;
  }
  // Web-window files left by a child that was killed, a day or more ago (each child also looks).
  web::remove_stale_web_files();
  return quillrake::ui::app::run_application(argc, argv);
}
