#pragma once

#include <string>

// The hand-list page's Filters panel as the four texts the page template takes: its style
// block, the Filters button, the panel's markup and its script (the filter model, then the
// panel), all read from the resources under ":/web/".
namespace quillrake::ui::web {

struct FilterPanelTexts {
  std::string style;   ///< filter_panel.css
  std::string button;  ///< the first part of filter_panel.inc
  std::string panel;   ///< its second part
  std::string script;  ///< filter_model.js, then filter_panel.js
};

/// The panel's texts. Throws std::runtime_error when a resource is missing or the markup lacks
/// its two parts.
FilterPanelTexts filter_panel_texts();

}  // namespace quillrake::ui::web
