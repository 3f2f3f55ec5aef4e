#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "database/hand_filter.h"
#include "ui/filters/filter_pieces.h"
#include "ui/filters/model/filter_model.h"
#include "ui/kit/activity.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace quillrake::ui::filters {

class Chip;
class DualSlider;
class HoleGrid;
class SegControl;
class Switch;

/// The native Filters panel: the filter model of up to 22 keys in nine sections, shown with the
/// painted filter widgets. It only holds filter state: every edit is reported as a filter object
/// through `changed`, and the owner, which runs the queries, tells back the option counts, the pot
/// range and the matching total. Its only file access is the saved filters.
class FilterPanel : public QFrame {
  Q_OBJECT
 public:
  /// The number of hands a saved filter leaves, for its Saved filters entry.
  using CountSaved = std::function<long long(const database::HandFilterSpec&)>;

  /// `subject_is_hero` chooses the label variants; `hidden` keys are filters the page does not
  /// offer (never active, dropped on import); `count_saved` is called once per saved filter
  /// while the Saved filters pop-over is built.
  explicit FilterPanel(bool subject_is_hero = true, std::set<std::string> hidden = {},
                       CountSaved count_saved = {}, QWidget* parent = nullptr);

  bool is_active(const std::string& key) const { return state_.is_active(key); }
  std::vector<std::string> active_keys() const { return state_.active_keys(); }
  database::HandFilterSpec spec() const { return state_.spec(); }
  /// Imports `spec` (hidden keys and keys outside the filters dropped) and emits `changed`.
  void load_spec(const std::optional<database::HandFilterSpec>& spec);
  std::string describe(const std::string& key) const { return state_.describe(key); }
  /// Resets one key, or every key, and emits `changed`.
  void reset_key(const std::string& key);
  void clear_all();
  const FilterState& state() const { return state_; }

  /// The pot range's new maximum (whole big blinds) and the hands in scope without filter facts
  /// (the amber note shows above 0). Emits nothing.
  void set_options(long long pot_max, long long missing);
  /// Whether the owner's queries for the current filters run; drives the strip under the head.
  void set_busy(bool busy);
  bool busy() const { return activity_.count() > 0; }
  /// The option counts for the current filters, or none.
  void set_counts(const std::optional<database::FilterOptionCounts>& counts);
  /// Hands passing the filters, and hands in scope.
  void set_summary(long long shown, long long total);
  /// A short message over the foot, gone after 2.2 s.
  void toast(const QString& text);

  // For tests and the owner's look: the parts of the panel.
  QPushButton* saved_button() const { return saved_button_; }
  QPushButton* close_button() const { return close_button_; }
  QPushButton* clear_all_button() const { return clear_all_; }
  QPushButton* save_button() const { return save_; }
  QLabel* summary_label() const { return summary_; }
  QLabel* note_label() const { return note_; }
  QWidget* note_holder() const { return note_holder_; }
  QLabel* toast_label() const { return toast_; }
  /// The open pop-over, if any.
  PopoverFrame* popover() const { return popover_; }
  /// The chip of `value` under `key`, or null.
  Chip* chip(const std::string& key, const std::string& value) const;
  SegControl* segments(const std::string& key) const;
  DualSlider* slider(const std::string& key) const;
  /// A range's number box: `high` false for the low end.
  QLineEdit* range_box(const std::string& key, bool high) const;
  HoleGrid* hole_grid() const { return grid_; }
  QWidget* played_row() const { return played_row_; }
  QLabel* played_count() const { return played_count_; }
  Switch* played_switch() const { return switch_; }
  QPushButton* quick_pick_button(const QString& label) const;
  /// The titles of the section blocks, in order.
  QStringList section_titles() const;
  /// Section `index`'s head, badge, Clear link, chevron and body.
  struct SectionParts {
    QWidget* head = nullptr;
    QLabel* badge = nullptr;
    QPushButton* clear = nullptr;
    Chevron* chevron = nullptr;
    QWidget* body = nullptr;
  };
  SectionParts section(int index) const;
  static constexpr int TOAST_MS = 2200;

 Q_SIGNALS:
  void changed(const quillrake::database::HandFilterSpec& spec);
  void closed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* build_head();
  QWidget* build_body();
  QWidget* build_foot();
  QWidget* build_played_row();
  QWidget* build_section(const FilterSection& section);
  QWidget* build_group(const FilterDef& def);
  QWidget* build_chips(const FilterDef& def);
  QWidget* build_holes();
  QWidget* build_segments(const FilterDef& def);
  QWidget* build_range(const FilterDef& def);

  /// Re-synchronises every control from the state, then emits `changed`.
  void edited();
  void sync();
  void open_saved();
  void open_save();
  void place_toast();

  FilterState state_;
  CountSaved count_saved_;
  std::optional<database::FilterOptionCounts> counts_;
  kit::Activity activity_;
  std::vector<std::function<void()>> syncs_;

  QPushButton* saved_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
  QPushButton* clear_all_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* summary_ = nullptr;
  QWidget* note_holder_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* toast_ = nullptr;
  QTimer* toast_timer_ = nullptr;
  QWidget* played_row_ = nullptr;
  QLabel* played_count_ = nullptr;
  Switch* switch_ = nullptr;
  HoleGrid* grid_ = nullptr;
  std::map<std::string, std::map<std::string, Chip*>> chips_;
  std::map<std::string, SegControl*> segments_;
  std::map<std::string, DualSlider*> sliders_;
  std::map<std::string, std::pair<QLineEdit*, QLineEdit*>> boxes_;
  std::map<QString, QPushButton*> quick_buttons_;
  std::vector<std::pair<QString, SectionParts>> sections_;
  QPointer<PopoverFrame> popover_;
};

}  // namespace quillrake::ui::filters
