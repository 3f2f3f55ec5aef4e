#include "ui/web/web_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "config/logging.h"
#include "config/paths.h"
#include "ui/web/bridge_host.h"
#include "ui/web/page_template.h"
#include "ui/web/web_resources.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::web {

namespace fs = std::filesystem;

namespace {

base::Json read_payload(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read the web window payload " + path.string() + ": " +
                             file.errorString().toStdString());
  const QByteArray bytes = file.readAll();
  return base::read_json(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// SIGTERM and SIGINT (a logout, kill, Ctrl+C) end the child as closing its last window does,
// so the page file, which holds hand data and names, is deleted on the way out. A handler may
// only write to a pipe; the event loop reads it and quits. A second signal takes the default
// action, so a child stuck on its way out still ends.
class QuitOnSignal {
 public:
  QuitOnSignal() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
      pipe_[0] = pipe_[1] = -1;
      return;
    }
    write_end_ = pipe_[1];
    struct sigaction action {};
    action.sa_handler = &QuitOnSignal::on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, &old_term_);
    ::sigaction(SIGINT, &action, &old_int_);
  }
  ~QuitOnSignal() {
    if (pipe_[0] < 0) return;
    ::sigaction(SIGTERM, &old_term_, nullptr);
    ::sigaction(SIGINT, &old_int_, nullptr);
    notifier_.reset();
    write_end_ = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  QuitOnSignal(const QuitOnSignal&) = delete;
  QuitOnSignal& operator=(const QuitOnSignal&) = delete;

  /// Starts listening; needs the application. A signal that came before is answered once the
  /// event loop runs.
  void listen() {
    if (pipe_[0] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [fd = pipe_[0]] {
      char drained[16];
      while (::read(fd, drained, sizeof drained) > 0) {
      }
      // As when the player closes them; quit() also ends a loop whose window refused.
      QApplication::closeAllWindows();
      QCoreApplication::quit();
    });
  }

 private:
  static void on_signal(int) {
    const int saved = errno;
    const char byte = 1;
    if (write_end_ >= 0) (void)!::write(write_end_, &byte, 1);
    errno = saved;
  }

  static inline volatile std::sig_atomic_t write_end_ = -1;
  int pipe_[2] = {-1, -1};
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// QApplication keeps references to argc and argv for its whole life.
int app_argc = 1;
char app_name[] = "quillrake";
char* app_argv[] = {app_name, nullptr};

int run_steps(const WebChildModule& module, const fs::path& payload_path) {
  std::unique_ptr<QApplication> own_app;
  // Made after the application's holder, so its notifier goes before the application does.
  QuitOnSignal quit_on_signal;
  const base::Json payload = read_payload(payload_path);
  remove_quietly(payload_path);
  remove_stale_web_files();

  if (QCoreApplication::instance() == nullptr) {
    prepare_web_engine();
    own_app = std::make_unique<QApplication>(app_argc, app_argv);
  }
  quit_on_signal.listen();
  if (module.icon) {
    const fs::path icon = config::resource_dir() / "assets" / "app_icon_chip.ico";
    if (fs::exists(icon)) QApplication::setWindowIcon(QIcon(QString::fromStdString(icon.string())));
  }

  ChildWindow window = module.build(payload);
  const fs::path page_file = write_page_file(module.page_prefix, window.page);
  WebWindowSpec spec;
  spec.title = window.title;
  spec.size = window.size;
  spec.minimum_size = window.minimum_size;
  spec.page_file = page_file;
  spec.bridge = window.bridge;
  open_web_window(spec);

  try {
    QApplication::exec();
  } catch (...) {
    remove_quietly(page_file);
    throw;
  }
  BridgeHost::finish_all();
  remove_quietly(page_file);
  return 0;
}

}  // namespace

int run_web_child(const WebChildModule& module, const fs::path& payload_path) {
  if (module.logger.empty()) return run_steps(module, payload_path);
  config::configure_logging();
  try {
    return run_steps(module, payload_path);
  } catch (...) {
    config::get_logger(module.logger).exception(module.failure_message);
    throw;
  }
}

void configure_chromium_sandbox(std::optional<bool> effective_root) {
  const bool root = effective_root.value_or(::geteuid() == 0);
  if (root) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

void prepare_web_engine() {
  configure_chromium_sandbox();
  register_resource_scheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace quillrake::ui::web
