#pragma once

#include <QLabel>
#include <QSize>
#include <QString>
#include <QTextDocument>
#include <array>
#include <optional>
#include <utility>

namespace quillrake::ui::data_analysis {

/// A word-wrapped rich-text label whose sizes are measured once each on a document of its own
/// and remembered: a QLabel lays its whole document out twice for every size asked of it, and a
/// column of cards asks each label many times while it settles. It reports the sizes a QLabel
/// with the same text, font, margins and alignment reports, and QLabel draws it. The sizes are
/// forgotten when the text, the margin, the indent, the alignment, the font, the style or the
/// contents margins change.
class RichWrappedLabel : public QLabel {
 public:
  /// Rich text, word wrap on.
  explicit RichWrappedLabel(const QString& html, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  /// The document's size laid out at `text_width` (a negative width: at its ideal width), as
  /// QLabel rounds it, with the contents margins and the minimum size applied.
  QSize size_at(std::optional<int> text_width) const;
  void prepare() const;
  void forget() const;

  /// What the sizes depend on beside the font, the style and the contents margins.
  struct Measured {
    QString text;
    int margin = 0;
    int indent = -1;
    int alignment = 0;
    bool operator==(const Measured&) const = default;
  };

  mutable QTextDocument document_;
  mutable Measured measured_;
  mutable bool prepared_ = false;
  mutable std::optional<QSize> hint_;
  mutable std::optional<QSize> minimum_;
  mutable std::array<std::pair<int, int>, 4> heights_{};  // (width, height); width -1 unused
  mutable std::size_t next_ = 0;
};

}  // namespace quillrake::ui::data_analysis
