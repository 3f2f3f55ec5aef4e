#pragma once

#include <QDialog>

class QListWidget;

namespace quillrake::ui::dialogs {

/// File > "Switch Profile...": lists the profiles, creates new ones and switches the active one.
/// A switch takes effect through a restart: the database, hero and currency are fixed for the
/// life of one process.
class ProfileDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ProfileDialog(QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }

  /// The buttons' actions, also reachable by tests.
  void new_profile();
  void switch_to_selected();

 private:
  void fill();

  QListWidget* list_;
};

}  // namespace quillrake::ui::dialogs
