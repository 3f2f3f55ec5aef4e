#pragma once

#include <QDialog>

class QLabel;
class QScrollArea;

namespace quillrake::ui::dialogs {

/// "Getting Started": a plain-language glossary of the statistics the pages show, for a player
/// new to trackers. Shown on a first run before the tour and from Help > "Getting Started...".
/// Its texts are fixed; the typical ranges in them are part of the text, not read from the stat
/// registry.
class GettingStartedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit GettingStartedDialog(QWidget* parent = nullptr);

  QLabel* intro() const { return intro_; }
  /// The scrolled glossary: per entry a title label then a text label, in order.
  QScrollArea* glossary() const { return scroll_; }

 private:
  QLabel* intro_;
  QScrollArea* scroll_;
};

}  // namespace quillrake::ui::dialogs
