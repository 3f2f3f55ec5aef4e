#pragma once

#include <QFrame>
#include <QString>
#include <optional>
#include <vector>

#include "core/coaching/villain_reads.h"

class QPushButton;

// The villain panel's "GTO EXPLOITS" card: one villain's preflop play set against the solver and
// postflop play against the Pool, as ranked rows the panel drills down from.
namespace quillrake::ui::villains {

namespace detail {
class ViewSwitch;
}

using core::coaching::villain_reads::PostflopRead;
using core::coaching::villain_reads::PreflopRead;
using core::coaching::villain_reads::PreflopSummary;

/// The card computes nothing: the reads, their order and their texts come from the villain
/// reads, and whoever hosts it runs the drill-downs its signals ask for. Two panes behind a
/// two-button switch: Preflop (the villain's fold/call/raise shares per spot next to the
/// solver's) and Postflop (a statistic next to the Pool and the bet sizes' fold ceiling).
class VillainGtoCard : public QFrame {
  Q_OBJECT
 public:
  /// Preflop rows shown before "Show all".
  static constexpr int SHOW = 4;

  /// `preflop` and `postflop` in display order; `summary` absent when no facing-an-open spot
  /// qualifies; `hands` the villain's hand count; `tournament` when the panel's scope is
  /// tournaments (which have no preflop reads).
  VillainGtoCard(std::vector<PreflopRead> preflop, std::optional<PreflopSummary> summary,
                 std::vector<PostflopRead> postflop, long long hands, bool tournament = false,
                 QWidget* parent = nullptr);

  /// 0 shows the Preflop pane, 1 the Postflop pane, and checks the matching switch button.
  void show_view(int index);

  /// The Preflop / Postflop switch.
  detail::ViewSwitch* views() const { return views_; }
  QWidget* pre_pane() const { return pre_pane_; }
  QWidget* post_pane() const { return post_pane_; }
  /// "Show all N spots" / "Show fewer"; null with SHOW or fewer preflop reads.
  QPushButton* more_btn() const { return more_btn_; }
  const std::vector<PreflopRead>& preflop() const { return preflop_; }
  const std::vector<PostflopRead>& postflop() const { return postflop_; }

 Q_SIGNALS:
  /// A preflop row was clicked or activated from the keyboard.
  void preflop_clicked(const quillrake::ui::villains::PreflopRead& read);
  /// A preflop row's "#" button was clicked.
  void grid_clicked(const quillrake::ui::villains::PreflopRead& read);
  /// A postflop row was clicked or activated from the keyboard.
  void postflop_clicked(const quillrake::ui::villains::PostflopRead& read);

 private:
  QWidget* build_preflop_pane(const std::optional<PreflopSummary>& summary, bool tournament);
  QWidget* build_postflop_pane(long long hands);
  void toggle_more();

  std::vector<PreflopRead> preflop_;
  std::vector<PostflopRead> postflop_;
  detail::ViewSwitch* views_ = nullptr;
  QWidget* pre_pane_ = nullptr;
  QWidget* post_pane_ = nullptr;
  QPushButton* more_btn_ = nullptr;
  std::vector<QWidget*> pre_rows_;
};

}  // namespace quillrake::ui::villains
