// hhdump PATH...: reads hand-history files, folders and zip downloads exactly as the picked-files
// import does and prints {"files_read": N, "hands": [<Hand JSON>...], "problems": [[where,
// message], ...]} on standard output. Log lines go to standard error.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "core/parsers/hand_history_scanner.h"
#include "models/hand_json.h"

namespace {

using namespace quillrake;

int run(const std::vector<std::string>& paths) {
  const auto result = core::parsers::parse_selected_files(paths);
  base::Json out = base::Json::object();
  out["files_read"] = result.files_read;
  out["hands"] = base::Json::array();
  for (const auto& hand : result.hands) out["hands"].push_back(models::hand_to_json(hand));
  out["problems"] = base::Json::array();
  for (const auto& e : result.errors)
    out["problems"].push_back(base::Json::array({e.where, e.message}));
  std::cout << base::write_json(out, base::JSON_INDENTED) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: hhdump PATH...\n";
    return 2;
  }
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "hhdump: " << e.what() << "\n";
    return 1;
  }
}
