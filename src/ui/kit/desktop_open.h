#pragma once

#include <QUrl>
#include <functional>

// What hands links to the desktop (the browser, the mail program), in one place so that tests
// can record them instead of opening anything.
namespace quillrake::ui::kit {

/// What opens links and says whether one was opened (the desktop's handler unless a test set
/// another); an empty function puts the desktop's handler back.
void set_url_opener(std::function<bool(const QUrl&)> opener);

/// Opens `url` through the opener in use; false when nothing took it (no mail program, say).
bool open_url(const QUrl& url);

}  // namespace quillrake::ui::kit
