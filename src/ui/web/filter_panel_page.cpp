/*
 * Collects the texts of the filter panel from the embedded resources and cuts the shared markup
 * file in two at its marker comments; after_comment then strips the marker and the line breaks
 * around each part.
 */
#include "ui/web/filter_panel_page.h"

#include <stdexcept>
#include <string_view>

#include "ui/web/page_template.h"

namespace quillrake::ui::web {

namespace {

// The markup file's two parts each begin with a comment line naming them.
constexpr std::string_view BUTTON_MARK = "<!-- filter button";
constexpr std::string_view PANEL_MARK = "<!-- filter panel";

std::string after_comment(std::string_view text) {
  const std::size_t end = text.find("-->");
  if (end == std::string_view::npos) throw std::runtime_error("filter_panel.inc: open comment");
  std::string_view rest = text.substr(end + 3);
  while (!rest.empty() && (rest.front() == '\n' || rest.front() == '\r')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace

FilterPanelTexts filter_panel_texts() {
  FilterPanelTexts out;
  out.style = resource_text(":/web/filter_panel.css");
  const std::string markup = resource_text(":/web/filter_panel.inc");
  const std::size_t button = markup.find(BUTTON_MARK);
  const std::size_t panel = markup.find(PANEL_MARK);
  // The button part must come first, because its text is taken as the stretch between the two
  // marks. With marks at 0 and 200, the button part is the first 200 characters and the panel part
  // runs from 200 to the end.
  if (button == std::string::npos || panel == std::string::npos || panel < button) {
    throw std::runtime_error("filter_panel.inc lacks its button and panel parts");
  }
  out.button = after_comment(std::string_view(markup).substr(button, panel - button));
  out.panel = after_comment(std::string_view(markup).substr(panel));
  out.script =
      resource_text(":/web/filter_model.js") + "\n" + resource_text(":/web/filter_panel.js");
  return out;
}

}  // namespace quillrake::ui::web
