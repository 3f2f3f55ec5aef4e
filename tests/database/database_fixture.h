#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace quillrake::test {

/// What the database tests import with: the demo hero, and few all-in runs so imports stay
/// quick (the figures a test checks never depend on the EV).
inline database::ImportOptions demo_import_options(int ev_iterations = 20) {
  database::ImportOptions options;
  options.ev_iterations = ev_iterations;
  options.hero = std::string(core::parsers::DEMO_HERO);
  return options;
}

/// Imports `hands` demo hands of `seed` into `db` as the program does, derived rows included.
inline database::ImportOutcome import_demo_hands(database::PokerDatabase& db, int hands,
                                                 unsigned seed = 11) {
  return database::import_hands_with_outcome(db, core::parsers::generate_demo_hands(hands, seed),
                                             demo_import_options());
}

/// A database file of its own in a temporary folder (an in-memory one has no WAL), opened for
/// each test; `import_demo` fills it with demo hands. Base is ::testing::Test or a parameterised
/// test's base.
template <typename Base = ::testing::Test>
class DatabaseTest : public Base {
 protected:
  DatabaseTest() : db_(db_path()) {}

  /// The database file.
  std::string db_path() const { return path("test.db"); }
  /// A file of that name in the test's folder.
  std::string path(const std::string& name) const {
    return (std::filesystem::path(dir_.path().toStdString()) / name).string();
  }
  database::ImportOutcome import_demo(int hands, unsigned seed = 11) {
    return import_demo_hands(db_, hands, seed);
  }

  QTemporaryDir dir_;
  database::PokerDatabase db_;
};

}  // namespace quillrake::test
