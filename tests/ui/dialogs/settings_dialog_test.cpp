/*
 * Tests the settings dialog from its input parsing up to what Save leaves on disk. Each test
 * stores a starting state through config, builds a dialog, edits its widgets and calls save(),
 * then compares the dialog's result, the stored values, the boxes shown and the restarts
 * requested. Edits stay in the widgets until save(), which refuses bad input, writes only what
 * changed, and asks for a restart just for a new username or currency. Whether a write took place
 * is judged by the identity of the settings file, not by its contents.
 */
#include "ui/dialogs/settings_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "dialog_fixture.h"
#include "test_paths.h"

namespace quillrake::ui::dialogs {
namespace {

using test::DialogTest;

namespace fs = std::filesystem;
using kit::Answer;

// One text typed into the rakeback field and what parsing must give. A null error with no pct is
// the blank field: accepted, and meaning that no percentage is set.
struct RakebackCase {
  const char* text;
  std::optional<double> pct;
  const char* error;  // null: accepted
};

// GoogleTest finds PrintTo by argument type and uses it to name the case in a failure; the quotes
// make blank texts visible.
void PrintTo(const RakebackCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

constexpr const char* NOT_A_NUMBER = "Rakeback % must be a number, e.g. 30.";
constexpr const char* OUT_OF_RANGE = "Rakeback % must be between 0 and 100.";

class RakebackTest : public ::testing::TestWithParam<RakebackCase> {};

TEST_P(RakebackTest, OnlyAFiniteNumberFromZeroToOneHundred) {
  const RakebackCase& c = GetParam();
  const RakebackInput got = parse_rakeback(QString::fromUtf8(c.text));
  // An accepted text leaves the error empty, so a null in the table is compared as "".
  EXPECT_EQ(got.error.toStdString(), c.error == nullptr ? "" : c.error);
  EXPECT_EQ(got.pct, c.pct);
}

// The number may have spaces around it, a sign or an exponent: "1e1" gives 10. "1e400" is too
// large for a double and so is reported as no number, not as out of range. A decimal comma, a
// percent sign and hex are refused. Both limits are allowed, and 100.01 is just past the upper
// one. "-0" passes with either sign of zero, as -0.0 == 0.0.
INSTANTIATE_TEST_SUITE_P(
    Texts, RakebackTest,
    ::testing::Values(RakebackCase{"", std::nullopt, nullptr},
                      RakebackCase{"   ", std::nullopt, nullptr}, RakebackCase{"30", 30.0, nullptr},
                      RakebackCase{" 30 ", 30.0, nullptr}, RakebackCase{"0", 0.0, nullptr},
                      RakebackCase{"100", 100.0, nullptr}, RakebackCase{"27.5", 27.5, nullptr},
                      RakebackCase{"+5", 5.0, nullptr}, RakebackCase{"1e1", 10.0, nullptr},
                      RakebackCase{"-0", 0.0, nullptr},
                      RakebackCase{"abc", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"nan", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"NaN", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"inf", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"-inf", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"infinity", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"1e400", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"30,5", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"30%", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"0x10", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"++5", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"+", std::nullopt, NOT_A_NUMBER},
                      RakebackCase{"101", std::nullopt, OUT_OF_RANGE},
                      RakebackCase{"-1", std::nullopt, OUT_OF_RANGE},
                      RakebackCase{"100.01", std::nullopt, OUT_OF_RANGE}));

// Identifies one version of a file: the store replaces the file whole on every write.
struct FileVersion {
  bool exists = false;
  ino_t inode = 0;
  // Compares both fields, so two missing files are equal. A test that expects no write should
  // first know that the file exists.
  bool operator==(const FileVersion&) const = default;
};

// A failing stat counts as a missing file. As a write puts a new file in place, the inode shows
// even a write that stored the same bytes.
FileVersion version_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_ino};
}

class SettingsDialogTest : public DialogTest {
 protected:
  // Points HOME at an empty folder of the test's own and drops the OneDrive variables, so that a
  // synced folder on the machine running the tests can't turn up in the backup hint or as the
  // picker's start.
  void SetUp() override {
    DialogTest::SetUp();
    for (const char* v : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) unsetenv(v);
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    setenv("HOME", (home() / "user").string().c_str(), 1);
    fs::create_directories(home() / "user");
  }
  // Undoes the steps of SetUp in reverse, with the base class last.
  void TearDown() override {
    if (saved_home_) setenv("HOME", saved_home_->c_str(), 1);
    DialogTest::TearDown();
  }
  // A profile whose first run is done.
  void seed() {
    config::set_hero_name("alice");
    // Not the pound, which the dialog shows when nothing is stored, so a test can tell a stored
    // symbol from the fallback.
    config::set_currency_symbol("$");
  }

 private:
  std::optional<std::string> saved_home_;
};

TEST_F(SettingsDialogTest, ShowsTheStoredValues) {
  seed();
  // Stored out of order on purpose: the list below must show bob before zed.
  config::set_hero_aliases({"zed", "bob"});
  config::set_rakeback_pct(30.0);
  config::set_live_auto_refresh_enabled(false);
  SettingsDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Settings");
  EXPECT_EQ(dialog.name_edit()->text(), "alice");
  EXPECT_EQ(dialog.currency_box()->currentText(), "$");
  EXPECT_EQ(dialog.currency_box()->count(), 3);
  ASSERT_EQ(dialog.alias_list()->count(), 2);
  EXPECT_EQ(dialog.alias_list()->item(0)->text(), "bob");
  EXPECT_EQ(dialog.alias_list()->item(1)->text(), "zed");
  EXPECT_EQ(dialog.rakeback_edit()->text(), "30.0");
  EXPECT_FALSE(dialog.live_check()->isChecked());
  EXPECT_TRUE(dialog.update_check()->isChecked());
  // isHidden() tells whether the box itself was hidden. isVisible() would be false for every
  // widget here, since the dialog is never shown.
  EXPECT_TRUE(dialog.ping_check()->isHidden());
  EXPECT_EQ(dialog.alias_edit()->placeholderText(), "Another username...");
  EXPECT_EQ(dialog.rakeback_edit()->placeholderText(), "e.g. 30");
}

// The labelled fields line up in one column, whatever their labels' widths.
TEST_F(SettingsDialogTest, TheLabelledFieldsLineUp) {
  SettingsDialog dialog;
  dialog.show();
  // The layout gives the fields their final places once the window is shown; before that the
  // positions mean nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Mapped to the dialog, because x() alone is relative to a field's parent, and the fields need
  // not share one.
  const int left = dialog.name_edit()->mapTo(&dialog, QPoint(0, 0)).x();
  EXPECT_GT(left, 20 + 12);  // after the label column
  for (QWidget* field : std::initializer_list<QWidget*>{
           dialog.currency_box(), dialog.rakeback_edit(), dialog.backup_label()}) {
    EXPECT_EQ(field->mapTo(&dialog, QPoint(0, 0)).x(), left) << field->metaObject()->className();
  }
  EXPECT_EQ(dialog.name_edit()->width(), dialog.rakeback_edit()->width());
}

TEST_F(SettingsDialogTest, TheUsagePingBoxShowsOnlyWhenTheBuildHasIt) {
  // The second argument says that the build has the ping; left out, the box is hidden.
  SettingsDialog with_ping(nullptr, true);
  EXPECT_FALSE(with_ping.ping_check()->isHidden());
}

TEST_F(SettingsDialogTest, AnUntouchedSaveWritesNothingAndCloses) {
  seed();
  const FileVersion before = version_of(settings_file());
  // Without this, a file missing both before and after would pass as unchanged.
  ASSERT_TRUE(before.exists);
  SettingsDialog dialog;
  dialog.show();
  dialog.save();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(version_of(settings_file()), before);
  EXPECT_TRUE(restarts.empty());
}

TEST_F(SettingsDialogTest, WithNoCurrencyStoredThePoundIsShownAndIsNoChange) {
  // Not seed(), which would store a currency as well.
  config::set_hero_name("alice");
  SettingsDialog dialog;
  EXPECT_EQ(dialog.currency_box()->currentText(), "£");
  EXPECT_EQ(dialog.currency_box()->currentIndex(), 0);
  const FileVersion before = version_of(settings_file());
  // The comparison has to be with the symbol shown. If the pound counted as new against an empty
  // setting, a save without edits would store it.
  dialog.save();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(version_of(settings_file()), before);
  EXPECT_EQ(config::get_currency_symbol(), std::nullopt);
}

TEST_F(SettingsDialogTest, RakebackIsStoredAsANumberAndSavingItAgainWritesNothing) {
  seed();
  {
    // In a block of its own, so that this dialog is gone before the next one reads the settings.
    SettingsDialog dialog;
    dialog.rakeback_edit()->setText("30");
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(config::get_rakeback_pct(), 30.0);
  // The file must hold a JSON number in its decimal form, not the typed text "30".
  EXPECT_NE(quillrake::test::read_file(settings_file()).find("\"rakeback_pct\": 30.0"),
            std::string::npos);
  EXPECT_TRUE(restarts.empty());

  const FileVersion stored = version_of(settings_file());
  SettingsDialog again;
  // The field now reads "30.0" where "30" was typed. Saving must see the same value in both, or
  // each visit to the dialog would rewrite the file.
  EXPECT_EQ(again.rakeback_edit()->text(), "30.0");
  again.save();
  EXPECT_EQ(again.result(), QDialog::Rejected);
  EXPECT_EQ(version_of(settings_file()), stored);
}

// A save that must be refused: what is typed into the two fields, and the warning without its
// title.
struct BadSaveCase {
  const char* name;
  const char* username;
  const char* rakeback;
  const char* warning;
};

void PrintTo(const BadSaveCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class SettingsBadSaveTest : public SettingsDialogTest,
                            public ::testing::WithParamInterface<BadSaveCase> {};

TEST_P(SettingsBadSaveTest, WarnsAndStaysOpenWithoutWriting) {
  const BadSaveCase& c = GetParam();
  seed();
  const FileVersion before = version_of(settings_file());
  SettingsDialog dialog;
  dialog.show();
  dialog.name_edit()->setText(c.username);
  dialog.rakeback_edit()->setText(c.rakeback);
  // Queued before save(), which shows the warning and needs its answer before it returns.
  asker->queue(Answer::press("OK"));
  dialog.save();
  // The list holds one entry, "title: text", so this also proves that a single box was shown.
  EXPECT_EQ(box_texts(), QStringList{QStringLiteral("Settings: ") + c.warning});
  EXPECT_EQ(asker->asked()[0].message.icon, kit::BoxIcon::warning);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(version_of(settings_file()), before);
}

// The second case has both fields wrong and expects only the username warning: the username is
// checked first, and the first error ends the save.
INSTANTIATE_TEST_SUITE_P(Refused, SettingsBadSaveTest,
                         ::testing::Values(BadSaveCase{"empty username", "   ", "",
                                                       "Username can't be empty."},
                                           BadSaveCase{"empty username before a bad rakeback", "",
                                                       "abc", "Username can't be empty."},
                                           BadSaveCase{"abc", "alice", "abc", NOT_A_NUMBER},
                                           BadSaveCase{"nan", "alice", "nan", NOT_A_NUMBER},
                                           BadSaveCase{"inf", "alice", "inf", NOT_A_NUMBER},
                                           BadSaveCase{"101", "alice", "101", OUT_OF_RANGE},
                                           BadSaveCase{"-1", "alice", "-1", OUT_OF_RANGE}));

TEST_F(SettingsDialogTest, ZeroAndOneHundredAreAccepted) {
  seed();
  // Both rounds use the same profile, so each is a real change: from nothing to 0, then from 0 to
  // 100. The first also shows that 0 is a value and not the same as an empty field.
  for (const auto& [text, pct] : {std::pair{"0", 0.0}, std::pair{"100", 100.0}}) {
    SettingsDialog dialog;
    dialog.rakeback_edit()->setText(text);
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << text;
    EXPECT_EQ(config::get_rakeback_pct(), pct) << text;
  }
}

TEST_F(SettingsDialogTest, AliasesAreSortedListedOnceAndNeverTheUsername) {
  seed();
  SettingsDialog dialog;
  dialog.show();
  // Four adds leave two rows: " bob " is trimmed and sorted before "zed", while the second "zed"
  // and the blank are dropped without a box. The field is emptied each time.
  for (const char* name : {"zed", " bob ", "zed", ""}) {
    dialog.alias_edit()->setText(name);
    dialog.add_alias();
    EXPECT_TRUE(dialog.alias_edit()->text().isEmpty()) << name;
  }
  ASSERT_EQ(dialog.alias_list()->count(), 2);
  EXPECT_EQ(dialog.alias_list()->item(0)->text(), "bob");
  EXPECT_EQ(dialog.alias_list()->item(1)->text(), "zed");

  // This name is typed but not saved, and the stored one is still alice. The alias check must
  // therefore use the trimmed text of the name field.
  dialog.name_edit()->setText(" carol ");
  dialog.alias_edit()->setText("carol");
  asker->queue(Answer::press("OK"));
  dialog.add_alias();
  EXPECT_EQ(box_texts(),
            QStringList{"Settings: That's already your username, not an alias for it."});
  // A refused alias stays in the field so that it can be corrected.
  EXPECT_EQ(dialog.alias_edit()->text(), "carol");
  EXPECT_EQ(dialog.alias_list()->count(), 2);
}

TEST_F(SettingsDialogTest, EnterInTheAliasFieldAddsWithoutSaving) {
  seed();
  SettingsDialog dialog;
  dialog.show();
  dialog.alias_edit()->setFocus();
  QTest::keyClicks(dialog.alias_edit(), "bob");
  // Return in a dialog's line edit can also press the default button. Here it must stop at adding
  // the alias, with the dialog open and nothing stored.
  QTest::keyClick(dialog.alias_edit(), Qt::Key_Return);
  EXPECT_EQ(dialog.alias_list()->count(), 1);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(config::get_hero_aliases().empty());
}

TEST_F(SettingsDialogTest, OtherChangesAreStoredWithoutARestart) {
  seed();
  config::set_hero_aliases({"bob", "zed"});
  SettingsDialog dialog;
  // The rows are sorted, so item 1 is zed. Taking it out and adding amy turns bob, zed into amy,
  // bob.
  dialog.alias_list()->item(1)->setSelected(true);
  dialog.remove_selected_aliases();
  dialog.alias_edit()->setText("amy");
  dialog.add_alias();
  dialog.live_check()->setChecked(false);
  dialog.update_check()->setChecked(false);
  dialog.save();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(config::get_hero_aliases(), (config::StringList{"amy", "bob"}));
  EXPECT_FALSE(config::get_live_auto_refresh_enabled());
  EXPECT_FALSE(config::get_auto_update_check());
  EXPECT_EQ(config::get_hero_name(), "alice");
  EXPECT_TRUE(restarts.empty());
  // No box at all: with the name and currency as they were, there is no restart to announce.
  EXPECT_TRUE(box_texts().isEmpty());
}

TEST_F(SettingsDialogTest, ANewUsernameStoresBothAndRestarts) {
  seed();
  SettingsDialog dialog;
  dialog.name_edit()->setText("  alice2 ");
  // The box has just OK to press: unlike a profile switch, this restart is announced and not
  // offered as a choice.
  asker->queue(Answer::press("OK"));
  dialog.save();
  EXPECT_EQ(config::get_hero_name(), "alice2");
  // The untouched symbol must still be there after a save that changes only the name.
  EXPECT_EQ(config::get_currency_symbol(), "$");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(box_texts(), QStringList{"Settings: Quillrake needs to restart to apply this change."});
  EXPECT_EQ(restarts.size(), 1u);
}

TEST_F(SettingsDialogTest, ACurrencyOfOnesOwnIsStoredTrimmedAndRestarts) {
  seed();
  SettingsDialog dialog;
  // Sets the text of the editable box without picking one of its entries, as typing does.
  dialog.currency_box()->setEditText(" kr ");
  asker->queue(Answer::press("OK"));
  dialog.save();
  EXPECT_EQ(config::get_currency_symbol(), "kr");
  EXPECT_EQ(config::get_hero_name(), "alice");
  EXPECT_EQ(restarts.size(), 1u);
}

TEST_F(SettingsDialogTest, WithoutABackupFolderTheHintSuggestsASyncedOne) {
  seed();
  {
    SettingsDialog dialog;
    EXPECT_EQ(dialog.backup_label()->text(), "On this computer (Quillrake's data folder)");
    EXPECT_EQ(dialog.backup_hint()->text(),
              "These won't survive a dead hard drive. Choose a folder that's synced or on "
              "another drive.");
  }
  // Made between the two dialogs: the first found no synced folder and gave the plain hint, and
  // the second must find this one.
  fs::create_directories(home() / "user" / "Dropbox");
  SettingsDialog dialog;
  const QString suggested =
      QString::fromStdString((home() / "user" / "Dropbox" / "Quillrake Backups").string());
  EXPECT_EQ(dialog.backup_hint()->text(),
            "These won't survive a dead hard drive. Choose a folder that's synced or on "
            "another drive, e.g. " +
                suggested + ".");
  // The picker starts in the synced folder itself.
  asker->queue(Answer::close());
  dialog.change_backup_folder();
  EXPECT_EQ(asker->asked()[0].title(), "Automatic Backups Folder");
  EXPECT_EQ(asker->asked()[0].file.start,
            QString::fromStdString((home() / "user" / "Dropbox").string()));
  // Closing the picker keeps the earlier choice, here none.
  EXPECT_EQ(dialog.backup_label()->text(), "On this computer (Quillrake's data folder)");
}

TEST_F(SettingsDialogTest, ChoosingABackupFolderClearsTheLastBackupDate) {
  seed();
  // Stored first, so that finding no date at the end proves that saving the new folder cleared it.
  config::set_last_auto_backup_date("2026-01-02");
  // The test does not create this folder; the dialog has to take the path as the picker gives it.
  const QString chosen = QString::fromStdString((home() / "usb").string());
  SettingsDialog dialog;
  asker->queue(Answer::choose(chosen));
  dialog.change_backup_folder();
  EXPECT_EQ(dialog.backup_label()->text(), chosen);
  EXPECT_EQ(dialog.backup_hint()->text(), "One lean backup a day; the last 3 are kept.");
  // Until Save nothing is stored.
  EXPECT_EQ(config::get_auto_backup_dir(), std::nullopt);
  dialog.save();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(config::get_auto_backup_dir(), chosen.toStdString());
  EXPECT_EQ(config::get_last_auto_backup_date(), std::nullopt);

  // Opened again, the picker starts in the chosen folder.
  SettingsDialog again;
  asker->queue(Answer::close());
  again.change_backup_folder();
  // The asker keeps every question, so the second picker is the last one and not asked()[0].
  EXPECT_EQ(asker->asked().back().file.start, chosen);
}

TEST_F(SettingsDialogTest, EveryChangeIsStoredTheBackupFolderBeforeTheUpdateCheck) {
  seed();
  const QString chosen = QString::fromStdString((home() / "usb").string());
  // Built with the ping box, so that this setting can be changed along with the others.
  SettingsDialog dialog(nullptr, true);
  asker->queue(Answer::choose(chosen));
  dialog.change_backup_folder();
  dialog.update_check()->setChecked(false);
  dialog.live_check()->setChecked(false);
  dialog.alias_edit()->setText("bob");
  dialog.add_alias();
  dialog.rakeback_edit()->setText("12.5");
  dialog.ping_check()->setChecked(true);
  dialog.save();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(config::get_auto_backup_dir(), chosen.toStdString());
  EXPECT_FALSE(config::get_auto_update_check());
  EXPECT_FALSE(config::get_live_auto_refresh_enabled());
  EXPECT_EQ(config::get_hero_aliases(), config::StringList{"bob"});
  EXPECT_EQ(config::get_rakeback_pct(), 12.5);
  EXPECT_TRUE(config::get_usage_ping_enabled());
  EXPECT_TRUE(restarts.empty());
  // Keys the file did not hold yet are added as they are stored: the folder first.
  const std::string text = quillrake::test::read_file(settings_file());
  const size_t folder = text.find("\"auto_backup_dir\"");
  const size_t update = text.find("\"auto_update_check\"");
  // Both finds are checked before they are compared: npos is the largest size_t, so a missing
  // update key would otherwise pass as coming later.
  ASSERT_NE(folder, std::string::npos) << text;
  ASSERT_NE(update, std::string::npos) << text;
  EXPECT_LT(folder, update) << text;
}

}  // namespace
}  // namespace quillrake::ui::dialogs
