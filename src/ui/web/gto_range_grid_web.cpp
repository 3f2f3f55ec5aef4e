/*
 * Shows two range grids in a child process and covers both ends of the launch. In the calling
 * process, open_range_grid_window turns the grids into a JSON payload and launches the child. In
 * the child, run_from_cli passes child_window to run_web_child as the builder; child_window reads
 * the payload's fields and build_html fills the page template with them. The payload's field names
 * are the contract between range_grid_payload and child_window.
 */
#include "ui/web/gto_range_grid_web.h"

#include <QSize>
#include <QString>
#include <stdexcept>

#include "base/number_text.h"
#include "core/analysis/hand_notation.h"
#include "ui/web/page_template.h"
#include "ui/web/web_child.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::web::gto_range_grid_web {

namespace {

constexpr QSize WINDOW_SIZE(920, 680);

std::string rgb_text(const std::array<int, 3>& rgb) {
  return "rgb(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " +
         std::to_string(rgb[2]) + ")";
}

// Notations become object keys, so if the grid names one twice the later mix replaces the earlier.
base::Json mix_object(const MixGrid& grid) {
  base::Json out = base::Json::object();
  for (const auto& [notation, mix] : grid) out[notation] = core::coaching::to_json(mix);
  return out;
}

// A missing key or a value that is not a number reads as 0.0, so {"fold": 0.4, "call": "x"} gives
// fold 0.4, call 0 and raise 0.
double share(const base::Json& mix, const char* key) {
  const auto it = mix.find(key);
  if (it == mix.end() || !it->is_number()) return 0.0;
  return it->get<double>();
}

// Only numbers reach the page, whatever the payload file holds.
base::Json clean_mix(const base::Json& mixes) {
  // Rebuilds each entry from three known keys instead of copying it, so other keys in the payload
  // are dropped; a value that is no object gives an empty grid.
  base::Json out = base::Json::object();
  if (!mixes.is_object()) return out;
  for (const auto& [notation, mix] : mixes.items()) {
    if (!mix.is_object()) continue;
    out[notation] = {
        {"fold", share(mix, "fold")}, {"call", share(mix, "call")}, {"raise", share(mix, "raise")}};
  }
  return out;
}

base::Json layout_json() {
  base::Json rows = base::Json::array();
  for (const auto& row : core::analysis::grid_layout()) {
    base::Json cells = base::Json::array();
    for (const std::string& notation : row) cells.push_back(notation);
    rows.push_back(std::move(cells));
  }
  return rows;
}

}  // namespace

ChildWindow child_window(const base::Json& payload) {
  if (!payload.is_object()) throw std::runtime_error("range grid payload is not an object");
  // value() supplies the default for a missing field but throws when the field is there with an
  // incompatible type.
  const std::string title = payload.value("title", std::string());
  const long long n_hands = payload.value("n_hands", 0LL);
  const base::Json empty = base::Json::object();
  ChildWindow window;
  window.page = build_html(title, n_hands, payload.value("gto_mix", empty),
                           payload.value("actual_mix", empty));
  window.title = QString::fromStdString(title);
  window.size = WINDOW_SIZE;
  return window;
}

base::Json range_grid_payload(std::string_view title, long long n_hands, const MixGrid& gto_mix,
                              const MixGrid& actual_mix) {
  base::Json payload = base::Json::object();
  payload["title"] = std::string(title);
  payload["n_hands"] = n_hands;
  payload["gto_mix"] = mix_object(gto_mix);
  payload["actual_mix"] = mix_object(actual_mix);
  return payload;
}

void open_range_grid_window(std::string_view title, long long n_hands, const MixGrid& gto_mix,
                            const MixGrid& actual_mix) {
  launch(IDENTIFIER, range_grid_payload(title, n_hands, gto_mix, actual_mix));
}

std::string build_html(std::string_view title, long long n_hands, const base::Json& gto_mix,
                       const base::Json& actual_mix) {
  const std::string escaped = html_escape_attribute(title);
  // The title and the JSON values are escaped before filling; style and script texts go in
  // unchanged, as they come from the program's own resources.
  return fill_template(resource_text(":/web/range_grid.html"),
                       {
                           {"title", escaped},
                           {"n_hands", base::grouped_int(n_hands)},
                           {"fold_rgb", rgb_text(FOLD_RGB)},
                           {"call_rgb", rgb_text(CALL_RGB)},
                           {"raise_rgb", rgb_text(RAISE_RGB)},
                           {"grid", page_json_ascii(layout_json())},
                           {"gto_mix", page_json_ascii(clean_mix(gto_mix))},
                           {"actual_mix", page_json_ascii(clean_mix(actual_mix))},
                           {"palette_css", resource_text(":/web/palette.css")},
                           {"common_css", resource_text(":/web/common.css")},
                           {"timers_js", resource_text(":/web/timers.js")},
                           {"range_grid_js", resource_text(":/web/range_grid.js")},
                       });
}

int run_from_cli(const std::string& payload_path) {
  WebChildModule module;
  module.page_prefix = PAGE_PREFIX;
  module.build = child_window;
  return run_web_child(module, payload_path);
}

}  // namespace quillrake::ui::web::gto_range_grid_web
