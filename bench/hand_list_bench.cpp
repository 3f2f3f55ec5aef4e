// Hand-list speed against bare baselines of the same size, under Xvfb:
//   xvfb-run -a hand_list_bench --rows N [--panel-rows M] [--db FILE]
// Generates N whole hands of one player (the demo generator's, with the player's hole cards
// dealt so that every card column and the grid have work), imports them into a database in a
// temporary folder (or FILE, kept for the next run) and times:
// - the bare five-column row query of the player's hands against the page's payload: every
//   row's cells worked out (the list's loader, its threads included) and written as the parts
//   the page reads, with the page itself;
// - the window as the child opens it, in this process: from reading the launch payload to the
//   newest rows painted (first_rows_ms) and to every row in and sortable (all_rows_ms); the
//   peak memory of the process meanwhile (peak_rss_mb, the peak reset before the launch);
// - the page's draw (document start to every row written and a frame shown) against a bare
//   page that writes as many plain rows of the same 22 texts in one pass;
// - the page's sorts by Won and by Date (the slower one) against a bare reorder of the bare
//   page's rows, each until the next frame is shown;
// - the Qt panel on M rows (N unless given): from its construction to its first rows painted
//   (panel_fill_ms, the time the window is held) and to every row in (panel_all_ms).
// Before it, stderr shows where the launch's time went: the document's start, each fetch of rows
// (sent-answered), the first and last rows in the page and the loader's last row, in ms from
// the launch, after the time the window was opened (payload read, child built).
// The last line is JSON: {"rows", "bare_query_ms", "payload_ms", "payload_ratio", "page_bytes",
// "bare_draw_ms", "first_draw_ms", "draw_ratio", "bare_reorder_ms", "sort_ms", "sort_ratio",
// "panel_fill_ms", "panel_all_ms", "first_rows_ms", "all_rows_ms", "peak_rss_mb"}.
#include <malloc.h>

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "models/hand_list_row.h"
#include "ui/hand_lists/hand_list_panel.h"
#include "ui/web/bridge_host.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/page_template.h"
#include "ui/web/web_child.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"

namespace {

using namespace quillrake;
using Clock = std::chrono::steady_clock;
namespace hlw = ui::web::hand_list_web;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double round1(double x) { return base::round_to(x, 1); }

// Demo hands with the player's two hole cards dealt from the cards the board leaves.
std::vector<models::Hand> generated_hands(int n) {
  auto hands = core::parsers::generate_demo_hands(n, 11);
  std::mt19937_64 rng(17);
  const std::string ranks = "23456789TJQKA";
  const char* suits[] = {"\u2663", "\u2666", "\u2665", "\u2660"};
  for (auto& hand : hands) {
    std::vector<std::string> deck;
    for (char rank : ranks)
      for (const char* suit : suits) {
        std::string card = std::string(1, rank) + suit;
        if (std::find(hand.board.begin(), hand.board.end(), card) == hand.board.end())
          deck.push_back(std::move(card));
      }
    for (auto& player : hand.players) {
      if (player.name != core::parsers::DEMO_HERO) continue;
      const size_t a = static_cast<size_t>(rng() % deck.size());
      size_t b = static_cast<size_t>(rng() % (deck.size() - 1));
      if (b >= a) ++b;
      player.hole_cards = {deck[a], deck[b]};
    }
  }
  return hands;
}

std::vector<models::HandListRow> bare_rows(database::Connection& conn) {
  database::Statement st = conn.prepare(
      "SELECT hand_id, played_at, stakes_label, profit, ev FROM hand_player_stats "
      "WHERE player_name = ?");
  st.bind(1, std::string(core::parsers::DEMO_HERO));
  std::vector<models::HandListRow> rows;
  while (st.step()) {
    rows.push_back({st.column_text(0), st.column_opt_text(1).value_or(std::string()),
                    st.column_opt_text(2), st.column_opt_double(3), st.column_opt_double(4)});
  }
  return rows;
}

bool wait_for(const std::function<bool()>& condition, int timeout_ms = 1800000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

QVariant run_js(ui::web::WebWindow* window, const QString& script) {
  auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
  window->page()->runJavaScript(script, [answer](const QVariant& value) {
    answer->second = value;
    answer->first = true;
  });
  if (!wait_for([&] { return answer->first; })) throw std::runtime_error("the page did not answer");
  return answer->second;
}

// Marks the time the document is created and the first frame after its scripts have run; on the
// hand list, the first frames after its first rows and after its last one came (as epoch
// milliseconds, to hold against the launch).
const char* FRAME_PROBE = R"(
  window.__start = performance.now();
  window.__fetches = [];
  window.__domReady = null;
  document.addEventListener('DOMContentLoaded', () => { window.__domReady = Date.now(); });
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function (...args) {
    const entry = [Date.now(), null];
    window.__fetches.push(entry);
    this.addEventListener('load', () => { entry[1] = Date.now(); });
    return send.apply(this, args);
  };
  document.addEventListener('DOMContentLoaded', () => {
    requestAnimationFrame(() => setTimeout(() => { window.__drawn = performance.now(); }, 0));
    if (!window.HandListPage) return;
    const watch = () => {
      if (window.__firstRows === undefined && HandListPage.loaded() > 0) {
        window.__firstRows = null;
        setTimeout(() => { window.__firstRows = Date.now(); }, 0);
      }
      if (HandListPage.complete()) {
        setTimeout(() => {
          window.__allRows = Date.now();
          window.__allDrawn = performance.now();
        }, 0);
        return;
      }
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  window.__timed = (fn) => {
    window.__done = null;
    const start = performance.now();
    fn();
    requestAnimationFrame(() => setTimeout(() => { window.__done = performance.now() - start; }, 0));
  };)";

struct OpenPage {
  ui::web::WebWindow* window;
  double draw_ms;
};

OpenPage open_page(const std::filesystem::path& file, ui::web::BridgeHost* bridge) {
  ui::web::WebWindowSpec spec;
  spec.title = QStringLiteral("bench");
  spec.size = hlw::CONTENT_SIZE;
  spec.page_file = file;
  spec.bridge = bridge;
  spec.test_scripts = {QString::fromLatin1(FRAME_PROBE)};
  auto* window = ui::web::open_web_window(spec);
  bool loaded = false;
  QObject::connect(window, &ui::web::WebWindow::page_loaded, window, [&] { loaded = true; });
  if (!wait_for([&] { return loaded; })) throw std::runtime_error("the page did not load");
  if (!wait_for([&] { return run_js(window, "window.__drawn !== undefined").toBool(); }))
    throw std::runtime_error("the page drew no frame");
  return {window, run_js(window, "window.__drawn - window.__start").toDouble()};
}

double timed(ui::web::WebWindow* window, const QString& fn) {
  run_js(window, "window.__timed(() => { " + fn + " })");
  if (!wait_for([&] { return run_js(window, "window.__done !== null").toBool(); }))
    throw std::runtime_error("the timed step did not finish");
  return run_js(window, "window.__done").toDouble();
}

// The baseline page: the same rows' 22 texts (card columns empty), written as plain rows (one
// line of text each, the cells joined by " | ") in one pass, and reordered in one batch.
std::string bare_page(const core::display::HandListTable& table) {
  base::Json texts = base::Json::array();
  for (size_t i = 0; i < table.size(); ++i) {
    const core::display::CellsView cells = table.view(i);
    base::Json row = base::Json::array();
    for (size_t col = 0; col < cells.text.size(); ++col) {
      if (cells.kind[col] == core::display::CellKind::text) {
        row.push_back(std::string(cells.text[col]));
      } else {
        row.push_back(nullptr);
      }
    }
    texts.push_back(std::move(row));
  }
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
         ".r{width:1955px;height:30px;white-space:nowrap;overflow:hidden}</style></head><body>"
         "<div id=\"body\"></div><script type=\"application/json\" id=\"texts\">" +
         ui::web::page_json(texts) +
         "</script><script>"
         "const TEXTS = JSON.parse(document.getElementById('texts').textContent);"
         "const body = document.getElementById('body');"
         "const rows = document.createDocumentFragment();"
         "for (const texts of TEXTS) { const row = document.createElement('div');"
         " row.className = 'r'; row.textContent = texts.map((t) => t || '').join(' | ');"
         " rows.appendChild(row); }"
         "body.appendChild(rows);"
         "window.reorder = () => { const all = Array.from(body.children).reverse();"
         " const f = document.createDocumentFragment(); for (const r of all) f.appendChild(r);"
         " body.appendChild(f); };"
         "</script></body></html>";
}

// The process's peak resident memory since reset_peak_rss(), in MB.
double peak_rss_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

// Memory the earlier steps freed goes back to the system first, so the peak is the launch's.
void reset_peak_rss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Launch {
  double first_rows_ms;
  double all_rows_ms;
  double draw_ms;
  double peak_rss_mb;
  ui::web::WebWindow* window;
};

// The child's steps for `payload_file` in this process: read and parse it, build the window and
// show it; then waits until the page has every row.
Launch launch_list(const std::filesystem::path& payload_file) {
  reset_peak_rss();
  const qint64 start = QDateTime::currentMSecsSinceEpoch();
  std::ifstream in(payload_file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const base::Json data = base::read_json(text);
  ui::web::ChildWindow child = hlw::child_window(data);
  const auto page_file = ui::web::write_page_file("quillrake_bench_list_", child.page);
  ui::web::WebWindowSpec spec;
  spec.title = child.title;
  spec.size = child.size;
  spec.page_file = page_file;
  spec.bridge = child.bridge;
  spec.test_scripts = {QString::fromLatin1(FRAME_PROBE)};
  auto* window = ui::web::open_web_window(spec);
  const qint64 window_at = QDateTime::currentMSecsSinceEpoch();
  const auto& table = static_cast<hlw::HandListApi*>(child.bridge)->table();
  qint64 loaded_at = 0;
  if (!wait_for(
          [&] {
            if (loaded_at == 0 && table.complete()) loaded_at = QDateTime::currentMSecsSinceEpoch();
            return run_js(window, "typeof window.__allRows === 'number'").toBool();
          },
          600000)) {
    throw std::runtime_error(
        "the list did not load: " +
        run_js(window, "document.getElementById('loading').textContent").toString().toStdString());
  }
  Launch out;
  out.first_rows_ms =
      static_cast<double>(run_js(window, "window.__firstRows").toLongLong() - start);
  out.all_rows_ms = static_cast<double>(run_js(window, "window.__allRows").toLongLong() - start);
  out.draw_ms = run_js(window, "window.__allDrawn - window.__start").toDouble();
  out.peak_rss_mb = peak_rss_mb();
  out.window = window;
  // Where the launch's time went, on stderr: the document's start, then each fetch of rows
  // (sent, answered) and the page's first and last rows, in ms from the launch.
  const QString timeline =
      QStringLiteral("window opened ") + QString::number(window_at - start) + QStringLiteral(", ") +
      run_js(window, "(() => { const s = " + QString::number(start) +
                         "; return 'document ' + Math.round(performance.timeOrigin - s) + "
                         "', dom ready ' + (window.__domReady - s) + ', fetches ' + "
                         "window.__fetches.map((f) => (f[0] - s) + '-' + (f[1] - s)).join(' ') "
                         "+ ', first rows ' + (window.__firstRows - s) + ', all rows ' + "
                         "(window.__allRows - s); })()")
          .toString() +
      QStringLiteral(", every row loaded ") + QString::number(loaded_at - start);
  std::cerr << "launch timeline: " << timeline.toStdString() << "\n";
  std::filesystem::remove(page_file);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int rows_wanted = 10000;
  int panel_rows = -1;
  std::string kept_db;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rows" && i + 1 < argc) {
      rows_wanted = std::atoi(argv[++i]);
    } else if (arg == "--db" && i + 1 < argc) {
      kept_db = argv[++i];
    } else if (arg == "--panel-rows" && i + 1 < argc) {
      panel_rows = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: hand_list_bench [--rows N] [--panel-rows M] [--db FILE]\n";
      return 2;
    }
  }
  if (panel_rows < 0) panel_rows = rows_wanted;
  ui::web::prepare_web_engine();
  QApplication app(argc, argv);
  try {
    QTemporaryDir dir;
    const std::string db_path =
        kept_db.empty() ? (std::filesystem::path(dir.path().toStdString()) / "b.db").string()
                        : kept_db;
    if (kept_db.empty() || !std::filesystem::exists(kept_db)) {
      database::PokerDatabase db(db_path);
      database::ImportOptions options;
      options.ev_iterations = 20;
      options.hero = std::string(core::parsers::DEMO_HERO);
      database::import_hands_with_outcome(db, generated_hands(rows_wanted), options);
    }
    std::cerr << "imported\n";

    hlw::ReadOnlyDb db(db_path);
    auto start = Clock::now();
    const auto rows = bare_rows(db.conn);
    const double bare_query_ms = ms_since(start);

    const base::Json launch = hlw::launch_payload(rows, db_path, core::parsers::DEMO_HERO, "VPIP",
                                                  "$", std::nullopt, true);
    start = Clock::now();
    size_t page_bytes = 0;
    std::shared_ptr<core::display::HandListTable> table;
    {
      // The host's work for the page: the loader's batches, then every part as the page asks.
      table =
          std::make_shared<core::display::HandListTable>(hlw::rows_from_launch(launch.at("rows")));
      auto loader = std::make_shared<hlw::ListLoader>(table, db_path,
                                                      std::string(core::parsers::DEMO_HERO), "$");
      page_bytes += hlw::build_html(hlw::page_head(table->size(), "VPIP")).size();
      hlw::HandListApi host(table, db_path, std::string(core::parsers::DEMO_HERO), {}, loader);
      for (size_t from = 0; from < table->size();) {
        const std::string part = host.rows(from);
        page_bytes += part.size();
        from += base::read_json(part.substr(0, part.find(", \"chunks\"")) + "}")
                    .at("count")
                    .get<size_t>();
      }
    }
    const double payload_ms = ms_since(start);
    std::cerr << "payload " << payload_ms << " ms\n";

    const auto bare_file = ui::web::write_page_file("quillrake_bench_bare_", bare_page(*table));
    table.reset();
    const OpenPage bare = open_page(bare_file, nullptr);
    std::cerr << "bare page drawn\n";
    const double bare_reorder_ms = timed(bare.window, "reorder()");
    bare.window->close();
    std::filesystem::remove(bare_file);

    const std::filesystem::path launch_file = ui::web::write_payload_file("hand_list_web", launch);
    const Launch list = launch_list(launch_file);
    std::filesystem::remove(launch_file);
    std::cerr << "list drawn\n";
    const double won_ms = timed(list.window, "HandListPage.sortBy(3)");
    const double date_ms = timed(list.window, "HandListPage.sortBy(1)");
    const double sort_ms = std::max(won_ms, date_ms);
    const double list_rss_mb = peak_rss_mb();  // the filter session may have outlasted the rows
    list.window->close();
    ui::web::BridgeHost::finish_all();

    database::PokerDatabase main_db(db_path);
    std::vector<models::HandListRow> panel_list(
        rows.begin(), rows.begin() + std::min<long>(panel_rows, static_cast<long>(rows.size())));
    start = Clock::now();
    auto panel = std::make_unique<ui::hand_lists::HandListPanel>(
        panel_list, main_db, QString::fromLatin1(core::parsers::DEMO_HERO.data()),
        QStringLiteral("VPIP"), QStringLiteral("$"), nullptr, true);
    panel->resize(1500, 640);
    panel->show();
    QApplication::processEvents();  // the first rows painted
    const double panel_fill_ms = ms_since(start);
    if (!wait_for([&] { return !panel->loading(); }))
      throw std::runtime_error("the panel did not load");
    const double panel_all_ms = ms_since(start);
    panel.reset();

    base::Json out = base::Json::object();
    out["rows"] = static_cast<long long>(rows.size());
    out["bare_query_ms"] = round1(bare_query_ms);
    out["payload_ms"] = round1(payload_ms);
    out["payload_ratio"] = base::round_to(payload_ms / std::max(bare_query_ms, 0.001), 2);
    out["page_bytes"] = static_cast<long long>(page_bytes);
    out["bare_draw_ms"] = round1(bare.draw_ms);
    out["first_draw_ms"] = round1(list.draw_ms);
    out["draw_ratio"] = base::round_to(list.draw_ms / std::max(bare.draw_ms, 0.001), 2);
    out["bare_reorder_ms"] = round1(bare_reorder_ms);
    out["sort_ms"] = round1(sort_ms);
    out["sort_ratio"] = base::round_to(sort_ms / std::max(bare_reorder_ms, 0.001), 2);
    out["panel_fill_ms"] = round1(panel_fill_ms);
    out["panel_all_ms"] = round1(panel_all_ms);
    out["first_rows_ms"] = round1(list.first_rows_ms);
    out["all_rows_ms"] = round1(list.all_rows_ms);
    out["peak_rss_mb"] = round1(std::max(list.peak_rss_mb, list_rss_mb));
    std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "hand_list_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
