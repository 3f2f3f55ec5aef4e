/*
 * Shows the profiles in a list and lets the player add one or move to another. fill rebuilds the
 * rows from the stored profiles, at construction and again after one is created, and each row
 * carries its profile's id for switch_to_selected to read back. Switching sets the new active id
 * first and only then asks about the restart that puts it to use.
 */
#include "ui/dialogs/profile_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/profiles.h"
#include "ui/dialogs/restart_app.h"
#include "ui/kit/asker.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

ProfileDialog::ProfileDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Switch Profile"));
  setModal(true);
  setStyleSheet(kit::STYLE);
  resize(420, 320);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  QLabel* intro = kit::lbl(
      QStringLiteral("Each profile keeps its own hand histories, hero identity, and settings — "
                     "useful for a shared computer, or tracking two separate accounts as separate "
                     "identities."),
      13, kit::TEXT, false, true);
  // Wrapped, so the dialog keeps its 420 px width.
  intro->setWordWrap(true);
  layout->addWidget(intro);

  list_ = new QListWidget(this);
  layout->addWidget(list_, 1);

  auto* create = kit::secondary(new QPushButton(QStringLiteral("New Profile..."), this));
  connect(create, &QPushButton::clicked, this, &ProfileDialog::new_profile);
  layout->addWidget(create);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* cancel = kit::secondary(new QPushButton(QStringLiteral("Cancel"), this));
  auto* go = new QPushButton(QStringLiteral("Switch To Selected"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(go, &QPushButton::clicked, this, &ProfileDialog::switch_to_selected);
  buttons->addWidget(cancel);
  buttons->addWidget(go);
  layout->addLayout(buttons);

  fill();
}

void ProfileDialog::fill() {
  list_->clear();
  const std::string active = config::get_active_profile_id();
  for (const auto& [id, name] : config::list_profiles()) {
    QString text = QString::fromStdString(name);
    if (id == active) text += QStringLiteral("  (active)");
    auto* item = new QListWidgetItem(text, list_);
    // The row keeps its id here because the visible text cannot serve as a key: it may end in
    // "(active)".
    item->setData(Qt::UserRole, QString::fromStdString(id));
    // With the active row selected, pressing Switch straight away only closes the dialog. A newly
    // created profile is listed but not selected.
    if (id == active) list_->setCurrentItem(item);
  }
}

void ProfileDialog::new_profile() {
  const std::optional<QString> name =
      kit::ask_text(this, QStringLiteral("New Profile"), QStringLiteral("Profile name:"));
  // A missing answer and one made only of blanks both leave the profiles as they are.
  if (!name || name->trimmed().isEmpty()) return;
  config::create_profile(name->trimmed().toStdString());
  fill();
}

void ProfileDialog::switch_to_selected() {
  const QListWidgetItem* item = list_->currentItem();
  if (item == nullptr) return;
  const std::string id = item->data(Qt::UserRole).toString().toStdString();
  if (id == config::get_active_profile_id()) {
    reject();
    return;
  }
  // Set before the question, so answering No puts off the restart but does not undo the switch.
  config::set_active_profile(id);
  const bool restart =
      kit::ask_question(
          this, QStringLiteral("Restart Required"),
          QStringLiteral("Quillrake needs to restart to switch profiles. Restart now?")) ==
      kit::StandardButton::yes;
  accept();
  if (restart) restart_app();
}

}  // namespace quillrake::ui::dialogs
