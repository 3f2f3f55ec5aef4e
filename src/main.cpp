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

#include <QApplication>
#include <QMessageBox>

#include "config/crash_handler.h"
#include "config/entry_role.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/single_instance.h"
#include "config/version.h"
#include "database/poker_database.h"
#include "ui/app/app_window.h"
#include "ui/dialogs/restart_app.h"
#include "ui/kit/app_style.h"
#include "ui/kit/crash_box.h"
#include "ui/kit/theme.h"
#include "ui/web/gto_range_grid_web.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/hand_replayer_web.h"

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

int run_web_window(const config::EntryChoice& choice) {
  if (choice.module == "hand_list_web") {
    return web::hand_list_web::run_from_cli(choice.payload_path);
  }
  if (choice.module == "hand_replayer_web") {
    return web::hand_replayer_web::run_from_cli(choice.payload_path);
  }
  return web::gto_range_grid_web::run_from_cli(choice.payload_path);
}

// The start-up of the application until its full sequence lands: logging, crash handler, the Qt
// application and its look, the single-instance lock, the profile database, the window.
int run_application(int argc, char** argv) {
  config::configure_logging();
  config::install_crash_handler();
  const config::Logger& log = config::get_logger("qv_poker.main");
  log.info("Starting Quillrake " + std::string(config::APP_VERSION));
  quillrake::ui::dialogs::remember_command_line(argc, argv);
  QApplication app(argc, argv);
  quillrake::ui::kit::install(app);
  app.setStyleSheet(quillrake::ui::kit::STYLE);
  quillrake::ui::kit::install_crash_box();
  if (config::acquire_single_instance_lock() == nullptr) {
    log.info("Another instance is running; this one exits.");
    QMessageBox::information(nullptr, QStringLiteral("Quillrake"),
                             QStringLiteral("Quillrake is already running."));
    return 0;
  }
  quillrake::database::PokerDatabase db((config::profile_data_dir() / "qv_poker.db").string());
  quillrake::ui::app::AppWindow window(
      QString::fromStdString(config::get_hero_name().value_or("Hero")), db,
      QString::fromStdString(config::get_currency_symbol().value_or("£")));
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  ensure_standard_streams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const config::EntryChoice choice = config::choose_entry_role(args);
  switch (choice.role) {
    case config::EntryRole::web_window:
      try {
        return run_web_window(choice);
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
  return run_application(argc, argv);
}
