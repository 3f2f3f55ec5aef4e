/*
 * Lays out the modal prompt in the constructor: a headline, a version and size line, the notes,
 * and a row of buttons. The buttons come from choice_button, which stores the button's value in
 * `choice` and then accepts the dialog. The caller runs the dialog and reads `choice` afterwards;
 * the result code can't tell the buttons apart, because each of them accepts.
 */
#include "ui/dialogs/update_available_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "config/version.h"
#include "ui/dialogs/changelog.h"
#include "ui/dialogs/update_texts.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

UpdateAvailableDialog::UpdateAvailableDialog(const UpdateCheckResult& result,
                                             const std::vector<ChangelogEntry>& entries,
                                             bool allow_skip, QWidget* parent)
    : QDialog(parent) {
  setStyleSheet(dialog_style());
  setWindowTitle(QStringLiteral("Update available"));
  setModal(true);
  resize(600, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 22, 24, 20);
  layout->setSpacing(6);

  const QString running = q(config::APP_VERSION);
  layout->addWidget(kit::lbl(QStringLiteral("Quillrake ") + q(result.latest_version.value_or("")) +
                                 QStringLiteral(" is available"),
                             18, kit::TEXT, true));
  QString have = QStringLiteral("You have ") + running;
  // An unknown, zero or negative size leaves only the version on this line.
  if (result.size && *result.size > 0) {
    have += QStringLiteral("  ·  ") + fmt_mb(result.size) + QStringLiteral(" download");
  }
  size_line_ = kit::lbl(have, 13, kit::TEXT, false, true);
  layout->addWidget(size_line_);

  layout->addSpacing(10);
  // The running version appears only with two or more entries. The upper-casing below covers it
  // too, so 1.2.0-beta reads 1.2.0-BETA.
  const QString heading = entries.size() <= 1 ? QStringLiteral("What's new")
                                              : QStringLiteral("What's new since ") + running;
  section_ = kit::lbl(heading.toUpper(), 11, kit::TEXT, true, true);
  layout->addWidget(section_);
  browser_ = notes_browser(this);
  set_markdown(browser_, changes_markdown(entries));
  layout->addWidget(browser_, 1);

  layout->addSpacing(10);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  if (allow_skip) {
    skip_ =
        kit::secondary(choice_button(QStringLiteral("Skip this version"), QStringLiteral("skip")));
    skip_->setToolTip(QStringLiteral(
        "Don't remind me about this version. You'll still hear about the next one."));
    buttons->addWidget(skip_);
  }
  buttons->addStretch(1);
  later_ = kit::secondary(choice_button(QStringLiteral("Later"), QStringLiteral("later")));
  later_->setToolTip(QStringLiteral("Remind me tomorrow"));
  buttons->addWidget(later_);
  update_ = choice_button(QStringLiteral("Update now"), QStringLiteral("update"));
  update_->setDefault(true);
  buttons->addWidget(update_);
  layout->addLayout(buttons);
  update_->setFocus();
}

QPushButton* UpdateAvailableDialog::choice_button(const QString& text, const QString& value) {
  auto* button = new QPushButton(text, this);
  // With auto-default on, a focused "Later" or "Skip this version" would take the Enter key. Off,
  // Enter stays with the default button, "Update now".
  button->setAutoDefault(false);
  // `value` is captured by copy, since the caller's temporary is gone by the time of a click.
  // `choice` is set before accept() ends the dialog.
  connect(button, &QPushButton::clicked, this, [this, value] {
    choice = value;
    accept();
  });
  return button;
}

}  // namespace quillrake::ui::dialogs
