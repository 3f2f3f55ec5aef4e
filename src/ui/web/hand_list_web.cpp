#include "ui/web/hand_list_web.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "config/logging.h"
#include "config/saved_filters.h"
#include "config/settings.h"
#include "core/display/hand_list_rows.h"
#include "core/display/text_metrics.h"
#include "database/poker_database.h"
#include "ui/kit/asker.h"
#include "ui/kit/table_export.h"
#include "ui/web/filter_panel_page.h"
#include "ui/web/hand_list_grid.h"
#include "ui/web/hand_replayer_web.h"
#include "ui/web/page_template.h"
#include "ui/web/web_window.h"
#include "ui/web/web_window_launch.h"

namespace quillrake::ui::web::hand_list_web {

namespace display = core::display;
using database::HandListRow;

namespace {

std::mutex opener_mutex;
ReplayOpener replay_opener;

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

base::Json optional_text(const std::optional<std::string>& value) {
  return value ? base::Json(*value) : base::Json(nullptr);
}

base::Json optional_number(const std::optional<double>& value) {
  return value ? base::Json(*value) : base::Json(nullptr);
}

std::optional<std::string> text_or_none(const base::Json& value, const char* what) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string())
    throw std::runtime_error(std::string("launch row ") + what + " is no text");
  return value.get<std::string>();
}

std::optional<double> number_or_none(const base::Json& value, const char* what) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_number())
    throw std::runtime_error(std::string("launch row ") + what + " is no number");
  return value.get<double>();
}

base::Json cards_json(const std::vector<models::DisplayCard>& cards) {
  base::Json out = base::Json::array();
  for (const auto& card : cards) out.push_back(card);
  return out;
}

// One row of the page: the cells of build_row with every column's text in its place (null for
// the card columns and, in a missing hand's row, for every column after the first).
base::Json page_row(const HandListRow& row, const display::HandListCells& cells) {
  base::Json texts = base::Json::array();
  for (int col = 0; col < static_cast<int>(display::COLUMN_COUNT); ++col) {
    const auto it = cells.texts.find(col);
    texts.push_back(it == cells.texts.end() ? base::Json(nullptr) : base::Json(it->second));
  }
  base::Json colors = base::Json::object();
  for (const auto& [col, color] : cells.colors) colors[std::to_string(col)] = color;
  base::Json cards = base::Json::object();
  for (const auto& [col, list] : cells.cards) cards[std::to_string(col)] = cards_json(list);
  base::Json out = base::Json::object();
  out["id"] = row.hand_id;
  out["texts"] = std::move(texts);
  out["colors"] = std::move(colors);
  out["cards"] = std::move(cards);
  out["available"] = cells.available;
  out["position"] = cells.position;
  out["hole"] = cards_json(cells.hole_cards);
  return out;
}

std::string upper(std::string_view text) { return qs(text).toUpper().toStdString(); }

std::string title_of(std::string_view stat_label, size_t count) {
  return std::string(stat_label) + " \u2014 " + std::to_string(count) + " hands";
}

std::string heading_of(std::string_view stat_label, size_t count) {
  return upper(stat_label) + "  \u00b7  " + std::to_string(count) +
         " hands  \u00b7  double-click to replay";
}

std::vector<std::string> argument_ids(const base::Json& value) {
  std::vector<std::string> ids;
  if (value.is_null()) return ids;
  if (!value.is_array()) throw std::invalid_argument("hand ids must be a list");
  for (const auto& id : value) {
    if (!id.is_string()) throw std::invalid_argument("a hand id must be text");
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

const base::Json& argument(const base::Json& args, size_t index) {
  static const base::Json none = nullptr;
  return args.is_array() && index < args.size() ? args[index] : none;
}

}  // namespace

ReadOnlyDb::ReadOnlyDb(const std::string& db_path)
    : conn(database::Connection::open_read_only(db_path, READ_ONLY_BUSY_MS)) {}

base::Json launch_payload(const std::vector<HandListRow>& rows, std::string_view db_path,
                          std::string_view subject_name, std::string_view stat_label,
                          std::string_view currency,
                          const std::optional<database::HandFilterSpec>& filters,
                          bool subject_is_hero) {
  base::Json list = base::Json::array();
  for (const HandListRow& row : rows) {
    list.push_back(base::Json::array(
        {row.hand_id, row.played_at.empty() ? base::Json(nullptr) : base::Json(row.played_at),
         optional_text(row.stakes_label), optional_number(row.profit), optional_number(row.ev)}));
  }
  base::Json out = base::Json::object();
  out["rows"] = std::move(list);
  out["db_path"] = std::string(db_path);
  out["subject_name"] = std::string(subject_name);
  out["stat_label"] = std::string(stat_label);
  out["currency"] = std::string(currency);
  out["filters"] = filters && filters->is_object() ? *filters : base::Json::object();
  out["subject_is_hero"] = subject_is_hero;
  return out;
}

void open_hand_list_window(const std::vector<HandListRow>& rows, const database::PokerDatabase& db,
                           std::string_view subject_name, std::string_view stat_label,
                           std::string_view currency,
                           const std::optional<database::HandFilterSpec>& filters) {
  const std::optional<std::string> hero = config::get_hero_name();
  const bool is_hero = hero.has_value() && *hero == subject_name;
  launch(IDENTIFIER,
         launch_payload(rows, db.db_path(), subject_name, stat_label, currency, filters, is_hero));
}

std::vector<HandListRow> rows_from_launch(const base::Json& rows) {
  if (!rows.is_array()) throw std::runtime_error("launch rows are no list");
  std::vector<HandListRow> out;
  out.reserve(rows.size());
  for (const auto& item : rows) {
    if (!item.is_array() || item.size() != 5)
      throw std::runtime_error("a launch row is no list of five values");
    if (!item[0].is_string()) throw std::runtime_error("launch row hand id is no text");
    HandListRow row;
    row.hand_id = item[0].get<std::string>();
    row.played_at = text_or_none(item[1], "time").value_or(std::string());
    row.stakes_label = text_or_none(item[2], "stakes");
    row.profit = number_or_none(item[3], "profit");
    row.ev = number_or_none(item[4], "ev");
    out.push_back(std::move(row));
  }
  return out;
}

base::Json build_payload(const std::vector<HandListRow>& rows, database::Connection& conn,
                         std::string_view subject_name, std::string_view stat_label,
                         std::string_view currency) {
  const std::vector<HandListRow> ordered = display::sort_rows(rows);
  std::vector<std::string> ids;
  ids.reserve(ordered.size());
  for (const HandListRow& row : ordered) ids.push_back(row.hand_id);
  database::LoadProblems problems;
  const auto hands = database::load_hands_bulk(conn, ids, &problems);
  if (!problems.empty()) {
    config::get_logger(LOGGER).warning(
        "Hand list shows " + std::to_string(problems.size()) +
        " stored hand(s) as unavailable: their stored data cannot be read");
  }

  base::Json page_rows = base::Json::array();
  std::vector<GridEntry> entries;
  for (const HandListRow& row : ordered) {
    const auto it = hands.find(row.hand_id);
    const models::Hand* hand = it == hands.end() ? nullptr : &it->second;
    const display::HandListCells cells = display::build_row(hand, row, subject_name, currency);
    if (cells.hole_cards.size() == 2)
      entries.push_back({row.hand_id, {cells.hole_cards[0], cells.hole_cards[1]}});
    page_rows.push_back(page_row(row, cells));
  }

  base::Json columns = base::Json::array();
  for (std::string_view title : display::COLUMNS) columns.push_back(std::string(title));
  base::Json widths = base::Json::array();
  for (int width : display::COLUMN_WIDTHS) widths.push_back(width);
  base::Json grids = base::Json::object();
  grids[std::string(display::ALL_POSITIONS_LABEL)] =
      to_json(range_grid(entries, entries.size(), ordered.size(), true));

  base::Json out = base::Json::object();
  out["title"] = title_of(stat_label, ordered.size());
  out["heading"] = heading_of(stat_label, ordered.size());
  out["heading_label"] = upper(stat_label);
  out["columns"] = std::move(columns);
  out["widths"] = std::move(widths);
  out["all_label"] = std::string(display::ALL_POSITIONS_LABEL);
  out["grids"] = std::move(grids);
  out["range_tooltip"] = std::string(RANGE_TOOLTIP);
  out["rows"] = std::move(page_rows);
  out["qt_advances"] = display::advances_json();
  out["qt_kerning"] = display::kerning_json();
  return out;
}

base::Json filters_entry(const filters::FilterSessionOptions& options, const base::Json& data) {
  base::Json sites = base::Json::array();
  for (const auto& [source, label] : options.sites)
    sites.push_back(base::Json::array({source, label}));
  const auto initial = data.find("filters");
  const auto hero = data.find("subject_is_hero");
  base::Json out = base::Json::object();
  out["stakes"] = options.stakes;
  out["sites"] = std::move(sites);
  out["pot_max"] = options.pot_max;
  out["missing"] = options.missing;
  out["initial"] = initial != data.end() && initial->is_object() ? *initial : base::Json::object();
  out["subject_is_hero"] = hero == data.end() || !hero->is_boolean() || hero->get<bool>();
  out["panel_open"] = config::get_panel_open(PANEL_NAME, true);
  return out;
}

PreparedList prepare_list(const base::Json& data) {
  if (!data.is_object()) throw std::runtime_error("hand list payload is not an object");
  const std::vector<HandListRow> rows = rows_from_launch(data.at("rows"));
  const std::string db_path = data.at("db_path").get<std::string>();
  const std::string subject = data.at("subject_name").get<std::string>();
  const std::string label = data.at("stat_label").get<std::string>();
  const std::string currency = data.value("currency", std::string("$"));
  PreparedList out;
  {
    ReadOnlyDb db(db_path);
    out.payload = build_payload(rows, db.conn, subject, label, currency);
  }
  // The filter panel's session opens on the same rows, in launch order.
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const HandListRow& row : rows) ids.push_back(row.hand_id);
  out.session = std::make_shared<filters::FilterSession>(db_path, ids, subject);
  out.payload["filters"] = filters_entry(out.session->options(), data);
  return out;
}

base::Json prepare(const base::Json& data) { return prepare_list(data).payload; }

std::string build_html(const base::Json& payload, const FilterPanelParts& filters) {
  return fill_template(resource_text(":/web/hand_list.html"),
                       {
                           {"filter_style", filters.style},
                           {"filter_button", filters.button},
                           {"filter_panel", filters.panel},
                           {"filter_script", filters.script},
                           {"title", html_escape(payload.value("title", std::string()))},
                           {"payload", page_json(payload)},
                       });
}

std::vector<std::vector<std::string>> csv_rows(const base::Json& payload,
                                               const std::optional<std::vector<size_t>>& order) {
  const base::Json& rows = payload.at("rows");
  std::vector<std::vector<std::string>> out;
  out.emplace_back(display::COLUMNS.begin(), display::COLUMNS.end());
  const auto line = [&](size_t index) {
    if (index >= rows.size()) throw std::out_of_range("row index outside the list");
    const base::Json& row = rows[index];
    const base::Json& texts = row.at("texts");
    const base::Json& cards = row.at("cards");
    std::vector<std::string> fields;
    fields.reserve(display::COLUMN_COUNT);
    for (size_t col = 0; col < display::COLUMN_COUNT; ++col) {
      const base::Json& text = col < texts.size() ? texts[col] : base::Json();
      if (text.is_string()) {
        fields.push_back(text.get<std::string>());
        continue;
      }
      std::string joined;
      const auto it = cards.find(std::to_string(col));
      if (it != cards.end()) {
        for (const auto& card : *it) {
          if (!joined.empty()) joined += ' ';
          joined += card.get<std::string>();
        }
      }
      fields.push_back(std::move(joined));
    }
    out.push_back(std::move(fields));
  };
  if (order) {
    for (size_t index : *order) line(index);
  } else {
    for (size_t index = 0; index < rows.size(); ++index) line(index);
  }
  return out;
}

ExportMessage write_csv_export(const base::Json& payload, const std::vector<size_t>& order,
                               const std::string& path) {
  const auto lines = csv_rows(payload, order);
  QStringList header;
  for (const auto& title : lines.front()) header << qs(title);
  QList<QStringList> body;
  body.reserve(static_cast<qsizetype>(lines.size() - 1));
  for (size_t i = 1; i < lines.size(); ++i) {
    QStringList fields;
    for (const auto& field : lines[i]) fields << qs(field);
    body << fields;
  }
  const QString reason = kit::write_file_whole(qs(path), kit::csv_document(header, body));
  if (!reason.isEmpty())
    return {"Export Failed", "Couldn't write the file:\n" + reason.toStdString()};
  return {"Export Complete", "Exported " + std::to_string(order.size()) + " row(s) to:\n" + path};
}

void open_replay(const models::Hand& hand, std::string_view hero,
                 std::span<const models::Hand> hands, size_t start_index) {
  ReplayOpener opener;
  {
    std::lock_guard lock(opener_mutex);
    opener = replay_opener;
  }
  if (opener) {
    opener(hand, hero, hands, start_index);
  } else {
    hand_replayer_web::open_replayer_window(hand, hero, hands, start_index);
  }
}

ReplayOpener set_replay_opener(ReplayOpener opener) {
  std::lock_guard lock(opener_mutex);
  return std::exchange(replay_opener, std::move(opener));
}

std::vector<models::Hand> load_in_order(database::Connection& conn,
                                        const std::vector<std::string>& ids) {
  auto found = database::load_hands_bulk(conn, ids);
  std::vector<models::Hand> out;
  std::unordered_set<std::string> taken;
  for (const std::string& id : ids) {
    const auto it = found.find(id);
    if (it == found.end() || !taken.insert(id).second) continue;
    out.push_back(std::move(it->second));
  }
  return out;
}

HandListApi::HandListApi(base::Json payload, std::string db_path, std::string subject,
                         std::shared_ptr<filters::FilterSession> session)
    : payload_(std::move(payload)),
      db_path_(std::move(db_path)),
      subject_(std::move(subject)),
      session_(std::move(session)) {
  if (session_) {
    add_method("filter", [this](const base::Json& args) { return filter(argument(args, 0)); });
    add_method("spec_counts", [this](const base::Json& args) {
      return base::Json(spec_counts(argument(args, 0)));
    });
    add_method("saved_filters", [](const base::Json&) { return saved_filters(); });
    add_method("save_filter", [](const base::Json& args) {
      return save_filter(argument(args, 0), argument(args, 1));
    });
    add_method("delete_filter",
               [](const base::Json& args) { return delete_filter(argument(args, 0)); });
    add_method("set_panel_open", [](const base::Json& args) {
      set_panel_open(argument(args, 0));
      return base::Json();
    });
  }
  add_method("replay", [this](const base::Json& args) {
    const base::Json& id = argument(args, 0);
    if (!id.is_string()) throw std::invalid_argument("a hand id must be text");
    replay(id.get<std::string>());
    return base::Json();
  });
  add_method("replay_many", [this](const base::Json& args) {
    replay_many(argument_ids(argument(args, 0)));
    return base::Json();
  });
  add_method("export_csv", [this](const base::Json& args) {
    const base::Json& value = argument(args, 0);
    std::optional<std::vector<size_t>> order;
    if (!value.is_null()) {
      if (!value.is_array()) throw std::invalid_argument("row indexes must be a list");
      order.emplace();
      for (const auto& index : value) {
        if (!index.is_number_integer() || index.get<long long>() < 0)
          throw std::invalid_argument("a row index must be a whole number");
        order->push_back(index.get<size_t>());
      }
    }
    const auto message = export_csv(order);
    if (!message) return base::Json();
    return base::Json{{"title", message->title}, {"text", message->text}};
  });
}

base::Json HandListApi::filter(const base::Json& spec) {
  if (!session_) throw std::logic_error("this list has no filter session");
  const auto run = session_->run(spec.is_null() ? base::Json::object() : spec);
  return run ? filters::run_json(*run) : base::Json();
}

std::vector<long long> HandListApi::spec_counts(const base::Json& specs) {
  if (!session_) throw std::logic_error("this list has no filter session");
  std::vector<long long> out;
  if (specs.is_null()) return out;
  if (!specs.is_array()) throw std::invalid_argument("specs must be a list");
  for (const auto& spec : specs) out.push_back(session_->count(spec));
  return out;
}

namespace {

base::Json filters_json(const std::vector<config::SavedFilter>& saved) {
  base::Json out = base::Json::array();
  for (const auto& filter : saved) out.push_back({{"name", filter.name}, {"spec", filter.spec}});
  return out;
}

std::string name_of(const base::Json& name) {
  if (!name.is_string()) throw std::invalid_argument("a saved filter's name must be text");
  return name.get<std::string>();
}

}  // namespace

base::Json HandListApi::saved_filters() { return filters_json(config::load_saved_filters()); }

base::Json HandListApi::save_filter(const base::Json& name, const base::Json& spec) {
  const std::string text = name_of(name);
  size_t cut = 0;
  for (size_t n = 0; n < SAVED_NAME_LIMIT && cut < text.size(); ++n)
    base::next_code_point(text, cut);
  const std::string kept = text.substr(0, cut);
  if (base::trim(kept).empty()) throw std::invalid_argument("a saved filter needs a name");
  const base::Json stored = spec.is_object() ? spec : base::Json::object();
  return filters_json(config::save_filter(kept, stored));
}

base::Json HandListApi::delete_filter(const base::Json& name) {
  return filters_json(config::delete_saved_filter(name_of(name)));
}

void HandListApi::set_panel_open(const base::Json& open) {
  bool flag = false;  // the truth of the value, as the page may send any
  if (open.is_boolean()) flag = open.get<bool>();
  if (open.is_number()) flag = open.get<double>() != 0.0;
  if (open.is_string() || open.is_array() || open.is_object()) flag = !open.empty();
  config::set_panel_open(PANEL_NAME, flag);
}

void HandListApi::replay(const std::string& hand_id) {
  ReadOnlyDb db(db_path_);
  const auto hand = database::load_hand(db.conn, hand_id);
  if (hand) open_replay(*hand, subject_);
}

void HandListApi::replay_many(const std::vector<std::string>& hand_ids) {
  ReadOnlyDb db(db_path_);
  const std::vector<models::Hand> hands = load_in_order(db.conn, hand_ids);
  if (hands.empty()) return;
  open_replay(hands.front(), subject_, hands, 0);
}

std::optional<ExportMessage> HandListApi::export_csv(
    const std::optional<std::vector<size_t>>& order) {
  std::vector<size_t> rows;
  if (order) {
    rows = *order;
  } else {
    for (size_t i = 0; i < payload_.at("rows").size(); ++i) rows.push_back(i);
  }
  // An index outside the list fails the call before anything is asked.
  const size_t count = payload_.at("rows").size();
  for (size_t index : rows)
    if (index >= count) throw std::out_of_range("row index outside the list");
  const QString path = on_ui_thread([this] {
    return kit::pick_save_file(window(), QStringLiteral("Export to CSV"),
                               QStringLiteral("hands.csv"), {QStringLiteral("CSV Files (*.csv)")});
  });
  if (path.isEmpty()) return std::nullopt;
  return write_csv_export(payload_, rows, path.toStdString());
}

ChildWindow child_window(const base::Json& data) {
  PreparedList prepared = prepare_list(data);
  const FilterPanelTexts panel = filter_panel_texts();
  ChildWindow window;
  window.page =
      build_html(prepared.payload, {panel.style, panel.button, panel.panel, panel.script});
  window.title = qs(prepared.payload.value("title", std::string()));
  window.size = CONTENT_SIZE;
  window.bridge =
      new HandListApi(std::move(prepared.payload), data.at("db_path").get<std::string>(),
                      data.at("subject_name").get<std::string>(), std::move(prepared.session));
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

}  // namespace quillrake::ui::web::hand_list_web
