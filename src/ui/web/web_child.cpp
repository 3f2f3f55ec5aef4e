#include "ui/web/web_child.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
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

// QApplication keeps references to argc and argv for its whole life.
int app_argc = 1;
char app_name[] = "quillrake";
char* app_argv[] = {app_name, nullptr};

int run_steps(const WebChildModule& module, const fs::path& payload_path) {
  const base::Json payload = read_payload(payload_path);
  remove_quietly(payload_path);

  std::unique_ptr<QApplication> own_app;
  if (QCoreApplication::instance() == nullptr) {
    prepare_web_engine();
    own_app = std::make_unique<QApplication>(app_argc, app_argv);
  }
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
