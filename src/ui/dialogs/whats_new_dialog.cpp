/*
 * Shows one version's notes in a modal window with a heading, a notes browser and an OK button.
 * Everything happens in the constructor: the given markdown goes straight into the browser, and
 * the button is tied to accept(), so the object keeps no state beyond its widgets.
 */
#include "ui/dialogs/whats_new_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ui/dialogs/changelog.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

WhatsNewDialog::WhatsNewDialog(const QString& version, const QString& changelog_body,
                               QWidget* parent)
    : QDialog(parent) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(QStringLiteral("What's New in Quillrake"));
  setModal(true);
  resize(520, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(10);
  layout->addWidget(
      kit::lbl(QStringLiteral("What's new in Quillrake ") + version, 16, kit::TEXT, true));
  browser_ = notes_browser(this);
  set_markdown(browser_, changelog_body);
  // The stretch of 1 gives the notes the extra height when the dialog grows.
  layout->addWidget(browser_, 1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  // As the default button, OK also answers the Enter key.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(ok_);
  layout->addLayout(row);
}

}  // namespace quillrake::ui::dialogs
