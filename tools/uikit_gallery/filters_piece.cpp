/*
 * Runs a filter panel and a hand list against a small database of generated hands. An edit in the
 * panel updates spec_ and restarts a short timer; when it runs out, refresh() queries in the
 * background and hands the result to the panel and to show_rows(), which replaces the list. spec_
 * is the shared state that decides whether a result is still wanted.
 */
#include "filters_piece.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/parsers/demo_hands.h"
#include "database/drilldown_queries.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/population_queries.h"
#include "database/query_lock.h"
#include "database/scope.h"
#include "ui/filters/active_filter_chips.h"
#include "ui/filters/filter_panel.h"
#include "ui/filters/filters_button.h"
#include "ui/hand_lists/hand_list_panel.h"
#include "ui/kit/async_runner.h"

namespace gallery {

namespace {

namespace q = quillrake;
using q::base::Json;

constexpr int HANDS = 400;
constexpr int PAUSE_MS = 150;

// One background result. It carries the spec it was made for, so the receiver can compare it with
// the current one.
struct Filtered {
  Json spec;
  q::database::PositionFilterContext context;
  std::vector<q::models::HandListRow> rows;
};

class FiltersPage : public QWidget, public q::ui::kit::AsyncRunner {
 public:
  FiltersPage() {
    db_ = std::make_unique<q::database::PokerDatabase>(dir_.filePath("filters.db").toStdString());
    q::database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = hero_;
    // The import finishes before the panel is built, because the panel's callback and the first
    // list both use the database.
    q::database::import_hands_with_outcome(*db_, q::core::parsers::generate_demo_hands(HANDS, 11),
                                           options);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // The callback answers how many hands a given spec would show, without touching spec_ or the
    // list. It holds the query lock until the number has been read.
    panel_ =
        new q::ui::filters::FilterPanel(true, {"pos", "stakes", "sites"}, [this](const Json& spec) {
          std::lock_guard lock(q::database::query_lock());
          return q::database::position_filter_context(*db_, scope(), spec).shown;
        });
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    button_ = new q::ui::filters::FiltersButton;
    top->addWidget(button_);
    top->addWidget(new q::ui::filters::ActiveFilterChips(panel_), 1);
    column->addLayout(top);
    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(panel_);
    list_holder_ = new QVBoxLayout;
    body->addLayout(list_holder_, 1);
    column->addLayout(body, 1);

    pause_.setSingleShot(true);
    pause_.setInterval(PAUSE_MS);
    connect(&pause_, &QTimer::timeout, this, [this] { refresh(); });
    connect(panel_, &q::ui::filters::FilterPanel::changed, this, [this](const Json& spec) {
      spec_ = spec;
      button_->set_count(static_cast<int>(panel_->active_keys().size()));
      // Starting a running timer begins its interval again, so a burst of edits leads to one
      // query, 150 ms after the last of them.
      pause_.start();
    });
    connect(panel_, &q::ui::filters::FilterPanel::closed, this, [this] { show_panel(false); });
    connect(button_, &q::ui::filters::FiltersButton::clicked, this,
            [this] { show_panel(panel_->isHidden()); });
    button_->setChecked(true);
    // Puts an empty list in place, so the layout is filled until the first result arrives.
    show_rows({});
    // The handlers are connected by now, so a change signalled while loading reaches spec_ and the
    // button's count. The refresh() after it does not wait for the pause.
    panel_->load_spec(Json{{"pot_type", {"3bet"}}});
    refresh();
  }

 private:
  q::database::Scope scope() const { return q::database::Scope::of(hero_); }

  void show_panel(bool show) {
    panel_->setVisible(show);
    button_->setChecked(show);
  }

  void refresh() {
    panel_->set_busy(true);
    // Copies what the query needs while still on the UI thread, as spec_ may change during the
    // run.
    const Json spec = spec_;
    q::database::PokerDatabase* db = db_.get();
    const q::database::Scope where = scope();
    run_async(
        [db, where, spec] {
          Filtered out;
          out.spec = spec;
          out.context = q::database::position_filter_context(*db, where, spec);
          out.rows = q::database::hands_for_position_query(*db, where, spec);
          return out;
        },
        [this](Filtered result) {
          if (result.spec != spec_) return;  // a newer change waits for its own run
          // Reached only by a current result, so the panel stays busy when an outdated one is
          // dropped.
          panel_->set_busy(false);
          panel_->set_options(result.context.pot_max, result.context.missing);
          panel_->set_counts(result.context.counts);
          panel_->set_summary(result.context.shown, result.context.total);
          show_rows(std::move(result.rows));
        },
        [this](const QString&) { panel_->set_busy(false); }, QStringLiteral("position_filter"));
  }

  void show_rows(std::vector<q::models::HandListRow> rows) {
    // Deletion waits for the event loop, since the old list may still be handling an event. Until
    // then it shares the holder with its successor, which goes in at index 0.
    if (list_ != nullptr) list_->deleteLater();
    std::lock_guard lock(q::database::query_lock());  // the list reads its hands as it is built
    list_ = new q::ui::hand_lists::HandListPanel(
        std::move(rows), *db_, QString::fromStdString(hero_), QStringLiteral("By Position"),
        QStringLiteral("$"), nullptr, true);
    list_holder_->insertWidget(0, list_);
  }

  // Declared before db_, so it is destroyed after it: the database closes before its folder is
  // removed.
  QTemporaryDir dir_;
  std::unique_ptr<q::database::PokerDatabase> db_;
  const std::string hero_{q::core::parsers::DEMO_HERO};
  q::ui::filters::FilterPanel* panel_;
  q::ui::filters::FiltersButton* button_;
  QVBoxLayout* list_holder_;
  QPointer<QWidget> list_;
  QTimer pause_;
  Json spec_ = Json::object();
};

}  // namespace

QWidget* filters_piece() { return new FiltersPage; }

}  // namespace gallery
