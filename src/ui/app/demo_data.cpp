#include "ui/app/demo_data.h"

#include <system_error>

#include "base/json_writer.h"
#include "config/file_io.h"
#include "config/profiles.h"
#include "core/parsers/usd_conversion.h"
#include "database/hand_import.h"
#include "database/poker_database.h"

namespace quillrake::ui::app {

namespace fs = std::filesystem;

namespace {

// Equity iterations of the demo import: the hands are synthetic, a rough EV is enough.
constexpr int DEMO_EV_ITERATIONS = 100;

void remove_if_present(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) throw fs::filesystem_error("Couldn't delete the old demo database", path, ec);
}

}  // namespace

std::optional<std::string> find_demo_profile() {
  for (const auto& [id, name] : config::list_profiles()) {
    if (name == DEMO_PROFILE_NAME) return id;
  }
  return std::nullopt;
}

std::string demo_settings_text() {
  base::Json settings = base::Json::object();
  settings["hero_aliases"] = base::Json::array();
  settings["hero_name"] = std::string(core::parsers::DEMO_HERO);
  settings["currency_symbol"] = "£";
  settings["position_table_stat_ids"] = nullptr;
  settings["overall_stat_ids"] = nullptr;
  settings["trend_stat_ids"] = nullptr;
  settings["trend_interval_days"] = 14;
  settings["hand_history_dirs"] = base::Json::array();
  return base::write_json(settings, base::JSON_INDENTED);
}

void regenerate_demo_data(const fs::path& profile_dir, int hands) {
  fs::create_directories(profile_dir);
  const fs::path db_path = profile_dir / DB_FILE_NAME;
  // The log and shared-memory files go too: a stale log would be replayed into the new file.
  for (const char* suffix : {"", "-wal", "-shm"}) remove_if_present(db_path.string() + suffix);
  config::detail::write_file_atomic(profile_dir / "settings.json", demo_settings_text());

  database::PokerDatabase db(db_path.string());
  database::ImportOptions options;
  options.ev_iterations = DEMO_EV_ITERATIONS;
  options.hero = std::string(core::parsers::DEMO_HERO);
  // Demo hands are priced in pounds like a real history: they pass the same conversion, so the
  // database holds dollars and every window shows them back in pounds.
  std::vector<models::Hand> demo = core::parsers::generate_demo_hands(hands);
  core::parsers::convert_hands_to_usd(demo);
  database::import_hands_with_outcome(db, demo, options);
  db.close();
}

}  // namespace quillrake::ui::app
