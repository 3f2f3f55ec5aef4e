/*
 * Answers both menu actions with an information box over the window, built from the same version
 * text; check_daily returns without doing anything.
 */
#include "ui/placeholders/update_controller.h"

#include <QString>
#include <QWidget>

#include "config/version.h"
#include "ui/kit/asker.h"

namespace quillrake::ui::placeholders {

namespace {

// Passes the length along with the pointer, so the conversion doesn't depend on a terminating
// zero.
QString running_version() {
  return QString::fromUtf8(config::APP_VERSION.data(),
                           static_cast<qsizetype>(config::APP_VERSION.size()));
}

}  // namespace

// window_ is kept beside the Qt parent because the boxes need a QWidget, while parent() gives a
// QObject.
UpdateController::UpdateController(QWidget* window) : QObject(window), window_(window) {}

void UpdateController::check_now() {
  kit::show_information(window_, QStringLiteral("Check for Updates"),
                        QStringLiteral("You're running Quillrake ") + running_version() +
                            QStringLiteral(". Checking for a newer version isn't available in "
                                           "this build."));
}

void UpdateController::show_versions() {
  kit::show_information(window_, QStringLiteral("Current Version"),
                        QStringLiteral("Quillrake ") + running_version());
}

void UpdateController::check_daily() {}

}  // namespace quillrake::ui::placeholders
