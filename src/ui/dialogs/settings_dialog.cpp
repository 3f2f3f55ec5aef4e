/*
 * Edits a copy of the settings and writes nothing until Save. The constructor records the stored
 * values in shown_ and fills the fields from them; the alias list and the backup folder, which
 * their own buttons change, are held in aliases_now_ and pending_backup_dir_. save checks the
 * input, compares it with shown_ and stores the settings that differ. A changed username or
 * currency also restarts the program, while the other settings just close the dialog.
 */
#include "ui/dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>

#include "base/number_text.h"
#include "base/text.h"
#include "config/settings.h"
#include "config/version.h"
#include "database/backup.h"
#include "ui/dialogs/hero_setup_dialog.h"
#include "ui/dialogs/restart_app.h"
#include "ui/kit/asker.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {

const QString TITLE = QStringLiteral("Settings");

QLabel* dim(const QString& text) { return kit::lbl(text, 13, kit::TEXT, false, true); }

QLabel* dim_wrapping(const QString& text) {
  QLabel* label = dim(text);
  label->setWordWrap(true);
  return label;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The host the update check reads its version file from.
QString website_domain() {
  // The length is passed along with the data, so the conversion does not rely on a terminating
  // null.
  const QString host =
      QUrl(QString::fromUtf8(config::UPDATE_MANIFEST_URL.data(),
                             static_cast<qsizetype>(config::UPDATE_MANIFEST_URL.size())))
          .host();
  // The text goes into a tooltip sentence, which still has to read well when the address yields no
  // host.
  return host.isEmpty() ? QStringLiteral("the Quillrake website") : host;
}

// Sorting comes first because std::unique drops only neighbouring duplicates: b, a, b becomes a,
// b, b and then a, b. The fixed order also lets save compare two alias lists with a plain !=, so
// removing a name and adding it again counts as no change.
std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

// Gives one of three results: a percentage, an error text, or neither for a blank field, which
// means no rakeback deal. " +30 " gives 30, "1e2" gives 100, "30%" is not a number because the
// text goes on after the digits, and "101" is out of range.
RakebackInput parse_rakeback(const QString& text) {
  const std::string bytes = text.toStdString();
  std::string_view body = base::trim(bytes);
  if (body.empty()) return {};
  const RakebackInput not_a_number{std::nullopt,
                                   QStringLiteral("Rakeback % must be a number, e.g. 30.")};
  // from_chars reads the C locale's form whatever the desktop's language; it takes no "+".
  if (body.front() == '+') body.remove_prefix(1);
  // A lone "+" leaves nothing to parse, and "++5" still starts with a sign after one has been
  // removed.
  if (body.empty() || body.front() == '+') return not_a_number;
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // Each test catches something different: ec a text with no number or one too large such as
  // "1e999", end trailing characters as in "30abc", and isfinite the words "inf" and "nan", which
  // from_chars accepts. A NaN would otherwise pass the range check below, since both of its
  // comparisons are false.
  if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) {
    return not_a_number;
  }
  if (value < 0 || value > 100) {
    return {std::nullopt, QStringLiteral("Rakeback % must be between 0 and 100.")};
  }
  return {value + 0.0, QString()};  // + 0.0 turns a typed "-0" into 0
}

SettingsDialog::SettingsDialog(QWidget* parent, bool show_usage_ping) : QDialog(parent) {
  // The baseline that save compares against. The fallbacks belong to it: with no currency stored,
  // "£" is shown and also recorded here, so leaving it alone is not taken for a change that needs
  // a restart.
  shown_.hero = qs(config::get_hero_name().value_or(""));
  shown_.currency = qs(config::get_currency_symbol().value_or("£"));
  shown_.aliases = sorted_unique(config::get_hero_aliases());
  shown_.rakeback = config::get_rakeback_pct();
  shown_.live = config::get_live_auto_refresh_enabled();
  shown_.update = config::get_auto_update_check();
  shown_.ping = config::get_usage_ping_enabled();
  shown_.backup_dir = config::get_auto_backup_dir();
  // The working copies start equal to the baseline. The alias and backup buttons change only
  // these, so Cancel has nothing to undo.
  aliases_now_ = shown_.aliases;
  pending_backup_dir_ = shown_.backup_dir;

  setWindowTitle(TITLE);
  setModal(true);
  setStyleSheet(kit::STYLE);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  // The two explanations wrap, so the dialog keeps its 460 px width.
  layout->addWidget(
      dim_wrapping(QStringLiteral("Changing either of these restarts Quillrake — hero "
                                  "identity and currency are used throughout every query in "
                                  "the app.")));

  // One form from the username to the backup hint: the labels in one column, every field lined
  // up beside them, the texts, lists and check boxes across both columns.
  auto* form = kit::form_layout();
  layout->addLayout(form);
  name_ = new QLineEdit(shown_.hero, this);
  form->addRow(dim(QStringLiteral("Your username")), name_);

  currency_ = new QComboBox(this);
  currency_->setEditable(true);
  currency_->addItems(COMMON_CURRENCIES);
  // A stored currency outside the common ones is added as an entry of its own; otherwise findText
  // would return -1 and the box would open with no selection.
  if (!COMMON_CURRENCIES.contains(shown_.currency)) currency_->addItem(shown_.currency);
  currency_->setCurrentIndex(currency_->findText(shown_.currency));
  form->addRow(dim(QStringLiteral("Currency")), currency_);

  form->addRow(dim_wrapping(
      QStringLiteral("Aliases — other usernames that are also you (e.g. a second account, or a "
                     "site like GGPoker that always labels your own hands \"Hero\"). Adding or "
                     "removing one here only affects hands imported from now on; it won't "
                     "relabel hands you've already imported.")));
  aliases_ = new QListWidget(this);
  aliases_->setFixedHeight(90);
  // Lets several aliases be selected and removed in one go.
  aliases_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  form->addRow(aliases_);

  auto* alias_row = new QHBoxLayout();
  alias_edit_ = new QLineEdit(this);
  alias_edit_->setPlaceholderText(QStringLiteral("Another username..."));
  auto* add = kit::secondary(new QPushButton(QStringLiteral("Add"), this));
  auto* remove = kit::secondary(new QPushButton(QStringLiteral("Remove Selected"), this));
  alias_row->addWidget(alias_edit_, 1);
  alias_row->addWidget(add);
  alias_row->addWidget(remove);
  form->addRow(alias_row);
  connect(alias_edit_, &QLineEdit::returnPressed, this, &SettingsDialog::add_alias);
  connect(add, &QPushButton::clicked, this, &SettingsDialog::add_alias);
  connect(remove, &QPushButton::clicked, this, &SettingsDialog::remove_selected_aliases);

  // An unset rakeback shows as an empty field, not as 0. save parses this text again and compares
  // the result with the stored number, so the text must read back as the same value or an
  // untouched field would count as changed.
  rakeback_ =
      new QLineEdit(shown_.rakeback ? qs(base::repr_float(*shown_.rakeback)) : QString(), this);
  rakeback_->setPlaceholderText(QStringLiteral("e.g. 30"));
  rakeback_->setToolTip(
      QStringLiteral("Your rakeback deal, if you have one — the Overview tab's Rakeback\n"
                     "card applies this to the total rake in whatever hands the current\n"
                     "Period/Stakes/Site filter matches. Leave blank if not applicable."));
  form->addRow(dim(QStringLiteral("Rakeback %")), rakeback_);

  live_ = new QCheckBox(QStringLiteral("Automatically check for new hands while the app is open"),
                        this);
  live_->setChecked(shown_.live);
  live_->setToolTip(
      QStringLiteral("Watches your hand-history folders and imports new hands as they\n"
                     "appear, instead of only at startup or when you click Refresh.\n"
                     "Takes effect immediately — no restart needed."));
  form->addRow(live_);

  update_ = new QCheckBox(QStringLiteral("Automatically check for updates"), this);
  update_->setChecked(shown_.update);
  update_->setToolTip(
      QStringLiteral("Once a day, the first time Quillrake opens that day, it checks\n"
                     "%1 for a new version and tells you if there is one.\n"
                     "Only a small version file is downloaded; nothing about you or\n"
                     "your hands is sent. You can still check any time from the Update menu.")
          .arg(website_domain()));
  form->addRow(update_);

  ping_ = new QCheckBox(QStringLiteral("Send an anonymous usage ping when the app opens"), this);
  // Set even when the row is hidden below, so save then finds no difference and leaves the stored
  // choice alone.
  ping_->setChecked(shown_.ping);
  ping_->setToolTip(
      QStringLiteral("Just a random id and the app version, at most once a day --\n"
                     "never your hands, stats, stakes, or anything else about how\n"
                     "you play. Helps track whether Quillrake is actually being used."));
  form->addRow(ping_);
  // A hidden row still takes the form's spacing: the row itself is hidden.
  form->setRowVisible(ping_, show_usage_ping);

  auto* backup_row = new QHBoxLayout();
  // Created empty, like the hint under it; show_backup_folder supplies both texts and updates them
  // after each new choice.
  backup_label_ = dim_wrapping(QString());
  backup_row->addWidget(backup_label_, 1);
  auto* change = kit::secondary(new QPushButton(QStringLiteral("Change..."), this));
  connect(change, &QPushButton::clicked, this, &SettingsDialog::change_backup_folder);
  backup_row->addWidget(change);
  form->addRow(dim(QStringLiteral("Automatic backups")), backup_row);
  backup_hint_ = dim_wrapping(QString());
  form->addRow(backup_hint_);

  layout->addStretch(1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* save_btn = new QPushButton(QStringLiteral("Save"), this);
  auto* cancel = kit::secondary(new QPushButton(QStringLiteral("Cancel"), this));
  // Enter in the alias field adds an alias; it must not also press Save.
  for (QPushButton* b : {add, remove, change, save_btn, cancel}) b->setAutoDefault(false);
  connect(save_btn, &QPushButton::clicked, this, &SettingsDialog::save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(save_btn);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Both calls come before the resize, because the height is worked out from the wrapped labels
  // and needs their final text.
  show_aliases();
  show_backup_folder();
  // Wrapped lines are only counted at a given width: 460 px wide, as tall as they need.
  resize(460, std::max(500, layout->totalHeightForWidth(460)));
}

// Rebuilds the whole list from aliases_now_, which also drops any selection.
void SettingsDialog::show_aliases() {
  aliases_->clear();
  for (const std::string& name : aliases_now_) aliases_->addItem(qs(name));
}

// Describes the pending folder, not the stored one, so a new choice is visible before Save. With
// no folder chosen, the hint explains the risk and names a suggested folder when there is one.
void SettingsDialog::show_backup_folder() {
  if (pending_backup_dir_) {
    backup_label_->setText(qs(*pending_backup_dir_));
    backup_hint_->setText(QStringLiteral("One lean backup a day; the last 3 are kept."));
    return;
  }
  backup_label_->setText(QStringLiteral("On this computer (Quillrake's data folder)"));
  QString hint = QStringLiteral(
      "These won't survive a dead hard drive. Choose a folder that's synced or on another drive");
  if (const auto suggested = database::suggested_backup_dir()) {
    hint += QStringLiteral(", e.g. ") + qs(suggested->string()) + QStringLiteral(".");
  } else {
    hint += QStringLiteral(".");
  }
  backup_hint_->setText(hint);
}

void SettingsDialog::add_alias() {
  const QString name = alias_edit_->text().trimmed();
  if (name.isEmpty()) return;
  // Compared with the username as typed in the field now, which may differ from the stored one.
  // The alias text stays in place so that it can be corrected.
  if (name == name_->text().trimmed()) {
    kit::show_warning(this, TITLE,
                      QStringLiteral("That's already your username, not an alias for it."));
    return;
  }
  const std::string bytes = name.toStdString();
  // The match is exact, so "Hero" and "hero" are two aliases. A name already listed is not added
  // again, but the field is still cleared as after a successful add.
  if (std::find(aliases_now_.begin(), aliases_now_.end(), bytes) == aliases_now_.end()) {
    aliases_now_.push_back(bytes);
    aliases_now_ = sorted_unique(std::move(aliases_now_));
    show_aliases();
  }
  alias_edit_->clear();
}

void SettingsDialog::remove_selected_aliases() {
  // The names are copied out first, since show_aliases deletes the list items. The text is enough
  // to identify an alias because aliases_now_ holds no duplicates.
  std::set<std::string> selected;
  for (const QListWidgetItem* item : aliases_->selectedItems()) {
    selected.insert(item->text().toStdString());
  }
  if (selected.empty()) return;
  std::erase_if(aliases_now_, [&](const std::string& n) { return selected.contains(n); });
  show_aliases();
}

void SettingsDialog::change_backup_folder() {
  // The picker opens at the pending folder, else at the parent of the suggested one; with neither,
  // the start path stays empty.
  QString start;
  if (pending_backup_dir_) {
    start = qs(*pending_backup_dir_);
  } else if (const auto suggested = database::suggested_backup_dir()) {
    start = qs(suggested->parent_path().string());
  }
  const QString chosen = kit::pick_folder(this, QStringLiteral("Automatic Backups Folder"), start);
  // An empty path means no folder was picked, and the earlier choice stands.
  if (chosen.isEmpty()) return;
  pending_backup_dir_ = chosen.toStdString();
  show_backup_folder();
}

// Works in three stages: check the input, find what differs, then store it. Both checks come
// before the first write, so a rejected username or rakeback leaves every setting untouched and
// the dialog open.
void SettingsDialog::save() {
  const QString hero = name_->text().trimmed();
  const QString currency = currency_->currentText().trimmed();
  const bool live = live_->isChecked();
  const bool update = update_->isChecked();
  const bool ping = ping_->isChecked();
  if (hero.isEmpty()) {
    kit::show_warning(this, TITLE, QStringLiteral("Username can't be empty."));
    return;
  }
  const RakebackInput rakeback = parse_rakeback(rakeback_->text());
  // A blank field passes here with no error and no value, and storing that below removes an
  // earlier percentage.
  if (!rakeback.error.isEmpty()) {
    kit::show_warning(this, TITLE, rakeback.error);
    return;
  }

  // The hero and the currency are judged together, because a change to either one needs the
  // restart.
  const bool identity = hero != shown_.hero || currency != shown_.currency;
  const bool live_changed = live != shown_.live;
  const bool aliases_changed = aliases_now_ != shown_.aliases;
  // Compares optionals: blank against blank is no change, while blank against 0 is one.
  const bool rakeback_changed = rakeback.pct != shown_.rakeback;
  const bool ping_changed = ping != shown_.ping;
  const bool update_changed = update != shown_.update;
  const bool backup_changed = pending_backup_dir_ != shown_.backup_dir;
  if (!identity && !live_changed && !aliases_changed && !rakeback_changed && !ping_changed &&
      !update_changed && !backup_changed) {
    // Nothing differs, so Save ends like Cancel and the caller gets the rejected result.
    reject();
    return;
  }

  if (backup_changed) {
    config::set_auto_backup_dir(pending_backup_dir_);
    // The next import that makes daily backups then makes one in the new folder at once.
    config::set_last_auto_backup_date(std::nullopt);
  }
  if (update_changed) config::set_auto_update_check(update);
  if (live_changed) config::set_live_auto_refresh_enabled(live);
  if (aliases_changed) config::set_hero_aliases(aliases_now_);
  if (rakeback_changed) config::set_rakeback_pct(rakeback.pct);
  if (ping_changed) config::set_usage_ping_enabled(ping);
  // The settings stored so far need no restart, so without an identity change the work ends here.
  if (!identity) {
    accept();
    return;
  }
  // Both are stored before restart_app, which normally never returns: a write placed after it
  // would be lost.
  config::set_hero_name(hero.toStdString());
  config::set_currency_symbol(currency.toStdString());
  // The message only informs and offers no choice; once it is closed, the restart follows.
  accept();
  kit::show_information(this, TITLE,
                        QStringLiteral("Quillrake needs to restart to apply this change."));
  restart_app();
}

}  // namespace quillrake::ui::dialogs
