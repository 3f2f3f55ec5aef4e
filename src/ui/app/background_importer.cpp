/*
 * Runs an import as a chain of steps that ends in finish. start scans on a worker, on_parsed
 * prepares the hands on the UI thread and launches the write, and on_written passes the outcome
 * on; a failed job gets to finish through on_failed. Results travel in scan_ and written_, which a
 * job fills and the UI thread reads after the queued done signal. No lock guards them or db_, so
 * the next job may start only after drop_job has ended the last.
 */
#include "ui/app/background_importer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <exception>
#include <string>
#include <utility>

#include "config/logging.h"
#include "database/poker_database.h"
#include "ui/kit/progress_box.h"

namespace quillrake::ui::app {

namespace {

const config::Logger& logger() { return config::get_logger("ui.background_import"); }

}  // namespace

BackgroundImporter::BackgroundImporter(OpenDb open_db, Parse parse, Prepare prepare, Write write,
                                       QObject* parent)
    : QObject(parent),
      open_db_(std::move(open_db)),
      parse_(std::move(parse)),
      prepare_(std::move(prepare)),
      write_(std::move(write)) {}

BackgroundImporter::~BackgroundImporter() {
  if (!closed_) close();
}

void BackgroundImporter::request() {
  if (busy() || paused_) {
    pending_ = true;
    return;
  }
  start();
}

void BackgroundImporter::pause() { paused_ = true; }

void BackgroundImporter::resume() {
  if (closed_) return;  // closed for good
  paused_ = false;
  if (pending_ && !busy()) {
    pending_ = false;
    start();
  }
}

bool BackgroundImporter::wait_idle(double timeout_s, int poll_ms) {
  return kit::process_events_until([this] { return !busy(); }, poll_ms, timeout_s * 1000.0);
}

void BackgroundImporter::close() {
  closed_ = true;
  paused_ = true;
  // The state returns to idle only when the queued signal of the job is handled on this thread, so
  // events must be processed; merely joining the worker would leave it busy. paused_ is already
  // set, which keeps finish from starting a pending import.
  kit::process_events_until([this] { return !busy(); }, 20);
  if (db_) {
    try {
      db_->close();
    } catch (...) {
      // The connection goes either way; nothing is left to save.
    }
    db_.reset();
  }
}

void BackgroundImporter::start() {
  state_ = State::parsing;
  // The connection is opened (schema set-up included) on the worker, never on the UI thread;
  // the UI thread only touches db_ while no job runs.
  run_job(
      [this] {
        // Opened by the first import and reused by later ones; if opening throws, db_ stays empty
        // and the next import tries again.
        if (!db_) db_ = open_db_();
        scan_ = parse_(*db_);
      },
      &BackgroundImporter::on_parsed);
}

void BackgroundImporter::on_parsed() {
  drop_job();
  if (scan_.hands.empty()) {
    finish(std::nullopt, std::move(scan_.problems), scan_.deferred);
    return;
  }
  state_ = State::preparing;
  try {
    prepare_(scan_.hands);
  } catch (...) {
    logger().exception("Preparing new hands failed");
    finish(std::nullopt, std::move(scan_.problems), scan_.deferred);
    return;
  }
  state_ = State::writing;
  run_job([this] { written_ = write_(*db_, scan_.hands, scan_.fingerprints); },
          &BackgroundImporter::on_written);
}

void BackgroundImporter::on_written() {
  drop_job();
  finish(std::move(written_), std::move(scan_.problems), scan_.deferred);
}

void BackgroundImporter::on_failed(const QString& message) {
  last_error_ = message;
  drop_job();
  finish(std::nullopt, {}, false);
}

void BackgroundImporter::finish(std::optional<database::ImportOutcome> outcome,
                                ScanProblems problems, bool deferred) {
  const int written = outcome ? static_cast<int>(outcome->inserted) : 0;
  last_outcome_ = std::move(outcome);
  scan_ = LiveScan{};
  written_ = database::ImportOutcome{};
  // Idle before the signal, so a slot may call request and start an import at once; the busy check
  // below then avoids a second start.
  state_ = State::idle;
  Q_EMIT finished(written, problems, deferred);
  if (pending_ && !paused_ && !busy()) {
    pending_ = false;
    start();
  }
}

void BackgroundImporter::run_job(std::function<void()> fn, void (BackgroundImporter::*on_done)()) {
  job_ = std::make_unique<kit::WorkerThread>(std::move(fn));
  // The job emits from its own thread; both arrive here on the UI thread.
  connect(job_.get(), &kit::WorkerThread::done, this, on_done, Qt::QueuedConnection);
  connect(job_.get(), &kit::WorkerThread::error, this, &BackgroundImporter::on_job_failed,
          Qt::QueuedConnection);
  job_->start();
}

void BackgroundImporter::on_job_failed(const QString& message) {
  // Read first, because on_failed destroys the job.
  const std::exception_ptr failure = job_->failure();
  logger().log(config::LogLevel::error, "Background import failed", failure);
  // A failure without a message is named by its type.
  on_failed(message.isEmpty() ? QString::fromStdString(config::exception_type_name(failure))
                              : message);
}

void BackgroundImporter::drop_job() {
  if (!job_) return;
  job_->wait();
  job_.reset();
}

}  // namespace quillrake::ui::app
