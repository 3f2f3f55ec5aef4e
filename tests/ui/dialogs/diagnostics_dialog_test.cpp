/*
 * Drives the diagnostics dialog against a real database file, with prompts, program launches, link
 * opening and the clock replaced by test doubles. Each test queues the answers it needs, acts on
 * the dialog, then compares what was asked, launched and opened. Bundle building runs on a worker,
 * so those tests spin the event loop until the dialog is no longer building before they look at
 * results. The last tests cover the mail link by itself, down to the percent-encoding of single
 * characters.
 */
#include "ui/dialogs/diagnostics_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/paths.h"
#include "config/version.h"
#include "database/poker_database.h"
#include "database/support_bundle.h"
#include "dialog_fixture.h"
#include "fixed_clock.h"
#include "ui/kit/desktop_open.h"
#include "zip_entries.h"

namespace quillrake::ui::dialogs {
namespace {

namespace fs = std::filesystem;

// Upper limit for waiting on a bundle; qWaitFor returns as soon as its condition holds, so a
// normal run doesn't take this long.
constexpr int LIMIT_MS = 20000;

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

// Creates missing parent folders and replaces an existing file. Binary mode keeps the size on disk
// equal to the number of bytes given, which the size test relies on.
void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The profile's database with `hands` bare hand rows, a recording launcher and link opener, and a
// clock at 2026-03-05 14:07.
class DiagnosticsDialogTest : public test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    clock = std::make_unique<test::FixedClock>("2026-03-05T14:07:00");
    db = std::make_unique<database::PokerDatabase>((data() / "qv_poker.db").string());
    // Program and arguments are recorded as one list with the program first, so a path that was
    // split at a space would show up as extra items.
    kit::set_program_launcher([this](const QString& program, const QStringList& arguments) {
      launched.push_back(QStringList{program} + arguments);
      // Read at each launch, so a test can make launching fail after the dialog is already open.
      return launch_works;
    });
    kit::set_url_opener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // Both callbacks capture this fixture and must be gone before it is destroyed.
    kit::set_program_launcher({});
    kit::set_url_opener({});
    db->close();
    db.reset();
    clock.reset();
    DialogTest::TearDown();
  }
  // Counts from 0 to n - 1 in a recursive query; n = 3 gives the ids h0-3, h1-3 and h2-3. The
  // suffix keeps batches of different sizes apart, but two calls with the same n repeat their ids.
  // Pass at least 1, since the starting row is produced even for 0.
  void add_hands(int n) {
    db->conn.execute(
        "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < ?) "
        "INSERT INTO hands (hand_id, source, played_at) SELECT 'h' || i || '-' || ?, 'ggpoker', "
        "'2026-01-01T10:00:00' FROM k",
        n, n);
  }
  // Finds a button by its exact visible text, so a changed caption has to be changed in the tests
  // too. A miss is recorded as a failure that names the text.
  static QPushButton* button(QDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  // Gathers the text of every label below the dialog, letting tests look for a line without
  // knowing its place in the layout.
  static QStringList label_texts(QDialog& dialog) {
    QStringList out;
    for (QLabel* l : dialog.findChildren<QLabel*>()) out << l->text();
    return out;
  }

  std::unique_ptr<test::FixedClock> clock;
  // Dialogs are built on a reference to this. They are locals of the test bodies, so they are gone
  // before TearDown resets it.
  std::unique_ptr<database::PokerDatabase> db;
  std::vector<QStringList> launched;
  std::vector<QUrl> opened;
  bool launch_works = true;
};

TEST_F(DiagnosticsDialogTest, ShowsFiguresReadOnceAsItOpens) {
  // Four digits are needed to see the thousands separator in "1,234".
  add_hands(1234);
  DiagnosticsDialog dialog(*db);
  EXPECT_EQ(dialog.windowTitle(), "Database & Diagnostics");
  EXPECT_EQ(dialog.width(), 580);
  EXPECT_GE(dialog.height(), 320);
  EXPECT_EQ(dialog.hands_label()->text(), "Hands in database: 1,234");
  const QString db_path = qpath(data() / "qv_poker.db");
  const QString log_path = qpath(data() / "qv_poker.log");
  const QStringList labels = label_texts(dialog);
  EXPECT_TRUE(labels.contains("Database file:  " + db_path)) << labels.join('|').toStdString();
  EXPECT_TRUE(labels.contains("Log file:  " + log_path));
  EXPECT_TRUE(
      labels.contains("Exchange rates as of:  2026-09-04  (fixed snapshot — see core/currency)"));
  EXPECT_FALSE(dialog.view_log_button()->isEnabled());  // no log file yet

  add_hands(1);  // read once: the dialog keeps what it found
  // The real file's size isn't fixed, so it is read off the label and the summary is checked to
  // repeat the same figure.
  const QString size = dialog.size_label()->text().mid(QStringLiteral("Database size: ").size());
  // The whole text is compared, which pins the order of the lines; the count still reads 1,234
  // although a row was added since.
  EXPECT_EQ(dialog.diagnostic_text(),
            QStringList({"Quillrake " + QString::fromUtf8(config::APP_VERSION.data()),
                         "OS: " + QString::fromStdString(database::os_description()),
                         "Hands in database: 1,234", "Database size: " + size,
                         "Database file: " + db_path, "Log file: " + log_path,
                         "Exchange rates as of: 2026-09-04"})
                .join('\n'));
  EXPECT_TRUE(size.endsWith(" MB"));

  button(dialog, "Copy Diagnostic Info")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), dialog.diagnostic_text());
}

TEST_F(DiagnosticsDialogTest, TheDialogCountsMebibytesWhereTheSummaryCountsMegabytes) {
  // A database file of exactly 3,000,000 bytes in the profile folder; the window's connection
  // lies elsewhere.
  db->close();
  db = std::make_unique<database::PokerDatabase>((home() / "other.db").string());
  // 3,000,000 / 1,048,576 is 2.86, shown as 2.9, while 3,000,000 / 1,000,000 gives the 3.0 of the
  // summary. Filler bytes will do, as the open connection uses the other file.
  write_file(data() / "qv_poker.db", std::string(3'000'000, 'x'));
  DiagnosticsDialog dialog(*db);
  EXPECT_EQ(dialog.size_label()->text(), "Database size: 2.9 MB");
  // The line feeds on both sides make this match a complete line and not part of one.
  EXPECT_TRUE(dialog.diagnostic_text().contains("\nDatabase size: 2.9 MB\n"));
  database::SupportBundleSource source;
  source.conn = &db->conn;
  source.data_dir = data();
  source.log_path = data() / "qv_poker.log";
  EXPECT_NE(database::support_summary(source).find("\nDatabase size: 3.0 MB\n"), std::string::npos);
}

TEST_F(DiagnosticsDialogTest, DataFolderAndLogOpenThroughXdgOpenWithThePathAsOneArgument) {
  // The log must exist before the dialog is built; without it the button is disabled, as the first
  // test shows.
  write_file(data() / "qv_poker.log", "a line\n");
  DiagnosticsDialog dialog(*db);
  ASSERT_TRUE(dialog.view_log_button()->isEnabled());
  button(dialog, "Open Data Folder")->click();
  dialog.view_log_button()->click();
  EXPECT_EQ(launched, (std::vector<QStringList>{{"xdg-open", qpath(data())},
                                                {"xdg-open", qpath(data() / "qv_poker.log")}}));

  launch_works = false;
  // Answers are queued ahead of the click, because the message box asks for one while the click is
  // being handled.
  asker->queue(kit::Answer::press(kit::StandardButton::ok));
  button(dialog, "Open Data Folder")->click();
  EXPECT_EQ(box_texts(), QStringList{"Database & Diagnostics: Couldn't open the data folder:\n" +
                                     qpath(data())});
}

TEST_F(DiagnosticsDialogTest, ACancelledSaveBuildsNothing) {
  DiagnosticsDialog dialog(*db);
  // Closing the file prompt stands for the user cancelling it.
  asker->queue(kit::Answer::close());
  button(dialog, "Create Support Bundle...")->click();
  // Stops the test if nothing was asked, since the next line indexes the first request.
  ASSERT_EQ(asker->asked().size(), 1u);
  const kit::FileRequest& asked = asker->asked()[0].file;
  EXPECT_EQ(asked.kind, kit::FileKind::save_file);
  EXPECT_EQ(asked.title, "Create Support Bundle");
  EXPECT_EQ(asked.start, qpath(database::default_bundle_path(config::APP_VERSION)));
  // Date and time come from the fixture's fixed clock: 14:07 becomes 1407.
  EXPECT_TRUE(asked.start.endsWith(" 2026-03-05 1407.zip")) << asked.start.toStdString();
  EXPECT_EQ(asked.filters, QStringList{"Zip Files (*.zip)"});
  EXPECT_FALSE(dialog.building());
  EXPECT_FALSE(dialog.has_running_workers());
  EXPECT_TRUE(launched.empty());
}

TEST_F(DiagnosticsDialogTest, ABundleIsBuiltBehindABusyNoteThenRevealedAndMailed) {
  add_hands(3);
  write_file(data() / "qv_poker.log", "logged\n");
  const fs::path dest = home() / "out" / "Quillrake Support.zip";
  // The destination folder has to be there already; saving into a missing one is the failure case
  // tested further down.
  fs::create_directories(dest.parent_path());
  // Answers are used in the order queued: first the save path, then Yes to the offer of an email.
  asker->queue(kit::Answer::choose(qpath(dest)));
  asker->queue(kit::Answer::press(kit::StandardButton::yes));
  DiagnosticsDialog dialog(*db);
  dialog.show();
  // The note's height means something only once the window has been laid out on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QLabel* note_label = dialog.note_label();
  EXPECT_GE(note_label->height(), note_label->heightForWidth(note_label->width()));  // not cut
  // Kept to check later that the busy text gives way to the original note.
  const QString note = note_label->text();
  for (const char* named : {"counts", "sizes", "folders", "player name", "aliases",
                            "usage-ping id removed", "logs", "Never hands or the database"}) {
    EXPECT_TRUE(note.contains(QString::fromUtf8(named))) << named;
  }

  button(dialog, "Create Support Bundle...")->click();
  // Until the worker's answer is handled the dialog shows it is busy and stays open.
  EXPECT_TRUE(dialog.building());
  EXPECT_EQ(dialog.note_label()->text(), "Building the support bundle…");
  EXPECT_FALSE(dialog.bundle_button()->isEnabled());
  EXPECT_FALSE(dialog.ok_button()->isEnabled());
  // Rejecting during a build must leave the dialog open, so that it is still there to receive the
  // worker's answer.
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());

  // Waiting this way keeps the event loop running, which the worker's answer needs in order to be
  // handled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.building(); }, LIMIT_MS));
  EXPECT_EQ(dialog.note_label()->text(), note);
  EXPECT_TRUE(dialog.ok_button()->isEnabled());
  const std::vector<test::ZipEntry> entries = test::read_zip_entries(dest);
  // The checks below index into the entries, so a wrong count ends the test here.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].name, "logs/qv_poker.log");
  // The three rows from add_hands carry the source ggpoker and appear in the bundle as a count.
  EXPECT_NE(entries[0].bytes.find("  ggpoker cash: 3 hands"), std::string::npos);

  // The folder is launched, not the zip itself, and only once.
  EXPECT_EQ(launched, (std::vector<QStringList>{{"xdg-open", qpath(dest.parent_path())}}));
  ASSERT_EQ(asker->asked().size(), 2u);
  EXPECT_EQ(asker->asked()[1].title(), "Support Bundle");
  EXPECT_EQ(asker->asked()[1].message.text,
            "Saved to:\n" + qpath(dest) +
                "\n\nIt's open in File Explorer — attach it to your email. Open an email to "
                "support now?");
  EXPECT_EQ(asker->asked()[1].button_labels(), (QStringList{"Yes", "No"}));
  ASSERT_EQ(opened.size(), 1u);
  // Compared in encoded form, since a decoded URL would hide differences in escaping. The link
  // names the bundle by file name alone, without its folder.
  EXPECT_EQ(opened[0].toEncoded(),
            DiagnosticsDialog::support_mail_link("Quillrake Support.zip").toLatin1());
  // Once building is over the dialog closes normally again.
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DiagnosticsDialogTest, NoMailWithoutAYes) {
  const fs::path dest = home() / "b.zip";
  asker->queue(kit::Answer::choose(qpath(dest)));
  asker->queue(kit::Answer::press(kit::StandardButton::no));
  DiagnosticsDialog dialog(*db);
  // Called directly, without the button; the queued answers serve the prompts just the same.
  dialog.create_support_bundle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.building(); }, LIMIT_MS));
  EXPECT_TRUE(fs::exists(dest));
  // Declining the email still leaves the saved bundle revealed in its folder.
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_TRUE(opened.empty());
}

TEST_F(DiagnosticsDialogTest, AFailingDestinationWarnsAndRevealsNothing) {
  // The parent folder is deliberately never created, which makes writing the zip fail.
  const fs::path dest = home() / "no such folder" / "b.zip";
  asker->queue(kit::Answer::choose(qpath(dest)));
  asker->queue(kit::Answer::press(kit::StandardButton::ok));
  DiagnosticsDialog dialog(*db);
  dialog.create_support_bundle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.building(); }, LIMIT_MS));
  const QStringList boxes = box_texts();
  // Just the warning counts here; the save prompt before it is a file request and isn't among the
  // box texts.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("Support Bundle: Couldn't create the support bundle:\n"))
      << boxes[0].toStdString();
  // Anything longer than the fixed wording means that a reason follows it.
  EXPECT_GT(boxes[0].size(),
            QStringLiteral("Support Bundle: Couldn't create the support bundle:\n").size());
  EXPECT_EQ(asker->asked()[1].message.icon, kit::BoxIcon::warning);
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(opened.empty());
  // A failed build must not create the missing folder as a side effect.
  EXPECT_FALSE(fs::exists(dest.parent_path()));
}

TEST(SupportMailLink, NamesTheVersionAndTheBundleInEncodedText) {
  const QString version = QString::fromUtf8(config::APP_VERSION.data());
  // The version is put into the expected text unencoded, so this holds only while it consists of
  // characters that need no escaping. The three %0A in a row are the line feeds that leave room
  // for the user's answer above the attachment line.
  EXPECT_EQ(DiagnosticsDialog::support_mail_link("Quillrake Support 1.0 2026-03-05 1407.zip"),
            "mailto:" + QString::fromUtf8(config::SUPPORT_EMAIL.data()) + "?subject=Quillrake%20" +
                version +
                "%20support&body=What%20happened%2C%20and%20what%20did%20you%20expect%3F%0A%0A%0A"
                "%28Please%20attach%3A%20Quillrake%20Support%201.0%202026-03-05%201407.zip%29");
}

struct EncodingCase {
  const char* name;
  const char* text;
  const char* encoded;
};

// Failure output shows the case name, which may contain spaces because it isn't used as the test's
// own name.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class MailEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// The same text goes in as subject and as body, so one expected string checks that both are
// encoded alike.
TEST_P(MailEncodingTest, LeavesOnlyUnreservedCharactersAndSlash) {
  const QString text = QString::fromUtf8(GetParam().text);
  EXPECT_EQ(
      kit::mail_link("a@b.c", text, text),
      QStringLiteral("mailto:a@b.c?subject=") + GetParam().encoded + "&body=" + GetParam().encoded);
}

// Escaping works on UTF-8 bytes, not characters: "ë" becomes the two bytes %C3%AB and "€" the
// three bytes %E2%82%AC. A slash stays as it is while colon and backslash are escaped, so
// "C:/logs/x" becomes "C%3A/logs/x". Escaping "&", "=" and "#" keeps text from ending a field or
// the query early.
INSTANTIATE_TEST_SUITE_P(Characters, MailEncodingTest,
                         ::testing::Values(EncodingCase{"space", "a b", "a%20b"},
                                           EncodingCase{"line feed", "a\nb", "a%0Ab"},
                                           EncodingCase{"slash kept", "C:/logs/x", "C%3A/logs/x"},
                                           EncodingCase{"unreserved kept", "Az09-._~", "Az09-._~"},
                                           EncodingCase{"query characters", "&=?#+%",
                                                        "%26%3D%3F%23%2B%25"},
                                           EncodingCase{"non-ASCII as UTF-8 bytes", "Zoë — €",
                                                        "Zo%C3%AB%20%E2%80%94%20%E2%82%AC"},
                                           EncodingCase{"backslash", "C:\\x", "C%3A%5Cx"}));

}  // namespace
}  // namespace quillrake::ui::dialogs
