// import_child FILE N: imports N demo hands into the database at FILE and writes "stored D" to
// standard output after every batch, so a test can kill it in the middle of an import.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

int main(int argc, char** argv) {
  using namespace quillrake;
  if (argc != 3) {
    std::fprintf(stderr, "usage: import_child FILE N\n");
    return 2;
  }
  try {
    database::PokerDatabase db(argv[1]);
    database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = std::string(core::parsers::DEMO_HERO);
    options.on_progress = [](long long done, long long) {
      std::printf("stored %lld\n", done);
      std::fflush(stdout);
    };
    database::import_hands_with_outcome(
        db, core::parsers::generate_demo_hands(std::atoi(argv[2]), 9), options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "import_child: %s\n", e.what());
    return 1;
  }
  return 0;
}
