#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// What hands links, files and folders to the desktop (the browser, the mail program, the file
// manager), in one place so that tests can record them instead of opening anything.
namespace quillrake::ui::kit {

/// What opens links and says whether one was opened (the desktop's handler unless a test set
/// another); an empty function puts the desktop's handler back.
void set_url_opener(std::function<bool(const QUrl&)> opener);

/// Opens `url` through the opener in use; false when nothing took it (no mail program, say).
bool open_url(const QUrl& url);

/// Starts a program with an argument list, detached, and says whether it started.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

/// What starts the desktop's programs (a detached process unless a test set another); an empty
/// function puts the real launcher back.
void set_program_launcher(ProgramLauncher launcher);

/// Starts `program` with `arguments` through the launcher in use; the arguments reach it as
/// they are, never through a shell. False when it could not be started.
bool launch_program(const QString& program, const QStringList& arguments);

/// Opens a file or folder with its default handler: "xdg-open" with the path, on Windows the
/// shell's handler. False when nothing could be started.
bool open_path(const QString& path);

/// Shows a file in the file manager: on Windows its folder with the file selected ("explorer
/// /select,<path>"), elsewhere "xdg-open" on its folder. False when nothing could be started.
bool reveal_in_explorer(const QString& path);

/// "mailto:" + `to` + "?subject=" + `subject` + "&body=" + `body`, both texts percent-encoded
/// as UTF-8 with only ASCII letters, digits, "-", ".", "_", "~" and "/" left as they are.
QString mail_link(const QString& to, const QString& subject, const QString& body);

}  // namespace quillrake::ui::kit
