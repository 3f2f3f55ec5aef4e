#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/coaching/action_mix.h"
#include "core/coaching/leak_records.h"
#include "core/coaching/practice_spots.h"
#include "database/engine_store.h"
#include "database/focus_store.h"
#include "database/practice_store.h"
#include "ui/kit/analysis_flight.h"
#include "ui/kit/async_runner.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/leak_card.h"
#include "ui/pages/improve/training_panel.h"

class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::improve {

/// Hand label ("AKs") -> shares of fold, call and raise, in label order.
using MixGrid = std::vector<std::pair<std::string, core::coaching::ActionMix>>;
/// Shows a finding's evidence hands: an engine finding, or one the page builds for a practice
/// spot (evidence hand ids, title "{hand} · {matchup}", family "fold_vs_open").
using OpenHands = std::function<void(const core::coaching::Leak& finding)>;
/// Opens the solver's range grid beside the player's own play: `request` is an engine finding,
/// or one built for a practice matchup (`where` "BB vs BTN", `sample` the decisions seen).
using OpenGrid =
    std::function<void(const core::coaching::Leak& request, const MixGrid& actual_mix)>;

inline constexpr int QUIET_SECONDS = 10;
inline constexpr int MAX_DEFERRAL_SECONDS = 60;
/// The column's widest width, px.
inline constexpr int COLUMN = 726;

/// The page's single-shot debounce timer; tests hand in one they fire themselves.
class DebounceTimer {
 public:
  virtual ~DebounceTimer() = default;
  /// (Re)starts the timer to fire once after `ms`.
  virtual void start(int ms) = 0;
  virtual void stop() = 0;
  /// Set by the page: what a firing does.
  std::function<void()> on_timeout;
};

/// What the page runs on, each defaulting to the real thing when left empty.
struct FocusPageSeams {
  /// Seconds of a monotonic clock.
  std::function<double()> monotonic;
  std::unique_ptr<DebounceTimer> timer;
  /// The engine run over all of the hero's cash hands on a read-only connection of its own.
  std::function<database::ReadOnlyResult(const std::string& db_path, const std::string& hero,
                                         const database::StopCheck& stop)>
      compute;
  /// The practice records prepared on a read-only connection of its own.
  std::function<std::optional<database::PreparedRecords>(
      const std::string& db_path, const std::string& hero, const database::StopCheck& stop)>
      prepare;
};

/// The cache key of the page's engine results: the hero with no period, stake or site.
std::string canonical_signature(const std::string& hero);

/// What a load or a publication hands to the page.
struct FocusPageLoad {
  std::string state;         ///< "incomplete", "ready" or "stale"
  std::string nodes_status;  ///< incomplete only: "missing" or "stale"
  long long hand_count = 0;  ///< incomplete only: every stored hand
  std::optional<core::coaching::EngineResult> result;
  std::optional<database::FocusModel> model;
  /// Track key -> its practice totals (absent before a first finished session), for the
  /// active, paused and found tracks.
  std::map<std::string, std::optional<database::PracticeSummary>> practice;
  /// Absent unless made for the current data and chart versions.
  std::optional<database::TrainingRecordMap> records;
};

/// The Focus state of the hero's whole cash history, with the practice totals and records the
/// page needs beside it. The caller holds the query lock.
FocusPageLoad load_focus_page(database::PokerDatabase& db, const std::string& hero);

/// Improve › Focus: the findings the player works on (at most three), suggestions for free
/// slots, deliberate lines, resolved findings once and the improvement history, over all of the
/// hero's cash hands whatever the filter bar says; and practice sessions for the findings that
/// can be drilled. It keeps the database and hero it was built with. The leak engine runs in the
/// background after a burst of data changes has gone quiet for QUIET_SECONDS (at most
/// MAX_DEFERRAL_SECONDS after its first change), one run at a time, and its result is kept only
/// while the data it read is still current.
class FocusPage : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  FocusPage(const QString& hero, database::PokerDatabase& db, OpenHands open_hands,
            OpenGrid open_grid = {}, QWidget* parent = nullptr, FocusPageSeams seams = {});
  ~FocusPage() override;

  /// Reloads the stored Focus state in the background and redraws.
  void refresh();
  /// Ends analyses for good (the window is closing).
  void stop_analysis();
  /// Holds analyses and preparation back around a rebuild; the running run is told to stop.
  void pause_analysis();
  /// Lets analyses run again; the next refresh reloads.
  void resume_analysis();

  /// Applies a load: the incomplete state, or the held state and the list (kept undrawn while a
  /// practice panel is open); a stale one asks for an engine run, a ready one without practice
  /// records prepares them.
  void on_loaded(FocusPageLoad load);
  /// Asks for an engine run of the current data version, debounced.
  void compute();
  /// Starts a practice session for a track key.
  void train(const std::string& key);

  // What tests and the benchmark look at.
  const std::optional<database::FocusModel>& model() const { return model_; }
  const std::optional<core::coaching::EngineResult>& result() const { return result_; }
  const std::optional<database::TrainingRecordMap>& records() const { return records_; }
  const kit::AnalysisFlight<std::string>& flight() const { return flight_; }
  const std::optional<std::string>& analysis_target() const { return analysis_target_; }
  bool preparing() const { return preparing_; }
  bool analysis_paused() const { return paused_; }
  TrainingPanel* panel() const { return panel_; }
  QWidget* column() const { return column_; }
  const std::set<std::string>& expanded() const { return expanded_; }
  /// Loads applied so far.
  int loads_applied() const { return loads_applied_; }

  /// The practice record of a card, or none when the finding shows no practice.
  std::optional<card_kit::Training> training_info(const std::optional<core::coaching::Leak>& leak,
                                                  const database::TrackRow* track);

 Q_SIGNALS:
  /// The incomplete state's "Rebuild Stats Database".
  void rebuildRequested();

 private:
  // Loads and publication.
  /// The debounce timer fired: hands the held target to the flight.
  void _compute_now();
  /// The checkpoint events of the track's current cycle, oldest first, as of the last load.
  std::vector<database::StoredEvent> _checkpoints(const std::string& key);
  void _on_failed(const QString& message);
  void _on_engine_failed(const QString& message);
  void _start_engine(const std::string& token, std::shared_ptr<kit::StopFlag> stop,
                     kit::AnalysisFlight<std::string>::Finish finish);
  void _on_computed(const std::string& token, std::shared_ptr<kit::StopFlag> stop,
                    kit::AnalysisFlight<std::string>::Finish finish,
                    database::ReadOnlyResult computed);
  void _prepare_training();

  // The player's actions.
  /// Runs one storage action on "focus_action"; its answer (a notice or none) is kept and the
  /// page reloads. A failure shows "Couldn't save that change: …" and reloads.
  void _focus_action(std::function<std::optional<QString>(database::PokerDatabase&)> action);
  void _work(const std::string& key);
  void _stop(const std::string& key);
  void _deliberate(const std::string& key);
  void _undo(const std::string& key);
  void _acknowledge(const std::string& key);
  void _share(const database::HistoryEntry& entry);
  void _grid(const core::coaching::Leak& leak);
  void _toggle(const std::string& key);
  card_kit::LeakCardCallbacks _callbacks();

  // Drawing (focus_layout.cpp).
  void _clear_layout();
  void _message(const QString& line);
  void _render_incomplete(const std::string& status, long long hands);
  void _render(bool updating);
  QWidget* _compact(std::optional<int> number, const database::TrackRow& row,
                    std::vector<card_kit::Run> runs, const QString& status,
                    const std::optional<card_kit::Training>& training);
  /// Adds the card that `build` makes for the key's current open or shut state, and keeps
  /// `build` so that opening or shutting it rebuilds that card alone.
  void _place_card(const std::string& key, std::function<QWidget*()> build);
  /// Draws the key's card again in its place, as a whole drawing would: the caption without the
  /// updating note and no notice. False when the key has no card of its own in the column.
  bool _redraw_card(const std::string& key);

  // Practice sessions (focus_practice.cpp).
  void _open_panel(const std::string& key, const database::TrackRow& track,
                   const core::coaching::Leak& leak, std::vector<core::coaching::Spot> pool,
                   std::vector<core::coaching::Spot> spots);
  void _leave_training();
  void _again(const std::string& key);
  /// Drops the open panel, keeps `notice` and draws the list again.
  void _practice_failed(const QString& notice);
  void _drop_panel();

  std::string hero_;
  database::PokerDatabase& db_;
  OpenHands open_hands_;
  OpenGrid open_grid_;
  FocusPageSeams seams_;

  std::optional<core::coaching::EngineResult> result_;
  std::optional<database::FocusModel> model_;
  std::map<std::string, std::optional<database::PracticeSummary>> practice_;
  std::optional<database::TrainingRecordMap> records_;
  std::set<std::string> expanded_;
  /// Track key -> its current cycle's checkpoint events, read once per load.
  std::map<std::string, std::vector<database::StoredEvent>> checkpoints_;
  bool show_everything_ = false;
  std::optional<QString> notice_;
  bool preparing_ = false;
  std::shared_ptr<kit::StopFlag> training_stop_ = std::make_shared<kit::StopFlag>();
  QPointer<TrainingPanel> panel_;
  kit::AnalysisFlight<std::string> flight_;
  std::optional<double> first_request_;
  std::optional<std::string> analysis_target_;
  bool paused_ = false;
  int loads_applied_ = 0;

  QWidget* column_;
  QVBoxLayout* column_layout_;
  /// What the last drawing put in the column and can be drawn again alone: the cards of the
  /// Focus list by key (null for a key drawn twice), the caption when it carries the updating
  /// note, the notice line.
  struct CardSlot {
    QWidget* widget = nullptr;
    std::function<QWidget*()> build;
  };
  std::map<std::string, CardSlot> card_slots_;
  QWidget* updating_caption_ = nullptr;
  QWidget* notice_widget_ = nullptr;
};

}  // namespace quillrake::ui::improve
