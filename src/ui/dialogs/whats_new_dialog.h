#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;

namespace quillrake::ui::dialogs {

/// "What's New in Quillrake": the running version's changelog section, shown once after the
/// program starts under another version than the profile last saw.
class WhatsNewDialog : public QDialog {
  Q_OBJECT
 public:
  /// `changelog_body` is the section's markdown.
  WhatsNewDialog(const QString& version, const QString& changelog_body, QWidget* parent = nullptr);

  QTextBrowser* browser() const { return browser_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  QTextBrowser* browser_;
  QPushButton* ok_;
};

}  // namespace quillrake::ui::dialogs
