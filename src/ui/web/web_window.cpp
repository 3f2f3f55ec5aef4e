/*
 * Builds the view for one page and, for developer tools, reports its first load or saves a
 * screenshot. The constructor puts the scheme handler, scripts, bridge channel and load signal in
 * place before it starts loading, since the page may need them from its first moment.
 * on_load_finished() then acts on two environment variables; a load report closes the window and
 * takes precedence over a screenshot.
 */
#include "ui/web/web_window.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QPalette>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "ui/web/bridge_host.h"
#include "ui/web/web_resources.h"

namespace quillrake::ui::web {

namespace {

// Screenshots for developer tools wait this long after the load for the page's first frames.
constexpr int SCREENSHOT_DELAY_MS = 600;

QString env_path(const char* name) { return qEnvironmentVariable(name); }

}  // namespace

WebWindow::WebWindow(const WebWindowSpec& spec, QWidget* parent)
    : QWebEngineView(parent), bridge_(spec.bridge) {
  install_resource_scheme(page()->profile());
  // Widget and page are coloured separately: the widget shows until the page has a frame, and the
  // page's default background is white.
  const QColor background(WEB_WINDOW_BACKGROUND);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::Base, background);
  setPalette(palette);
  setAutoFillBackground(true);
  page()->setBackgroundColor(background);

  setWindowTitle(spec.title);
  resize(spec.size);
  if (spec.minimum_size) setMinimumSize(*spec.minimum_size);

  int n = 0;
  for (const QString& source : spec.test_scripts) {
    QWebEngineScript script;
    script.setName(QStringLiteral("test-script-%1").arg(n++));
    // Test scripts run before the page's own and in the same world, so they can define or replace
    // globals the page will use.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    page()->scripts().insert(script);
  }

  if (bridge_ != nullptr) {
    auto* channel = new QWebChannel(page());
    channel->registerObject(QStringLiteral("host"), bridge_->endpoint());
    page()->setWebChannel(channel);
  }

  connect(this, &QWebEngineView::loadFinished, this, &WebWindow::on_load_finished);
  if (!spec.page_file.empty()) {
    setUrl(QUrl::fromLocalFile(QString::fromStdString(spec.page_file.string())));
  } else {
    // The base address lets relative links resolve as resources: "grid.css" becomes
    // "quillrake:/web/grid.css".
    setHtml(spec.page_html, QUrl(QStringLiteral("quillrake:/web/")));
  }
}

void WebWindow::on_load_finished(bool ok) {
  Q_EMIT page_loaded(ok);
  // A reload emits page_loaded again, but the report or screenshot is made for the first load
  // only.
  if (reported_) return;
  reported_ = true;
  const QString report = env_path(LOAD_REPORT_ENV);
  if (!report.isEmpty()) {
    QFile file(report);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
      const QByteArray line = "loaded " + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                              (ok ? " 1\n" : " 0\n");
      file.write(line);
    }
    // Closing waits for the next turn of the event loop, after the load signal's handlers have
    // returned.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  const QString shot = env_path(SCREENSHOT_ENV);
  if (!shot.isEmpty()) {
    QTimer::singleShot(SCREENSHOT_DELAY_MS, this, [this, shot] {
      // Through a temporary name, so a reader waiting for the file never sees half of it.
      const QString partial = shot + QStringLiteral(".partial.png");
      if (grab().save(partial)) {
        // QFile::rename() does not overwrite, so an older screenshot has to go first.
        QFile::remove(shot);
        QFile::rename(partial, shot);
      }
    });
  }
}

WebWindow* open_web_window(const WebWindowSpec& spec) {
  auto* window = new WebWindow(spec);
  // The window deletes itself once closed, so callers must not keep the returned pointer beyond
  // that.
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (spec.bridge != nullptr) spec.bridge->set_window(window);
  window->show();
  return window;
}

}  // namespace quillrake::ui::web
