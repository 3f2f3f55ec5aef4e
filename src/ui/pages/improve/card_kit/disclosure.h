#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/pages/improve/card_kit/tiles.h"

class QVBoxLayout;

namespace quillrake::ui::card_kit {

/// Which disclosure layers are open, by layer key ("numbers", "method"), for the whole process:
/// a layer the player opened on one card starts open on every card built afterwards. Both start
/// closed; nothing is saved. UI thread only.
extern std::map<std::string, bool, std::less<>> OPEN_LAYERS;

class Disclosure;

/// The title of a disclosure layer: its name, two spaces and an arrow (up while open). A click,
/// or Space while focused, flips the layer. Drawn BLUE only after focus from Tab or Backtab.
class ToggleTitle : public QAbstractButton {
  Q_OBJECT
 public:
  ToggleTitle(const QString& title, Disclosure* layer);

  /// The title, two spaces, and "▴" when the layer is open or "▾" when shut.
  QString label() const;
  bool shows_focus() const { return hasFocus() && keyboard_focus_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString title_;
  Disclosure* layer_;
  bool keyboard_focus_ = false;
};

/// A layer under a card that opens and shuts under a dashed rule, remembering its state in
/// OPEN_LAYERS. Subclasses fill `cv()`.
class Disclosure : public QWidget {
  Q_OBJECT
 public:
  Disclosure(const QString& title, const std::string& layer, QWidget* parent = nullptr);

  bool is_open() const;
  /// Opens a shut layer or shuts an open one, and remembers it for the layers built later.
  void flip();
  ToggleTitle* title() const { return title_; }
  /// The content's layout (no margins, no spacing).
  QVBoxLayout* cv() const { return cv_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string layer_;
  ToggleTitle* title_;
  QWidget* content_;
  QVBoxLayout* cv_;
};

/// "Show the numbers": tiles with DIM values, then one line of text per entry of `lines`.
class NumbersPanel : public Disclosure {
  Q_OBJECT
 public:
  NumbersPanel(std::vector<Tile> tiles, const std::vector<QString>& lines,
               QWidget* parent = nullptr);
};

/// "How we know": one paragraph.
class MethodPanel : public Disclosure {
  Q_OBJECT
 public:
  explicit MethodPanel(const QString& paragraph, QWidget* parent = nullptr);
};

}  // namespace quillrake::ui::card_kit
