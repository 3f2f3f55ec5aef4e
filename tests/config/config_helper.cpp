// Second processes for the config tests: holds or tries the single-instance lock, hammers the
// settings file, or dies of an exception nobody caught.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "config/crash_handler.h"
#include "config/logging.h"
#include "config/settings.h"
#include "config/single_instance.h"

namespace config = quillrake::config;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold-lock") {
    const bool held = config::acquire_single_instance_lock() != nullptr;
    std::printf(held ? "held\n" : "refused\n");
    std::fflush(stdout);
    if (!held) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // until killed
  }
  if (mode == "try-lock") return config::acquire_single_instance_lock() != nullptr ? 0 : 3;
  if (mode == "hammer" && argc == 4) {
    // Each process owns one numeric key and a family of aliases; none of its writes may be lost.
    const std::string who = argv[2];
    const int count = std::stoi(argv[3]);
    for (int i = 1; i <= count; ++i) {
      if (who == "a") {
        config::set_trend_interval_days(i);
      } else {
        config::set_population_exploit_min_sample(i);
      }
      config::add_hero_alias(who + "-" + std::to_string(i));
    }
    return 0;
  }
  if (mode == "crash") {
    config::configure_logging();
    config::install_crash_handler();
    throw std::runtime_error("boom in helper");
  }
  std::fprintf(stderr, "usage: config_test_helper hold-lock|try-lock|hammer a|b N|crash\n");
  return 2;
}
