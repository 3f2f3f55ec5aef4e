#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "ui/pages/improve/card_kit/css_text.h"

namespace quillrake::ui::card_kit {

/// Lines about practice under a dashed rule (Qt's standard dash), inside a card.
class PracticeNote : public QWidget {
  Q_OBJECT
 public:
  /// One line of one run (s, sans 13 px, DIM).
  explicit PracticeNote(const QString& s, QWidget* parent = nullptr);
  /// One line of runs.
  explicit PracticeNote(std::vector<Run> line, QWidget* parent = nullptr);
  /// Several lines, each of runs.
  explicit PracticeNote(std::vector<std::vector<Run>> lines, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillrake::ui::card_kit
