// The main window's points of contact with its imports: the buttons, menu entries and shortcut
// that start one, the live import's folder watcher and background importer (paused by the
// rebuild, closed by a restore and by closing, made anew after a failed restore) and the files
// dropped on the window.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include "ui/app/app_window.h"
#include "ui/app/window_import_glue.h"
#include "ui/app/window_imports.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/guarded.h"
#include "ui/pages/stats/stats_tab.h"

namespace quillrake::ui::app {

namespace {

QStringList local_paths(const QMimeData* data) {
  QStringList out;
  if (data == nullptr || !data->hasUrls()) return out;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) out << url.toLocalFile();
  }
  return out;
}

}  // namespace

void AppWindow::connect_imports() {
  const auto refresh = kit::guarded([this] { imports_->on_refresh_clicked(); });
  connect(refresh_btn_, &QPushButton::clicked, imports_, refresh);
  connect(refresh_shortcut_, &QShortcut::activated, imports_, refresh);
  const auto pick_files = kit::guarded([this] { imports_->on_import_files_clicked(); });
  connect(import_files_action_, &QAction::triggered, imports_, pick_files);
  connect(banner_import_btn_, &QPushButton::clicked, imports_, pick_files);
  connect(import_folder_action_, &QAction::triggered, imports_,
          kit::guarded([this] { imports_->on_import_folder_clicked(); }));
  const auto manage = kit::guarded([this] { imports_->on_manage_folders_clicked(); });
  connect(manage_folders_action_, &QAction::triggered, imports_, manage);
  connect(banner_manage_btn_, &QPushButton::clicked, imports_, manage);
  connect(report_bug_action_, &QAction::triggered, imports_,
          kit::guarded([this] { open_bug_report_email(QString(), this); }));
}

void AppWindow::apply_live_watch() { imports_->apply_live_watch_setting(); }

void AppWindow::close_background_importer() { imports_->close_background_importer(); }

void AppWindow::reopen_background_importer() { imports_->reopen_background_importer(); }

// The pages' workers hold a plain reference to the database: closing it under one of them
// fails its next statement, so they are let finish first and no paused page starts another.
void AppWindow::release_database() {
  close_background_importer();
  tab_stats_->pause_analysis();
  kit::wait_for_async_work(this);
  db.close();
}

void AppWindow::take_database_back() {
  db.reopen();
  tab_stats_->resume_analysis();
  reopen_background_importer();
}

void AppWindow::pause_background_importer() { imports_->pause_background_importer(); }

void AppWindow::resume_background_importer() { imports_->resume_background_importer(); }

void AppWindow::import_paths(const QStringList& paths) { imports_->import_paths(paths); }

void AppWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!local_paths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void AppWindow::dropEvent(QDropEvent* event) {
  const QStringList paths = local_paths(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  kit::run_guarded([&] { import_paths(paths); });
}

}  // namespace quillrake::ui::app
