#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace quillrake::ui::filters {

class FilterPanel;

/// The row over a filtered table with one removable pill per active filter of a panel and a
/// "Clear all" link; hidden while nothing is active. It rebuilds itself on every change of the
/// panel.
class ActiveFilterChips : public QWidget {
  Q_OBJECT
 public:
  explicit ActiveFilterChips(FilterPanel* panel, QWidget* parent = nullptr);
  /// Rebuilds the row from the panel's state.
  void refresh();
  /// The pills in order (for tests).
  QList<QWidget*> pills() const { return pills_; }
  QPushButton* clear_link() const { return clear_; }

 private:
  QPointer<FilterPanel> panel_;
  QHBoxLayout* row_;
  QList<QWidget*> pills_;
  QPushButton* clear_ = nullptr;
};

}  // namespace quillrake::ui::filters
