#pragma once

#include <QLabel>
#include <QString>
#include <array>
#include <utility>

namespace quillrake::ui::kit {

/// A word-wrapped label that remembers its height for the last few widths it was asked about.
/// A column of cards asks every wrapped label its height at the same width on each layout pass,
/// and a plain QLabel lays its text out anew for every one of them. The heights are forgotten
/// when the text, its format, the word wrap, the margin or indent, the font, the style or the
/// contents margins change.
class WrappedLabel : public QLabel {
 public:
  /// Word wrap on, plain text.
  explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);

  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  /// What a height depends on beside the width, the font and the style.
  struct Measured {
    QString text;
    Qt::TextFormat format = Qt::PlainText;
    int margin = 0;
    int indent = -1;
    bool wrap = true;
    bool operator==(const Measured&) const = default;
  };

  void forget() const;

  mutable Measured measured_;
  mutable std::array<std::pair<int, int>, 4> heights_{};  // (width, height); width -1 unused
  mutable std::size_t next_ = 0;
};

}  // namespace quillrake::ui::kit
