#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <vector>

class QWidget;

// Every message box, question, text prompt and file or folder picker of the program goes
// through the one Asker, so that tests can answer them (QueuedAsker) instead of a person. Call
// the functions at the bottom of this file; never QMessageBox, QInputDialog or QFileDialog.
namespace quillrake::ui::kit {

enum class BoxIcon { none, information, warning, critical, question, about };

/// What a box's button does; it decides which button answers Esc or the title-bar close.
enum class ButtonRole { accept, reject, action, yes, no, destructive };

/// The standard buttons ("OK", "Yes", "No", "Cancel"); `none` marks a button of its own text.
enum class StandardButton { none, ok, yes, no, cancel };

struct BoxButton {
  StandardButton standard = StandardButton::none;
  QString text;  ///< the label of a button of its own; empty for a standard one
  ButtonRole role = ButtonRole::accept;

  /// A standard button with its usual role: OK accepts, Yes and No are the yes and no roles,
  /// Cancel rejects.
  static BoxButton of(StandardButton standard);
  static BoxButton custom(const QString& text, ButtonRole role);
  /// "OK", "Yes", "No", "Cancel", or the button's own text.
  QString label() const;
};

struct MessageBoxRequest {
  BoxIcon icon = BoxIcon::information;
  QString title;
  QString text;
  bool rich_text = false;   ///< plain text unless set: messages often quote paths and names
  bool selectable = false;  ///< the text can be selected and copied (an address to write to)
  std::vector<BoxButton> buttons;
  int default_button = -1;  ///< an index into `buttons`; -1 lets the box choose
};

/// The button that answers Esc or the title-bar close, as Qt's message box picks it: the Cancel
/// button, else the only button, else the one reject-role button, else the one no-role button;
/// -1 when there is none (the box then cannot be closed without pressing a button).
int escape_button(const MessageBoxRequest& request);

struct TextRequest {
  QString title;
  QString label;
  QString text;  ///< what the line edit starts with
};

enum class FileKind { open_file, open_files, save_file, folder };

struct FileRequest {
  FileKind kind = FileKind::open_file;
  QString title;
  /// The folder to start in; for save_file the proposed file name or path. Empty: no start.
  QString start;
  /// Name filters such as "Zip Files (*.zip)", the first one selected; none for folders.
  QStringList filters;
};

/// Puts questions to the player. Used on the UI thread only.
class Asker {
 public:
  virtual ~Asker() = default;
  /// Shows the box and returns the index of the pressed button in `request.buttons`; closing
  /// the box answers escape_button(request).
  virtual int message(QWidget* parent, const MessageBoxRequest& request) = 0;
  /// The text entered (possibly empty), or nothing when the prompt was cancelled.
  virtual std::optional<QString> text(QWidget* parent, const TextRequest& request) = 0;
  /// The chosen paths, one except for open_files; empty when nothing was chosen.
  virtual QStringList files(QWidget* parent, const FileRequest& request) = 0;
};

/// The asker in use: the one set by set_asker, else the one that shows Qt's dialogs.
Asker& asker();
/// Makes `replacement` the asker in use (nullptr brings back Qt's dialogs) and returns the
/// replacement it displaces (nullptr when Qt's dialogs were in use).
Asker* set_asker(Asker* replacement);

/// An information, warning or critical box with one OK button.
void show_information(QWidget* parent, const QString& title, const QString& text);
/// An information box with one OK button whose text can be selected and copied.
void show_selectable_information(QWidget* parent, const QString& title, const QString& text);
void show_warning(QWidget* parent, const QString& title, const QString& text);
void show_critical(QWidget* parent, const QString& title, const QString& text);
/// The about box: rich text and the application's icon, one OK button.
void show_about(QWidget* parent, const QString& title, const QString& rich_text);

/// A question with standard buttons (Yes and No unless given); returns the button pressed.
/// Closing the box answers Cancel when there is one, else No.
StandardButton ask_question(QWidget* parent, const QString& title, const QString& text,
                            std::initializer_list<StandardButton> buttons = {StandardButton::yes,
                                                                             StandardButton::no},
                            StandardButton default_button = StandardButton::none,
                            BoxIcon icon = BoxIcon::question);

/// A box with buttons of its own (standard ones may be mixed in); returns the index of the
/// button pressed, or of escape_button when the box was closed (-1 when it has none).
int ask_choice(QWidget* parent, BoxIcon icon, const QString& title, const QString& text,
               std::vector<BoxButton> buttons, int default_button = -1);

/// A one-line text prompt; nothing when cancelled.
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& text = QString());

/// An open-file dialog; empty when nothing was chosen.
QString pick_open_file(QWidget* parent, const QString& title, const QStringList& filters,
                       const QString& folder = QString());
/// A multi-file open dialog; empty when nothing was chosen.
QStringList pick_open_files(QWidget* parent, const QString& title, const QStringList& filters,
                            const QString& folder = QString());
/// A save-file dialog proposing `suggested` (a name or a path); empty when cancelled.
QString pick_save_file(QWidget* parent, const QString& title, const QString& suggested,
                       const QStringList& filters);
/// A folder picker; empty when nothing was chosen.
QString pick_folder(QWidget* parent, const QString& title, const QString& start = QString());

}  // namespace quillrake::ui::kit
