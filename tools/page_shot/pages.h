#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/iso_datetime.h"

namespace quillrake::database {
class PokerDatabase;
}

// The pages page_shot knows: each builds its page and starts its load for the scope given, as
// the main window's refresh would. A page issue adds its own line to PAGES.
namespace page_shot {

/// The filter bar's scope as the main window passes it.
struct PageScope {
  quillrake::database::PokerDatabase* db = nullptr;
  QString hero;
  quillrake::base::Date d_from, d_to;
  QString currency;
  std::optional<QString> stake;
  std::optional<QString> site;
  QString game_type;  ///< "cash" or "tournament"
};

struct PageEntry {
  std::string_view name;
  /// Builds the page (parentless) and starts its load.
  std::function<QWidget*(const PageScope&)> open;
};

/// Every page by name, in the sidebar's order.
const std::vector<PageEntry>& pages();

}  // namespace page_shot
