/*
 * Takes hands from a caller in one process to a live replayer page in another. The opening side
 * writes the hands as JSON and launches a child; the child reads them back, has core::replay
 * compute the page payload, fills the HTML template and returns page and bridge together as a
 * ChildWindow. From then on the page calls in through ReplayerApi, whose hand list is const, so an
 * index names the same hand for as long as the window lives. A settings call stores first and
 * builds the answer afterwards, which is how the new value reaches the page.
 */
#include "ui/web/hand_replayer_web.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QWebEngineSettings>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "config/paths.h"
#include "config/settings.h"
#include "core/replay/hand_details.h"
#include "core/replay/replay_payload.h"
#include "models/hand_json.h"
#include "ui/web/page_template.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::web::hand_replayer_web {

namespace fs = std::filesystem;
using base::Json;

namespace {

// Refuses rather than converts: 1 or "true" throws here, and because callers evaluate this as the
// setter's argument, nothing is stored then. The key serves the error message only.
bool bool_value(const Json& value, const std::string& key) {
  if (!value.is_boolean()) throw std::invalid_argument("setting " + key + " takes true or false");
  return value.get<bool>();
}

using Setter = std::function<void(const Json&, const std::string&)>;

// Page key -> the setter of the stored key behind it.
const std::map<std::string, Setter, std::less<>>& setters() {
  // Built on the first call and shared afterwards. The keys are also the whitelist of what a page
  // may change, since set_setting() refuses a key not found here.
  static const std::map<std::string, Setter, std::less<>> table = {
      {"hide_names",
       [](const Json& v, const std::string& k) {
         config::set_replayer_hide_names(bool_value(v, k));
       }},
      {"show_known",
       [](const Json& v, const std::string& k) {
         config::set_replayer_show_known_hole_cards(bool_value(v, k));
       }},
      {"show_hero",
       [](const Json& v, const std::string& k) {
         config::set_replayer_show_hero_hole_cards(bool_value(v, k));
       }},
      {"preferred_seat",
       [](const Json& v, const std::string& k) {
         if (!v.is_string()) throw std::invalid_argument("setting " + k + " takes a text");
         // Only the type is checked above; whether the text names a valid seat is left to this
         // call, whose exception passes through to the page's call.
         config::set_preferred_seat(v.get<std::string>());
       }},
      {"chips_in_bb",
       [](const Json& v, const std::string& k) {
         config::set_replayer_chips_in_bb(bool_value(v, k));
       }},
  };
  return table;
}

// Index of the hand the page shows first: the page clamps start_index into the list the same way.
size_t start_hand_index(const Json& hands, const Json& payload) {
  // Needs a non-empty list: with no hands, size() - 1 would wrap around to the largest size_t.
  // With 3 hands, a start of 7 gives index 2.
  const size_t start = payload.value("start_index", size_t{0});
  return std::min(start, hands.size() - 1);
}

std::string start_title(const Json& payload) {
  const auto hands = payload.find("hands");
  if (hands == payload.end() || !hands->is_array() || hands->empty()) return "Hand Replayer";
  const size_t start = payload.value("start_index", size_t{0});
  const Json& hand = (*hands)[start < hands->size() ? start : 0];
  return hand.value("title", std::string("Hand Replayer"));
}

}  // namespace

Json launch_payload(std::span<const models::Hand> hands, std::string_view hero,
                    size_t start_index) {
  Json list = Json::array();
  // Whole hands travel in the payload, so the child can rebuild them with hand_from_json() without
  // reading a database.
  for (const models::Hand& h : hands) list.push_back(models::hand_to_json(h));
  Json payload = Json::object();
  payload["hero"] = std::string(hero);
  payload["start_index"] = start_index;
  payload["hands"] = std::move(list);
  return payload;
}

void open_replayer_window(const models::Hand& hand, std::string_view hero,
                          std::span<const models::Hand> hand_list, size_t start_index) {
  if (hand_list.empty()) {
    // The span views the caller's hand without copying it, which is enough because
    // launch_payload() turns it into JSON before launch() runs. The start is 0 whatever
    // start_index says, as the list has one entry.
    launch(IDENTIFIER, launch_payload(std::span(&hand, 1), hero, 0));
  } else {
    launch(IDENTIFIER, launch_payload(hand_list, hero, start_index));
  }
}

const std::string& logo_data_uri() {
  static const std::string uri = [] {
    const fs::path path = config::resource_dir() / "assets" / "qk_logo.png";
    QFile file(QString::fromStdString(path.string()));
    // The empty text is cached like a successful read, so a logo that appears later is not picked
    // up by this process.
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return "data:image/png;base64," + file.readAll().toBase64().toStdString();
  }();
  return uri;
}

std::string page_data(const Json& value) {
  // With "<" escaped, a "</script>" inside a player name or a raw history cannot end the script
  // element early; the page's JSON reader turns it back into the same character.
  static constexpr base::JsonStyle TIGHT_PAGE{-1, false, false, true};
  return base::write_json(value, TIGHT_PAGE);
}

Json start_view(const Json& payload) {
  Json view = Json::object();
  for (auto it = payload.begin(); it != payload.end(); ++it)
    if (it.key() != "hands") view[it.key()] = it.value();
  const auto hands = payload.find("hands");
  if (hands == payload.end() || !hands->is_array() || hands->empty()) {
    // Both keys are set even without hands, so the page can test their values instead of their
    // presence.
    view["hand_count"] = 0;
    view["start_hand"] = nullptr;
  } else {
    view["hand_count"] = hands->size();
    view["start_hand"] = (*hands)[start_hand_index(*hands, payload)];
  }
  return view;
}

std::string build_html(const Json& payload) {
  // Text placed in markup goes through html_escape() and JSON through page_data(); the two image
  // entries are inserted as they are.
  return fill_template(resource_text(":/web/replayer.html"),
                       {
                           {"title", html_escape(start_title(payload))},
                           {"start", page_data(start_view(payload))},
                           {"card_back", core::replay::card_back_data_uri()},
                           {"logo", logo_data_uri()},
                           {"card_gradient", page_data(core::replay::card_gradient_json())},
                           {"chip_tiers", page_data(core::replay::chip_tiers_json())},
                           {"data", page_data(payload)},
                       });
}

std::string build_details_html(const models::Hand& hand) {
  const Json details = core::replay::hand_details_payload(hand);
  return fill_template(resource_text(":/web/hand_details.html"),
                       {
                           {"title", html_escape(details["title"].get<std::string>())},
                           {"data", page_data(details)},
                       });
}

ReplayerApi::ReplayerApi(std::vector<models::Hand> hands, std::string subject)
    : hands_(std::move(hands)), subject_(std::move(subject)) {
  add_method("set_title", [this](const Json& args) {
    // A missing or non-text title becomes an empty one instead of an error.
    const std::string title =
        args.size() > 0 && args[0].is_string() ? args[0].get<std::string>() : std::string();
    // The title is captured by reference, so this relies on on_ui_thread() returning only after
    // the callable has run; a queued call would need a copy.
    on_ui_thread([this, &title] {
      if (WebWindow* w = window()) w->setWindowTitle(QString::fromStdString(title));
    });
    return Json(nullptr);
  });
  add_method("set_setting", [this](const Json& args) {
    // The value in args[1] is not checked here because its type depends on the key; the setter
    // does that. An index such as 2.0 is refused, being no integer.
    if (args.size() < 3 || !args[0].is_string() || !args[2].is_number_integer())
      throw std::invalid_argument("set_setting takes a key, a value and a hand index");
    return set_setting(args[0].get<std::string>(), args[1], args[2].get<long long>());
  });
  add_method("show_details", [this](const Json& args) {
    if (args.size() < 1 || !args[0].is_number_integer())
      throw std::invalid_argument("show_details takes a hand index");
    show_details(args[0].get<long long>());
    return Json(nullptr);
  });
}

const models::Hand& ReplayerApi::hand_at(long long index) const {
  // The sign is tested before the cast, which would turn -1 into a huge number. With 3 hands, 0 to
  // 2 pass.
  if (index < 0 || static_cast<size_t>(index) >= hands_.size())
    throw std::invalid_argument("no hand at index " + std::to_string(index));
  return hands_[static_cast<size_t>(index)];
}

Json ReplayerApi::set_setting(const std::string& key, const Json& value, long long hand_index) {
  const auto setter = setters().find(key);
  if (setter == setters().end()) throw std::invalid_argument("no replayer setting " + key);
  // Looked up before the setter runs, so that a bad index throws while the stored settings are
  // still untouched.
  const models::Hand& hand = hand_at(hand_index);
  setter->second(value, key);
  return core::replay::build_payload(hand, subject_, hands_, static_cast<size_t>(hand_index));
}

void ReplayerApi::show_details(long long hand_index) {
  const models::Hand& hand = hand_at(hand_index);
  // The page is built on the calling thread, leaving only the window's creation to the UI thread.
  const std::string html = build_details_html(hand);
  // The window title is plain text, so it takes the title unescaped, unlike the one inside the
  // page.
  const std::string title = core::replay::hand_details_payload(hand)["title"].get<std::string>();
  on_ui_thread([&] {
    auto* bridge = new DetailsApi();
    WebWindowSpec spec;
    spec.title = QString::fromStdString(title);
    spec.size = DETAILS_SIZE;
    spec.page_html = QString::fromStdString(html);
    spec.bridge = bridge;
    WebWindow* window = open_web_window(spec);
    // The page copies the raw history itself.
    window->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  });
}

DetailsApi::DetailsApi() {
  add_method("close", [this](const Json&) {
    on_ui_thread([this] {
      if (WebWindow* w = window()) w->close();
    });
    return Json(nullptr);
  });
}

ChildWindow child_window(const Json& payload) {
  if (!payload.is_object()) throw std::runtime_error("replayer payload is not an object");
  const auto list = payload.find("hands");
  if (list == payload.end() || !list->is_array() || list->empty())
    throw std::runtime_error("replayer payload has no hands");
  std::vector<models::Hand> hands;
  hands.reserve(list->size());
  for (const Json& h : *list) hands.push_back(models::hand_from_json(h));
  const std::string hero = payload.value("hero", std::string());
  size_t start = payload.value("start_index", size_t{0});
  // A start outside the list falls back to the first hand before anything is built, so page and
  // title agree: 5 in a list of 3 becomes 0.
  if (start >= hands.size()) start = 0;

  // Must come before the hands are moved into the bridge below, which leaves the local list
  // unusable.
  const Json page = core::replay::build_payload(hands[start], hero, hands, start);
  ChildWindow window;
  window.page = build_html(page);
  window.title = QString::fromStdString(start_title(page));
  window.size = CONTENT_SIZE;
  window.minimum_size = MINIMUM_SIZE;
  window.bridge = new ReplayerApi(std::move(hands), hero);
  return window;
}

int run_from_cli(const std::string& payload_path) {
  WebChildModule module;
  module.page_prefix = PAGE_PREFIX;
  module.logger = LOGGER;
  module.failure_message = FAILURE_MESSAGE;
  module.icon = true;
  module.build = child_window;
  return run_web_child(module, payload_path);
}

}  // namespace quillrake::ui::web::hand_replayer_web
