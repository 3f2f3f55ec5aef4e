/*
 * Opens one dialog chosen by name and blocks until it closes, optionally saving a picture of it on
 * the way. make_dialog() builds it with sample values, and show_dialog() runs it and turns the
 * outcome into an exit status.
 */
#include "dialogs_piece.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/app/custom_range_dialog.h"
#include "ui/dialogs/hero_setup_dialog.h"
#include "ui/dialogs/settings_dialog.h"

namespace gallery {

namespace {

// Names are matched exactly, including case; an unknown one gives null, which show_dialog()
// reports as status 2.
std::unique_ptr<QDialog> make_dialog(const char* name) {
  namespace ui = quillrake::ui;
  if (std::strcmp(name, "settings") == 0) return std::make_unique<ui::dialogs::SettingsDialog>();
  if (std::strcmp(name, "hero") == 0) {
    return std::make_unique<ui::dialogs::HeroSetupDialog>(QStringLiteral("river_rat"),
                                                          QStringLiteral("£"), 0.31);
  }
  if (std::strcmp(name, "range") == 0) {
    return std::make_unique<ui::app::CustomRangeDialog>(quillrake::base::Date{2026, 1, 1},
                                                        quillrake::base::Date{2026, 1, 31});
  }
  if (std::strcmp(name, "message") == 0) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Quillrake"),
                                             QStringLiteral("Save the filter before closing?"),
                                             QMessageBox::Ok | QMessageBox::Cancel);
    return box;
  }
  return nullptr;
}

}  // namespace

int show_dialog(const char* name, const char* shot) {
  std::unique_ptr<QDialog> dialog = make_dialog(name);
  if (!dialog) {
    std::fprintf(stderr, "unknown dialog %s (settings, hero, range, message)\n", name);
    return 2;
  }
  int status = 0;
  if (shot != nullptr) {
    // Set up before exec(), which blocks; the timer fires inside its event loop. The dialog is the
    // timer's context, so if it is closed within the 500 ms, no picture is taken and the status
    // stays 0. The captured references hold because exec() returns within this function.
    QTimer::singleShot(500, dialog.get(), [&dialog, &status, shot] {
      if (!dialog->grab().save(QString::fromLocal8Bit(shot), "PNG")) {
        std::fprintf(stderr, "Could not write %s\n", shot);
        status = 1;
      }
      // Closes the dialog even when saving failed, so that exec() returns and the status of 1 gets
      // out.
      dialog->done(QDialog::Rejected);
    });
  }
  dialog->exec();
  return status;
}

}  // namespace gallery
