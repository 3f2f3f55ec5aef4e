#pragma once

#include <QGraphicsBlurEffect>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"
#include "base/money.h"
#include "core/analysis/population_rows.h"
#include "core/analysis/stat_registry.h"
#include "core/coaching/gto_matchup_leak_finder.h"
#include "core/coaching/leak_notes.h"
#include "core/coaching/villain_reads.h"
#include "core/coaching/villain_similarity.h"
#include "database/stats_formula.h"
#include "database/villain_queries.h"
#include "ui/kit/async_runner.h"
#include "ui/kit/graph_widgets.h"

class QCustomPlot;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSplitter;
class QTabWidget;
class QVBoxLayout;

namespace quillrake::ui::kit {
class EmptyState;
}

namespace quillrake::ui::villains {

class ResultsStrip;
class VillainGtoCard;

/// What a profile is shown for: both days included; an absent part selects everything.
struct PanelScope {
  std::optional<base::Date> d_from;
  std::optional<base::Date> d_to;
  std::optional<QString> stake;
  std::optional<QString> site;
  std::optional<QString> session_type;
  bool operator==(const PanelScope&) const = default;
};

/// What the solver card of one villain is drawn from.
struct SolverCardData {
  std::vector<core::coaching::villain_reads::VillainSpotRow> spots;
  core::coaching::villain_reads::ShownContinues shown;
  /// Postflop stat id -> the pool's percentage beside the villain.
  std::map<std::string, std::optional<double>> pool;
  std::vector<core::coaching::gto_matchup_leak_finder::GtoMatchupRow> gto_rows;
  bool tournament = false;
};

/// One load of a profile: the statistics in the scope, the results graph over the cash hands of
/// the whole period, and the solver card's data (none for a group).
struct VillainLoad {
  database::StatsQueryResult stats;
  database::VillainGraphResult graph;
  std::optional<SolverCardData> solver;
};

/// The queries of one villain's profile: statistics, graph, (with a game type other than
/// "tournament") preflop spots, shown continues and matchup rows, and always the pool's postflop
/// values; the graph and the pool's values each on a read-only connection of its own beside the
/// others when the database is a file. The caller holds the query lock. `ahead`, when set, is
/// called on the caller's thread with the statistics and solver data as soon as they are read (its
/// graph empty), while the graph may still be read beside them.
VillainLoad load_villain(database::PokerDatabase& db, const std::string& hero,
                         const std::string& name, const PanelScope& scope,
                         const std::function<void(const VillainLoad&)>& ahead = {});
/// The same for a pooled group: its statistics and graph, no solver data.
VillainLoad load_villain_group(database::PokerDatabase& db, const std::string& hero,
                               const std::vector<std::string>& names, const PanelScope& scope);

/// "BB vs BTN open", or "BTN open, facing a 3-bet from SB".
QString spot_label(const core::coaching::villain_reads::PreflopRead& read);

/// The right-hand pane of the Population page: the profile of one villain or of a pooled group.
/// This is its frame, built once and kept for the page's life: the header, the results graph
/// with its legend and unit switch, the fold of the graph into a one-line strip while the tabs
/// are scrolled, the three tabs, the name blur and the hand-count label. A profile fills the
/// frame's parts; the curves and labels are made once and only get new data.
class VillainDetail : public QWidget, public kit::AsyncRunner {
  Q_OBJECT
 public:
  /// The tab pages' places in below_tabs.
  static constexpr int EXPLOITS_TAB = 0;
  static constexpr int SIMILAR_TAB = 1;
  static constexpr int STATS_TAB = 2;
  /// Pixels of tab scrolling before the graph folds.
  static constexpr int COLLAPSE_AFTER = 24;
  static constexpr int GRAPH_MIN_HEIGHT = 260;
  static constexpr int FIRST_PANE = 420;
  static constexpr int SECOND_PANE = 480;
  static constexpr int FOLD_MS = 220;
  /// The card around the graph (12 px margins) holding only the strip.
  static constexpr int FOLDED_HEIGHT = 30 + 12 + 12 + 2;
  static constexpr const char* VS_VILLAIN_COLOR = "#b48ead";
  static constexpr const char* EV_COLOR = "#e3b341";
  static constexpr const char* ZERO_LINE_COLOR = "#8b949e";

  /// The five lines of the graph, in the order of the curves and the legend.
  enum Line { TOTAL, SHOWDOWN, NON_SHOWDOWN, VS_VILLAIN, EV, LINES };

  /// The running lines of one profile in one unit: the reporting currency, or big blinds.
  struct Series {
    std::vector<double> x;  ///< 1 to n
    std::array<std::vector<double>, LINES> money;
    std::array<std::vector<double>, LINES> bb;
  };

  /// `currency` is the reporting currency's symbol ("£" when empty).
  VillainDetail(const QString& hero, database::PokerDatabase& db,
                const QString& currency = QStringLiteral("\u00a3"), QWidget* parent = nullptr);
  ~VillainDetail() override;

  /// Asks for the profile of one villain for the scope: keeps the averages and the whole loaded
  /// pool (where similar players are looked for), resets the fold when the name is another than
  /// the one shown, then keeps the name and the scope. Returns at once.
  void show_villain(const QString& name, const std::optional<base::Date>& d_from = std::nullopt,
                    const std::optional<base::Date>& d_to = std::nullopt,
                    const std::optional<QString>& stake = std::nullopt,
                    const core::analysis::PopulationAverages& pop_averages = {},
                    const std::map<std::string, core::analysis::PopulationRow>& all_rows = {},
                    const std::optional<QString>& site = std::nullopt,
                    const std::optional<QString>& session_type = std::nullopt);
  /// The same for the pooled players `names`, shown under `label`; the pool kept is left as it
  /// was.
  void show_villain_group(const QStringList& names, const QString& label,
                          const std::optional<base::Date>& d_from = std::nullopt,
                          const std::optional<base::Date>& d_to = std::nullopt,
                          const std::optional<QString>& stake = std::nullopt,
                          const core::analysis::PopulationAverages& pop_averages = {},
                          const std::optional<QString>& site = std::nullopt,
                          const std::optional<QString>& session_type = std::nullopt);

  /// Hides the placeholder and shows the profile's frame.
  void show_content();
  /// Drops the profile shown (and any load still to come) for the "Pick a villain" placeholder:
  /// a profile read from a database the panel no longer reads must not stay on screen.
  void show_placeholder();
  /// Fills the frame with a loaded profile of `label` (a villain's name, or a group's label
  /// when `group`), then emits profile_drawn.
  void draw_profile(const QString& label, const VillainLoad& load, bool group);
  /// "Couldn't load {label}" with `message` in the placeholder, which replaces the profile.
  void show_error(const QString& label, const QString& message);

  /// The drill-downs of the current villain in the newest request's scope: each query runs
  /// here under the query lock, then the hand list (or, for the grid, the range grid with no
  /// query) opens. A failure to start the window is thrown.
  void open_stat_hands(const core::analysis::StatEntry& stat);
  void open_leak_hands(const core::coaching::LeakNote& note);
  void open_preflop_hands(const core::coaching::villain_reads::PreflopRead& read);
  void open_postflop_hands(const core::coaching::villain_reads::PostflopRead& read);
  void open_range_grid(const core::coaching::villain_reads::PreflopRead& read);
  /// Keeps the running lines of a profile (stored US dollars shown in the reporting currency,
  /// big blinds as they are), ranges the hands axis over them and puts the hand count at the
  /// last; without any, no lines and the hand count hidden. Then applies the unit.
  void set_graph(const database::VillainGraph& graph);

  /// Public: the guided tour points them at its example database and hero and back.
  QString hero;
  database::PokerDatabase* db;
  const QString currency;
  /// "Exploits", "Similar Players" and "Stats".
  QTabWidget* below_tabs;

  const QString& current_name() const { return current_name_; }
  const QStringList& current_group() const { return current_group_; }
  const PanelScope& scope() const { return scope_; }
  const core::analysis::PopulationAverages& pop_averages() const { return pop_averages_; }
  const std::map<std::string, core::analysis::PopulationRow>& all_rows() const {
    return *all_rows_;
  }
  std::vector<core::coaching::gto_matchup_leak_finder::GtoMatchupRow>& gto_rows() {
    return gto_rows_;
  }
  const QString& unit() const { return unit_; }
  /// Profiles drawn so far with both tabs' cards made while their graph was still read.
  int cards_made_ahead() const { return cards_made_ahead_; }
  const std::optional<Series>& series() const { return series_; }
  bool folded() const { return folded_; }
  bool blurred() const { return blur_ != nullptr; }
  std::optional<long long> hand_end() const { return hand_end_; }

  kit::EmptyState* placeholder() const { return placeholder_; }
  QWidget* content() const { return content_; }
  QLabel* name_lbl() const { return name_lbl_; }
  QPushButton* hide_btn() const { return hide_btn_; }
  QLabel* type_lbl() const { return type_lbl_; }
  QLabel* hands_lbl() const { return hands_lbl_; }
  QSplitter* splitter() const { return splitter_; }
  QFrame* graph_card() const { return graph_card_; }
  QWidget* full_graph() const { return full_graph_; }
  ResultsStrip* strip() const { return strip_; }
  QCustomPlot* plot() const { return plot_; }
  const kit::GraphCurves& curves() const { return curves_; }
  const std::vector<QCheckBox*>& pills() const { return pills_; }
  kit::UnitSwitch* unit_switch() const { return unit_switch_; }
  kit::HoverCrosshair* crosshair() const { return crosshair_; }
  QLabel* hand_end_lbl() const { return hand_end_lbl_; }
  /// The three tab pages and their layouts; the Exploits layout is its container's.
  QScrollArea* page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
  QVBoxLayout* exploits_layout() const { return exploits_layout_; }
  QVBoxLayout* similar_layout() const { return similar_layout_; }
  QVBoxLayout* stats_layout() const { return stats_layout_; }
  QPlainTextEdit* notes_edit() const { return notes_edit_; }
  /// The solver card of the profile shown; null for a group, no hands or no profile.
  VillainGtoCard* gto_card() const { return gto_card_; }
  /// The Exploits container: the notes card, the solver card and a stretch.
  QWidget* exploits_container() const { return exploits_container_; }
  /// The fold's running animation; none when none runs.
  QVariantAnimation* fold_animation() const { return fold_anim_; }
  /// The read-out text of a value in the current unit: "+12.50 BB", "£+1,234.50".
  QString value_text(double value) const;

 Q_SIGNALS:
  /// A loaded profile has been drawn (not after an error).
  void profile_drawn();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The cards of the Exploits and Similar Players tabs for one profile, made beside the tabs
  /// shown (children of their pages, in no layout yet) until the profile is drawn.
  struct ProfileCards {
    bool exploits = false;  ///< the notes and the solver card (none for some) are made
    QPointer<QWidget> notes;
    QPointer<VillainGtoCard> gto;
    bool similar_made = false;
    QPointer<QWidget> similar;
  };
  /// Where a villain's worker hands what it has read to the panel before its graph is read; the
  /// panel clears it as it goes, so nothing reaches a panel destroyed meanwhile.
  struct AheadChannel {
    std::mutex mutex;
    VillainDetail* panel = nullptr;
  };
  using Similar = std::vector<core::coaching::villain_similarity::SimilarPlayer>;

  void make_exploit_cards(ProfileCards& cards, const database::StatsQueryResult& stats,
                          const std::optional<SolverCardData>& solver, bool group);
  void make_similar_card(ProfileCards& cards, const QString& name, const Similar& similar);
  /// The cards kept for request `request`, unless a newer request was made meanwhile.
  ProfileCards* prepared_for(int request);
  /// The Exploits cards of request `request` from what its worker read ahead of the graph.
  void prepare_exploits(int request, const VillainLoad& ahead);
  /// The Similar Players card of request `request` for `name`.
  void prepare_similar(int request, const QString& name, const Similar& similar);
  /// draw_profile with the cards made ahead for `request`, those that were.
  void draw_loaded(const QString& label, const VillainLoad& load, bool group, int request);
  /// Steps 1-11 of drawing a profile, making the cards `cards` lacks.
  void draw_with(const QString& label, const VillainLoad& load, bool group, ProfileCards cards);
  /// Deletes the cards made ahead for a request not drawn.
  void drop_prepared();
  QWidget* build_graph();
  void on_tab_scrolled(QScrollBar* bar, int position);
  void toggle_blur();
  void set_unit(const QString& unit);
  void place_hand_end_label();
  /// Gives the curves the lines of the current unit (none without a profile's lines) and labels
  /// the profit axis with the unit.
  void _apply_unit();
  /// Writes `n` under the graph's right end, placed again on every resize of the plot.
  void _position_hand_end_label(long long n);
  /// Unfolded at once and every tab page at its top: for a new villain or group.
  void _reset_graph_fold();
  void _fold_graph(bool animate = true);
  void _unfold_graph(bool animate = true);
  void move_splitter(const QList<int>& target, bool animate, const std::function<void()>& end);
  void keep_request(const QString& name, const PanelScope& scope,
                    const core::analysis::PopulationAverages& pop_averages);
  void add_stat_cards(const database::StatsQueryResult& stats, bool group);
  /// Fills the Stats tab from the profile drawn last, once.
  void build_pending_stats();
  QWidget* notes_card(const database::StatsQueryResult& stats, bool group);
  QWidget* similar_players_card(const QString& name, const Similar& similar);
  /// The current villain's scope as the queries take it.
  database::Scope query_scope(bool with_type = true) const;

  base::ReportingCurrency money_;
  QString unit_ = QString::fromLatin1(kit::UnitSwitch::MONEY);
  std::optional<Series> series_;
  bool folded_ = false;
  std::optional<QList<int>> remembered_sizes_;
  QPointer<QVariantAnimation> fold_anim_;
  std::optional<long long> hand_end_;
  QPointer<QGraphicsBlurEffect> blur_;

  core::analysis::PopulationAverages pop_averages_;
  /// Shared with the workers that look for similar players in it.
  std::shared_ptr<const std::map<std::string, core::analysis::PopulationRow>> all_rows_ =
      std::make_shared<const std::map<std::string, core::analysis::PopulationRow>>();
  std::vector<core::coaching::gto_matchup_leak_finder::GtoMatchupRow> gto_rows_;
  QString current_name_;
  QStringList current_group_;
  PanelScope scope_;
  /// The newest request's number; the cards made ahead for it.
  int request_ = 0;
  std::optional<std::pair<int, ProfileCards>> prepared_;
  std::shared_ptr<AheadChannel> ahead_ = std::make_shared<AheadChannel>();
  int cards_made_ahead_ = 0;

  kit::EmptyState* placeholder_;
  QWidget* content_;
  QLabel* name_lbl_;
  QPushButton* hide_btn_;
  QLabel* type_lbl_;
  QLabel* hands_lbl_;
  QSplitter* splitter_;
  QFrame* graph_card_;
  QWidget* full_graph_ = nullptr;
  ResultsStrip* strip_;
  QCustomPlot* plot_ = nullptr;
  kit::GraphCurves curves_;
  std::vector<QCheckBox*> pills_;
  kit::UnitSwitch* unit_switch_ = nullptr;
  kit::HoverCrosshair* crosshair_ = nullptr;
  QLabel* hand_end_lbl_ = nullptr;
  std::array<QScrollArea*, 3> pages_{};
  QWidget* exploits_container_ = nullptr;
  VillainGtoCard* gto_card_ = nullptr;
  /// The statistics of the profile drawn last while its Stats tab is not made yet, and whether
  /// they are a group's.
  std::optional<std::pair<database::StatsQueryResult, bool>> pending_stats_;
  QVBoxLayout* exploits_layout_;
  QVBoxLayout* similar_layout_;
  QVBoxLayout* stats_layout_;
  QPlainTextEdit* notes_edit_;
};

}  // namespace quillrake::ui::villains
