#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace quillrake::ui::dialogs {

/// The folders whose hand-history files the program reads. Two forms: the first-run wizard
/// ("Welcome to Quillrake", pre-filled with the folders found on this computer, at least one
/// folder needed) and the folder manager ("Hand History Folders", which accepts an empty list).
/// It only edits the list; callers store it.
class HandHistoryDirsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit HandHistoryDirsDialog(const QStringList& current, bool first_run = false,
                                 QWidget* parent = nullptr);

  /// The list as shown, in order; the same whether the dialog was accepted or not.
  QStringList selected_dirs() const;

  bool first_run() const { return first_run_; }
  QListWidget* list() const { return list_; }
  /// The green "Found N folder(s)..." note, or null when nothing was detected.
  QLabel* detection_note() const { return note_; }
  /// The red "Add at least one folder to continue." hint.
  QLabel* hint() const { return hint_; }

  /// The buttons' actions, also reachable by tests.
  void add_folder();
  void remove_selected();
  /// Get Started or Save.
  void confirm();

 private:
  bool first_run_;
  QListWidget* list_;
  QLabel* note_ = nullptr;
  QLabel* hint_;
};

}  // namespace quillrake::ui::dialogs
