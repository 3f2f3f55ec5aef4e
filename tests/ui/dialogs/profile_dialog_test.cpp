/*
 * Drives ProfileDialog by calling new_profile() and switch_to_selected() directly, then checks the
 * rows shown, the stored profiles and the requested restarts. Answers go onto asker before the
 * call that opens a box, since the box is answered inside that call, in queue order. Making a
 * profile only adds to the list, while switching stores the active id first and leaves the restart
 * to a Yes.
 */
#include "ui/dialogs/profile_dialog.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include "config/profiles.h"
#include "dialog_fixture.h"

namespace quillrake::ui::dialogs {
namespace {

using test::DialogTest;

using kit::Answer;

QStringList rows(const ProfileDialog& dialog) {
  QStringList out;
  for (int i = 0; i < dialog.list()->count(); ++i) out << dialog.list()->item(i)->text();
  return out;
}

// ASSERT_EQ returns on failure, so it needs a void function. The match is on the whole text: the
// active profile is found only with its "  (active)" suffix.
void select(ProfileDialog& dialog, const QString& text) {
  const auto found = dialog.list()->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text.toStdString();
  dialog.list()->setCurrentItem(found[0]);
}

using ProfileDialogTest = DialogTest;

TEST_F(ProfileDialogTest, ListsProfilesWithTheActiveOneMarkedAndCurrent) {
  config::create_profile("Work");
  ProfileDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Switch Profile");
  EXPECT_EQ(rows(dialog), (QStringList{"Default  (active)", "Work"}));
  EXPECT_EQ(dialog.list()->currentRow(), 0);
}

TEST_F(ProfileDialogTest, NewProfileIsTrimmedAndTwoOfOneNameGetTwoIds) {
  ProfileDialog dialog;
  asker->queue(Answer::enter("  Alice ")).queue(Answer::enter("Alice"));
  dialog.new_profile();
  dialog.new_profile();
  ASSERT_EQ(asker->asked().size(), 2u);
  EXPECT_EQ(asker->asked()[0].title(), "New Profile");
  EXPECT_EQ(asker->asked()[0].prompt.label, "Profile name:");
  EXPECT_EQ(rows(dialog), (QStringList{"Default  (active)", "Alice", "Alice"}));
  const auto profiles = config::list_profiles();
  ASSERT_EQ(profiles.size(), 3u);
  // The names are equal, so only the ids tell the two profiles apart.
  EXPECT_NE(profiles[1].first, profiles[2].first);
  EXPECT_EQ(config::get_active_profile_id(), "default");
  EXPECT_EQ(dialog.list()->currentRow(), 0);
}

TEST_F(ProfileDialogTest, ACancelledOrBlankNameCreatesNothing) {
  ProfileDialog dialog;
  // The blank answer is trimmed to nothing and then counts like a closed box.
  asker->queue(Answer::close()).queue(Answer::enter("   "));
  dialog.new_profile();
  dialog.new_profile();
  EXPECT_EQ(config::list_profiles().size(), 1u);
}

TEST_F(ProfileDialogTest, SwitchingToTheActiveProfileJustCloses) {
  ProfileDialog dialog;
  dialog.show();
  dialog.switch_to_selected();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // A dialog's result is Rejected from the start, so the hidden window is what proves that it
  // closed.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(asker->asked().empty());
  EXPECT_TRUE(restarts.empty());
}

TEST_F(ProfileDialogTest, NoCurrentRowDoesNothing) {
  config::create_profile("Work");
  ProfileDialog dialog;
  dialog.show();
  // Row -1 leaves the list without a current item, so there is no profile to switch to.
  dialog.list()->setCurrentRow(-1);
  dialog.switch_to_selected();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(config::get_active_profile_id(), "default");
}

TEST_F(ProfileDialogTest, SwitchAsksToRestartAndNoStillSwitchesForTheNextStart) {
  const std::string work = config::create_profile("Work");
  ProfileDialog dialog;
  dialog.show();
  select(dialog, "Work");
  asker->queue(Answer::press("No"));
  dialog.switch_to_selected();
  EXPECT_EQ(box_texts(), QStringList{"Restart Required: Quillrake needs to restart to switch "
                                     "profiles. Restart now?"});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The id is stored whatever the answer was; No skips only the restart.
  EXPECT_EQ(config::get_active_profile_id(), work);
  EXPECT_TRUE(restarts.empty());
}

TEST_F(ProfileDialogTest, SwitchWithYesRestarts) {
  const std::string work = config::create_profile("Work");
  ProfileDialog dialog;
  select(dialog, "Work");
  asker->queue(Answer::press("Yes"));
  dialog.switch_to_selected();
  EXPECT_EQ(config::get_active_profile_id(), work);
  EXPECT_EQ(restarts.size(), 1u);
}

}  // namespace
}  // namespace quillrake::ui::dialogs
