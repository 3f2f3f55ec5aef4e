/*
 * Drives the dialog that edits the list of hand-history folders, both on a first run and as a
 * later manager; the constructor's second argument tells the two apart. The fixture points
 * LOCALAPPDATA into the test's own data folder, so detection finds just what make_detected()
 * created, and that must happen before the dialog is built. Folder questions are answered from the
 * asker's queue, so an answer has to be queued before the step that asks. The parameterised suite
 * at the end maps each way of leaving the dialog to its result and hint.
 */
#include "ui/dialogs/hand_history_dirs_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "dialog_fixture.h"

namespace quillrake::ui::dialogs {
namespace {

using test::DialogTest;

namespace fs = std::filesystem;
using kit::Answer;

// Grosvenor keeps one folder per player identity under LOCALAPPDATA; this makes `count` of them.
class DirsDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The value is copied into a string because the pointer from getenv may dangle once setenv
    // changes the variable.
    if (const char* old = std::getenv("LOCALAPPDATA")) saved_ = old;
    setenv("LOCALAPPDATA", (home() / "local").string().c_str(), 1);
  }
  void TearDown() override {
    // An empty optional means the variable was not set at all, which is different from set to an
    // empty text, so it is removed again and not restored as "".
    if (saved_) {
      setenv("LOCALAPPDATA", saved_->c_str(), 1);
    } else {
      unsetenv("LOCALAPPDATA");
    }
    DialogTest::TearDown();
  }
  // Returns the paths in creation order, player0 before player1. The first-run test compares this
  // list directly with the dialog's, so the dialog has to list them in that order too.
  QStringList make_detected(int count) {
    QStringList made;
    for (int i = 0; i < count; ++i) {
      const fs::path dir = home() / "local" / "Grosvenor Poker" / "data" /
                           ("player" + std::to_string(i)) / "History" / "Data" / "Tables";
      fs::create_directories(dir);
      made << QString::fromStdString(dir.string());
    }
    return made;
  }
  QString folder(const char* name) {
    const fs::path dir = home() / name;
    fs::create_directories(dir);
    return QString::fromStdString(dir.string());
  }

 private:
  std::optional<std::string> saved_;
};

// Matches the exact label and returns null when there is none, so tests use it both to press a
// button and to show that one is absent.
QPushButton* button(QDialog& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

TEST_F(DirsDialogTest, FirstRunListsTheDetectedFoldersAndInsistsOnOne) {
  const QStringList detected = make_detected(2);
  HandHistoryDirsDialog dialog({}, true);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Welcome to Quillrake");
  EXPECT_EQ(dialog.selected_dirs(), detected);
  ASSERT_NE(dialog.detection_note(), nullptr);
  EXPECT_EQ(dialog.detection_note()->text(),
            "Found 2 folder(s) automatically — remove any you don't want, or add more below.");
  EXPECT_EQ(button(dialog, "Cancel"), nullptr);
  ASSERT_NE(button(dialog, "Get Started"), nullptr);

  // Everything is selected, so a single click on the remove button must empty the list.
  dialog.list()->selectAll();
  QTest::mouseClick(button(dialog, "Remove Selected"), Qt::LeftButton);
  EXPECT_TRUE(dialog.selected_dirs().isEmpty());
  QTest::mouseClick(button(dialog, "Get Started"), Qt::LeftButton);
  EXPECT_TRUE(dialog.hint()->isVisible());
  EXPECT_EQ(dialog.hint()->text(), "Add at least one folder to continue.");
  EXPECT_TRUE(dialog.isVisible());
  // Zero is also the result of a dialog nobody has answered yet, so the visibility check above is
  // what shows that the click did not close it.
  EXPECT_EQ(dialog.result(), 0);

  const QString mine = folder("mine");
  // Queued before the click, because the question is asked and answered while the click is being
  // handled.
  asker->queue(Answer::choose(mine));
  QTest::mouseClick(button(dialog, "Add Folder..."), Qt::LeftButton);
  EXPECT_FALSE(dialog.hint()->isVisible());
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked()[0].file.kind, kit::FileKind::folder);
  EXPECT_EQ(asker->asked()[0].title(), "Select a hand-history folder");
  QTest::mouseClick(button(dialog, "Get Started"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The detected folders do not come back once removed: the answer holds just the one added by
  // hand.
  EXPECT_EQ(dialog.selected_dirs(), QStringList{mine});
}

// Detection needs both conditions, a first run and an empty list. The first dialog lacks the empty
// list and the second lacks the first run, although two detectable folders exist for both.
TEST_F(DirsDialogTest, DetectionAddsOnlyToAnEmptyFirstRunList) {
  make_detected(2);
  const QString kept = folder("kept");
  HandHistoryDirsDialog first_run_with_list({kept}, true);
  EXPECT_EQ(first_run_with_list.selected_dirs(), QStringList{kept});
  EXPECT_EQ(first_run_with_list.detection_note(), nullptr);

  HandHistoryDirsDialog manager({}, false);
  EXPECT_EQ(manager.windowTitle(), "Hand History Folders");
  EXPECT_TRUE(manager.selected_dirs().isEmpty());
  EXPECT_EQ(manager.detection_note(), nullptr);
}

// No folders are made under the redirected LOCALAPPDATA, so the note stays null and there is no
// "Found 0" text.
TEST_F(DirsDialogTest, NothingDetectedShowsNoNote) {
  HandHistoryDirsDialog dialog({}, true);
  EXPECT_EQ(dialog.detection_note(), nullptr);
  EXPECT_TRUE(dialog.selected_dirs().isEmpty());
}

TEST_F(DirsDialogTest, AddingAListedFolderOrPickingNothingChangesNothing) {
  const QString a = folder("a");
  const QString b = folder("b");
  HandHistoryDirsDialog dialog({a, b});
  // The answers are used in order: the first call picks a folder already in the list, the second
  // closes the picker without a choice.
  asker->queue(Answer::choose(a)).queue(Answer::close());
  dialog.add_folder();
  dialog.add_folder();
  EXPECT_EQ(dialog.selected_dirs(), (QStringList{a, b}));
  const QString c = folder("c");
  asker->queue(Answer::choose(c));
  dialog.add_folder();
  // A new folder goes to the end and the existing order is kept.
  EXPECT_EQ(dialog.selected_dirs(), (QStringList{a, b, c}));
}

struct CloseCase {
  const char* name;
  bool first_run;
  bool with_folder;
  const char* press;  // a button's text, or null for the title-bar close
  int result;
  bool hint;
};

// Must stay in the namespace of CloseCase, where GoogleTest finds it by argument-dependent lookup;
// otherwise a failure prints the raw bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class DirsDialogCloseTest : public DirsDialogTest,
                            public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DirsDialogCloseTest, EndsWithItsResultAndHint) {
  const CloseCase& c = GetParam();
  const QStringList start = c.with_folder ? QStringList{folder("x")} : QStringList{};
  HandHistoryDirsDialog dialog(start, c.first_run);
  dialog.show();
  if (c.press != nullptr) {
    QPushButton* b = button(dialog, c.press);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
  } else {
    dialog.close();
  }
  EXPECT_EQ(dialog.result(), c.result);
  // A child widget counts as visible only while its window is, so a true hint also shows that the
  // dialog stayed open.
  EXPECT_EQ(dialog.hint()->isVisible(), c.hint);
  // The list answers the same whatever the outcome.
  EXPECT_EQ(dialog.selected_dirs(), start);
}

// The same empty list is refused on a first run and accepted by the manager: "Get Started" gives 0
// with the hint, "Save" gives 1. Closing the window in the first-run case gives 0 without a hint,
// so the user can still leave.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DirsDialogCloseTest,
    ::testing::Values(
        CloseCase{"first run, empty, Get Started", true, false, "Get Started", 0, true},
        CloseCase{"first run, one folder, Get Started", true, true, "Get Started", 1, false},
        CloseCase{"first run, empty, window closed", true, false, nullptr, 0, false},
        CloseCase{"manager, empty, Save", false, false, "Save", 1, false},
        CloseCase{"manager, one folder, Cancel", false, true, "Cancel", 0, false},
        CloseCase{"manager, one folder, window closed", false, true, nullptr, 0, false}));

}  // namespace
}  // namespace quillrake::ui::dialogs
