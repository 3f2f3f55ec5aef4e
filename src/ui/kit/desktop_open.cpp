/*
 * Links and programs each pass through a replaceable function: while it is empty, Qt does the
 * work, and once set it takes the call and its answer is returned. The path functions build on the
 * program launcher, except that open_path on Windows goes straight to QDesktopServices and so past
 * both replacements.
 */
#include "ui/kit/desktop_open.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <utility>

namespace quillrake::ui::kit {

namespace {
// A static inside a function is built on first use, so a setter may run before other globals
// exist.
std::function<bool(const QUrl&)>& url_opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

ProgramLauncher& program_launcher() {
  static ProgramLauncher launcher;
  return launcher;
}

QString percent_encoded(const QString& text) {
  // "a&b c" becomes "a%26b%20c", so a text cannot start a mail field of its own; the result is
  // pure ASCII and survives Latin-1.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "/"));
}
}  // namespace

void set_url_opener(std::function<bool(const QUrl&)> opener) { url_opener() = std::move(opener); }

bool open_url(const QUrl& url) {
  return url_opener() ? url_opener()(url) : QDesktopServices::openUrl(url);
}

void set_program_launcher(ProgramLauncher launcher) { program_launcher() = std::move(launcher); }

bool launch_program(const QString& program, const QStringList& arguments) {
  if (program_launcher()) return program_launcher()(program, arguments);
  return QProcess::startDetached(program, arguments);
}

bool open_path(const QString& path) {
#ifdef Q_OS_WIN
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
  return launch_program(QStringLiteral("xdg-open"), {path});
#endif
}

bool reveal_in_explorer(const QString& path) {
#ifdef Q_OS_WIN
  return launch_program(QStringLiteral("explorer"),
                        {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
#else
  return launch_program(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
#endif
}

QString mail_link(const QString& to, const QString& subject, const QString& body) {
  return QStringLiteral("mailto:") + to + QStringLiteral("?subject=") + percent_encoded(subject) +
         QStringLiteral("&body=") + percent_encoded(body);
}

}  // namespace quillrake::ui::kit
