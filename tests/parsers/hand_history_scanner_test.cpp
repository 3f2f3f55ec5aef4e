/*
 * Checks how hand files are found, read, told apart and remembered, with real files in temporary
 * folders. ScannerTest holds one such folder and a fingerprint store; a file whose fingerprint was
 * recorded is skipped by later scans until its time or size changes. Scans of configured folders
 * use that store, while files picked by hand are read without it. Environment variables belong to
 * the whole process, so the helpers that change them put the old values back for the tests that
 * follow.
 */
#include "core/parsers/hand_history_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <zip.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "config/logging.h"
#include "config/paths.h"
#include "core/parsers/known_folders.h"
#include "fixed_clock.h"
#include "test_paths.h"

namespace quillrake::core::parsers {
namespace {

namespace fs = std::filesystem;
using quillrake::test::data_dir;
using quillrake::test::read_file;

fs::path scanner_data() { return data_dir() / "scanner"; }

/// One complete iPoker hand with the given id.
std::string ipoker_hand(long long id) {
  // The id appears once, in the first line, so hands with ids of the same number of digits have
  // the same size in bytes. The test of unchanged files depends on this.
  const std::string n = std::to_string(id);
  return "GAME #" + n +
         ": Texas Hold'em NL £0.02/£0.04 2024-04-02 18:00:00/GMT\n"
         "Seat 1: ash (£4.00 in chips) DEALER\n"
         "Seat 2: birch (£4.00 in chips)\n"
         "ash: Post SB £0.02\n"
         "birch: Post BB £0.04\n"
         "ash: Fold\n"
         "*** SUMMARY ***\n"
         "Total pot £0.04\n"
         "birch: wins £0.04\n";
}

/// A hand the iPoker parser refuses ("Hand header not recognised"), so its entry shows the label.
std::string unreadable_hand(long long id) {
  std::string text = ipoker_hand(id);
  // 13 is the length of "Texas Hold'em". The header still starts with "GAME #" and the id, so the
  // text goes to the iPoker parser and the error can name the hand.
  text.replace(text.find("Texas Hold'em"), 13, "Stud");
  return text;
}

// Joins hands with consecutive ids: ipoker_hands(100, 10) holds 100 to 109.
std::string ipoker_hands(long long first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += ipoker_hand(first + i);
  return text;
}

// Creates the parent folders and replaces an existing file. Binary mode keeps CR LF and invalid
// bytes as given. The temporary stream closes at the end of the statement, so size and time can be
// read right after the call.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Keeps the fraction of the second, because the result is compared for exact equality with the
// time in a FileFingerprint.
double mtime_of(const fs::path& path) {
  struct stat st {};
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile in
  // a function that returns a double.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
}

/// Sets the modification time to whole seconds since the epoch.
void set_mtime(const fs::path& path, long long seconds) {
  // The first entry is the access time and the second the modification time; utimes sets both.
  const struct timeval times[2] = {{static_cast<time_t>(seconds), 0},
                                   {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// Keeps the order and any repeats, so a comparison with this list also checks sorting and removal
// of duplicates.
std::vector<std::string> ids(const std::vector<models::Hand>& hands) {
  std::vector<std::string> out;
  for (const auto& h : hands) out.push_back(h.hand_id);
  return out;
}

/// Writes a zip holding the given (member name, bytes) entries, names stored as given.
void write_zip(const fs::path& path,
               const std::vector<std::pair<std::string, std::string>>& members) {
  int code = 0;
  // ZIP_TRUNCATE drops an existing archive at this path, so a test can write the same zip twice
  // with other members.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : members) {
    // The last argument, 0, leaves the buffer with the caller. libzip reads it when the archive is
    // closed, so the bytes must live until then; members is held by reference through the whole
    // function.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  // This is where the archive is written to disk. Before it, adding a member has just queued its
  // source.
  ASSERT_EQ(zip_close(archive), 0);
}

/// Routes the log into a file of a temporary data folder and reads it back.
class LogCapture {
 public:
  // Create this before the scan whose messages are to be counted. The variable must be set before
  // configure_logging runs, or the log would go to the user's real data folder.
  LogCapture() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    setenv("XDG_DATA_HOME", home_.path().toStdString().c_str(), 1);
    config::configure_logging(config::LogLevel::info);
  }
  // An absent saved value means the variable did not exist, which is not the same as an empty one,
  // so it is removed.
  ~LogCapture() {
    if (saved_) {
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  // Reads the file anew on each call, so a test can look at the log between scans. A file that
  // does not exist gives an empty text.
  std::string text() const {
    std::ifstream in(
        fs::path(home_.path().toStdString()) / config::DATA_FOLDER_NAME / "qv_poker.log",
        std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Counts places and not lines. The search goes on one character after each hit, so overlapping
  // hits count too.
  size_t count(std::string_view needle) const {
    const std::string all = text();
    size_t n = 0;
    for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  QTemporaryDir home_;
  std::optional<std::string> saved_;
};

class ScannerTest : public ::testing::Test {
 protected:
  fs::path root() const { return fs::path(temp_.path().toStdString()); }
  // Scans without recording, so a second call sees the same files as new. A deferred list turns on
  // the guard for files still being written, and now is the time their age is measured from.
  IncrementalScanResult scan(const std::vector<std::string>& folders,
                             std::vector<std::string>* deferred = nullptr,
                             std::optional<double> now = std::nullopt) {
    return parse_directory_incremental(folders, store_, {}, deferred, now);
  }
  /// A scan whose fingerprints are recorded, as the callers do after storing the hands.
  IncrementalScanResult scan_and_record(const std::vector<std::string>& folders) {
    auto result = scan(folders);
    store_.mark_files_imported(result.new_fingerprints);
    return result;
  }

  QTemporaryDir temp_;
  // GoogleTest builds a new fixture for each test, so every test starts with an empty store and a
  // folder of its own.
  InMemoryFingerprintStore store_;
};

TEST_F(ScannerTest, LiveScanHoldsBackTheLastHandOfAFileStillBeingWritten) {
  const fs::path file = root() / "live" / "table.txt";
  write(file, ipoker_hands(100, 10));
  const double written = mtime_of(file);
  const std::string folder = (root() / "live").string();

  std::vector<std::string> deferred;
  // Two seconds after the write the file counts as fresh. Ids 100 to 109 were written, and the
  // last one may be half a hand, so the result ends at 108.
  auto live = scan({folder}, &deferred, written + 2.0);
  EXPECT_EQ(live.hands.size(), 9u);
  EXPECT_EQ(live.hands.back().hand_id, "108");
  EXPECT_EQ(deferred, std::vector<std::string>{file.string()});
  // The deferred file gets no fingerprint. With one, the next scan would skip it and hand 109
  // would be lost.
  EXPECT_TRUE(live.new_fingerprints.empty());
  EXPECT_EQ(live.files_parsed, 1);

  // Start-up and Refresh pass no deferred list: the guard is off.
  auto refresh = scan({folder}, nullptr, written + 2.0);
  EXPECT_EQ(refresh.hands.size(), 10u);
  ASSERT_EQ(refresh.new_fingerprints.size(), 1u);
  // A fingerprint is path, modification time and size. Nothing in it depends on the content.
  EXPECT_EQ(refresh.new_fingerprints[0],
            (FileFingerprint{file.string(), written, static_cast<long long>(fs::file_size(file))}));

  // A time stamp after the scan's time is fresh too; one older than the guard is not.
  deferred.clear();
  EXPECT_EQ(scan({folder}, &deferred, written - 30.0).hands.size(), 9u);
  EXPECT_EQ(deferred.size(), 1u);
  deferred.clear();
  // An age of exactly FRESH_FILE_SECONDS is no longer fresh, so the limit itself is outside the
  // guard.
  EXPECT_EQ(scan({folder}, &deferred, written + FRESH_FILE_SECONDS).hands.size(), 10u);
  EXPECT_TRUE(deferred.empty());
}

TEST_F(ScannerTest, WithoutATimeTheLiveGuardReadsTheProgramsClock) {
  const fs::path file = root() / "live" / "table.txt";
  write(file, ipoker_hands(100, 4));
  const double written = mtime_of(file);
  const std::string folder = (root() / "live").string();
  // The starting date is just a placeholder for the constructor; set_seconds below moves the clock
  // next to the file's real modification time.
  test::FixedClock clock("2024-01-01T00:00:00");

  std::vector<std::string> deferred;
  clock.set_seconds(written + 2.0);
  EXPECT_EQ(scan({folder}, &deferred).hands.size(), 3u);
  EXPECT_EQ(deferred, std::vector<std::string>{file.string()});
  deferred.clear();
  // The file's age goes from 2 seconds to 2 + FRESH_FILE_SECONDS, past the limit, and the fourth
  // hand arrives.
  clock.advance(FRESH_FILE_SECONDS);
  EXPECT_EQ(scan({folder}, &deferred).hands.size(), 4u);
  EXPECT_TRUE(deferred.empty());
}

TEST_F(ScannerTest, FreshXmlIsDeferredWholeAndAnUnfinishedOneWithoutAnEntry) {
  const fs::path folder = root() / "xml";
  const fs::path good = folder / "a_session.xml";
  const fs::path cut = folder / "b_session.xml";
  fs::create_directories(folder);
  fs::copy_file(scanner_data() / "session_two_games.xml", good);
  fs::copy_file(scanner_data() / "session_cut_short.xml", cut);
  // One second after the newer of the two files, so both are fresh whatever order the copies were
  // written in.
  const double now = std::max(mtime_of(good), mtime_of(cut)) + 1.0;

  std::vector<std::string> deferred;
  auto live = scan({folder.string()}, &deferred, now);
  // Unlike a text file, a fresh XML file gives every hand it has. It is still deferred, since the
  // client may add games to it.
  EXPECT_EQ(ids(live.hands), (std::vector<std::string>{"5510001", "5510002"}));
  EXPECT_EQ(deferred, (std::vector<std::string>{good.string(), cut.string()}));
  // While the cut file is fresh its failure is taken as unfinished writing, so it is deferred and
  // no error is shown to the user.
  EXPECT_TRUE(live.errors.empty());
  EXPECT_TRUE(live.new_fingerprints.empty());

  // Not fresh: the good file is fingerprinted, the broken one is one entry and never recorded.
  for (int round = 0; round < 2; ++round) {
    // No deferred list is passed, so the guard is off although the files are as new as before.
    // Round 0 parses both files; round 1 skips the good one and tries the broken one again, which
    // gives the same single error.
    auto later = scan_and_record({folder.string()});
    ASSERT_EQ(later.errors.size(), 1u);
    EXPECT_EQ(later.errors[0].where, cut.string());
    EXPECT_FALSE(later.errors[0].message.empty());
    EXPECT_EQ(later.files_parsed, round == 0 ? 2 : 1);
    EXPECT_EQ(later.files_skipped, round == 0 ? 0 : 1);
  }
}

TEST_F(ScannerTest, UnchangedFilesAreJudgedByTimeAndSizeAloneUntilTouched) {
  const fs::path file = root() / "hh" / "day.txt";
  write(file, ipoker_hands(500, 3));
  // A fixed whole second, so that the second write can be given the very same time.
  set_mtime(file, 1'700'000'000);
  const std::string folder = (root() / "hh").string();
  ASSERT_EQ(scan_and_record({folder}).hands.size(), 3u);

  // Same size, same time, other content: a scan that opened the file would see hand 900.
  write(file, ipoker_hands(900, 3));
  set_mtime(file, 1'700'000'000);
  auto unchanged = scan({folder});
  EXPECT_TRUE(unchanged.hands.empty());
  EXPECT_EQ(unchanged.files_skipped, 1);
  EXPECT_EQ(unchanged.files_parsed, 0);
  EXPECT_TRUE(unchanged.new_fingerprints.empty());

  // Touching it (new time, same content) brings every hand back.
  set_mtime(file, 1'700'000'060);
  auto touched = scan({folder});
  EXPECT_EQ(ids(touched.hands), (std::vector<std::string>{"900", "901", "902"}));
  EXPECT_EQ(touched.files_parsed, 1);
  // The store is asked once per scan and not once per file, which keeps the cost of a scan low
  // when there are many files.
  EXPECT_EQ(store_.reads(), 3);  // one fingerprint read per scan
}

TEST_F(ScannerTest, TheSameHandInTwoFoldersComesOnceFromTheFolderNamedFirst) {
  LogCapture log;
  // The first folder has hands 10 and 11, the second 11 and 12. Hand 11 is kept from the first, so
  // the order is 10, 11, 12 and one duplicate is logged.
  write(root() / "live" / "now.txt", ipoker_hands(10, 2));
  write(root() / "export" / "old.txt", ipoker_hands(11, 2));
  auto result = scan({(root() / "live").string(), (root() / "export").string()});
  EXPECT_EQ(ids(result.hands), (std::vector<std::string>{"10", "11", "12"}));
  EXPECT_NE(result.hands[1].raw_text->find("GAME #11"), std::string::npos);
  // Both files are recorded, even the one that lost a hand to the other. Otherwise it would be
  // parsed again on each scan for nothing.
  EXPECT_EQ(result.new_fingerprints.size(), 2u);
  EXPECT_EQ(log.count("Skipped 1 duplicate hands (same hand_id seen in multiple files)"), 1u);
}

TEST_F(ScannerTest, WalksTextThenXmlSortedAndReportsProgressForEveryFile) {
  // Sorted by path, a/z.txt comes before b.txt, which is why hand 1 is first. a.xml would sort
  // early by name but comes after the text files, and notes.md is neither read nor counted.
  write(root() / "b.txt", ipoker_hand(2));
  write(root() / "a" / "z.txt", ipoker_hand(1));
  write(root() / "a.xml", read_file(scanner_data() / "session_two_games.xml"));
  write(root() / "notes.md", ipoker_hand(3));
  std::vector<std::pair<int, int>> calls;
  auto result = parse_directory_incremental(
      {root().string()}, store_, [&](int done, int total) { calls.emplace_back(done, total); });
  EXPECT_EQ(ids(result.hands), (std::vector<std::string>{"1", "2", "5510001", "5510002"}));
  // The first call comes before any file is read and carries the total of 3, so a progress bar has
  // its range from the start; then there is one call per file.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(ScannerTest, TakesRegularFilesOnlyAndFollowsNoFolderLinks) {
  // A folder named like a hand file used to be read, fail and be reported on every scan.
  write(root() / "odd.txt" / "inner.txt", ipoker_hand(7));
  // The link leads back to the root, so a walk that followed it would meet inner.txt again, one
  // level deeper on each pass.
  fs::create_directory_symlink(root(), root() / "odd.txt" / "loop");
  auto first = scan_and_record({root().string()});
  EXPECT_TRUE(first.errors.empty());
  EXPECT_EQ(ids(first.hands), std::vector<std::string>{"7"});
  // One parsed file shows two things: the folder odd.txt was not taken for a file, and inner.txt
  // was not reached a second time through the link.
  EXPECT_EQ(first.files_parsed, 1);
  auto second = scan({root().string()});
  EXPECT_TRUE(second.errors.empty());
  EXPECT_EQ(second.files_skipped, 1);
}

TEST_F(ScannerTest, MissingFoldersAreLoggedAndListedButGiveNoEntry) {
  LogCapture log;
  write(root() / "real" / "a.txt", ipoker_hand(1));
  const std::string missing = (root() / "gone").string();
  const std::string real = (root() / "real").string();
  const std::string file = (root() / "real" / "a.txt").string();
  std::vector<std::pair<int, int>> calls;
  auto result = parse_directory_incremental({missing, real}, store_,
                                            [&](int d, int t) { calls.emplace_back(d, t); });
  EXPECT_EQ(result.hands.size(), 1u);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(result.files_parsed, 1);
  // The missing folder adds nothing to the total, so progress runs over the one file that exists.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
  EXPECT_EQ(log.count("Configured hand-history folder not found, skipping: " + missing), 1u);
  // A path that exists but is a file is listed as missing too, because a configured path must be a
  // folder.
  EXPECT_EQ(missing_configured_folders({missing, real, file}),
            (std::vector<std::string>{missing, file}));
}

TEST_F(ScannerTest, BrokenHandsAreEntriesUnderThePathAndLogged) {
  LogCapture log;
  const fs::path file = root() / "mixed.txt";
  // The good hand comes first and the refused one after it, so the check shows that one bad hand
  // does not take its neighbour with it.
  write(file, ipoker_hand(1) + unreadable_hand(2));
  auto result = scan_and_record({root().string()});
  EXPECT_EQ(ids(result.hands), std::vector<std::string>{"1"});
  ASSERT_EQ(result.errors.size(), 1u);
  // The label is the file's path, "#" and the hand's id, which lets the user find the hand inside
  // a file with many. The log line below uses the same label.
  EXPECT_EQ(result.errors[0],
            (ParseErrorEntry{file.string() + "#2", "Hand header not recognised"}));
  // A hand that fails does not fail its file: the file is recorded.
  EXPECT_EQ(result.new_fingerprints.size(), 1u);
  EXPECT_EQ(log.count("Failed to parse " + file.string() + "#2: Hand header not recognised"), 1u);
}

TEST(TextDispatch, ChoosesTheParserByHowTheTextBegins) {
  struct Case {
    std::string text;
    std::string_view format;
  };
  // Leading blanks are skipped, including the wide blank U+3000, and then the start of the text
  // decides. A marker in the second line does not count, and "Poker Hand" without " #" is not
  // enough for ggpoker. What fits no marker goes to ipoker, the empty text included.
  const std::vector<Case> cases = {
      {"PokerStars Hand #1: x", "pokerstars"},
      {"  \n\u3000PokerStars Zoom Hand #1: x", "pokerstars"},
      {"Poker Hand #RC1: x", "ggpoker"},
      {"***** Hand History For Game 1a *****", "winning_network"},
      {"Hand #12: x", "coinpoker"},
      {"GAME #1: x", "ipoker"},
      {"", "ipoker"},
      {"Intro line\nPokerStars Hand #1: x", "ipoker"},
      {"Poker Hand", "ipoker"},
  };
  // The text is streamed so that a failure shows which case broke, as the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(detail::text_format_of(c.text), c.format) << c.text;
}

TEST(TextDispatch, EachFormatReachesItsParser) {
  struct Case {
    std::string text;
    std::string source;
  };
  // One small complete hand for each format. The source set by the parser proves which one ran,
  // which the format name alone in the test above cannot show.
  const std::vector<Case> cases = {
      {"PokerStars Hand #245001: Hold'em No Limit ($0.05/$0.10 USD) - 2024/03/15 20:15:33 ET\n"
       "Table 'Alpha' 6-max Seat #1 is the button\n"
       "Seat 1: ash ($10.00 in chips)\nSeat 2: birch ($10.00 in chips)\n"
       "ash: posts small blind $0.05\nbirch: posts big blind $0.10\n*** HOLE CARDS ***\n"
       "ash: folds\nbirch collected $0.10 from pot\n*** SUMMARY ***\nTotal pot $0.10 | Rake $0\n",
       "pokerstars"},
      {"Poker Hand #RC1001: Hold'em No Limit ($0.05/$0.10) - 2024/03/15 20:15:33\n"
       "Table 'Rush' 6-max Seat #1 is the button\n"
       "Seat 1: Hero ($10.00 in chips)\nSeat 2: a1b2 ($10.00 in chips)\n"
       "Hero: posts small blind $0.05\na1b2: posts big blind $0.10\n*** HOLE CARDS ***\n"
       "Hero: folds\n*** SHOWDOWN ***\na1b2 collected $0.10 from pot\n*** SUMMARY ***\n"
       "Total pot $0.10 | Rake $0\n",
       "ggpoker"},
      {"Hand #2001: Hold'em No Limit (₮0.05/₮0.10) 2024/03/15 20:15:33 GMT\n"
       "Table 'Coin' 6-max Seat #1 is the button\n"
       "Seat 1: Hero (₮10.00 in chips)\nSeat 2: p2 (₮10.00 in chips)\n"
       "Hero: posts small blind ₮0.05\np2: posts big blind ₮0.10\n*** HOLE CARDS ***\n"
       "Hero: folds\n*** SHOWDOWN ***\np2 collected ₮0.10 from pot\n*** SUMMARY ***\n"
       "Total pot ₮0.10 | Rake ₮0\n",
       "coinpoker"},
      {"***** Hand History For Game 3001abc *****\n"
       "$0.05/$0.10 Texas Holdem Game Table (NL) - Fri Mar 15 20:15:33 EDT 2024\n"
       "Table Gamma (Real Money) -- Seat 1 is the button\n"
       "Seat 1: Hero ($10.00)\nSeat 2: p2 ($10.00)\n"
       "Hero posts small blind ($0.05)\np2 posts big blind ($0.10)\n** Dealing down cards **\n"
       "Hero folds\n** Summary **\nMain Pot: $0.15 | Rake: $0.00\n"
       "p2 balance $10.05, bet $0.10, collected $0.15, net +$0.05\n",
       "winning_network"},
      {ipoker_hand(77), "ipoker"},
  };
  for (const auto& c : cases) {
    const auto result = detail::parse_txt_hands(c.text);
    // The message with errors.front() is built just when the check fails, and then there is an
    // error to show.
    EXPECT_TRUE(result.errors.empty()) << c.source << ": " << result.errors.front().message;
    ASSERT_EQ(result.hands.size(), 1u) << c.source;
    EXPECT_EQ(result.hands[0].source, c.source);
  }
}

TEST_F(ScannerTest, ByteOrderMarkAndBlankLinesBeforeTheMarkerStillGoToPokerStars) {
  // This file goes through parse_selected_files, since the byte-order mark is dropped when a file
  // is decoded, before the format is chosen from the text.
  const auto result =
      parse_selected_files({(scanner_data() / "bom_blank_lines_pokerstars.txt").string()});
  EXPECT_TRUE(result.errors.empty());
  ASSERT_EQ(result.hands.size(), 1u);
  EXPECT_EQ(result.hands[0].source, "pokerstars");
  EXPECT_EQ(result.hands[0].hand_id, "245001");
  // CR LF in a file reaches the hand as LF.
  write(root() / "crlf.txt", "\r\n" + ipoker_hand(5));
  std::string crlf = read_file(root() / "crlf.txt");
  std::string converted;
  // Turns the LF ends into CR LF, so the bytes on disk hold what a Windows client would write.
  for (char ch : crlf) converted += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  write(root() / "crlf.txt", converted);
  const auto text = parse_selected_files({(root() / "crlf.txt").string()});
  ASSERT_EQ(text.hands.size(), 1u);
  EXPECT_EQ(text.hands[0].raw_text->find('\r'), std::string::npos);
}

// The same two PokerStars hands, one priced in euros and one in pounds, as an older client wrote
// them (Windows-1252, CR LF) and as UTF-8 text with LF line ends; the second file was made from
// the first by a codec of its own, not by ours.
TEST_F(ScannerTest, AFileThatIsNotUtf8IsReadAsWindows1252AndLoggedOnce) {
  LogCapture log;
  const fs::path file = root() / "2009" / "old_client.txt";
  write(file, read_file(scanner_data() / "euro_pound_pokerstars.windows_1252.txt"));
  // The UTF-8 twin goes straight to the parser and not through the file reader, so the expected
  // hands do not depend on the decoding under test.
  const auto expected =
      detail::parse_txt_hands(read_file(scanner_data() / "euro_pound_pokerstars.utf8.txt"));
  ASSERT_EQ(expected.hands.size(), 2u);
  ASSERT_TRUE(expected.errors.empty());

  const auto scanned = scan_and_record({root().string()});
  EXPECT_TRUE(scanned.errors.empty());
  // Compares whole hands, so one wrongly decoded letter or a leftover CR in a compared field would
  // show. The field checks below then guard against both sides being wrong in the same way.
  EXPECT_EQ(scanned.hands, expected.hands);
  ASSERT_EQ(scanned.hands.size(), 2u);
  EXPECT_EQ(scanned.hands[0].currency, "€");
  EXPECT_EQ(scanned.hands[0].big_blind, 0.10);
  EXPECT_EQ(scanned.hands[0].players[0].name, "Josélito");
  EXPECT_EQ(scanned.hands[0].winnings.get("Josélito"), 0.57);
  EXPECT_EQ(scanned.hands[1].currency, "£");
  EXPECT_EQ(scanned.hands[1].big_blind, 0.25);
  for (const auto& h : scanned.hands) EXPECT_TRUE(h.unmatched_lines.empty()) << h.hand_id;
  EXPECT_EQ(scanned.new_fingerprints.size(), 1u);
  EXPECT_EQ(log.count("Read " + file.string() + " as Windows-1252 (not valid UTF-8)"), 1u);
  // The wider search makes sure that no second message about the encoding was written in other
  // words.
  EXPECT_EQ(log.count("Windows-1252"), 1u);

  // Picked by hand it reads the same.
  EXPECT_EQ(parse_selected_files({file.string()}).hands, expected.hands);
  // Reading the file again logs again: the message comes once per read, not once per file for the
  // life of the program.
  EXPECT_EQ(log.count("Windows-1252"), 2u);
}

struct Utf8FileCase {
  std::string name;
  std::string bytes;
  // Written out in each case, since comparing with decode_text alone would pass if that function
  // itself went wrong.
  std::string raw_text;  // the first hand's raw_text, written out
};
// Prints the name instead of the bytes, which would fill the output with a whole hand and its
// invalid characters.
void PrintTo(const Utf8FileCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to the existing fixture, so these cases can use root()
// from ScannerTest.
class ValidUtf8Files : public ScannerTest, public ::testing::WithParamInterface<Utf8FileCase> {};

// Valid UTF-8 reads as it always did: the byte-order mark dropped, CR LF as LF, and a file that
// begins with the mark stays UTF-8 even when a bad byte follows.
TEST_P(ValidUtf8Files, ReadAsUtf8WithTheRecordsOfBefore) {
  LogCapture log;
  const Utf8FileCase& c = GetParam();
  const fs::path file = root() / "hands.txt";
  write(file, c.bytes);
  const auto read = parse_selected_files({file.string()});
  ASSERT_EQ(read.hands.size(), 1u);
  // Reading through a file must give the same hands as decoding the bytes in memory and parsing
  // them.
  EXPECT_EQ(read.hands, detail::parse_txt_hands(base::decode_text(c.bytes)).hands);
  EXPECT_EQ(read.hands[0].raw_text, c.raw_text);
  EXPECT_EQ(log.count("Windows-1252"), 0u);
}

// The search goes on after the inserted text. Turning LF into CR LF would otherwise find the LF it
// had just put in and never end. The text to replace must not be empty, as an empty one matches
// everywhere.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// The euro hand of the UTF-8 twin file, with the given line ends and first player's name.
std::string euro_hand_lines(std::string_view newline, std::string_view name = "Josélito") {
  std::string text = read_file(scanner_data() / "euro_pound_pokerstars.utf8.txt");
  // The hands of the twin file are separated by two blank lines. Cutting after the first of the
  // three line ends leaves the euro hand with its own final line end and nothing of the pound
  // hand.
  text = text.substr(0, text.find("\n\n\n") + 1);
  return replace_all(replace_all(text, "Josélito", name), "\n", newline);
}

// E2 82 are the first two of the three bytes of "€", so that file ends inside a character. The
// half header gives no second hand, but the two blank lines stay in the first hand's text. In the
// last case E9 is followed by a plain letter, which UTF-8 does not allow, and it becomes the
// replacement character EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidUtf8Files,
    ::testing::Values(Utf8FileCase{"plain", euro_hand_lines("\n"), euro_hand_lines("\n")},
                      Utf8FileCase{"byte_order_mark", "\xEF\xBB\xBF" + euro_hand_lines("\n"),
                                   euro_hand_lines("\n")},
                      Utf8FileCase{"byte_order_mark_crlf", "\xEF\xBB\xBF" + euro_hand_lines("\r\n"),
                                   euro_hand_lines("\n")},
                      // Read while the client was writing the next hand, cut inside its "€".
                      Utf8FileCase{"cut_inside_the_last_character",
                                   euro_hand_lines("\n") +
                                       "\n\nPokerStars Hand #2: Hold'em No Limit (\xE2\x82",
                                   euro_hand_lines("\n") + "\n\n"},
                      Utf8FileCase{"byte_order_mark_then_bad_byte",
                                   "\xEF\xBB\xBF" + euro_hand_lines("\n", "Jos\xE9lito"),
                                   euro_hand_lines("\n", "Jos\xEF\xBF\xBDlito")}),
    [](const auto& param_info) { return param_info.param.name; });

/// Points QTemporaryDir at a folder of our own, so a test can see what the import leaves behind.
class PickedFilesTest : public ScannerTest {
 protected:
  // root() already exists when this runs, since its folder is a member of the base fixture. It
  // therefore lies outside the new TMPDIR, and what appears in that folder comes from the code
  // under test.
  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    fs::create_directories(tmp());
    setenv("TMPDIR", tmp().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  fs::path tmp() const { return root() / "system_tmp"; }
  // True when each extraction folder has been removed again. Called after the import, also when
  // the zip was damaged or refused.
  bool tmp_is_empty() const { return fs::is_empty(tmp()); }

 private:
  std::optional<std::string> saved_;
};

TEST_F(PickedFilesTest, ZipMembersAreLabelledByZipPathAndNestedZipsIgnored) {
  const fs::path inner = root() / "inner.zip";
  write_zip(inner, {{"deep.txt", ipoker_hand(99)}});
  const fs::path zip = root() / "download.zip";
  // Hand 99 lies in the inner zip, so its absence from the ids shows that nested archives are not
  // opened. Of the three members just day1.txt counts as read and in the progress.
  write_zip(zip, {{"hands/day1.txt", ipoker_hands(1, 2)},
                  {"hands/nested.zip", read_file(inner)},
                  {"readme.pdf", "%PDF"}});
  std::vector<std::pair<int, int>> calls;
  const auto result =
      parse_selected_files({zip.string()}, [&](int d, int t) { calls.emplace_back(d, t); });
  EXPECT_EQ(result.files_read, 1);
  EXPECT_EQ(ids(result.hands), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
  EXPECT_TRUE(tmp_is_empty());

  // A member's entries carry the label.
  write_zip(zip, {{"hands/day1.txt", unreadable_hand(3) + ipoker_hand(4)}});
  const auto labelled = parse_selected_files({zip.string()});
  ASSERT_EQ(labelled.errors.size(), 1u);
  // The label is the zip's path, the member's name and the hand id. The extraction folder must not
  // show up in it, as it no longer exists when the user reads the error.
  EXPECT_EQ(labelled.errors[0].where, zip.string() + "/hands/day1.txt#3");
}

TEST_F(PickedFilesTest, HostileMemberPathsAreCutBackInsideTheExtractionFolder) {
  const fs::path zip = root() / "hostile.zip";
  // Each hand is one the parser refuses, because the error entry shows the path under which the
  // member was extracted. The ids 1 to 4 tell which member it was.
  write_zip(zip, {{"../../escape.txt", unreadable_hand(1)},
                  {"/abs/rooted.txt", unreadable_hand(2)},
                  {"a/../../b/climb.txt", unreadable_hand(3)},
                  {"C:/drive.txt", unreadable_hand(4)}});
  const auto result = parse_selected_files({zip.string()});
  std::vector<std::string> where;
  for (const auto& e : result.errors) where.push_back(e.where);
  const std::string z = zip.string();
  // Steps like "..", the leading "/" and "C:" are dropped and the rest is kept, so
  // "a/../../b/climb.txt" becomes a/b/climb.txt. The ".." steps are not resolved, or the "a" would
  // be gone. The entries come sorted by the new path, not in the order of the zip.
  EXPECT_EQ(where, (std::vector<std::string>{z + "/a/b/climb.txt#3", z + "/abs/rooted.txt#2",
                                             z + "/drive.txt#4", z + "/escape.txt#1"}));
  EXPECT_FALSE(fs::exists(root() / "escape.txt"));
  EXPECT_FALSE(fs::exists(tmp() / "escape.txt"));
  EXPECT_FALSE(fs::exists(fs::path("/abs")));
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(PickedFilesTest, DamagedOrMissingZipIsOneEntryAndTheRestGoesOn) {
  const fs::path good = root() / "good.zip";
  write_zip(good, {{"h.txt", ipoker_hands(1, 3)}});
  const std::string bytes = read_file(good);
  const fs::path damaged = root() / "damaged.zip";
  // A zip keeps its directory at the end, so the first half alone cannot even be opened.
  write(damaged, bytes.substr(0, bytes.size() / 2));
  const fs::path text = root() / "plain.txt";
  write(text, ipoker_hand(50));
  // A member whose data is damaged fails the extraction, not only the opening.
  std::string flipped = bytes;
  // A member starts with a fixed header of 30 bytes followed by its name, so 30 + 5 + 4 = 39 lies
  // four bytes past "h.txt". The eight bytes from there are inverted, which changes each of them
  // and leaves the directory at the end as it was.
  const size_t data_at = 30 + std::string("h.txt").size() + 4;
  for (size_t i = data_at; i < data_at + 8; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  const fs::path corrupt = root() / "corrupt.zip";
  write(corrupt, flipped);
  const fs::path missing = root() / "missing.zip";
  const auto result =
      parse_selected_files({damaged.string(), corrupt.string(), missing.string(), text.string()});
  EXPECT_EQ(ids(result.hands), std::vector<std::string>{"50"});
  ASSERT_EQ(result.errors.size(), 3u);
  const std::vector<std::string> where = {damaged.string(), corrupt.string(), missing.string()};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.errors[i].where, where[i]);
    // The prefix is fixed and the reason after it comes from the failure, so the next check asks
    // just that there is one.
    EXPECT_TRUE(result.errors[i].message.starts_with("Couldn't open this zip file: "));
    EXPECT_GT(result.errors[i].message.size(), std::string("Couldn't open this zip file: ").size());
  }
  // None of the three bad zips counts as a file read; the plain text file after them does.
  EXPECT_EQ(result.files_read, 1);
  EXPECT_TRUE(tmp_is_empty());
}

// --- files over the size cap -------------------------------------------------------------------

constexpr std::uint64_t TEST_CAP = 16 * 1024;

/// One hand's header line repeated past `bytes`: every line starts a hand, none ends one. Read
/// whole, such a file costs many times its size in the parse.
std::string repeated_header(std::uint64_t bytes) {
  // The line is 64 bytes long in UTF-8, as each "£" takes two. 256 of them make exactly 16,384,
  // the test cap, so the loop runs on while the size is equal and ends at 16,448, one line over.
  const std::string line = "GAME #1: Texas Hold'em NL £0.02/£0.04 2024-04-02 18:00:00/GMT\n";
  std::string text;
  while (text.size() <= bytes) text += line;
  return text;
}

TEST(FileCap, TextNamesTheCap) {
  // A cap of whole mebibytes is named in MiB. The small test cap of 16 * 1024 is not one, so it is
  // given in bytes with grouped digits.
  EXPECT_EQ(detail::too_large_message(MAX_HAND_FILE_BYTES),
            "larger than 256 MiB, more than any hand-history file holds; not read");
  EXPECT_EQ(detail::too_large_message(TEST_CAP),
            "larger than 16,384 bytes, more than any hand-history file holds; not read");
}

TEST_F(ScannerTest, FilesOverTheCapAreOneEntryEachAndNeverFingerprinted) {
  // With the cap at 16,384 bytes a few small files are enough, and no test has to write more than
  // 256 MiB.
  detail::ScopedHandFileCap cap(TEST_CAP);
  LogCapture log;
  const fs::path folder = root() / "hh";
  write(folder / "a_big.txt", repeated_header(TEST_CAP));
  // The padding alone is as long as the cap, and the two tags add 19 bytes, so the file is over it
  // while being well-formed XML. The error is then about the size and not the content.
  write(folder / "b_big.xml", "<session>" + std::string(TEST_CAP, ' ') + "</session>");
  write(folder / "c_real.txt", ipoker_hands(1, 2));
  // Exactly at the cap is still read.
  std::string at_cap = ipoker_hand(3);
  // Filled with line ends to exactly 16,384 bytes. They add no hand, and the file being read shows
  // that the limit is "larger than" and not "at least".
  at_cap += std::string(TEST_CAP - at_cap.size(), '\n');
  write(folder / "d_at_cap.txt", at_cap);

  for (int round = 0; round < 2; ++round) {
    // In round 0 four files are handled and the two within the cap are recorded. In round 1 those
    // two are skipped, and the two large ones are tried and reported again.
    const auto result = scan_and_record({folder.string()});
    EXPECT_EQ(ids(result.hands),
              round == 0 ? (std::vector<std::string>{"1", "2", "3"}) : std::vector<std::string>{});
    const std::string message = detail::too_large_message(TEST_CAP);
    EXPECT_EQ(result.errors,
              (std::vector<ParseErrorEntry>{{(folder / "a_big.txt").string(), message},
                                            {(folder / "b_big.xml").string(), message}}));
    // Counted as files that failed, so every scan reports them again.
    EXPECT_EQ(result.files_parsed, round == 0 ? 4 : 2);
    EXPECT_EQ(result.new_fingerprints.size(), round == 0 ? 2u : 0u);
  }
  EXPECT_EQ(log.count("Failed to parse " + (folder / "a_big.txt").string() + ": larger than"), 2u);
}

TEST_F(PickedFilesTest, AFileOrZipMemberOverTheCapIsSkippedAndTheRestRead) {
  detail::ScopedHandFileCap cap(TEST_CAP);
  const fs::path big = root() / "big.txt";
  write(big, repeated_header(TEST_CAP));
  const fs::path zip = root() / "pack.zip";
  // The member inflates to 64 times the cap from well under a hundredth of it.
  write_zip(zip, {{"a/bomb.txt", repeated_header(64 * TEST_CAP)},
                  {"a/day.txt", ipoker_hands(10, 2)},
                  {"z.xml", "<session>" + std::string(2 * TEST_CAP, ' ') + "</session>"}});
  // The zip is itself well under the cap, so the entry for bomb.txt must come from the member's
  // unpacked size of about 1 MiB and not from the size of the archive.
  ASSERT_LT(fs::file_size(zip), TEST_CAP / 2);

  const auto result = parse_selected_files({big.string(), zip.string()});
  EXPECT_EQ(ids(result.hands), (std::vector<std::string>{"10", "11"}));
  const std::string message = detail::too_large_message(TEST_CAP);
  EXPECT_EQ(result.errors, (std::vector<ParseErrorEntry>{{big.string(), message},
                                                         {zip.string() + "/a/bomb.txt", message},
                                                         {zip.string() + "/z.xml", message}}));
  // Files over the cap count as read: big.txt and the three members make 4, though just one of
  // them gave hands.
  EXPECT_EQ(result.files_read, 4);
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(PickedFilesTest, FoldersGiveHandFilesOfAnyLetterCaseAndOtherFilesAreIgnored) {
  const fs::path folder = root() / "picked";
  // B.TXT and dupe.txt hold the same hand, so id 2 must come once. Their extensions and
  // "session.Xml" cover upper, lower and mixed case.
  write(folder / "B.TXT", ipoker_hand(2));
  write(folder / "a" / "session.Xml", read_file(scanner_data() / "session_two_games.xml"));
  write(folder / "notes.pdf", ipoker_hand(3));
  write(folder / "dupe.txt", ipoker_hand(2));
  write(root() / "report.pdf", ipoker_hand(4));
  const std::string missing = (root() / "missing.txt").string();
  const auto result =
      parse_selected_files({folder.string(), (root() / "report.pdf").string(), missing});
  EXPECT_EQ(ids(result.hands), (std::vector<std::string>{"2", "5510001", "5510002"}));
  // The three hand files of the folder and the missing .txt, which counts although it gives an
  // error. The PDF picked by name is ignored without an entry.
  EXPECT_EQ(result.files_read, 4);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].where, missing);
}

TEST(KnownFolders, FindsGrosvenorHistoryFoldersOnlyWhereTheDataFolderExists) {
  QTemporaryDir temp;
  const fs::path local(temp.path().toStdString());
  // Kept so that the variable can be put back at the end. The checks in between are EXPECTs, which
  // do not leave the test early, so the restore is reached after a failed check too.
  std::optional<std::string> saved;
  if (const char* old = std::getenv("LOCALAPPDATA")) saved = old;

  unsetenv("LOCALAPPDATA");
  EXPECT_TRUE(detect_known_folders().empty());
  // The variable now points to an existing folder that has no poker client in it, which must give
  // an empty list just like the unset variable before.
  setenv("LOCALAPPDATA", local.c_str(), 1);
  EXPECT_TRUE(detect_known_folders().empty());

  const fs::path base = local / "Grosvenor Poker" / "data";
  // "zed" is created before "amy" but must come second, so the list is sorted and not in the order
  // of the disk. "bob" has a History folder without Data/Tables and is left out.
  fs::create_directories(base / "zed" / "History" / "Data" / "Tables");
  fs::create_directories(base / "amy" / "History" / "Data" / "Tables");
  fs::create_directories(base / "bob" / "History");
  EXPECT_EQ(detect_known_folders(),
            (std::vector<std::string>{(base / "amy" / "History" / "Data" / "Tables").string(),
                                      (base / "zed" / "History" / "Data" / "Tables").string()}));
  if (saved) {
    setenv("LOCALAPPDATA", saved->c_str(), 1);
  } else {
    unsetenv("LOCALAPPDATA");
  }
}

}  // namespace
}  // namespace quillrake::core::parsers
