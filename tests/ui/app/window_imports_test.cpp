// The steps the imports share: the new-identity question, the daily backup and its folder, the
// summary text, the problem-report mail and the ongoing notices.
#include "ui/app/window_imports.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/data_home.h"
#include "config/logging.h"
#include "config/profiles.h"
#include "config/settings.h"
#include "config/version.h"
#include "core/parsers/demo_hands.h"
#include "database/backup.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "fixed_clock.h"
#include "progress_boxes.h"
#include "test_paths.h"
#include "ui/app/periods.h"
#include "ui/kit/queued_asker.h"

namespace quillrake::ui::app {
namespace {

namespace fs = std::filesystem;

// A fresh data folder, a test asker that must answer every question and a link opener that
// only records.
class ImportStepsTest : public test::DataHomeTest {
 protected:
  // The base class goes first, so that logging starts with the test's data folder in place. The
  // names already asked about last as long as the process; unless they are forgotten here, a "Not
  // now" in one test would silence the question in the next.
  void SetUp() override {
    DataHomeTest::SetUp();
    config::configure_logging();
    detail::forget_prompted_identity_candidates();
    asker = std::make_unique<kit::QueuedAsker>();
    set_url_opener([this](const QUrl& url) {
      opened.push_back(url);
      // Read at each call, so a test can switch the mail program on or off between two links. The
      // link is recorded either way.
      return mail_program;
    });
  }
  void TearDown() override {
    // The opener captured this fixture, so it has to go before the fixture does.
    set_url_opener({});
    EXPECT_TRUE(asker->problems().isEmpty()) << asker->problems().join("; ").toStdString();
    // An answer that was queued but not used fails the test, so a test queues exactly as many
    // answers as it expects questions.
    EXPECT_EQ(asker->pending(), 0);
    asker.reset();
    detail::forget_prompted_identity_candidates();
    DataHomeTest::TearDown();
  }
  QStringList titles() const {
    QStringList out;
    for (const kit::Asked& a : asker->asked()) out << a.title();
    return out;
  }
  std::string log_text() const {
    const fs::path log = data() / "qv_poker.log";
    // Without a log file the text is empty, so a search in it simply finds nothing.
    return fs::exists(log) ? quillrake::test::read_file(log) : std::string();
  }

  std::unique_ptr<kit::QueuedAsker> asker;
  std::vector<QUrl> opened;
  bool mail_program = true;  ///< whether a mail program takes the links opened
};

// `n` hands of `source`, the first `with_hero` seating the hero and the first `with_candidate`
// seating the candidate; every hand has a stranger of its own too.
std::vector<models::Hand> batch(const std::string& source, int n, int with_hero, int with_candidate,
                                const std::string& hero, const std::string& candidate) {
  std::vector<models::Hand> out;
  // Both counts start at hand 0, so the two players share the low-numbered hands. With n = 20, 16
  // for the hero and 20 for the candidate, hands 0 to 15 seat both and 16 to 19 only the
  // candidate.
  for (int i = 0; i < n; ++i) {
    models::Hand h;
    // Ids repeat between two calls with the same source: both begin with "ggpoker0", for example.
    h.hand_id = source + std::to_string(i);
    h.source = source;
    if (i < with_hero) h.players.push_back({hero, 1, 10.0, {}});
    if (i < with_candidate) h.players.push_back({candidate, 2, 10.0, {}});
    // The number makes each stranger appear in one hand only, so none of them can look like the
    // main player of a large batch.
    h.players.push_back({"stranger" + std::to_string(i), 3, 10.0, {}});
    out.push_back(std::move(h));
  }
  return out;
}

// The two counts go to `batch` as they are; `asked` is whether the question must appear for that
// mix.
struct IdentityCase {
  const char* name;
  const char* source;
  int hands;
  int with_hero;
  int with_candidate;
  const char* candidate;
  bool asked;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

// The fixture is not parameterised itself, so the parameter interface is added as a second base.
class IdentityQuestion : public ImportStepsTest,
                         public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityQuestion, AsksOnlyAboutALargeEnoughClearCase) {
  const IdentityCase& c = GetParam();
  // Queued only where a question is due. In the silent cases a leftover answer would fail
  // TearDown, and in all cases a surprise question finds no answer waiting.
  if (c.asked) asker->queue(kit::Answer::press(QStringLiteral("Not now")));
  maybe_prompt_new_identity_alias(
      batch(c.source, c.hands, c.with_hero, c.with_candidate, "Alice", c.candidate), "Alice");
  // Has to be an ASSERT: the code below takes the front of the list, which must not be empty.
  ASSERT_EQ(static_cast<int>(asker->asked().size()), c.asked ? 1 : 0);
  if (!c.asked) return;
  const kit::Asked& box = asker->asked().front();
  EXPECT_EQ(box.title(), QStringLiteral("New player identity detected"));
  EXPECT_EQ(box.button_labels(),
            (QStringList{QStringLiteral("Yes, add it"), QStringLiteral("Not now")}));
  // Only the ending is compared, because the explanation before it differs between GGPoker and the
  // other sites.
  EXPECT_TRUE(box.message.text.endsWith(QStringLiteral("\n\nAdd \"") +
                                        QString::fromUtf8(c.candidate) +
                                        QStringLiteral("\" as an alias for Alice now, so these "
                                                       "hands are counted correctly from the "
                                                       "start?")));
  // "Not now" must leave the settings as they were.
  EXPECT_TRUE(config::get_hero_aliases().empty());
}

// The cases sit on both sides of each limit. 19 hands are too few and 20 are enough. The hero in
// 16 of 20 (80%) keeps it silent, in 15 (75%) does not. The candidate needs 16 of 20; 15 are too
// few. In the last case each stranger has one hand of 20, so nobody stands out.
INSTANTIATE_TEST_SUITE_P(
    Edges, IdentityQuestion,
    ::testing::Values(
        IdentityCase{"nineteen_hands", "ggpoker", 19, 0, 19, "Hero", false},
        IdentityCase{"twenty_hands", "ggpoker", 20, 0, 20, "Hero", true},
        IdentityCase{"hero_in_exactly_80_percent", "ggpoker", 20, 16, 20, "Hero", false},
        IdentityCase{"hero_in_75_percent", "ggpoker", 20, 15, 20, "Hero", true},
        IdentityCase{"candidate_in_exactly_80_percent", "pokerstars", 20, 0, 16, "Bob", true},
        IdentityCase{"candidate_in_75_percent", "pokerstars", 20, 0, 15, "Bob", false},
        IdentityCase{"nobody_in_most_hands", "ggpoker", 20, 0, 0, "stranger0", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ImportStepsTest, ThirtyGgPokerHeroHandsAskOnceWithTheSitesLabellingAndNotAfterNotNow) {
  const auto hands = batch("ggpoker", 30, 0, 30, "Alice", "Hero");
  asker->queue(kit::Answer::press(QStringLiteral("Not now")));
  maybe_prompt_new_identity_alias(hands, "Alice");
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(asker->asked().front().message.text,
            QStringLiteral(
                "GGPoker hand histories always label your own seat as \"Hero\" rather than your "
                "real GGPoker username, so Quillrake can't tell on its own that these hands are "
                "yours (Alice's) unless it's told.\n\nAdd \"Hero\" as an alias for Alice now, so "
                "these hands are counted correctly from the start?"));
  // Declined, the name is not asked about again while the process runs.
  maybe_prompt_new_identity_alias(hands, "Alice");
  // No second answer was queued, so another question would show up both in this count and in the
  // asker's own checks.
  EXPECT_EQ(asker->asked().size(), 1u);
}

TEST_F(ImportStepsTest, AnotherSitesNameGetsTheOtherExplanation) {
  asker->queue(kit::Answer::press(QStringLiteral("Not now")));
  // 25 hands, all with Bobby and none with Alice, are well inside the limits, so this test depends
  // on the wording alone.
  maybe_prompt_new_identity_alias(batch("ipoker", 25, 0, 25, "Alice", "Bobby"), "Alice");
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_TRUE(asker->asked().front().message.text.startsWith(QStringLiteral(
      "These hands are mostly played by \"Bobby\" — if that's you under a different username "
      "on another site, Quillrake can't tell on its own that it's the same person as Alice "
      "unless it's told.")));
}

TEST_F(ImportStepsTest, AnAcceptedAliasIsFoldedAndCountsAsKnownForTheNextSources) {
  // Two sources whose hands seat the same other name: the second is not asked about.
  auto hands = batch("ggpoker", 20, 0, 20, "Alice", "Hero");
  auto more = batch("coinpoker", 20, 0, 20, "Alice", "Hero");
  for (auto& h : more) h.hand_id = "coin" + h.hand_id;
  hands.insert(hands.end(), more.begin(), more.end());
  // Pounds and winnings under the other name let one value show both later steps: the renaming of
  // the player and the conversion of the money.
  for (auto& h : hands) {
    h.currency = "£";
    h.winnings.set("Hero", 1.0);
  }
  // A single answer for two sources: the alias accepted for the first must already count when the
  // second is looked at, or a second question would come up without an answer.
  asker->queue(kit::Answer::press(QStringLiteral("Yes, add it")));
  prepare_new_hands(hands, "Alice");
  EXPECT_EQ(asker->asked().size(), 1u);
  EXPECT_EQ(config::get_hero_aliases(), (config::StringList{"Hero"}));
  // The alias folding read the alias added a moment before; then the money became dollars.
  EXPECT_EQ(hands.front().players.front().name, "Alice");
  // The 1.0 stored under "Hero" is now found under "Alice", and as 1.3524 dollars for one pound.
  // Had the winnings kept their old key, the amount would not be here.
  EXPECT_DOUBLE_EQ(hands.front().winnings.get("Alice"), 1.3524);
  EXPECT_EQ(hands.front().currency, "$");
}

// The first four values after the name are the arguments of `import_summary` in their order;
// `text` is the complete message expected.
struct SummaryCase {
  const char* name;
  int files;
  long long fresh;
  long long already;
  ScanProblems problems;
  const char* text;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// The summary is made from its arguments alone, so these cases need no data folder and no asker.
class ImportSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(ImportSummary, SaysWhatThePickedImportDid) {
  const SummaryCase& c = GetParam();
  // The whole text is compared, so the blank lines between paragraphs and the singular and plural
  // forms count too.
  EXPECT_EQ(import_summary(c.files, c.fresh, c.already, c.problems).toStdString(), c.text);
}

// A problem path without a hand part counts as a whole file, one with "#7" or "#chunk#0" as a
// hand. The sentence that no file held recognisable hands comes only when nothing is new, already
// stored or failed: "whole_files" and "all_already_stored" also import 0 hands but leave it out.
INSTANTIATE_TEST_SUITE_P(
    Texts, ImportSummary,
    ::testing::Values(
        SummaryCase{"no_file",
                    0,
                    0,
                    0,
                    {},
                    "No hand history files found there. Quillrake reads .txt and .xml hand "
                    "histories, folders of them, and .zip downloads."},
        SummaryCase{"one_of_each",
                    1,
                    1,
                    1,
                    {},
                    "Imported 1 new hand from 1 file.\n\n1 hand was already in your database and "
                    "was skipped."},
        // Problems count the hands that failed and the files they are in, not the pairs.
        SummaryCase{"grouped_numbers_and_problems",
                    1200,
                    12345,
                    2000,
                    {{"/h/a.txt#11", "x"}, {"/h/a.txt#12", "x"}, {"/h/b.txt#chunk#0", "y"}},
                    "Imported 12,345 new hands from 1,200 files.\n\n2,000 hands were already in "
                    "your database and were skipped.\n\n3 hands in 2 files couldn't be read. "
                    "The details are in the log (Tools > Database & Diagnostics > View Log "
                    "File)."},
        SummaryCase{"whole_files",
                    3,
                    0,
                    0,
                    {{"/h/a.xml", "not XML"}, {"/h/x.zip", "Couldn't open this zip file: bad"}},
                    "Imported 0 new hands from 3 files.\n\n2 files couldn't be read. The "
                    "details are in the log (Tools > Database & Diagnostics > View Log File)."},
        SummaryCase{"files_and_hands",
                    5,
                    4,
                    0,
                    {{"/h/a.xml", "not XML"}, {"/d/x.zip/in/b.txt#7", "bad"}},
                    "Imported 4 new hands from 5 files.\n\n1 file and 1 hand in 1 other file "
                    "couldn't be read. The details are in the log (Tools > Database & "
                    "Diagnostics > View Log File)."},
        SummaryCase{"nothing_recognised",
                    2,
                    0,
                    0,
                    {},
                    "Imported 0 new hands from 2 files.\n\nNone of the files contained hands "
                    "Quillrake recognises."},
        SummaryCase{"all_already_stored",
                    2,
                    0,
                    7,
                    {},
                    "Imported 0 new hands from 2 files.\n\n7 hands were already in your database "
                    "and were skipped."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ImportStepsTest, TheMailLinkEncodesTheBodyAsUtf8) {
  // Each character tests something: the space must become %20, the ampersand %26, since a bare one
  // would begin a new field of the link, and the é its two UTF-8 bytes, %C3%A9. The slash stays as
  // it is.
  const QString link = bug_report_mail_link(QStringLiteral("a & é/b"));
  const QString version = QString::fromUtf8(config::APP_VERSION.data());
  const QString expected =
      QStringLiteral("mailto:") + QString::fromUtf8(config::SUPPORT_EMAIL.data()) +
      QStringLiteral(
          "?subject=Quillrake%20Bug%20Report&body=Describe%20the%20issue%3A%0A%0A%0A-"
          "--%0AApp%20version%3A%20") +
      version +
      QStringLiteral(
          "%0A%28Please%20attach%20a%20support%20bundle%3A%20Tools%20%3E%20Database%"
          "20%26%20Diagnostics%20%3E%20Create%20Support%20Bundle.%20It%20has%20your%"
          "20logs%2C%20no%20hands.%29%0A%0Aa%20%26%20%C3%A9/b");
  EXPECT_EQ(link, expected);
  // Without an extra text the body ends after the bundle hint.
  EXPECT_TRUE(bug_report_mail_link().endsWith(QStringLiteral("no%20hands.%29")));

  open_bug_report_email(QStringLiteral("a & é/b"));
  ASSERT_EQ(opened.size(), 1u);
  // The opened URL must still be the text built above. Encoding it a second time would turn each
  // %20 into %2520.
  EXPECT_EQ(QString::fromLatin1(opened.front().toEncoded()), expected);
}

// Without a mail program the link opens nothing: the address is shown to copy instead.
TEST_F(ImportStepsTest, WithoutAMailProgramTheAddressIsShownToCopy) {
  // The opener now reports failure but still records the link, which is why one opened link is
  // expected below along with the box.
  mail_program = false;
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  open_bug_report_email(QStringLiteral("extra"));
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_EQ(asker->asked().size(), 1u);
  const kit::Asked& box = asker->asked().front();
  EXPECT_EQ(box.title(), QStringLiteral("Report a Bug"));
  EXPECT_EQ(box.message.icon, kit::BoxIcon::information);
  // The address is there to be copied, so the text has to be selectable; it is plain text, not
  // markup.
  EXPECT_TRUE(box.message.selectable);
  EXPECT_FALSE(box.message.rich_text);
  EXPECT_EQ(box.button_labels(), QStringList{QStringLiteral("OK")});
  const QString address = QString::fromUtf8(config::SUPPORT_EMAIL.data());
  // With an empty address the next check would pass on a message that shows a blank line, so that
  // is ruled out first.
  ASSERT_FALSE(address.isEmpty());
  EXPECT_TRUE(box.message.text.contains(QStringLiteral("e-mail your report to:\n") + address +
                                        QStringLiteral("\n")))
      << box.message.text.toStdString();
  EXPECT_TRUE(box.message.text.contains(QString::fromUtf8(config::APP_VERSION.data())));

  // The same fixture flag now lets the opener succeed. No answer is queued for this call, so the
  // count must stay at the one box from before.
  mail_program = true;
  open_bug_report_email();
  EXPECT_EQ(asker->asked().size(), 1u);  // opened: nothing more to show
}

TEST_F(ImportStepsTest, AProblemIsReportedOnceAndAgainWithANewMessage) {
  // The caller keeps this set between calls. It holds the pairs of path and message already
  // reported, and it is what makes the later calls quiet or not.
  std::set<std::pair<std::string, std::string>> warned;
  const ScanProblems first = {{"/h/a.txt", "bad header"}, {"/h/b.txt#7", "no seats"}};
  asker->queue(kit::Answer::press(QStringLiteral("OK")));
  notify_ongoing_scan_errors(first, warned, nullptr);
  ASSERT_EQ(asker->asked().size(), 1u);
  const kit::Asked& box = asker->asked().front();
  EXPECT_EQ(box.title(), QStringLiteral("Couldn't read a hand-history file"));
  EXPECT_EQ(box.message.icon, kit::BoxIcon::warning);
  EXPECT_EQ(box.message.text,
            QStringLiteral(
                "Quillrake found 2 file(s) it couldn't read while checking for new hands — this "
                "usually means the file format isn't fully supported yet.\n\nFirst error:\n/h/"
                "a.txt\nbad header\n\nReporting this would help get it fixed. This won't be "
                "shown again for the same file unless it changes."));
  EXPECT_EQ(box.button_labels(),
            (QStringList{QStringLiteral("Report a Bug..."), QStringLiteral("OK")}));

  // Both pairs are in `warned` by now, so no box may appear and no answer is queued.
  notify_ongoing_scan_errors(first, warned, nullptr);
  EXPECT_EQ(asker->asked().size(), 1u);

  // The same file failing another way is new; the report lists only the new pair.
  asker->queue(kit::Answer::press(QStringLiteral("Report a Bug...")));
  // The "bad header" pair was reported before and drops out; only "truncated" is new. Path alone
  // would not do as the key, because the same file now fails for another reason.
  notify_ongoing_scan_errors({{"/h/a.txt", "bad header"}, {"/h/a.txt", "truncated"}}, warned,
                             nullptr);
  ASSERT_EQ(asker->asked().size(), 2u);
  EXPECT_TRUE(
      asker->asked().back().message.text.startsWith(QStringLiteral("Quillrake found 1 file(s)")));
  ASSERT_EQ(opened.size(), 1u);
  // The total of 1 and the single line at the very end show that the old pair was left out of the
  // mail as well.
  EXPECT_TRUE(QString::fromLatin1(opened.front().toEncoded())
                  .endsWith(QStringLiteral("Files%20that%20failed%20to%20parse%20%281%20total%29%"
                                           "3A%0A/h/a.txt%3A%20truncated")));
}

// 115 problem pairs from 52 files are 52 files in the notice, not 115.
TEST_F(ImportStepsTest, TheNoticeCountsFilesNotTheHandsThatFailed) {
  std::set<std::pair<std::string, std::string>> warned;
  ScanProblems problems;
  // Five failed hands of a.txt and one failed chunk of b.txt make six pairs but two files, and the
  // notice must say 2.
  for (int i = 0; i < 5; ++i) problems.push_back({"/h/a.txt#" + std::to_string(i), "no seats"});
  problems.push_back({"/h/b.txt#chunk#3", "Hand header not recognised"});
  asker->queue(kit::Answer::press(QStringLiteral("Report a Bug...")));
  notify_ongoing_scan_errors(problems, warned, nullptr);
  ASSERT_EQ(asker->asked().size(), 1u);
  EXPECT_TRUE(
      asker->asked().front().message.text.startsWith(QStringLiteral("Quillrake found 2 file(s)")))
      << asker->asked().front().message.text.toStdString();
  ASSERT_EQ(opened.size(), 1u);
  // The mail's total is 2 too: files, not the six pairs passed in.
  EXPECT_TRUE(QString::fromLatin1(opened.front().toEncoded())
                  .contains(QStringLiteral("parse%20%282%20total%29")));
}

TEST_F(ImportStepsTest, AProblemsFileIsThePathBeforeItsHandPart) {
  // A "#1" that belongs to the file name itself. The file is really created, so the path exists on
  // disk when `problem_file` is asked about it.
  const fs::path odd = home() / "hh #1.txt";
  std::ofstream(odd) << "x";
  const std::string path = odd.string();
  EXPECT_EQ(problem_file(path), path);  // failed whole
  // Only the hand part at the end is cut off; the earlier "#1" of the name stays.
  EXPECT_EQ(problem_file(path + "#42"), path);
  EXPECT_EQ(problem_file(path + "#chunk#0"), path);
  // These files do not exist, so the answer has to come from the form of the text. The same holds
  // for a member inside a zip, whose path is no file on disk.
  EXPECT_EQ(problem_file("/gone/a.txt#7"), "/gone/a.txt");
  EXPECT_EQ(problem_file("/gone/a.txt#chunk#2"), "/gone/a.txt");
  EXPECT_EQ(problem_file("/gone/x.zip/hh/b.txt#9"), "/gone/x.zip/hh/b.txt");
  // Here the "#2" is in a folder's name with more path after it, so it is no hand part and nothing
  // is cut.
  EXPECT_EQ(problem_file("/gone #2/a.txt"), "/gone #2/a.txt");
  // The first pair is a whole file. The other three are hands: two of a.txt and one of c.txt, so
  // two files with hands. `files()` adds the two kinds: 1 + 2 = 3.
  const ProblemCounts n = count_problems(
      {{path, "m"}, {"/gone/a.txt#1", "m"}, {"/gone/a.txt#2", "m"}, {"/gone/c.txt#1", "m"}});
  EXPECT_EQ(n.whole_files, 1u);
  EXPECT_EQ(n.hands, 3u);
  EXPECT_EQ(n.files_with_hands, 2u);
  EXPECT_EQ(n.files(), 3u);
}

TEST(FailedFilesText, ListsTheFirstTenOfAllPairs) {
  ScanProblems problems;
  for (int i = 0; i < 12; ++i) problems.push_back({"/f" + std::to_string(i), "m"});
  const QString text = failed_files_text(problems);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Files that failed to parse (12 total):\n/f0: m\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n/f9: m")));
  // One heading and ten entries are eleven lines, hence ten line breaks. /f10 and /f11 count in
  // the total of 12 but are not listed.
  EXPECT_EQ(text.count(QLatin1Char('\n')), 10);
}

// --- the daily backup -----------------------------------------------------------------------

class DailyBackupTest : public ImportStepsTest {
 protected:
  // A database with a row in the active profile's folder.
  fs::path make_database() {
    // The folder is looked up at the time of the call, so a test that changes the profile must do
    // so before it calls this.
    const fs::path path = config::fixed_profile_dir() / "qv_poker.db";
    database::PokerDatabase db(path.string());
    db.mark_files_imported({{"/x.txt", 1.0, 1}});
    // Closed before the path is returned, so this connection no longer holds the file when a
    // backup or another connection opens it.
    db.close();
    return path;
  }
  // The text of one member of a zip archive; empty when it has none.
  static std::string zip_member_text(const fs::path& zip, const char* name) {
    int error = 0;
    zip_t* archive = zip_open(zip.string().c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return {};
    std::string text;
    if (zip_file_t* member = zip_fopen(archive, name, 0)) {
      char buffer[4096];
      // `zip_fread` gives the number of bytes read, 0 at the end and -1 on an error. The loop
      // stops on both, so a failed read yields the text up to that point.
      for (zip_int64_t n; (n = zip_fread(member, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
      zip_fclose(member);
    }
    // Discarding frees the archive without writing anything back, which suits a reader.
    zip_discard(archive);
    return text;
  }
  static int zips_in(const fs::path& dir) {
    int n = 0;
    // Iterating over a missing folder would throw; here it counts as holding no archives.
    // Sub-folders are not searched.
    if (!fs::exists(dir)) return 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".zip";
    return n;
  }
};

TEST_F(DailyBackupTest, TheBackupFolderIsTheProfilesOwnUnlessOneIsChosen) {
  EXPECT_FALSE(auto_backup_dir().has_value());
  // An empty setting means the same as none at all: the backups stay with the profile.
  config::set_auto_backup_dir(std::string());
  EXPECT_FALSE(auto_backup_dir().has_value());
  const fs::path chosen = home() / "backups";
  config::set_auto_backup_dir(chosen.string());
  EXPECT_EQ(auto_backup_dir(), chosen);
  const std::string other = config::create_profile("Second");
  config::set_active_profile(other);
  // The second profile gets a sub-folder named by its id. Archives are named by date alone, so two
  // profiles sharing one folder would claim the same file name on the same day.
  EXPECT_EQ(auto_backup_dir(), chosen / other);
}

TEST_F(DailyBackupTest, OneBackupADayGoesIntoTheChosenFolder) {
  const fs::path chosen = home() / "backups";
  config::set_auto_backup_dir(chosen.string());
  // Both the archive's name and the recorded date come from the clock, so it is held before the
  // first backup.
  quillrake::test::FixedClock clock("2026-03-01T12:00:00");
  const fs::path db = make_database();
  daily_backup(db);
  EXPECT_TRUE(fs::exists(chosen / "auto_backup_2026-03-01.zip"));
  EXPECT_EQ(config::get_last_auto_backup_date(), "2026-03-01");
  // Same day, so the count stays at 1. Moving the clock to March 2 makes the next call due and
  // brings it to 2.
  daily_backup(db);
  EXPECT_EQ(zips_in(chosen), 1);
  clock.set("2026-03-02T12:00:00");
  daily_backup(db);
  EXPECT_EQ(zips_in(chosen), 2);
  // With a chosen folder, nothing may be written to the profile's own one as well.
  EXPECT_FALSE(fs::exists(config::fixed_profile_dir() / "auto_backups"));
}

TEST_F(DailyBackupTest, AnotherProfilesBackupGoesIntoItsOwnSubFolder) {
  const std::string other = config::create_profile("Second");
  config::set_active_profile(other);
  config::detail::reset_fixed_profile_dir();  // a new process on that profile
  const fs::path chosen = home() / "backups";
  config::set_auto_backup_dir(chosen.string());
  quillrake::test::FixedClock clock("2026-03-01T12:00:00");
  // The database is made only here, after the profile was switched and the fixed folder reset, so
  // it lies in the second profile's folder.
  daily_backup(make_database());
  EXPECT_TRUE(fs::exists(chosen / other / "auto_backup_2026-03-01.zip"));
  // The count covers the top level only, so the archive in the sub-folder does not add to it.
  EXPECT_EQ(zips_in(chosen), 0);
}

// The first import of a day shows its progress box while the backup runs on a thread of its
// own: the event loop goes on meanwhile (the backup waits until the screen has been looked at
// from it), and the import writes only after the backup.
TEST_F(DailyBackupTest, TheImportsBackupRunsOffTheUiThreadInsideItsProgressBox) {
  quillrake::test::FixedClock clock("2026-03-01T12:00:00");
  const fs::path path = make_database();
  test::BoxRecorder boxes;
  std::mutex mutex;
  std::condition_variable looked_at;
  // Written on the UI thread and read on the backup's, so it is only touched with the mutex held.
  bool seen = false;
  QString on_screen;
  std::atomic<bool> off_the_ui_thread = false;
  detail::set_backup_maker([&](const detail::BackupJob& job) {
    off_the_ui_thread = QThread::currentThread() != QCoreApplication::instance()->thread();
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The wait has a limit so that a blocked event loop fails the test instead of hanging it:
      // the timer would not fire, and `on_screen` would stay empty. Checking `seen` also covers a
      // look that happened before the wait began.
      looked_at.wait_for(lock, std::chrono::seconds(10), [&] { return seen; });
    }
    // After the wait the real backup is made, because the checks on the archive and the recorded
    // date below need its result.
    return database::create_auto_backup_if_due(job.db_path, job.db_path.parent_path(), job.today,
                                               job.last, job.folder);
  });
  QTimer look;
  // The timer belongs to the UI thread, so it fires only if that thread's event loop runs during
  // the backup. Widgets may be read only from there as well.
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QProgressDialog*>(w);
      // Other top-level widgets, such as the test's own window, and boxes not yet shown do not
      // count as a look at the screen.
      if (box == nullptr || !box->isVisible()) continue;
      std::lock_guard<std::mutex> lock(mutex);
      on_screen = box->labelText();
      seen = true;
      looked_at.notify_all();
    }
  });
  look.start(5);

  QWidget window;
  database::PokerDatabase db(path.string());
  std::vector<models::Hand> hands = core::parsers::generate_demo_hands(3, 8);
  const database::ImportOutcome outcome = store_hands(&window, db, hands, "DemoHero");
  look.stop();
  detail::set_backup_maker({});

  EXPECT_EQ(outcome.inserted, 3);
  EXPECT_TRUE(off_the_ui_thread);
  EXPECT_EQ(on_screen.toStdString(), BACKING_UP_TEXT);
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown.front().text.toStdString(), BACKING_UP_TEXT);
  EXPECT_EQ(boxes.shown.front().parent, &window);
  EXPECT_TRUE(boxes.shown.front().window_modal);
  EXPECT_EQ(config::get_last_auto_backup_date(), "2026-03-01");
  // Made before the import wrote: the archive holds none of its hands.
  const fs::path zip = config::fixed_profile_dir() / "auto_backups" / "auto_backup_2026-03-01.zip";
  ASSERT_TRUE(fs::exists(zip));
  // Three hands were inserted in the end, yet the archive says 0, so it was made before the import
  // wrote. A missing member gives an empty text and fails here too.
  EXPECT_NE(zip_member_text(zip, "backup.json").find("\"hands\": 0"), std::string::npos);

  // The second import of the day makes no backup and shows only the import's box.
  boxes.shown.clear();
  std::vector<models::Hand> more = core::parsers::generate_demo_hands(5, 9);
  // The suffix keeps these ids apart from the three stored hands, so that none of the five can be
  // taken for a duplicate.
  for (models::Hand& h : more) h.hand_id += "-more";
  store_hands(&window, db, more, "DemoHero");
  // The date recorded by the first import means that no backup is due, so the only box left is the
  // import's, with its maximum at the five hands.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown.front().text, QStringLiteral("Building stats database — 5 new hand(s)..."));
  EXPECT_EQ(boxes.shown.front().maximum, 5);
  EXPECT_EQ(zips_in(zip.parent_path()), 1);
}

TEST_F(DailyBackupTest, AFailedBackupIsLoggedAndNothingIsRecorded) {
  quillrake::test::FixedClock clock("2026-03-01T12:00:00");
  // The folder does not exist, so the backup must fail. The error may not reach the caller, since
  // the import is meant to go on without a backup.
  EXPECT_NO_THROW(daily_backup(home() / "no_such" / "qv_poker.db"));
  // A date recorded here would make the day look done and keep a later import from trying again.
  EXPECT_FALSE(config::get_last_auto_backup_date().has_value());
  EXPECT_NE(log_text().find("Automatic pre-import backup failed — continuing with the import "
                            "anyway"),
            std::string::npos);
}

}  // namespace
}  // namespace quillrake::ui::app
