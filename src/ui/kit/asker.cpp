/*
 * Turns the program's questions into request structs, hands them to the asker in use and
 * translates the answers back for the caller. Box functions go through show, text prompts and
 * pickers call asker() directly, and each call looks the asker up anew, so a replacement takes
 * effect from the next question on. Answers to boxes travel as indexes into the request's button
 * list, and picked files as a list of paths in which empty means nothing was chosen. QtAsker is
 * the fallback that opens Qt's dialogs and waits for them.
 */
#include "ui/kit/asker.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace quillrake::ui::kit {

namespace {

QMessageBox::StandardButton qt_standard(StandardButton standard) {
  switch (standard) {
    case StandardButton::ok:
      return QMessageBox::Ok;
    case StandardButton::yes:
      return QMessageBox::Yes;
    case StandardButton::no:
      return QMessageBox::No;
    case StandardButton::cancel:
      return QMessageBox::Cancel;
    case StandardButton::none:
      break;
  }
  return QMessageBox::NoButton;
}

QMessageBox::ButtonRole qt_role(ButtonRole role) {
  switch (role) {
    case ButtonRole::accept:
      return QMessageBox::AcceptRole;
    case ButtonRole::reject:
      return QMessageBox::RejectRole;
    case ButtonRole::action:
      return QMessageBox::ActionRole;
    case ButtonRole::yes:
      return QMessageBox::YesRole;
    case ButtonRole::no:
      return QMessageBox::NoRole;
    case ButtonRole::destructive:
      return QMessageBox::DestructiveRole;
  }
  // Every role is handled above; this return covers only a value outside the enum.
  return QMessageBox::AcceptRole;
}

QMessageBox::Icon qt_icon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::information:
      return QMessageBox::Information;
    case BoxIcon::warning:
      return QMessageBox::Warning;
    case BoxIcon::critical:
      return QMessageBox::Critical;
    case BoxIcon::question:
      return QMessageBox::Question;
    case BoxIcon::none:
    // message deals with the about icon before it calls this function, so here it simply shares
    // the no-icon result.
    case BoxIcon::about:
      break;
  }
  return QMessageBox::NoIcon;
}

// Qt's own dialogs.
class QtAsker final : public Asker {
 public:
  int message(QWidget* parent, const MessageBoxRequest& request) override {
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    // Set explicitly because Qt's default guesses the format from the text, and a plain message
    // that looks like markup would be rendered as such.
    box.setTextFormat(request.rich_text ? Qt::RichText : Qt::PlainText);
    box.setText(request.text);
    if (request.selectable) {
      box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    if (request.icon == BoxIcon::about) {
      // As QMessageBox::about: the application's icon stands for the box's.
      const QIcon icon = box.windowIcon();
      if (!icon.isNull()) box.setIconPixmap(icon.pixmap(64, 64));
    } else {
      box.setIcon(qt_icon(request.icon));
    }
    // Holds the buttons in request order. The box may arrange them differently on screen according
    // to platform and role, so the answer is looked up here and not by position in the box.
    std::vector<QAbstractButton*> made;
    for (const BoxButton& button : request.buttons) {
      made.push_back(button.standard != StandardButton::none
                         ? box.addButton(qt_standard(button.standard))
                         : box.addButton(button.text, qt_role(button.role)));
    }
    // An index outside the list, -1 included, leaves the choice of default to Qt. With two buttons
    // only 0 and 1 pass.
    if (request.default_button >= 0 && request.default_button < static_cast<int>(made.size())) {
      box.setDefaultButton(qobject_cast<QPushButton*>(made[request.default_button]));
    }
    box.exec();
    for (size_t i = 0; i < made.size(); ++i) {
      if (box.clickedButton() == made[i]) return static_cast<int>(i);
    }
    // Reached when the clicked button is none of the request's. A request without buttons ends
    // here too: Qt then adds an OK of its own, which is not in the list, and the answer is -1.
    return escape_button(request);
  }

  std::optional<QString> text(QWidget* parent, const TextRequest& request) override {
    bool ok = false;
    const QString entered = QInputDialog::getText(parent, request.title, request.label,
                                                  QLineEdit::Normal, request.text, &ok);
    // The flag, not the text, tells a cancelled prompt from one accepted with an empty line.
    if (!ok) return std::nullopt;
    return entered;
  }

  QStringList files(QWidget* parent, const FileRequest& request) override {
    // Qt expects the filters in one string with this separator: "A (*.a)" and "B (*.b)" become "A
    // (*.a);;B (*.b)".
    const QString filter = request.filters.join(QStringLiteral(";;"));
    switch (request.kind) {
      case FileKind::open_file:
        return single(QFileDialog::getOpenFileName(parent, request.title, request.start, filter));
      case FileKind::open_files:
        return QFileDialog::getOpenFileNames(parent, request.title, request.start, filter);
      case FileKind::save_file:
        return single(QFileDialog::getSaveFileName(parent, request.title, request.start, filter));
      case FileKind::folder:
        return single(QFileDialog::getExistingDirectory(parent, request.title, request.start));
    }
    return {};
  }

 private:
  // Qt reports a cancelled dialog as an empty path; it must become an empty list, not a list
  // holding one empty string, to keep the contract of files.
  static QStringList single(const QString& path) {
    return path.isEmpty() ? QStringList() : QStringList{path};
  }
};

// Not owned: nothing here deletes it, so whoever sets a replacement must keep it alive until it is
// displaced.
Asker* replacement_asker = nullptr;

int show(QWidget* parent, BoxIcon icon, const QString& title, const QString& text,
         std::vector<BoxButton> buttons, int default_button = -1, bool rich_text = false,
         bool selectable = false) {
  MessageBoxRequest request;
  request.icon = icon;
  request.title = title;
  request.text = text;
  request.rich_text = rich_text;
  request.selectable = selectable;
  request.buttons = std::move(buttons);
  request.default_button = default_button;
  return asker().message(parent, request);
}

// The counterpart of single: an empty list becomes an empty string again for the pickers that
// return one path.
QString first(const QStringList& paths) { return paths.isEmpty() ? QString() : paths.front(); }

}  // namespace

// Leaves text empty, since the label of a standard button follows from its kind.
BoxButton BoxButton::of(StandardButton standard) {
  BoxButton button;
  button.standard = standard;
  switch (standard) {
    case StandardButton::yes:
      button.role = ButtonRole::yes;
      break;
    case StandardButton::no:
      button.role = ButtonRole::no;
      break;
    case StandardButton::cancel:
      button.role = ButtonRole::reject;
      break;
    case StandardButton::ok:
    case StandardButton::none:
      button.role = ButtonRole::accept;
      break;
  }
  return button;
}

BoxButton BoxButton::custom(const QString& text, ButtonRole role) {
  BoxButton button;
  button.text = text;
  button.role = role;
  return button;
}

// QtAsker does not use these words; there Qt labels its standard buttons itself.
QString BoxButton::label() const {
  switch (standard) {
    case StandardButton::ok:
      return QStringLiteral("OK");
    case StandardButton::yes:
      return QStringLiteral("Yes");
    case StandardButton::no:
      return QStringLiteral("No");
    case StandardButton::cancel:
      return QStringLiteral("Cancel");
    case StandardButton::none:
      break;
  }
  return text;
}

int escape_button(const MessageBoxRequest& request) {
  const std::vector<BoxButton>& buttons = request.buttons;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // Looks at the standard kind, not the role, so a custom button with the reject role is not
    // found until the role search below.
    if (buttons[i].standard == StandardButton::cancel) return static_cast<int>(i);
  }
  if (buttons.size() == 1) return 0;
  // A role answers only if exactly one button has it. For Yes and No, no button rejects and one
  // has the no role, so No's index 1 is returned; with two reject buttons the search moves on to
  // the no role.
  for (ButtonRole role : {ButtonRole::reject, ButtonRole::no}) {
    int found = -1;
    int matches = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i].role == role) {
        found = static_cast<int>(i);
        ++matches;
      }
    }
    if (matches == 1) return found;
  }
  return -1;
}

Asker& asker() {
  static QtAsker qt;
  return replacement_asker != nullptr ? *replacement_asker : qt;
}

// Handing back the displaced asker lets a caller restore it afterwards, so replacements can be
// nested.
Asker* set_asker(Asker* replacement) { return std::exchange(replacement_asker, replacement); }

void show_information(QWidget* parent, const QString& title, const QString& text) {
  show(parent, BoxIcon::information, title, text, {BoxButton::of(StandardButton::ok)});
}

void show_selectable_information(QWidget* parent, const QString& title, const QString& text) {
  show(parent, BoxIcon::information, title, text, {BoxButton::of(StandardButton::ok)}, -1, false,
       true);
}

void show_warning(QWidget* parent, const QString& title, const QString& text) {
  show(parent, BoxIcon::warning, title, text, {BoxButton::of(StandardButton::ok)});
}

void show_critical(QWidget* parent, const QString& title, const QString& text) {
  show(parent, BoxIcon::critical, title, text, {BoxButton::of(StandardButton::ok)});
}

// The text is read as markup here, so a literal angle bracket or ampersand in it has to be escaped
// by the caller.
void show_about(QWidget* parent, const QString& title, const QString& rich_text) {
  show(parent, BoxIcon::about, title, rich_text, {BoxButton::of(StandardButton::ok)}, -1, true);
}

StandardButton ask_question(QWidget* parent, const QString& title, const QString& text,
                            std::initializer_list<StandardButton> buttons,
                            StandardButton default_button, BoxIcon icon) {
  std::vector<BoxButton> made;
  int default_index = -1;
  for (StandardButton standard : buttons) {
    // Converts the default from a kind to an index: No among Yes and No gives 1. A default that is
    // not among the buttons leaves -1, and if a kind is listed twice the later one counts.
    if (standard == default_button) default_index = static_cast<int>(made.size());
    made.push_back(BoxButton::of(standard));
  }
  // The list is passed as a copy because it is needed again below to turn the index back into a
  // kind.
  const int pressed = show(parent, icon, title, text, made, default_index);
  // Covers a box closed with no escape button as well as an asker that answers outside the list.
  if (pressed < 0 || pressed >= static_cast<int>(made.size())) return StandardButton::none;
  return made[static_cast<size_t>(pressed)].standard;
}

int ask_choice(QWidget* parent, BoxIcon icon, const QString& title, const QString& text,
               std::vector<BoxButton> buttons, int default_button) {
  return show(parent, icon, title, text, std::move(buttons), default_button);
}

std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& text) {
  // The fields are filled by position and all are strings, so reordering them in TextRequest would
  // still compile but swap the texts.
  return asker().text(parent, TextRequest{title, label, text});
}

QString pick_open_file(QWidget* parent, const QString& title, const QStringList& filters,
                       const QString& folder) {
  return first(asker().files(parent, FileRequest{FileKind::open_file, title, folder, filters}));
}

QStringList pick_open_files(QWidget* parent, const QString& title, const QStringList& filters,
                            const QString& folder) {
  // Returns the whole list without first, as several paths may have been chosen.
  return asker().files(parent, FileRequest{FileKind::open_files, title, folder, filters});
}

QString pick_save_file(QWidget* parent, const QString& title, const QString& suggested,
                       const QStringList& filters) {
  return first(asker().files(parent, FileRequest{FileKind::save_file, title, suggested, filters}));
}

QString pick_folder(QWidget* parent, const QString& title, const QString& start) {
  // The filters stay empty because the folder dialog takes none.
  return first(asker().files(parent, FileRequest{FileKind::folder, title, start, {}}));
}

}  // namespace quillrake::ui::kit
