#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace quillrake::ui::card_kit {

/// A status in an outlined capsule: the words and colour of STATUS (palette.h), or a label of
/// the caller's in that status's colour. Sized to its text.
class Pill : public QWidget {
  Q_OBJECT
 public:
  /// `label` replaces the status's words when given; an unknown status shows its id in DIM.
  explicit Pill(const QString& status, const std::optional<QString>& label = std::nullopt,
                QWidget* parent = nullptr);

  /// The text shown.
  const QString& shown() const { return text_; }
  /// Its colour, "#rrggbb".
  const QString& color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QString color_;
};

}  // namespace quillrake::ui::card_kit
