#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "ui/dialogs/update_check.h"

class QLabel;
class QPushButton;
class QTextBrowser;

namespace quillrake::ui::dialogs {

/// "Update available": the prompt a check that found a newer version shows, with the notes of
/// every version since the running one. After it closes, `choice` is "update", "later" or
/// "skip"; closing it any other way than a button leaves "later".
class UpdateAvailableDialog : public QDialog {
  Q_OBJECT
 public:
  /// `entries` are the sections to show, newest first; "Skip this version" only with
  /// `allow_skip`.
  UpdateAvailableDialog(const UpdateCheckResult& result, const std::vector<ChangelogEntry>& entries,
                        bool allow_skip, QWidget* parent = nullptr);

  QString choice = QStringLiteral("later");

  QLabel* size_line() const { return size_line_; }
  QLabel* section_label() const { return section_; }
  QTextBrowser* browser() const { return browser_; }
  /// Null when skipping is not allowed.
  QPushButton* skip_button() const { return skip_; }
  QPushButton* later_button() const { return later_; }
  QPushButton* update_button() const { return update_; }

 private:
  QPushButton* choice_button(const QString& text, const QString& value);

  QLabel* size_line_;
  QLabel* section_;
  QTextBrowser* browser_;
  QPushButton* skip_ = nullptr;
  QPushButton* later_;
  QPushButton* update_;
};

}  // namespace quillrake::ui::dialogs
