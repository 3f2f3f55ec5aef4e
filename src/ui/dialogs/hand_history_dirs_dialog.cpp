/*
 * Lets the user edit a list of folder paths, either as a first-run welcome or as a later settings
 * window. The constructor fills a list widget from the caller's paths, or from detected folders on
 * a first run with none given. From then on the list widget is the only copy of the data: adding
 * and removing change it directly, and selected_dirs() reads it back. confirm() decides whether
 * the dialog may be accepted.
 */
#include "ui/dialogs/hand_history_dirs_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/number_text.h"
#include "core/parsers/known_folders.h"
#include "ui/kit/asker.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

// `first_run` selects the title, the heading, the explanation and the buttons, and is kept because
// confirm() needs it later.
HandHistoryDirsDialog::HandHistoryDirsDialog(const QStringList& current, bool first_run,
                                             QWidget* parent)
    : QDialog(parent), first_run_(first_run) {
  QStringList dirs = current;
  int detected = 0;
  // Detection runs only when the caller has no folders, so a list the user already made is not
  // added to.
  if (first_run && current.isEmpty()) {
    for (const std::string& found : core::parsers::detect_known_folders()) {
      const QString path = QString::fromStdString(found);
      // Detection may report a path twice; only the first is listed and counted. Reports of A, B
      // and A give two rows and "Found 2 folder(s)".
      if (dirs.contains(path)) continue;
      dirs << path;
      ++detected;
    }
  }

  const QString title =
      first_run ? QStringLiteral("Welcome to Quillrake") : QStringLiteral("Hand History Folders");
  setWindowTitle(title);
  setModal(true);
  setStyleSheet(kit::STYLE);
  resize(560, 360);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  if (first_run) layout->addWidget(kit::lbl(title, 16, kit::TEXT, true));
  layout->addWidget(kit::lbl(
      first_run ? QStringLiteral("Add the folder(s) where your poker client saves hand histories "
                                 "(or where you export them to) — Quillrake scans these for new "
                                 "hands every time it starts.")
                : QStringLiteral("Folders Quillrake scans for hand histories. Add or remove as "
                                 "needed — changes take effect the next time hands are checked."),
      13, kit::TEXT, false, true));
  // note_ stays null when nothing was added, which is what detection_note() promises.
  if (detected > 0) {
    note_ =
        kit::lbl(QStringLiteral("Found ") + QString::fromStdString(base::grouped_int(detected)) +
                     QStringLiteral(" folder(s) automatically — remove any you don't want, or "
                                    "add more below."),
                 12, kit::GREEN);
    layout->addWidget(note_);
  }

  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->addItems(dirs);
  layout->addWidget(list_, 1);

  auto* edit_row = new QHBoxLayout();
  auto* add = kit::secondary(new QPushButton(QStringLiteral("Add Folder..."), this));
  auto* remove = kit::secondary(new QPushButton(QStringLiteral("Remove Selected"), this));
  connect(add, &QPushButton::clicked, this, &HandHistoryDirsDialog::add_folder);
  connect(remove, &QPushButton::clicked, this, &HandHistoryDirsDialog::remove_selected);
  edit_row->addWidget(add);
  edit_row->addWidget(remove);
  edit_row->addStretch(1);
  layout->addLayout(edit_row);

  hint_ = kit::lbl(QStringLiteral("Add at least one folder to continue."), 13, kit::RED);
  // Created hidden; confirm() shows it and add_folder() hides it again.
  hint_->hide();
  layout->addWidget(hint_);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  // The first run offers no Cancel button, but closing the window still rejects the dialog, so
  // callers must handle that result too.
  if (first_run) {
    auto* start = new QPushButton(QStringLiteral("Get Started"), this);
    connect(start, &QPushButton::clicked, this, &HandHistoryDirsDialog::confirm);
    buttons->addWidget(start);
  } else {
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    auto* cancel = kit::secondary(new QPushButton(QStringLiteral("Cancel"), this));
    connect(save, &QPushButton::clicked, this, &HandHistoryDirsDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
  }
  layout->addLayout(buttons);
}

QStringList HandHistoryDirsDialog::selected_dirs() const {
  QStringList dirs;
  for (int i = 0; i < list_->count(); ++i) dirs << list_->item(i)->text();
  return dirs;
}

void HandHistoryDirsDialog::add_folder() {
  const QString chosen =
      kit::pick_folder(this, QStringLiteral("Select a hand-history folder"), QString());
  // An empty path means no folder was chosen; the list and a visible hint stay as they are.
  if (chosen.isEmpty()) return;
  // Compares the exact text, so two spellings of one folder count as different. Either way the
  // list now holds at least one row, so the hint can go.
  if (!selected_dirs().contains(chosen)) list_->addItem(chosen);
  hint_->hide();
}

// Deleting a QListWidgetItem also takes it out of its list. selectedItems() returns a separate
// list of pointers, so the loop is not disturbed by the rows vanishing.
void HandHistoryDirsDialog::remove_selected() { qDeleteAll(list_->selectedItems()); }

// Get Started with an empty list keeps the dialog open and shows the hint. In the manager form an
// empty list is accepted, which is how a user stops scanning altogether.
void HandHistoryDirsDialog::confirm() {
  if (first_run_ && list_->count() == 0) {
    hint_->show();
    return;
  }
  accept();
}

}  // namespace quillrake::ui::dialogs
