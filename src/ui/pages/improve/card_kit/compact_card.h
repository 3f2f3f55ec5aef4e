#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/pages/improve/card_kit/css_text.h"

namespace quillrake::ui::card_kit {

/// The one-line card of the Focus list: "{number} · {title}" with the status pill, the line and
/// an optional practice line. Clicking the title asks for the full card.
class CompactCard : public QWidget {
  Q_OBJECT
 public:
  /// `practice`: the practice line's runs; none, or an empty list, shows no practice note.
  CompactCard(std::optional<int> number, const QString& title, const QString& status,
              std::vector<Run> line_runs, std::optional<std::vector<Run>> practice = std::nullopt,
              QWidget* parent = nullptr);

 Q_SIGNALS:
  /// The title was clicked.
  void open_requested();
};

}  // namespace quillrake::ui::card_kit
