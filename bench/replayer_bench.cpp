// Replayer payload speed against the bare round trip of its launch payload.
// `replayer_bench --hands N` makes N generated hands (the hero's hole cards dealt, a showdown
// line in the raw text), then times, best of a few rounds taking turns: the bare round trip every
// launch pays (hand_to_json, write the file, read it back, hand_from_json) and the page payload
// the replayer builds from the same hands (every step of every hand, formatted and written as the
// page's JSON). Then, on the display it is given (run it under xvfb-run), it opens the replayer
// page on that payload and times its first draw: from opening the window until the first frame
// after the page has drawn its starting hand, motion off, after one small page has started the
// HTML view. The last line is JSON.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "core/replay/replay_payload.h"
#include "models/hand_json.h"
#include "ui/web/hand_replayer_web.h"
#include "ui/web/page_template.h"
#include "ui/web/web_child.h"
#include "ui/web/web_window.h"

namespace {

using namespace quillrake;
using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 5;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Demo hands with what real ones carry and demo ones lack: the hero's cards, and a described
// show line with known cards for a second player who stayed to the end.
std::vector<models::Hand> bench_hands(int n) {
  std::vector<models::Hand> hands = core::parsers::generate_demo_hands(n);
  const std::vector<std::vector<std::string>> cards = {{"A♠", "K♦"}, {"Q♥", "Q♣"}, {"7♦", "6♦"},
                                                       {"J♠", "T♠"}, {"9♣", "9♥"}, {"A♥", "5♥"}};
  for (models::Hand& h : hands) {
    std::string raw = "Hand #" + h.hand_id + "\n";
    for (size_t i = 0; i < h.players.size(); ++i) {
      models::Player& p = h.players[i];
      p.hole_cards = cards[i % cards.size()];
      if (p.name != core::parsers::DEMO_HERO)
        raw += p.name + ": Shows [" + std::string(1, p.hole_cards[0][0]) + "x " +
               std::string(1, p.hole_cards[1][0]) + "y] a hand\n";
    }
    h.raw_text = raw;
  }
  return hands;
}

double bare_roundtrip(const std::vector<models::Hand>& hands, const std::string& path) {
  const auto start = Clock::now();
  base::Json list = base::Json::array();
  for (const models::Hand& h : hands) list.push_back(models::hand_to_json(h));
  base::Json launch = {{"hero", std::string(core::parsers::DEMO_HERO)},
                       {"start_index", 0},
                       {"hands", std::move(list)}};
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << base::write_json(launch, base::JSON_DATABASE);
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const base::Json back = base::read_json(text.str());
  std::vector<models::Hand> rebuilt;
  for (const base::Json& j : back["hands"]) rebuilt.push_back(models::hand_from_json(j));
  const double ms = ms_since(start);
  if (rebuilt.size() != hands.size()) std::abort();
  return ms;
}

double page_payload(const std::vector<models::Hand>& hands, size_t& bytes) {
  const auto start = Clock::now();
  const base::Json payload = core::replay::build_payload(hands, core::parsers::DEMO_HERO, 0,
                                                         core::replay::ReplayerSettings{});
  const std::string text = ui::web::hand_replayer_web::page_data(payload);
  const double ms = ms_since(start);
  bytes = text.size();
  return ms;
}

// Milliseconds from opening the page until its first frame, or -1 when it never came.
double first_draw(const std::vector<models::Hand>& hands) {
  namespace web = ui::web;
  const base::Json page = core::replay::build_payload(hands, core::parsers::DEMO_HERO, 0,
                                                      core::replay::ReplayerSettings{});
  web::WebWindowSpec spec;
  spec.size = web::hand_replayer_web::CONTENT_SIZE;
  spec.page_file =
      web::write_page_file("quillrake_bench_", web::hand_replayer_web::build_html(page));
  // Motion off, so the figure is the drawing and not the deal-in effect.
  spec.test_scripts = {
      "window.Timers = {setTimeout: (f, m) => setTimeout(f, m), clearTimeout: (i) => "
      "clearTimeout(i), setInterval: (f, m) => setInterval(f, m), clearInterval: (i) => "
      "clearInterval(i), requestAnimationFrame: (f) => requestAnimationFrame(f), "
      "cancelAnimationFrame: (i) => cancelAnimationFrame(i), now: () => performance.now(), "
      "reducedMotion: () => true};"};
  QElapsedTimer clock;
  clock.start();
  web::WebWindow* window = web::open_web_window(spec);
  double ms = -1;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(2);
  bool asked = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (asked) return;
    if (clock.elapsed() > 60000) loop.quit();
    asked = true;
    window->page()->runJavaScript(
        "typeof replayerState === 'function' && replayerState().firstFrame",
        [&](const QVariant& v) {
          asked = false;
          if (v.toBool()) {
            ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            loop.quit();
          }
        });
  });
  poll.start();
  loop.exec();
  poll.stop();
  window->close();
  std::filesystem::remove(spec.page_file);
  return ms;
}

// Opens and closes one small page, so the HTML view's start-up is not counted as drawing.
void warm_up() {
  namespace web = ui::web;
  web::WebWindowSpec spec;
  spec.size = QSize(200, 200);
  spec.page_html = "<!DOCTYPE html><html><body>warm</body></html>";
  web::WebWindow* window = web::open_web_window(spec);
  QEventLoop loop;
  QObject::connect(window, &web::WebWindow::page_loaded, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  window->close();
}

int run(int n) {
  const std::vector<models::Hand> hands = bench_hands(n);
  QTemporaryDir dir;
  const std::string path = dir.filePath("launch.json").toStdString();
  double bare = 1e300, payload = 1e300;
  size_t bytes = 0;
  for (int r = 0; r < ROUNDS; ++r) {
    bare = std::min(bare, bare_roundtrip(hands, path));
    payload = std::min(payload, page_payload(hands, bytes));
  }
  warm_up();
  const double draw = first_draw(hands);
  const base::Json out = {{"hands", n},
                          {"bare_roundtrip_ms", base::round_to(bare, 3)},
                          {"payload_ms", base::round_to(payload, 3)},
                          {"payload_ratio", base::round_to(payload / bare, 2)},
                          {"us_per_hand", base::round_to(payload * 1000.0 / n, 1)},
                          {"payload_bytes", bytes},
                          {"first_draw_ms", base::round_to(draw, 1)}};
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quillrake::ui::web::prepare_web_engine();
  QApplication app(argc, argv);
  int hands = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--hands") hands = std::atoi(argv[i + 1]);
  if (hands <= 0) {
    std::cerr << "usage: replayer_bench --hands N\n";
    return 2;
  }
  try {
    return run(hands);
  } catch (const std::exception& e) {
    std::cerr << "replayer_bench: " << e.what() << "\n";
    return 1;
  }
}
