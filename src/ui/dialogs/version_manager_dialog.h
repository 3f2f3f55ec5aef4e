#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/dialogs/update_check.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace quillrake::ui::dialogs {

class Thread;
class UpdateController;

/// One row of the version list: the version over its date, and the INSTALLED pill (`tag`
/// "installed") or the NEW pill ("new"). Clicks and the background pass through to the list.
class VersionRow : public QWidget {
  Q_OBJECT
 public:
  VersionRow(const ChangelogEntry& entry, const QString& tag, QWidget* parent = nullptr);

  /// The pill, or null for a row without a tag.
  QLabel* pill() const { return pill_; }

 private:
  QLabel* pill_ = nullptr;
};

/// "Quillrake versions" (Update > Current Version...): every released version with its notes,
/// the running and the latest version, the update when there is one, and the switch for the
/// daily check. It opens at once from CHANGELOG.md; a side check fills in the latest version
/// and, when the feed has entries, replaces the list. Closing it never waits for that check,
/// and an answer that comes after the close changes nothing.
class VersionManagerDialog : public QDialog {
  Q_OBJECT
 public:
  VersionManagerDialog(UpdateController& controller, QWidget* parent = nullptr);

  /// The side check's answer; absent until it answers (and after it failed).
  const std::optional<UpdateCheckResult>& check_result() const { return result_; }
  /// The listed entries, newest first.
  const std::vector<ChangelogEntry>& entries() const { return entries_; }
  /// Whether the dialog closed through its update button (the caller then starts the update).
  bool update_requested() const { return update_requested_; }

  QListWidget* list() const { return list_; }
  QTextBrowser* changes() const { return changes_; }
  QPushButton* update_button() const { return update_; }
  QLabel* latest_label() const { return latest_; }
  QLabel* changelog_link() const { return link_; }
  QCheckBox* auto_check() const { return auto_check_; }
  QPushButton* close_button() const { return close_; }

  void done(int result) override;

 private:
  void set_entries(std::vector<ChangelogEntry> entries);
  void show_row(int row);
  void on_answer(const std::optional<UpdateCheckResult>& result,
                 const std::optional<std::vector<ChangelogEntry>>& feed);

  UpdateController& controller_;
  std::optional<UpdateCheckResult> result_;
  std::vector<ChangelogEntry> entries_;
  QListWidget* list_;
  QTextBrowser* changes_;
  QPushButton* update_;
  QLabel* latest_;
  QLabel* link_;
  QCheckBox* auto_check_;
  QPushButton* close_;
  QPointer<Thread> job_;
  bool closed_ = false;
  bool update_requested_ = false;
};

}  // namespace quillrake::ui::dialogs
