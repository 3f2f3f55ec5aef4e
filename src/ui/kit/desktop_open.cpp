#include "ui/kit/desktop_open.h"

#include <QDesktopServices>
#include <utility>

namespace quillrake::ui::kit {

namespace {
std::function<void(const QUrl&)>& url_opener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}
}  // namespace

void set_url_opener(std::function<void(const QUrl&)> opener) { url_opener() = std::move(opener); }

void open_url(const QUrl& url) {
  if (url_opener()) {
    url_opener()(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

}  // namespace quillrake::ui::kit
