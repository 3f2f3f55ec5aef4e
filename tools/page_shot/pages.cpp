#include "pages.h"

#include "ui/pages/results/overview_tab.h"
#include "ui/pages/results/sessions_tab.h"

namespace page_shot {

namespace results = quillrake::ui::pages::results;

namespace {

// A page of the window's page contract: built with no arguments, loaded by refresh.
template <class Page>
QWidget* open_refreshed(const PageScope& s) {
  auto* page = new Page;
  page->refresh(*s.db, s.hero, s.d_from, s.d_to, s.currency, s.stake, s.site, s.game_type);
  return page;
}

}  // namespace

const std::vector<PageEntry>& pages() {
  static const std::vector<PageEntry> entries = {
      {"overview", open_refreshed<results::OverviewTab>},
      {"sessions", open_refreshed<results::SessionsTab>},
  };
  return entries;
}

}  // namespace page_shot
