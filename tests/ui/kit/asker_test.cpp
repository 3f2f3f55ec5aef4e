/*
 * Checks the ask, show and pick functions against both a scripted asker and real Qt dialogs. A
 * QueuedAsker takes the place of the current asker while it exists, answers from its queue and
 * records the questions, which the table rows compare as one-line descriptions. For the Qt
 * dialogs, WhenModal has to be created before the blocking call, because its timer acts from
 * inside the dialog's own event loop. The Escape test joins the two sides: escape_button() must
 * name the same button that a real message box picks.
 */
#include "ui/kit/asker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "config/crash_handler.h"
#include "ui/kit/crash_box.h"
#include "ui/kit/queued_asker.h"

namespace quillrake::ui::kit {
namespace {

QString icon_name(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::none:
      return "none";
    case BoxIcon::information:
      return "information";
    case BoxIcon::warning:
      return "warning";
    case BoxIcon::critical:
      return "critical";
    case BoxIcon::question:
      return "question";
    case BoxIcon::about:
      return "about";
  }
  // Reached by a value outside the listed enumerators. The switch has no default label, so a
  // compiler can warn when a new enumerator is not handled.
  return "?";
}

QString file_kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::open_file:
      return "open_file";
    case FileKind::open_files:
      return "open_files";
    case FileKind::save_file:
      return "save_file";
    case FileKind::folder:
      return "folder";
  }
  return "?";
}

// One line per question, with everything a caller decides about it.
QString describe(const Asked& asked) {
  switch (asked.kind) {
    case Asked::Kind::message:
      // The multi-argument arg() substitutes in one pass, so a title or text that contains
      // something like "%2" is not expanded again. " rich" follows the default label directly:
      // rich text without a default button ends in "default= rich".
      return QStringLiteral("%1 '%2' '%3' [%4] default=%5%6")
          .arg(icon_name(asked.message.icon), asked.message.title, asked.message.text,
               asked.button_labels().join(","), asked.default_label(),
               asked.message.rich_text ? " rich" : "");
    case Asked::Kind::text:
      // The last field is the text the prompt starts with, not what was entered.
      return QStringLiteral("text '%1' '%2' '%3'")
          .arg(asked.prompt.title, asked.prompt.label, asked.prompt.text);
    case Asked::Kind::files:
      // A question without filters, such as a folder picker, ends in "[]".
      return QStringLiteral("%1 '%2' start='%3' [%4]")
          .arg(file_kind_name(asked.file.kind), asked.file.title, asked.file.start,
               asked.file.filters.join(";;"));
  }
  return QString();
}

QString answer_name(StandardButton button) {
  switch (button) {
    case StandardButton::none:
      return "none";
    case StandardButton::ok:
      return "ok";
    case StandardButton::yes:
      return "yes";
    case StandardButton::no:
      return "no";
    case StandardButton::cancel:
      return "cancel";
  }
  return "?";
}

// One question with its scripted answers and all that is expected of it. The asked field compares
// what reached the asker, and result what came back to the caller, so a fault on either side shows
// up separately.
struct AskCase {
  const char* name;
  std::vector<Answer> answers;
  // Kept as a function because it must run after the test has put its QueuedAsker in place; asking
  // while the table is being built would go to the asker in use at that time.
  std::function<QString()> ask;  // asks, and describes what came back
  QString asked;                 // describe() of the one question
  // Every kind of answer is turned into text: a button's name, an index, or a path. A cancelled
  // prompt becomes "<cancelled>" and a cancelled picker an empty string.
  QString result;
  // How many misfits the asker must note. It defaults to zero, so rows that leave it out also
  // assert that their answer fitted.
  int problems = 0;
};

void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }

// ask_choice() answers with an index into such a list, so the order of the buttons is part of the
// expected results. Here closing means the reject role, index 1.
const std::vector<BoxButton> ANALYSE_BUTTONS = {
    BoxButton::custom("Analyse now", ButtonRole::accept),
    BoxButton::custom("Later", ButtonRole::reject)};
// Neither an action nor an OK button stands for closing when there is a second button beside it,
// so closing this box has no answer.
const std::vector<BoxButton> REPORT_BUTTONS = {
    BoxButton::custom("Report a Bug...", ButtonRole::action), BoxButton::of(StandardButton::ok)};
// With no reject role present, the no role answers a close, again index 1.
const std::vector<BoxButton> ALIAS_BUTTONS = {BoxButton::custom("Yes, add it", ButtonRole::yes),
                                              BoxButton::custom("Not now", ButtonRole::no)};

// Leaves out the buttons, default and icon, so the rows that use it also pin those defaults: a
// question icon, Yes and No, and no default button.
QString yes_no() {
  return answer_name(ask_question(nullptr, "Rebuild Stats Database", "Continue?"));
}

// A row reads: name, queued answers, the call, the expected description, the expected result and,
// when not zero, the expected number of problems. The misfit rows at the end ask the same
// questions as earlier rows, and their results match those of a closed dialog except where noted
// by the row itself.
std::vector<AskCase> ask_cases() {
  return {
      {"question_yes",
       {Answer::press(StandardButton::yes)},
       [] { return yes_no(); },
       "question 'Rebuild Stats Database' 'Continue?' [Yes,No] default=",
       "yes"},
      {"question_closed_is_no",
       {Answer::close()},
       [] { return yes_no(); },
       "question 'Rebuild Stats Database' 'Continue?' [Yes,No] default=",
       "no"},
      {"warning_question_with_no_as_default",
       {Answer::press("No")},
       [] {
         // Passing both the default button and the icon shows up as "default=No" and "warning".
         // The answer here is picked by its label, while other rows pick it by StandardButton.
         return answer_name(ask_question(nullptr, "Restore from Backup", "Continue?",
                                         {StandardButton::yes, StandardButton::no},
                                         StandardButton::no, BoxIcon::warning));
       },
       "warning 'Restore from Backup' 'Continue?' [Yes,No] default=No",
       "no"},
      {"three_way_closed_is_cancel",
       {Answer::close()},
       [] {
         // No and Cancel could both end this box without a yes; closing it must give cancel, so
         // that a caller can tell the two apart.
         return answer_name(
             ask_question(nullptr, "Load Demo Data", "Regenerate?",
                          {StandardButton::yes, StandardButton::no, StandardButton::cancel}));
       },
       "question 'Load Demo Data' 'Regenerate?' [Yes,No,Cancel] default=",
       "cancel"},
      {"three_way_no",
       {Answer::press(StandardButton::no)},
       [] {
         return answer_name(
             ask_question(nullptr, "Load Demo Data", "Regenerate?",
                          {StandardButton::yes, StandardButton::no, StandardButton::cancel}));
       },
       "question 'Load Demo Data' 'Regenerate?' [Yes,No,Cancel] default=",
       "no"},
      {"own_buttons_pressed",
       {Answer::press("Analyse now")},
       [] {
         // "Analyse now" is the first entry of ANALYSE_BUTTONS, hence "0".
         return QString::number(ask_choice(nullptr, BoxIcon::information, "Analyse your hands",
                                           "Why", ANALYSE_BUTTONS));
       },
       "information 'Analyse your hands' 'Why' [Analyse now,Later] default=",
       "0"},
      {"own_buttons_closed_is_the_reject_role",
       {Answer::close()},
       [] {
         return QString::number(ask_choice(nullptr, BoxIcon::information, "Analyse your hands",
                                           "Why", ANALYSE_BUTTONS));
       },
       "information 'Analyse your hands' 'Why' [Analyse now,Later] default=",
       "1"},
      {"yes_and_no_roles_closed_is_the_no_role",
       {Answer::close()},
       [] {
         // The first label contains a comma itself, so "[Yes, add it,Not now]" describes two
         // buttons, not three.
         return QString::number(ask_choice(nullptr, BoxIcon::information,
                                           "New player identity detected", "Add?", ALIAS_BUTTONS));
       },
       "information 'New player identity detected' 'Add?' [Yes, add it,Not now] default=",
       "1"},
      {"action_and_accept_cannot_be_closed",
       {Answer::close()},
       [] {
         // The result -1 tells the caller that no button was chosen, and the asker notes one
         // problem because the scripted close did not fit the box.
         return QString::number(ask_choice(nullptr, BoxIcon::warning,
                                           "Couldn't read a hand-history file", "First error",
                                           REPORT_BUTTONS));
       },
       "warning 'Couldn't read a hand-history file' 'First error' [Report a Bug...,OK] default=",
       "-1",
       1},
      {"information_box",
       {Answer::press("OK")},
       [] {
         // show_information() gives nothing back, so "shown" proves merely that the call returned;
         // the content is checked through the description.
         show_information(nullptr, "Backup Complete", "12 hands");
         return QString("shown");
       },
       "information 'Backup Complete' '12 hands' [OK] default=",
       "shown"},
      {"warning_box_closed",
       {Answer::close()},
       [] {
         // A lone OK button also answers a close, so this row expects no problem, unlike the box
         // above with an action and an OK button.
         show_warning(nullptr, "Export Failed", "Couldn't write the file:\nfull");
         return QString("shown");
       },
       "warning 'Export Failed' 'Couldn't write the file:\nfull' [OK] default=",
       "shown"},
      {"critical_box",
       {Answer::press(StandardButton::ok)},
       [] {
         show_critical(nullptr, "Restore Failed", "bad zip");
         return QString("shown");
       },
       "critical 'Restore Failed' 'bad zip' [OK] default=",
       "shown"},
      {"about_box_is_rich_text",
       {Answer::press("OK")},
       [] {
         // The one box in the table whose text is meant as markup, which the " rich" suffix
         // confirms.
         show_about(nullptr, "About Quillrake", "<h3>Quillrake</h3>");
         return QString("shown");
       },
       "about 'About Quillrake' '<h3>Quillrake</h3>' [OK] default= rich",
       "shown"},
      {"text_entered",
       {Answer::enter(" Bob ")},
       [] { return ask_text(nullptr, "New Profile", "Profile name:").value_or("<cancelled>"); },
       "text 'New Profile' 'Profile name:' ''",
       " Bob "},
      {"text_entered_empty_is_not_cancelled",
       {Answer::enter("")},
       [] { return ask_text(nullptr, "This is deliberate", "Why?", "x").value_or("<cancelled>"); },
       "text 'This is deliberate' 'Why?' 'x'",
       ""},
      {"text_cancelled",
       {Answer::close()},
       [] { return ask_text(nullptr, "New Profile", "Profile name:").value_or("<cancelled>"); },
       "text 'New Profile' 'Profile name:' ''",
       "<cancelled>"},
      {"save_file_chosen",
       {Answer::choose("/tmp/b.zip")},
       [] {
         // The proposed file name travels in the same start field that a folder picker uses for
         // its starting folder.
         return pick_save_file(nullptr, "Backup My Data", "Quillrake Backup 2024-05-01.zip",
                               {"Zip Files (*.zip)"});
       },
       "save_file 'Backup My Data' start='Quillrake Backup 2024-05-01.zip' [Zip Files (*.zip)]",
       "/tmp/b.zip"},
      {"save_file_cancelled",
       {Answer::close()},
       [] { return pick_save_file(nullptr, "Export to CSV", "stats.csv", {"CSV Files (*.csv)"}); },
       "save_file 'Export to CSV' start='stats.csv' [CSV Files (*.csv)]",
       ""},
      {"open_file_chosen",
       {Answer::choose("/tmp/a.zip")},
       [] { return pick_open_file(nullptr, "Restore from Backup", {"Zip Files (*.zip)"}); },
       "open_file 'Restore from Backup' start='' [Zip Files (*.zip)]",
       "/tmp/a.zip"},
      {"open_files_chosen",
       {Answer::choose(QStringList{"/h/1.txt", "/h/2.zip"})},
       [] {
         // Joined with "|" to compare the whole list, including its order, as one text.
         return pick_open_files(nullptr, "Import Hand Files",
                                {"Hand histories (*.txt *.xml *.zip)", "All files (*)"})
             .join("|");
       },
       "open_files 'Import Hand Files' start='' [Hand histories (*.txt *.xml *.zip);;All files "
       "(*)]",
       "/h/1.txt|/h/2.zip"},
      {"folder_chosen_from_a_start",
       {Answer::choose("/backups")},
       [] { return pick_folder(nullptr, "Automatic Backups Folder", "/home/me/Dropbox"); },
       "folder 'Automatic Backups Folder' start='/home/me/Dropbox' []",
       "/backups"},
      {"folder_cancelled",
       {Answer::close()},
       [] { return pick_folder(nullptr, "Import Hand Folder"); },
       "folder 'Import Hand Folder' start='' []",
       ""},
      // Answers that do not fit are noted and count as closing.
      {"nothing_queued",
       {},
       [] { return yes_no(); },
       "question 'Rebuild Stats Database' 'Continue?' [Yes,No] default=",
       "no",
       1},
      {"no_such_button",
       {Answer::press("Maybe")},
       [] { return yes_no(); },
       "question 'Rebuild Stats Database' 'Continue?' [Yes,No] default=",
       "no",
       1},
      {"text_for_a_box",
       {Answer::enter("x")},
       [] { return yes_no(); },
       "question 'Rebuild Stats Database' 'Continue?' [Yes,No] default=",
       "no",
       1},
      {"path_for_a_prompt",
       {Answer::choose("/x")},
       [] { return ask_text(nullptr, "New Profile", "Profile name:").value_or("<cancelled>"); },
       "text 'New Profile' 'Profile name:' ''",
       "<cancelled>",
       1},
      {"press_for_a_picker",
       {Answer::press("OK")},
       [] { return pick_folder(nullptr, "Import Hand Folder"); },
       "folder 'Import Hand Folder' start='' []",
       "",
       1},
      {"two_paths_for_a_one_file_dialog",
       {Answer::choose(QStringList{"/a", "/b"})},
       [] { return pick_open_file(nullptr, "Restore from Backup", {"Zip Files (*.zip)"}); },
       "open_file 'Restore from Backup' start='' [Zip Files (*.zip)]",
       "/a",
       1},
  };
}

class QueuedAskerTest : public testing::TestWithParam<AskCase> {};

TEST_P(QueuedAskerTest, AnswersFromTheQueueAndRecordsTheQuestion) {
  const AskCase& c = GetParam();
  // From here on asker() returns this object, so it has to exist before c.ask() runs.
  QueuedAsker fake;
  for (const Answer& answer : c.answers) fake.queue(answer);
  EXPECT_EQ(c.ask(), c.result);
  // Stops the test before front() is called on an empty list.
  ASSERT_EQ(fake.asked().size(), 1u);
  EXPECT_EQ(describe(fake.asked().front()), c.asked);
  // The noted problems are printed on a mismatch, since the number alone would not say which
  // answer did not fit.
  EXPECT_EQ(fake.problems().size(), c.problems) << fake.problems().join("\n").toStdString();
  // An answer that does not fit is used up too, so the queue must be empty in the misfit rows as
  // well.
  EXPECT_EQ(fake.pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(Asker, QueuedAskerTest, testing::ValuesIn(ask_cases()),
                         [](const testing::TestParamInfo<AskCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(QueuedAskerLifetime, AnswersInOrderRecordsTheParentAndHandsBackThePreviousAsker) {
  // Remembered to check at the end that the outermost fake puts back exactly what it found.
  Asker* const qt = &asker();
  QWidget window;
  {
    QueuedAsker outer;
    {
      // Nested fakes behave like a stack: the newest one answers, and its destruction brings back
      // the one before it. Scopes give the required reverse order of destruction.
      QueuedAsker inner;
      EXPECT_EQ(&asker(), &inner);
      // queue() can be chained, and the answers are used first in, first out.
      inner.queue(Answer::press("Yes")).queue(Answer::press("No")).queue(Answer::close());
      EXPECT_EQ(ask_question(&window, "one", ""), StandardButton::yes);
      EXPECT_EQ(ask_question(nullptr, "two", ""), StandardButton::no);
      // Two of the three answers are used; the close stays in the queue and goes away with inner.
      EXPECT_EQ(inner.pending(), 1);
      ASSERT_EQ(inner.asked().size(), 2u);
      EXPECT_EQ(inner.asked()[0].parent.data(), &window);
      EXPECT_EQ(inner.asked()[1].parent.data(), nullptr);
      EXPECT_EQ(inner.asked()[1].title(), "two");
    }
    EXPECT_EQ(&asker(), &outer);
    // The questions put to inner were not passed on to the fake beneath it.
    EXPECT_TRUE(outer.asked().empty());
  }
  EXPECT_EQ(&asker(), qt);
}

TEST(CrashBox, IsACriticalBoxTitledWithTheProgramNameNamingTheLog) {
  QueuedAsker fake;
  fake.queue(Answer::press("OK"));
  show_crash_box();
  ASSERT_EQ(fake.asked().size(), 1u);
  const Asked& asked = fake.asked().front();
  EXPECT_EQ(asked.message.icon, BoxIcon::critical);
  EXPECT_EQ(asked.title(), "Quillrake");
  // Taken from the function that supplies the text, so rewording the message needs no change here.
  EXPECT_EQ(asked.message.text, QString::fromStdString(config::crash_message_text()));
  EXPECT_EQ(asked.parent.data(), nullptr);
  EXPECT_TRUE(fake.problems().isEmpty());
}

// Acts on the next modal dialog once it is up, from the event loop its exec() runs; a dialog
// the action leaves open is closed, so that a failing test cannot hang.
class WhenModal {
 public:
  // The dialog call blocks until the dialog closes, so this object must be created before it and
  // outlive it. It acts on one dialog; a second dialog needs a second object.
  explicit WhenModal(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    // Polls every 5 ms, because the dialog does not exist yet when the timer starts.
    timer_.setInterval(5);
    // The lambda uses this without a context object, which holds up because the timer is a member
    // and its connection ends with it.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // Not up yet, so the timer keeps running and looks again.
      if (modal == nullptr || !modal->isVisible()) return;
      // Stopped before acting: the action may process events, and another timeout would then run
      // it a second time on the same dialog.
      timer_.stop();
      act_(modal);
      // Queued with the dialog as context, so it is dropped if the action closed the dialog and it
      // has been destroyed by then. Otherwise it runs in the dialog's event loop after the action
      // has returned.
      QTimer::singleShot(0, modal, [this, modal] {
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) {
          left_open_ = true;
          // Ends the exec() that the test is blocked in, so the test goes on and can report the
          // failure.
          dialog->done(QDialog::Rejected);
        }
      });
    });
    timer_.start();
  }
  bool left_open() const { return left_open_; }

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
  // Set by the forced close alone, which lets a test tell it from a dialog that its own action
  // closed.
  bool left_open_ = false;
};

struct EscapeCase {
  const char* name;
  std::vector<BoxButton> buttons;
  // Index into buttons of the one that Esc presses, or -1 where Esc has no effect.
  int escape;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class QtBoxEscapeTest : public testing::TestWithParam<EscapeCase> {};

// The rule the test asker applies is the one Qt's own box applies to Esc.
TEST_P(QtBoxEscapeTest, EscapeAnswersTheButtonQtPicks) {
  const EscapeCase& c = GetParam();
  MessageBoxRequest request;
  request.title = "Escape";
  request.buttons = c.buttons;
  // The rule is checked by itself first, so a failure shows whether the rule or the real box is
  // off.
  EXPECT_EQ(escape_button(request), c.escape);

  bool still_open_after_escape = false;
  WhenModal act([&](QWidget* modal) {
    QTest::keyClick(modal, Qt::Key_Escape);
    // keyClick() delivers the key before it returns, so the visibility already shows whether Esc
    // closed the box.
    still_open_after_escape = modal->isVisible();
    // A box without an escape button stays up; press its first button.
    if (still_open_after_escape) modal->findChildren<QPushButton*>().front()->click();
  });
  // Blocks in the box's event loop, and the action above runs during this call.
  const int pressed = asker().message(nullptr, request);
  EXPECT_FALSE(act.left_open());
  EXPECT_EQ(still_open_after_escape, c.escape < 0);
  if (c.escape >= 0) {
    EXPECT_EQ(pressed, c.escape);
  } else {
    // The order of the child buttons need not be that of the request, so any valid index is
    // accepted.
    EXPECT_GE(pressed, 0);
  }
}

// A single button answers Esc whatever its role, which gives 0 for ok_only. With several, Cancel
// wins over No, hence 2 for yes_no_cancel. Two reject roles leave no unique choice, so the answer
// is -1, just as when no button has a fitting role.
INSTANTIATE_TEST_SUITE_P(
    Asker, QtBoxEscapeTest,
    testing::Values(
        EscapeCase{"ok_only", {BoxButton::of(StandardButton::ok)}, 0},
        EscapeCase{
            "yes_no", {BoxButton::of(StandardButton::yes), BoxButton::of(StandardButton::no)}, 1},
        EscapeCase{"yes_no_cancel",
                   {BoxButton::of(StandardButton::yes), BoxButton::of(StandardButton::no),
                    BoxButton::of(StandardButton::cancel)},
                   2},
        EscapeCase{"accept_reject", ANALYSE_BUTTONS, 1},
        EscapeCase{"yes_role_no_role", ALIAS_BUTTONS, 1},
        EscapeCase{"action_accept", REPORT_BUTTONS, -1},
        EscapeCase{"two_reject_roles",
                   {BoxButton::custom("A", ButtonRole::reject),
                    BoxButton::custom("B", ButtonRole::reject)},
                   -1}),
    [](const testing::TestParamInfo<EscapeCase>& param) { return std::string(param.param.name); });

TEST(QtAsker, ABoxShowsPlainTextItsButtonsAndDefaultAndReportsThePressedOne) {
  MessageBoxRequest request;
  request.icon = BoxIcon::warning;
  request.title = "Restore from Backup";
  // Contains tags, a backslash and an ampersand, which must all reach the box unchanged and be
  // shown as they are.
  request.text = "<b>C:\\hands</b> & more";
  request.buttons = {BoxButton::of(StandardButton::yes), BoxButton::of(StandardButton::no),
                     BoxButton::custom("Report a Bug...", ButtonRole::action)};
  request.default_button = 1;

  // Filled while the box is up and compared after the call has returned.
  QString title, text, default_text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenModal act([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A failed ASSERT leaves the lambda alone; the box then stays open and WhenModal closes it.
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    format = box->textFormat();
    icon = box->icon();
    if (box->defaultButton() != nullptr) default_text = box->defaultButton()->text();
    for (QAbstractButton* button : box->buttons()) {
      // Looked up by its text, because buttons() need not follow the order of the request.
      if (button->text() == "Report a Bug...") button->click();
    }
  });
  // "Report a Bug..." is the third entry of request.buttons, hence index 2, wherever the platform
  // places it in the box.
  EXPECT_EQ(asker().message(nullptr, request), 2);
  EXPECT_FALSE(act.left_open());
  EXPECT_EQ(title, "Restore from Backup");
  EXPECT_EQ(text, request.text);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(icon, QMessageBox::Warning);
  // Some styles put a mnemonic into the label, such as "&No", so the ampersand is removed before
  // comparing.
  EXPECT_EQ(default_text.remove('&'), "No");
}

TEST(QtAsker, ATextPromptReturnsWhatWasTypedOrNothingWhenCancelled) {
  WhenModal type([](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "New Profile");
    EXPECT_EQ(dialog->labelText(), "Profile name:");
    EXPECT_EQ(dialog->textValue(), "start");
    // Writes into the dialog's own line edit, so the entered text takes the same way back as typed
    // text.
    dialog->findChild<QLineEdit*>()->setText("Evening games");
    dialog->accept();
  });
  EXPECT_EQ(ask_text(nullptr, "New Profile", "Profile name:", "start"), "Evening games");
  EXPECT_FALSE(type.left_open());

  // The first object's timer stopped when it acted, so it does not interfere with this second
  // dialog.
  WhenModal cancel([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  // Cancelling gives no value, which stays distinct from accepting an empty text.
  EXPECT_EQ(ask_text(nullptr, "New Profile", "Profile name:"), std::nullopt);
}

TEST(QtAsker, ASaveDialogProposesTheNameWithItsFilterAndReturnsTheChoice) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString suggested = dir.filePath("Quillrake Backup 2024-05-01.zip");
  const QString chosen = dir.filePath("mine.zip");
  QString title, selected;
  QStringList filters;
  WhenModal choose([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    // value(0) yields an empty string when nothing is selected, where at(0) would be out of range.
    selected = dialog->selectedFiles().value(0);
    dialog->selectFile(chosen);
    // QFileDialog declares accept() as protected, so it is called through QDialog, where it is
    // public. Being virtual, it still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(pick_save_file(nullptr, "Backup My Data", suggested, {"Zip Files (*.zip)"}), chosen);
  EXPECT_FALSE(choose.left_open());
  EXPECT_EQ(title, "Backup My Data");
  EXPECT_EQ(filters, QStringList{"Zip Files (*.zip)"});
  EXPECT_EQ(selected, suggested);

  WhenModal cancel([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  // A cancelled picker returns an empty path, unlike the text prompt, which returns no value.
  EXPECT_EQ(pick_save_file(nullptr, "Backup My Data", suggested, {"Zip Files (*.zip)"}), "");
}

}  // namespace
}  // namespace quillrake::ui::kit
