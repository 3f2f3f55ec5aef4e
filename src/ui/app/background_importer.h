#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/parsers/fingerprint_store.h"
#include "core/parsers/parser_contract.h"
#include "database/hand_import.h"
#include "models/hand.h"
#include "ui/kit/worker_thread.h"

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::app {

/// (where, message) pairs of files and hands a scan could not read.
using ScanProblems = std::vector<core::parsers::ParseErrorEntry>;

/// What the live scan hands to the importer.
struct LiveScan {
  std::vector<models::Hand> hands;
  ScanProblems problems;
  int files_parsed = 0;
  int files_skipped = 0;
  /// Files read in full; recorded once their hands are stored.
  std::vector<core::parsers::FileFingerprint> fingerprints;
  /// The scan held back a file still being written; it wants another scan soon.
  bool deferred = false;
};

/// Imports what arrived in the watched folders without freezing the window: the scan runs on a
/// worker thread, the preparation (which may ask the player something) on the UI thread, the
/// write on a second worker thread through a database connection of its own, while the pages
/// keep reading through the shared one. One import at a time; requests that come meanwhile
/// leave one pending import, started straight after. Used on the UI thread only.
class BackgroundImporter : public QObject {
  Q_OBJECT
 public:
  enum class State { idle, parsing, preparing, writing };

  /// A new connection to the profile database (run on the parse worker).
  using OpenDb = std::function<std::unique_ptr<database::PokerDatabase>()>;
  /// The scan, on a worker thread, with the importer's own database.
  using Parse = std::function<LiveScan(database::PokerDatabase& db)>;
  /// Changes the new hands in place on the UI thread before they are written.
  using Prepare = std::function<void(std::vector<models::Hand>& hands)>;
  /// Writes the hands and records the fingerprints, on a worker thread.
  using Write = std::function<database::ImportOutcome(
      database::PokerDatabase& db, const std::vector<models::Hand>& hands,
      const std::vector<core::parsers::FileFingerprint>& fingerprints)>;

  BackgroundImporter(OpenDb open_db, Parse parse, Prepare prepare, Write write,
                     QObject* parent = nullptr);
  /// Closes (waits for a running import) when that has not been done.
  ~BackgroundImporter() override;

  /// An import is between its start and its `finished` signal.
  bool busy() const { return state_ != State::idle; }
  State state() const { return state_; }
  /// A request arrived while busy or paused.
  bool pending() const { return pending_; }
  bool paused() const { return paused_; }
  bool closed() const { return closed_; }
  /// The outcome of the last import that wrote hands; nothing after one that wrote nothing or
  /// failed.
  const std::optional<database::ImportOutcome>& last_outcome() const { return last_outcome_; }
  /// The message of the last scan or write that failed (empty before any).
  const QString& last_error() const { return last_error_; }
  /// Whether the own connection is open; asked while idle.
  bool has_database() const { return db_ != nullptr; }

  /// Asks for an import because the watched folders changed.
  void request();
  /// Holds back new imports; a running one carries on to its end.
  void pause();
  /// Releases them and starts a pending one when nothing runs.
  void resume();
  /// Returns true once no import runs, false when `timeout_s` passed first; processes events
  /// and sleeps `poll_ms` per pass meanwhile.
  bool wait_idle(double timeout_s = 600.0, int poll_ms = 20);
  /// Takes no imports from now on, waits without a limit for the running one and closes the
  /// own connection (errors ignored).
  void close();

 Q_SIGNALS:
  /// The import ended: hands written (0 after a failure), the scan's problems (none after a
  /// failed scan or write) and whether the scan held a file back.
  void finished(int written, const ScanProblems& problems, bool deferred);

 private:
  void start();
  void on_parsed();
  void on_written();
  void on_job_failed(const QString& message);
  void on_failed(const QString& message);
  void finish(std::optional<database::ImportOutcome> outcome, ScanProblems problems, bool deferred);
  void run_job(std::function<void()> fn, void (BackgroundImporter::*on_done)());
  void drop_job();

  OpenDb open_db_;
  Parse parse_;
  Prepare prepare_;
  Write write_;
  std::unique_ptr<database::PokerDatabase> db_;
  std::unique_ptr<kit::WorkerThread> job_;
  State state_ = State::idle;
  bool pending_ = false;
  bool paused_ = false;
  bool closed_ = false;
  std::optional<database::ImportOutcome> last_outcome_;
  QString last_error_;
  // Results the jobs leave for the UI thread, read after their done signal.
  LiveScan scan_;
  database::ImportOutcome written_;
};

}  // namespace quillrake::ui::app
