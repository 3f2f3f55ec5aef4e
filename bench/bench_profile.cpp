/*
 * Turns generated hands into hand-history text and builds a ready profile from it. The hands are
 * written to files, read back through the directory scanner and imported folder by folder, so the
 * stored data has passed through the same text a reader of those folders sees. A marker file
 * written last tells a later run whether the profile can be reused. Settings and the day's backup
 * are brought up to date on both paths.
 */
#include "bench_profile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "base/number_text.h"
#include "config/paths.h"
#include "config/settings.h"
#include "config/version.h"
#include "core/parsers/demo_hands.h"
#include "core/parsers/hand_history_scanner.h"
#include "database/backup.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace quillrake::bench {

namespace {

namespace fs = std::filesystem;
using models::Hand;

constexpr int FOLDERS = 10;

std::string money(double x) { return "$" + base::fixed(x, 2); }
std::string pad2(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// "Th" from "T♥": rank, then the suit's letter.
std::string card(const std::string& display) {
  // The suit sign takes several bytes in UTF-8, so it is everything after the one-byte rank. A
  // sign that matches none of the three tested becomes a club.
  const std::string suit = display.substr(1);
  const char letter = suit == "♠" ? 's' : suit == "♥" ? 'h' : suit == "♦" ? 'd' : 'c';
  return std::string(1, display[0]) + letter;
}

// Takes board cards from `from` up to but not including `to`, cut off at the cards the board has,
// so a short board gives fewer cards or an empty string.
std::string cards(const Hand& h, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < std::min(to, h.board.size()); ++i) {
    out += (i > from ? " " : "") + card(h.board[i]);
  }
  return out;
}

std::string street_line(const Hand& h, const std::string& street) {
  if (street == "FLOP") return "*** FLOP *** [" + cards(h, 0, 3) + "]\n";
  if (street == "TURN") return "*** TURN *** [" + cards(h, 0, 3) + "] [" + cards(h, 3, 4) + "]\n";
  return "*** RIVER *** [" + cards(h, 0, 4) + "] [" + cards(h, 4, 5) + "]\n";
}

}  // namespace

std::string bench_hero() { return std::string(core::parsers::DEMO_HERO); }

// Walks the actions once, in order, and starts a new street whenever an action names a different
// one. The time, blinds, button, seats, stacks, pot and rake are read unchecked, so the hand must
// have them all; the board may be empty.
std::string gg_hand_text(const Hand& h, long long number) {
  const base::DateTime& t = *h.played_at;
  std::string out = "Poker Hand #RC" + std::to_string(number) + ": Hold'em No Limit (" +
                    money(*h.small_blind) + "/" + money(*h.big_blind) + ") - " +
                    std::to_string(t.year) + "/" + pad2(t.month) + "/" + pad2(t.day) + " " +
                    pad2(t.hour) + ":" + pad2(t.minute) + ":" + pad2(t.second) + "\n";
  out += "Table 'Demo Table' 6-max Seat #" + std::to_string(*h.button_seat) + " is the button\n";
  for (const auto& p : h.players) {
    out +=
        "Seat " + std::to_string(*p.seat) + ": " + p.name + " (" + money(*p.stack) + " in chips)\n";
  }
  // Starting at PREFLOP means the first actions print no street line. Later streets get theirs
  // from their first action, so a street without actions has none.
  std::string street = "PREFLOP";
  double level = 0.0;  // the street's highest total so far
  bool dealt = false;
  for (const auto& a : h.actions) {
    if (a.street != street) {
      street = a.street;
      level = 0.0;
      out += street_line(h, street);
    }
    const double amount = a.amount.value_or(0.0);
    if (a.action == "Post SB") {
      out += a.player + ": posts small blind " + money(amount) + "\n";
      level = std::max(level, amount);
      continue;
    }
    if (a.action == "Post BB") {
      out += a.player + ": posts big blind " + money(amount) + "\n";
      level = std::max(level, amount);
      continue;
    }
    // Blind posts leave the loop body earlier, so this heading lands between them and the first
    // real decision.
    if (!dealt) {
      out += "*** HOLE CARDS ***\n";
      dealt = true;
    }
    if (a.action == "Fold") out += a.player + ": folds\n";
    if (a.action == "Check") out += a.player + ": checks\n";
    if (a.action == "Call") out += a.player + ": calls " + money(amount) + "\n";
    if (a.action == "Bet") {
      out += a.player + ": bets " + money(amount) + "\n";
      level = amount;
    }
    // The amount of a raise is the total it reaches, and the text also needs the increase. Over a
    // $1.00 big blind, a raise to 3 prints "raises $2.00 to $3.00"; a further one to 9 prints
    // "raises $6.00 to $9.00".
    if (a.action == "Raise") {
      out += a.player + ": raises " + money(amount - level) + " to " + money(amount) + "\n";
      level = amount;
    }
  }
  out += "*** SHOWDOWN ***\n";
  for (const auto& [name, won] : h.winnings)
    out += name + " collected " + money(won) + " from pot\n";
  out += "*** SUMMARY ***\n";
  out += "Total pot " + money(*h.total_pot) + " | Rake " + money(*h.rake) +
         " | Jackpot $0 | Bingo $0 | Fortune $0 | Tax $0\n";
  if (!h.board.empty()) out += "Board [" + cards(h, 0, 5) + "]\n";
  return out + "\n\n";
}

std::string gg_export_hand_text(const Hand& h, long long number) {
  std::string out = gg_hand_text(h, number);
  std::string dealt;
  for (const auto& p : h.players) {
    dealt += "Dealt to " + p.name;
    if (p.hole_cards.size() == 2)
      dealt += " [" + card(p.hole_cards[0]) + " " + card(p.hole_cards[1]) + "]";
    dealt += "\n";
  }
  constexpr std::string_view HOLE = "*** HOLE CARDS ***\n";
  // A hand with nothing but blind posts has no such heading, and its "Dealt to" lines are then
  // left out.
  if (const size_t at = out.find(HOLE); at != std::string::npos)
    out.insert(at + HOLE.size(), dealt);
  out.resize(out.size() - 2);  // the blank lines after the hand come last again
  for (const auto& p : h.players) {
    out += "Seat " + std::to_string(*p.seat) + ": " + p.name;
    if (*p.seat == *h.button_seat) out += " (button)";
    const double won = h.winnings.get(p.name);
    out += won > 0 ? " collected (" + money(won) + ")\n" : " folded before Flop\n";
  }
  return out + "\n\n";
}

// Works on its own copy, so the caller's order is kept. Values 4, 1, 3, 2 give (2 + 3) / 2 = 2.5,
// and an empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

BenchProfile make_bench_profile(const fs::path& data_home, int hands, int files) {
  fs::create_directories(data_home);
  // The variable must be set before the reset and the profile folder asked for after it, so that
  // the folder follows data_home. Changing the environment is not thread-safe, so call this before
  // other threads start.
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  config::detail::reset_fixed_profile_dir();

  BenchProfile profile;
  profile.data_home = data_home;
  profile.profile_dir = config::fixed_profile_dir();
  profile.db_path = profile.profile_dir / "qv_poker.db";
  profile.hands = hands;
  profile.files = files;
  const fs::path root = data_home / "hand_histories";
  for (int f = 0; f < FOLDERS; ++f) {
    profile.folders.push_back((root / ("table" + std::to_string(f))).string());
  }

  const fs::path marker = data_home / "bench_profile.txt";
  // Raise the format number when the written text or the import changes, or a profile of the old
  // form will be reused.
  const std::string wanted =
      std::to_string(hands) + " hands in " + std::to_string(files) + " files, format 1";
  bool reuse = false;
  if (fs::exists(marker) && fs::exists(profile.db_path)) {
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    reuse = line == wanted;
  }
  if (!reuse) {
    fs::remove_all(root);
    fs::remove(profile.db_path);
    fs::remove(marker);
    const auto start = std::chrono::steady_clock::now();
    // With 10000 hands in 200 files this gives 50 hands a file and 20 files a folder. Both
    // divisions round down, so choose files as a multiple of FOLDERS and hands as a multiple of
    // files.
    const int per_file = hands / files;
    const int files_per_folder = files / FOLDERS;
    database::PokerDatabase db(profile.db_path.string());
    // Runs on across files and folders, so no two hands share a number.
    long long number = 100000000;
    for (int f = 0; f < FOLDERS; ++f) {
      fs::create_directories(profile.folders[static_cast<size_t>(f)]);
      const auto generated = core::parsers::generate_demo_hands(
          per_file * files_per_folder, core::parsers::DEMO_SEED + static_cast<std::uint64_t>(f));
      for (int k = 0; k < files_per_folder; ++k) {
        const fs::path file = fs::path(profile.folders[static_cast<size_t>(f)]) /
                              ("session_" + std::to_string(k) + ".txt");
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < per_file; ++i) {
          out << gg_hand_text(generated[static_cast<size_t>(k * per_file + i)], number++);
        }
      }
      // Each output stream closed at the end of its loop pass, so the scanner reads complete
      // files.
      core::parsers::IncrementalScanResult scan =
          core::parsers::parse_directory_incremental({profile.folders[static_cast<size_t>(f)]}, db);
      if (!scan.errors.empty()) {
        throw std::runtime_error("the bench hands do not parse: " + scan.errors.front().where +
                                 ": " + scan.errors.front().message);
      }
      database::ImportOptions options;
      options.ev_iterations = 500;
      options.hero = bench_hero();
      database::import_hands_with_outcome(db, scan.hands, options);
      // Files are recorded only after their hands are stored; the other order could mark a file as
      // done when its import had failed.
      db.mark_files_imported(scan.new_fingerprints);
      std::fprintf(stderr, "profile: folder %d of %d imported (%zu hands)\n", f + 1, FOLDERS,
                   scan.hands.size());
    }
    db.close();
    // Written once the database is closed, so a build that stops halfway leaves no marker and the
    // next run starts afresh.
    std::ofstream(marker) << wanted << "\n";
    std::fprintf(stderr, "profile: built in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Set on reuse too, so a value changed by an earlier run does not carry over.
  config::set_hero_name(bench_hero());
  config::set_currency_symbol("$");
  config::set_hand_history_dirs(profile.folders);
  config::set_last_seen_version(std::string(config::APP_VERSION));
  // The day's automatic backup, as the first import of the day would have made it.
  const std::string today = base::format_date(base::now_local().date());
  if (const auto made = database::create_auto_backup_if_due(
          profile.db_path, profile.profile_dir, today, config::get_last_auto_backup_date())) {
    config::set_last_auto_backup_date(*made);
  }
  return profile;
}

}  // namespace quillrake::bench
