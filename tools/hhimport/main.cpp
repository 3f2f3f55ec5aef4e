// hhimport --db FILE [--hero NAME] PATH...: imports hand-history files, folders and zip
// downloads into the database at FILE the way picked files are imported (scan, hero, alias
// folding, US-dollar conversion, import), records no fingerprints, and prints one JSON line
// {"inserted": N, "cash": N, "problems": [[where, message], ...]}. Log lines go to standard
// error.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "config/settings.h"
#include "core/parsers/hand_history_scanner.h"
#include "core/parsers/hero_detection.h"
#include "core/parsers/usd_conversion.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace {

using namespace quillrake;

// Equity iterations of the program's own imports.
constexpr int EV_ITERATIONS = 500;

struct Arguments {
  std::string db;
  std::optional<std::string> hero;
  std::vector<std::string> paths;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--db" || arg == "--hero") && i + 1 < argc) {
      (arg == "--db" ? args.db : args.hero.emplace()) = argv[++i];
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      args.paths.emplace_back(arg);
    }
  }
  if (args.db.empty() || args.paths.empty() || (args.hero && args.hero->empty())) {
    return std::nullopt;
  }
  return args;
}

int run(const Arguments& args) {
  auto scanned = core::parsers::parse_selected_files(args.paths);
  // The hero is detected on the hands as printed, before any renaming or conversion.
  const std::string hero = args.hero ? *args.hero : core::parsers::detect_hero(scanned.hands);

  database::PokerDatabase db(args.db);
  const auto stored = db.existing_hand_ids();
  std::vector<models::Hand> hands;
  for (auto& hand : scanned.hands) {
    if (!stored.contains(hand.hand_id)) hands.push_back(std::move(hand));
  }

  database::ImportOutcome outcome;
  if (!hands.empty()) {
    core::parsers::normalize_hero_aliases(hands, hero, config::get_hero_aliases());
    core::parsers::convert_hands_to_usd(hands);
    database::ImportOptions options;
    options.ev_iterations = EV_ITERATIONS;
    options.hero = hero;
    outcome = database::import_hands_with_outcome(db, hands, options);
  }

  base::Json problems = base::Json::array();
  for (const auto& e : scanned.errors) problems.push_back(base::Json::array({e.where, e.message}));
  for (const auto& [where, message] : outcome.problems) {
    problems.push_back(base::Json::array({where, message}));
  }
  base::Json out = base::Json::object();
  out["inserted"] = outcome.inserted;
  out["cash"] = outcome.cash_inserted;
  out["problems"] = std::move(problems);
  std::cout << base::write_json(out, base::JSON_DATABASE) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse_arguments(argc, argv);
  if (!args) {
    std::cerr << "usage: hhimport --db FILE [--hero NAME] PATH...\n";
    return 2;
  }
  try {
    return run(*args);
  } catch (const std::exception& e) {
    std::cerr << "hhimport: " << e.what() << "\n";
    return 1;
  }
}
