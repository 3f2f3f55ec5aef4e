#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/iso_datetime.h"
#include "core/coaching/gto_matchup_leak_finder.h"
#include "core/coaching/leak_records.h"
#include "core/coaching/matchup_leak_finder.h"
#include "core/coaching/position_leak_finder.h"
#include "database/engine_cache.h"
#include "database/engine_store.h"
#include "models/hand.h"
#include "ui/kit/analysis_flight.h"
#include "ui/kit/async_runner.h"
#include "ui/web/gto_range_grid_web.h"

class QFrame;
class QLabel;
class QVBoxLayout;

namespace quillrake::database {
class PokerDatabase;
}

namespace quillrake::ui::improve {

namespace coaching = core::coaching;
using GtoRows = std::vector<coaching::gto_matchup_leak_finder::GtoMatchupRow>;
/// Hand label ("AKs") -> mix, in the order the range-grid window takes it.
using MixGrid = web::gto_range_grid_web::MixGrid;

/// What the Leaks page is drawn from: the hero's statistics of the Stats container's load and
/// the three finders' results over it.
struct LeaksPageArgs {
  /// Stat id -> percentage (absent without an opportunity), of the hero in scope.
  std::map<std::string, std::optional<double>> values;
  long long hand_count = 0;
  /// Stat id -> opportunities behind its value.
  std::map<std::string, long long> opp_counts;
  std::vector<coaching::leak_finder::LeakEntry> cross_leaks;
  std::vector<coaching::matchup_leak_finder::MatchupLeakEntry> matchup_leaks;
  std::vector<coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry> gto_leaks;
  /// The hero's matchup lines in scope without hole cards.
  long long gto_ungraded = 0;
};

/// The filter bar's scope: both days included, a stakes label, a site key and a game type
/// ("cash" or "tournament"), each absent for all.
struct LeaksScope {
  std::optional<base::Date> d_from;
  std::optional<base::Date> d_to;
  std::optional<std::string> stake;
  std::optional<std::string> site;
  std::optional<std::string> session_type;
  bool operator==(const LeaksScope&) const = default;
};

/// One request of the engine for the filter bar's scope: the scope's signature, the data version
/// it was asked at, and the four scope values the engine selects on.
struct EngineToken {
  std::string signature;
  std::string version;
  std::optional<base::Date> d_from;
  std::optional<base::Date> d_to;
  std::optional<std::string> stake;
  std::optional<std::string> site;
  bool operator==(const EngineToken&) const = default;
};

/// What a look-up of the result cache found: a history not analysed decision by decision yet
/// (with the node status and the stored hand count), or the cached result and whether it is
/// current.
struct EngineLookUp {
  bool incomplete = false;
  std::string nodes_status;
  long long hands = 0;
  database::CachedResult cached;
};

/// What the page calls back on its owner (each may be empty).
struct LeaksPageHost {
  /// The owner's render step run again on its last load (every Stats sub-page redrawn, the
  /// finders run again, no query); nothing when it has none. Without it the page redraws alone.
  std::function<void()> render_last_load;
  /// The Focus page's relays, and the owner's "forget the data version Focus was asked at".
  std::function<void()> focus_stop_analysis;
  std::function<void()> focus_pause_analysis;
  std::function<void()> focus_resume_analysis;
  std::function<void()> clear_focus_requested_version;
};

/// The Improve section's Leaks page: the hero's leaks for the filter bar's scope in five views
/// switched by pills that sit half over the view's card. "Biggest Opportunities" shows the leak
/// engine's result, looked up in the result cache and recomputed in the background on a
/// read-only connection of its own when it is missing or stale; the other four are drawn from
/// the Stats container's load. The page owns no scope: the container hands it everything.
///
/// What the Stats container does with it (StatsTab):
///   construction:  leaks_page = new LeaksPage(db, hero, currency, host) with host =
///                  {render_last_load = [this] { if (_last_result) _render(*_last_result); },
///                   focus_stop/pause/resume_analysis = the Focus page's, and
///                   clear_focus_requested_version = [this] { _focus_requested_version.reset(); }};
///                  then the Leaks scroll page's layout (overview_scroll) takes it:
///                  layout->addWidget(leaks_page). FocusPage gets
///                  open_hands = [p](const Leak& f) { p->on_opportunity_study(f); } and
///                  open_grid = [p](const Leak& r, const MixGrid& m) { p->open_focus_grid(r, m);
///                  }.
///   refresh:       step 2: leaks_page->begin_refresh(db, hero, currency, scope) (drops the open
///                  explain panels, the args and the GTO rows); step 5, after the container's
///                  own load was started: leaks_page->refresh_engine().
///   _render(load): step 7: leaks_page->render_overview(args, load.gto_rows), args being the
///                  container's _leaks_page_args of this load.
///   relays:        stop_analysis() / pause_analysis() / resume_analysis() call the page's
///                  methods of the same names, which relay to Focus through the host.
class LeaksPage : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// The view names in pill order.
  static const QStringList& LEAKS_VIEWS();
  /// The pills' height; they overlap the card by half of it.
  static constexpr int LEAKS_TAB_HEIGHT = 32;

  /// The engine's read-only run, replaceable by tests: (database path, scope, stop check).
  using ComputeEngine = std::function<database::ReadOnlyResult(
      const std::string& db_path, const database::Scope& scope,
      const database::StopCheck& should_stop)>;

  LeaksPage(database::PokerDatabase& db, const QString& hero, const QString& currency,
            LeaksPageHost host = {}, QWidget* parent = nullptr);

  // ---- Called by the container ----

  /// Takes the scope of a refresh (the tour passes its example database), drops the open
  /// explain panels and forgets the args and GTO rows until the next load is drawn.
  void begin_refresh(database::PokerDatabase& db, const QString& hero, const QString& currency,
                     const LeaksScope& scope);
  /// Keeps the load's args and GTO rows and redraws the page from them.
  void render_overview(const LeaksPageArgs& args, GtoRows gto_rows);
  /// Looks the scope's result up in the cache and asks for a run when it is missing or stale.
  void refresh_engine();
  /// Closes the engine flight for good, then stops Focus.
  void stop_analysis();
  /// Holds look-ups back and stops a running run, then pauses Focus.
  void pause_analysis();
  /// Lets look-ups run again and resumes Focus; the next refresh looks up.
  void resume_analysis();

  // ---- Handed to the Focus page ----

  /// Replays the finding's evidence hands from the first; nothing when none is stored.
  void on_opportunity_study(const coaching::Leak& finding);
  /// Lists the finding's evidence hands in a hand-list window titled with its title.
  void on_opportunity_view(const coaching::Leak& finding);
  /// The solver's grid beside `actual_mix` for a finding's "{seat} vs {opener}" spot.
  void open_focus_grid(const coaching::Leak& request, const MixGrid& actual_mix);

  // ---- The views' actions ----

  void on_leaks_view_changed(const QString& view);
  void on_leak_category_changed(const QString& category);
  void on_cross_leak_clicked(const coaching::leak_finder::LeakEntry& leak);
  void on_leak_clicked(const std::string& leak_id, const std::string& title);
  void on_matchup_info_toggled(int index);
  void on_matchup_leak_clicked(const coaching::matchup_leak_finder::MatchupLeakEntry& leak);

  /// The engine's run; the real read-only run unless a test sets another.
  ComputeEngine compute_engine;

  // ---- What the page holds, for the container, tests and tools ----

  const QString& view() const { return leaks_view_; }
  const std::optional<coaching::EngineResult>& engine_result() const { return engine_result_; }
  const QString& engine_status() const { return engine_status_; }
  const QString& engine_message() const { return engine_message_; }
  const kit::AnalysisFlight<EngineToken>& filtered_flight() const { return filtered_flight_; }
  bool analysis_paused() const { return analysis_paused_; }
  const QString& leak_category() const { return leak_category_; }
  const std::set<int>& matchup_expanded() const { return matchup_expanded_; }
  const std::map<int, QFrame*>& explain_panels() const { return explain_panels_; }
  const std::optional<LeaksPageArgs>& leaks_page_args() const { return leaks_page_args_; }
  const GtoRows& gto_rows() const { return *gto_rows_; }
  const LeaksScope& scope() const { return scope_; }
  /// The current view's content under the pills; null before the first drawing and while the
  /// no-match line shows.
  QWidget* content() const { return content_; }
  /// Drawings so far.
  int render_count() const { return renders_; }

 private:
  void _rerender();
  void _rerender_engine_views();
  /// Shows the current view under new pills in the drawn container, built only the first time
  /// since the drawing.
  void _switch_view();
  /// The entry animations of `content`, each label and bar counting from its final value.
  void _animate_entry(QWidget* content);
  void _on_engine_cache(long long serial, const std::string& signature, EngineLookUp answer);
  void _start_filtered_engine(const EngineToken& token, std::shared_ptr<kit::StopFlag> stop,
                              kit::AnalysisFlight<EngineToken>::Finish finish);
  void _on_engine_done(const std::string& db_path, const std::string& signature,
                       database::ReadOnlyResult run, const EngineToken& token,
                       const std::shared_ptr<kit::StopFlag>& stop,
                       const kit::AnalysisFlight<EngineToken>::Finish& finish);
  void _on_engine_error(const QString& message);
  void _on_gto_leak_clicked(const coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry& leak);
  /// `gto_rows` are the rows of the load that drew the row's button.
  void _on_gto_range_grid_clicked(
      const coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry& leak, const GtoRows& gto_rows);
  // Pieces the views share.
  /// A card ("card", 32 px top margin for the pills) holding one wrapped label: ORANGE when
  /// `action_needed`, dim otherwise.
  static QFrame* _empty_leaks_card(const QString& message, bool action_needed = false,
                                   QWidget* parent = nullptr);
  /// A wrapped 12 px ORANGE label.
  static QLabel* _rebuild_hint(const QString& message);
  /// Caps the widget's width and centres it in a row of its own.
  static QWidget* _center_capped(QWidget* widget, int max_width = 920);
  void show_engine_note(const QString& message);
  std::vector<models::Hand> _engine_hands(const coaching::Leak& finding);
  long long _locked_hand_count();
  database::Scope engine_scope() const;
  database::Scope rows_scope() const;
  bool is_tournament() const;

  // The views' content.
  /// The current view's content, made in `parent`.
  QWidget* build_view(const LeaksPageArgs& args, QWidget* parent);
  QWidget* _build_matchup_section(
      const std::vector<coaching::matchup_leak_finder::MatchupLeakEntry>& matchup_leaks,
      long long hand_count, QWidget* parent);
  /// Cards are made in `parent` (the section): moving a built card into it would polish it
  /// again.
  QFrame* _build_matchup_leak_card(int index,
                                   const coaching::matchup_leak_finder::MatchupLeakEntry& leak,
                                   QWidget* parent = nullptr);
  /// Draws the matchup card again in its place, when the matchup view shows.
  void _redraw_matchup_card(int index);
  // Each view's card is made in `parent`, as the matchup view's cards are.
  QFrame* _build_cross_leaks_card(const std::vector<coaching::leak_finder::LeakEntry>& cross_leaks,
                                  QWidget* parent);
  QFrame* build_your_leaks(const LeaksPageArgs& args, QWidget* parent);
  QFrame* build_gto_view(const LeaksPageArgs& args, QWidget* parent);

  database::PokerDatabase* db_;
  std::string hero_;
  QString currency_;
  LeaksScope scope_;
  LeaksPageHost host_;
  QVBoxLayout* layout_;

  std::optional<LeaksPageArgs> leaks_page_args_;
  std::shared_ptr<const GtoRows> gto_rows_;

  QString leaks_view_;
  std::optional<QString> leaks_prev_view_;
  bool leaks_animate_ = true;
  std::optional<coaching::EngineResult> engine_result_;
  QString engine_status_;
  QString engine_message_;
  kit::AnalysisFlight<EngineToken> filtered_flight_;
  std::optional<std::string> engine_requested_sig_;
  long long lookups_ = 0;  // look-ups started; an answer of an older one is not shown
  bool analysis_paused_ = false;
  QString leak_category_;
  std::set<int> matchup_expanded_;
  std::map<int, QFrame*> explain_panels_;
  std::optional<int> explain_opening_;
  QWidget* content_ = nullptr;
  // The views built since the last drawing, by name, in the container under the pills: a
  // switch back to one shows it again. Null and empty while the no-match line shows.
  class OverlapContainer* stack_ = nullptr;
  std::map<QString, QWidget*> views_;
  // The matchup view's section and its leak cards while it is built; null and empty otherwise.
  QWidget* matchup_section_ = nullptr;
  std::vector<QFrame*> matchup_cards_;
  int renders_ = 0;
};

}  // namespace quillrake::ui::improve
