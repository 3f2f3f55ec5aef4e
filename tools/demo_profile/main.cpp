// demo_profile [--hands N]: what Tools > Load Demo Data... does when it regenerates, without a
// window: finds the profile named "Demo" (creating it when missing), writes its database and
// settings afresh with N demo hands (3,000 unless given) and makes it the active profile, so the
// next start of the program opens on it. Prints one JSON line {"profile": id, "hands": n,
// "db": path}. The per-user data folder follows XDG_DATA_HOME as the program's does.
#include <charconv>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "config/logging.h"
#include "config/paths.h"
#include "config/profiles.h"
#include "ui/app/demo_data.h"

namespace {

using namespace quillrake;

std::optional<int> parse_arguments(int argc, char** argv) {
  int hands = core::parsers::DEMO_HAND_COUNT;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--hands" || i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), hands);
    if (ec != std::errc() || end != value.data() + value.size() || hands < 0) return std::nullopt;
  }
  return hands;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> hands = parse_arguments(argc, argv);
  if (!hands) {
    std::cerr << "usage: demo_profile [--hands N]\n";
    return 2;
  }
  try {
    config::configure_logging();
    std::optional<std::string> found = ui::app::find_demo_profile();
    const std::string id = found ? *found : config::create_profile(ui::app::DEMO_PROFILE_NAME);
    const auto dir = config::profile_data_dir(id);
    ui::app::regenerate_demo_data(dir, *hands);
    config::set_active_profile(id);
    base::Json out = base::Json::object();
    out["profile"] = id;
    out["hands"] = *hands;
    out["db"] = (dir / ui::app::DB_FILE_NAME).string();
    std::cout << base::write_json(out, base::JSON_DATABASE) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "demo_profile: " << e.what() << "\n";
    return 1;
  }
}
