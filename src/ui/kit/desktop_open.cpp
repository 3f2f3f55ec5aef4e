#include "ui/kit/desktop_open.h"

#include <QDesktopServices>
#include <utility>

namespace quillrake::ui::kit {

namespace {
std::function<bool(const QUrl&)>& url_opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}
}  // namespace

void set_url_opener(std::function<bool(const QUrl&)> opener) { url_opener() = std::move(opener); }

bool open_url(const QUrl& url) {
  return url_opener() ? url_opener()(url) : QDesktopServices::openUrl(url);
}

}  // namespace quillrake::ui::kit
