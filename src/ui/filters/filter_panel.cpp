/*
 * Builds the filter side panel and keeps its widgets in step with state_. Each builder creates
 * widgets, connects their edits to state_ and appends a step to syncs_ that copies the state back
 * into them. A user edit changes state_ and then calls edited(), which runs sync() and emits
 * `changed` with the new spec. Counts, options and the summary come in from outside through
 * setters that do not emit, so answering `changed` with new counts starts no loop.
 */
#include "ui/filters/filter_panel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "config/saved_filters.h"
#include "ui/filters/chip.h"
#include "ui/filters/dual_slider.h"
#include "ui/filters/filter_pieces.h"
#include "ui/filters/flow_layout.h"
#include "ui/filters/hole_grid.h"
#include "ui/filters/seg_control.h"
#include "ui/filters/switch.h"
#include "ui/kit/guarded.h"
#include "ui/kit/loading_bar.h"

namespace quillrake::ui::filters {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text starts with a space because set_options() puts the number of hands in front of it. It
// contains a character outside Latin-1, so it has to be read with fromUtf8().
constexpr const char* MISSING_NOTE =
    " of these hands were imported before filters existed, so most filters leave them out. Run "
    "Tools \u2192 Rebuild Stats Database once to include them.";
constexpr const char* NOTHING_SAVED =
    "Nothing saved yet. Set some filters, then click Save\u2026 to keep them for any hand list.";

constexpr const char* PANEL_TEMPLATE = R"(
QFrame#filterPanel { background: {BG2}; border: 1px solid {BORDER}; border-radius: 6px; }
QWidget#fpHead, QWidget#fpFoot, QWidget#fpContent, QWidget#fpSection, QWidget#fpBody,
QWidget#fpNoteHolder, QWidget#fpGroup, QWidget#fpChips, QWidget#fpHoles {
  background: transparent;
}
QScrollArea#fpScroll { background: transparent; border: none; }
QScrollArea#fpScroll > QWidget > QWidget { background: transparent; }
QFrame#fpRule { background: {BORDER}; border: none; }
QPushButton#fpSaved {
  min-height: 26px; max-height: 26px; padding: 0px 10px; border-radius: 6px;
  border: 1px solid {BORDER}; background: {BG3}; color: {TEXT};
  font-family: "Segoe UI"; font-size: 12px; font-weight: 600;
}
QPushButton#fpSaved:hover { border-color: #484f58; background: #262c34; }
QPushButton#fpClose {
  min-width: 26px; max-width: 26px; min-height: 26px; max-height: 26px; padding: 0px;
  border: none; border-radius: 6px; background: transparent; color: {DIM};
  font-family: "Segoe UI"; font-size: 16px;
}
QPushButton#fpClose:hover { background: {BG3}; color: {TEXT}; }
QLabel#fpBadge {
  font-family: "Segoe UI"; font-size: 11px; font-weight: 700; color: {LINK};
  background: rgba(56,139,253,0.18); border-radius: 9px; padding: 0px 5px;
  min-width: 8px; min-height: 18px; max-height: 18px;
}
QPushButton#fpSectionClear {
  border: none; background: transparent; color: {DIM}; font-family: "Segoe UI";
  font-size: 11px; padding: 2px 4px; border-radius: 4px;
}
QPushButton#fpSectionClear:hover { color: {TEXT}; background: {BG3}; }
QPushButton#fpQuick {
  min-height: 22px; max-height: 22px; padding: 0px 4px; border-radius: 6px;
  border: 1px solid {BORDER}; background: {BG3}; color: {DIM};
  font-family: "Segoe UI"; font-size: 11px; font-weight: 600;
}
QPushButton#fpQuick:hover { color: {TEXT}; border-color: #484f58; }
QLineEdit#fpBox {
  min-width: 46px; max-width: 46px; min-height: 22px; max-height: 22px; padding: 0px 4px;
  font-family: "Segoe UI"; font-size: 11px; font-weight: 600; color: {TEXT};
  background: {BG}; border: 1px solid {BORDER}; border-radius: 5px;
}
QLineEdit#fpBox:focus { border-color: {ACCENT2}; }
QLabel#fpNote {
  font-family: "Segoe UI"; font-size: 11px; color: #e3b341;
  background: rgba(227,179,65,0.08); border: 1px solid rgba(227,179,65,0.3);
  border-radius: 6px; padding: 7px 9px;
}
QLabel#fpToast {
  background: {BG2}; color: {TEXT}; border: 1px solid {BORDER}; border-radius: 8px;
  font-family: "Segoe UI"; font-size: 12px; padding: 8px 14px;
}
QLabel#fpSummary { font-family: "Segoe UI"; font-size: 12px; color: {DIM}; background: transparent; }
)";

// Each token is matched with its closing brace, so replacing {BG} leaves {BG2} and {BG3} alone.
// The plain braces of the style rules stay untouched, as they never enclose just a token name.
QString panel_style() {
  QString sheet = QString::fromLatin1(PANEL_TEMPLATE);
  const std::pair<const char*, const char*> colours[] = {
      {"{BG}", BG},     {"{BG2}", BG2}, {"{BG3}", BG3},   {"{BORDER}", BORDER},
      {"{TEXT}", TEXT}, {"{DIM}", DIM}, {"{LINK}", LINK}, {"{ACCENT2}", ACCENT2}};
  for (const auto& [token, colour] : colours)
    sheet.replace(QLatin1String(token), QLatin1String(colour));
  return sheet + pieces_style();
}

QFrame* rule() {
  auto* line = new QFrame;
  line->setObjectName(QStringLiteral("fpRule"));
  line->setFixedHeight(1);
  return line;
}

}  // namespace

// sync() must come last: its steps and its own use of clear_all_ need the widgets that the three
// builders create.
FilterPanel::FilterPanel(bool subject_is_hero, std::set<std::string> hidden, CountSaved count_saved,
                         QWidget* parent)
    : QFrame(parent),
      state_(filter_defs(subject_is_hero), std::move(hidden)),
      count_saved_(std::move(count_saved)) {
  setObjectName(QStringLiteral("filterPanel"));
  setFixedWidth(318);
  setStyleSheet(panel_style());
  auto* column = new QVBoxLayout(this);
  // The 1 px margins keep the children off the panel's own 1 px border.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  column->addWidget(build_head());
  column->addWidget(rule());
  column->addWidget(build_body(), 1);
  column->addWidget(rule());
  column->addWidget(build_foot());

  // The toast is a child of the panel but in no layout, so it floats over the content and
  // place_toast() has to position it.
  toast_ = new QLabel(this);
  toast_->setObjectName(QStringLiteral("fpToast"));
  toast_->setTextFormat(Qt::PlainText);
  toast_->setWordWrap(true);
  toast_->setAlignment(Qt::AlignCenter);
  toast_->setFont(filter_font(12));
  toast_->hide();
  toast_timer_ = new QTimer(this);
  toast_timer_->setSingleShot(true);
  toast_timer_->setInterval(TOAST_MS);
  connect(toast_timer_, &QTimer::timeout, toast_, &QWidget::hide);
  sync();
}

QWidget* FilterPanel::build_head() {
  auto* head = new QWidget;
  head->setObjectName(QStringLiteral("fpHead"));
  head->setFixedHeight(47);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(14, 10, 10, 10);
  row->setSpacing(8);
  row->addWidget(new SpacedTitle(QStringLiteral("FILTERS")));
  row->addStretch();
  saved_button_ = new QPushButton(QStringLiteral("Saved filters  \u25be"));
  saved_button_->setObjectName(QStringLiteral("fpSaved"));
  saved_button_->setCursor(Qt::PointingHandCursor);
  saved_button_->setFont(filter_font(12, 600));
  connect(saved_button_, &QPushButton::clicked, this, kit::guarded([this] { open_saved(); }));
  row->addWidget(saved_button_);
  close_button_ = new QPushButton(QStringLiteral("\u00d7"));
  close_button_->setObjectName(QStringLiteral("fpClose"));
  close_button_->setCursor(Qt::PointingHandCursor);
  close_button_->setToolTip(QStringLiteral("Hide the filters (they stay applied)"));
  close_button_->setFixedSize(26, 26);
  connect(close_button_, &QPushButton::clicked, this, [this] { Q_EMIT closed(); });
  row->addWidget(close_button_);
  // The bar is given activity_, which set_busy() starts and ends.
  new kit::LoadingBar(head, &activity_);
  return head;
}

QWidget* FilterPanel::build_body() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("fpScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("fpContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  note_holder_ = new QWidget;
  note_holder_->setObjectName(QStringLiteral("fpNoteHolder"));
  auto* note_row = new QVBoxLayout(note_holder_);
  note_row->setContentsMargins(14, 10, 12, 2);
  note_ = new QLabel;
  note_->setObjectName(QStringLiteral("fpNote"));
  note_->setTextFormat(Qt::PlainText);
  note_->setWordWrap(true);
  note_->setFont(filter_font(11));
  note_row->addWidget(note_);
  // Hidden until set_options() reports hands without filter data.
  note_holder_->hide();
  column->addWidget(note_holder_);

  column->addWidget(build_played_row());
  // Sections are chosen by the hidden keys, which are fixed when the panel is constructed, so the
  // set of sections does not change later.
  for (const FilterSection* section : visible_sections(state_.hidden())) {
    column->addWidget(build_section(*section));
  }
  column->addStretch();
  scroll->setWidget(content);
  return scroll;
}

QWidget* FilterPanel::build_foot() {
  auto* foot = new QWidget;
  foot->setObjectName(QStringLiteral("fpFoot"));
  foot->setFixedHeight(49);
  auto* row = new QHBoxLayout(foot);
  row->setContentsMargins(14, 10, 10, 10);
  row->setSpacing(8);
  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("fpSummary"));
  summary_->setTextFormat(Qt::RichText);
  summary_->setFont(filter_font(12));
  row->addWidget(summary_);
  row->addStretch();
  clear_all_ = fp_button(QStringLiteral("Clear all"));
  connect(clear_all_, &QPushButton::clicked, this, [this] { clear_all(); });
  row->addWidget(clear_all_);
  save_ = fp_button(QStringLiteral("Save\u2026"), true);
  connect(save_, &QPushButton::clicked, this, kit::guarded([this] { open_save(); }));
  row->addWidget(save_);
  return foot;
}

// The whole row is the click target for the "played" filter. The switch gets no connection of its
// own here; the sync step sets it from the state, so it shows the result of the flip.
QWidget* FilterPanel::build_played_row() {
  auto* row =
      new ClickableRow(QStringLiteral("#1f252e"), QStringLiteral("#1a1f27"),
                       QStringLiteral("border-bottom: 1px solid %1;").arg(QLatin1String(BORDER)));
  played_row_ = row;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 11, 12, 11);
  line->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(plain_label(q(state_.def("played")->label), 13, TEXT, 600));
  texts->addWidget(plain_label(QStringLiteral("Put money in by choice, or saw the flop"), 11, DIM));
  line->addLayout(texts, 1);
  played_count_ = plain_label(QString(), 11, FAINT, 600);
  line->addWidget(played_count_);
  switch_ = new Switch;
  line->addWidget(switch_);
  connect(row, &ClickableRow::clicked, this, [this] {
    state_.flip("played");
    edited();
  });
  syncs_.push_back([this] {
    switch_->set_on(state_.value("played").on);
    // Without counts the label is emptied, so that no outdated number stays behind.
    played_count_->setText(counts_ ? q(base::grouped_int(counts_->played)) : QString());
  });
  return row;
}

// Builds a header that folds its body, plus one group for each key that is not hidden. The
// collected `keys` are copied into the lambdas, so the badge and "Clear" cover just the filters
// shown in this section.
QWidget* FilterPanel::build_section(const FilterSection& section) {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("fpSection"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* head = new ClickableRow(QStringLiteral("#1c2129"));
  head->setFixedHeight(38);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(14, 0, 12, 0);
  row->setSpacing(8);
  const QString title = q(section_title(section, state_.defs(), state_.hidden()));
  auto* title_label = plain_label(title, 13, TEXT, 600);
  if (!section.tooltip.empty()) title_label->setToolTip(q(section.tooltip));
  row->addWidget(title_label);
  auto* badge = new QLabel;
  badge->setObjectName(QStringLiteral("fpBadge"));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFont(filter_font(11, 700));
  row->addWidget(badge);
  row->addStretch();
  auto* clear = new QPushButton(QStringLiteral("Clear"));
  clear->setObjectName(QStringLiteral("fpSectionClear"));
  clear->setCursor(Qt::PointingHandCursor);
  clear->setFont(filter_font(11));
  row->addWidget(clear);
  auto* chevron = new Chevron(section.starts_open);
  row->addWidget(chevron);
  column->addWidget(head);

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("fpBody"));
  auto* groups = new QVBoxLayout(body);
  groups->setContentsMargins(14, 2, 14, 14);
  groups->setSpacing(12);
  std::vector<std::string> keys;
  for (auto key : section.keys) {
    if (state_.is_hidden(key)) continue;
    keys.emplace_back(key);
    groups->addWidget(build_group(*state_.def(key)));
  }
  // The body and the chevron both start from starts_open; the click handler below then sets the
  // chevron from the body's visibility, which keeps the two in agreement.
  body->setVisible(section.starts_open);
  column->addWidget(body);
  column->addWidget(rule());

  connect(head, &ClickableRow::clicked, this, [body, chevron] {
    body->setVisible(!body->isVisible());
    chevron->set_open(body->isVisible());
  });
  // Resets every key first and calls edited() once, so listeners get one `changed` for the whole
  // section and not one per filter.
  connect(clear, &QPushButton::clicked, this, [this, keys] {
    for (const auto& key : keys) state_.reset_key(key);
    edited();
  });
  // The badge counts active filters, not chosen options: three positions picked under one key
  // count as 1. At zero both the badge and "Clear" disappear.
  syncs_.push_back([this, keys, badge, clear] {
    const auto active = std::count_if(
        keys.begin(), keys.end(), [this](const std::string& key) { return state_.is_active(key); });
    badge->setText(q(std::to_string(active)));
    badge->setVisible(active > 0);
    clear->setVisible(active > 0);
  });
  // The parts are stored in building order, which is the index order that section() and
  // section_titles() use.
  sections_.push_back({title, {head, badge, clear, chevron, body}});
  return block;
}

// Lays out one filter as a label line over the control that fits its kind. Position filters return
// early with their chips alone and have no label line.
QWidget* FilterPanel::build_group(const FilterDef& def) {
  auto* group = new QWidget;
  group->setObjectName(QStringLiteral("fpGroup"));
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (def.key == "pos" || def.key == "vpos") {
    column->addWidget(build_chips(def));
    return group;
  }
  auto* label_row = new QHBoxLayout;
  label_row->setSpacing(6);
  label_row->addWidget(plain_label(q(def.label), 11, DIM));
  label_row->addStretch();
  column->addLayout(label_row);
  switch (def.kind) {
    case FilterKind::set:
      column->addWidget(def.key == "holes" ? build_holes() : build_chips(def));
      break;
    case FilterKind::one:
      column->addWidget(build_segments(def));
      break;
    case FilterKind::range: {
      auto* ends = new QHBoxLayout;
      ends->setSpacing(4);
      auto* low = new QLineEdit;
      auto* high = new QLineEdit;
      for (const auto& [box, placeholder] : {std::pair<QLineEdit*, const char*>{low, "min"},
                                             std::pair<QLineEdit*, const char*>{high, "max"}}) {
        box->setObjectName(QStringLiteral("fpBox"));
        box->setPlaceholderText(QString::fromLatin1(placeholder));
        box->setAlignment(Qt::AlignCenter);
        box->setFixedSize(46, 22);
        box->setFont(filter_font(11, 600));
      }
      ends->addWidget(low);
      ends->addWidget(plain_label(QStringLiteral("\u2013"), 11, FAINT));
      ends->addWidget(high);
      if (!def.unit.empty()) ends->addWidget(plain_label(q(def.unit), 11, DIM));
      label_row->addLayout(ends);
      // Must be stored for every range filter, because the sync step from build_range() looks the
      // boxes up by key and uses them without a null test.
      boxes_[def.key] = {low, high};
      const std::string key = def.key;
      // textEdited fires only for typing, not for setText(), so the texts written by the sync step
      // do not come back as edits.
      connect(low, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        state_.type_end(key, false, text.toStdString());
        edited();
      });
      connect(high, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        state_.type_end(key, true, text.toStdString());
        edited();
      });
      column->addWidget(build_range(def));
      break;
    }
    // A toggle gets no control here, only its label.
    case FilterKind::toggle:
      break;
  }
  return group;
}

// Creates one chip per option and registers each in chips_ under its key and value, where the sync
// step and chip() find it.
QWidget* FilterPanel::build_chips(const FilterDef& def) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("fpChips"));
  const bool positions = def.key == "pos" || def.key == "vpos";
  QLayout* layout = nullptr;
  if (positions) {
    auto* row = new QHBoxLayout(holder);
    row->setSpacing(5);
    layout = row;
  } else {
    layout = new FlowLayout(holder, 5);
  }
  layout->setContentsMargins(0, 0, 0, 0);
  const std::string key = def.key;
  for (const FilterOption& option : def.options) {
    auto* chip = new Chip(q(option.label), positions);
    layout->addWidget(chip);
    chips_[key][option.value] = chip;
    const std::string value = option.value;
    // Listens to clicked, which setChecked() does not emit, so the sync step can set the chips
    // without causing another edit. Qt has already flipped the chip by then, and sync() sets it
    // again from the state, which has the last word.
    connect(chip, &Chip::clicked, this, [this, key, value] {
      state_.toggle_option(key, value);
      edited();
    });
  }
  syncs_.push_back([this, key] {
    const auto& selected = state_.value(key).set;
    // Null means that nothing is known about this filter's counts, and the chips then show no
    // number and no fading. That differs from a known count that lacks a value, which is read as
    // 0.
    const std::map<std::string, long long>* counts = nullptr;
    if (counts_) {
      const auto it = counts_->options.find(key);
      if (it != counts_->options.end()) counts = &it->second;
    }
    for (auto& [value, chip] : chips_[key]) {
      const bool on = std::find(selected.begin(), selected.end(), value) != selected.end();
      chip->setChecked(on);
      if (counts) {
        const auto found = counts->find(value);
        const long long n = found == counts->end() ? 0 : found->second;
        // A chip fades only when its count is 0 and it is not selected. With counts that hold just
        // BTN = 900, an unselected SB shows 0 and fades, while a selected SB shows 0 at full
        // strength.
        chip->set_count(q(base::grouped_int(n)), n == 0 && !on);
      } else {
        chip->set_count(QString(), false);
      }
    }
  });
  return holder;
}

QWidget* FilterPanel::build_holes() {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("fpHoles"));
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  grid_ = new HoleGrid;
  column->addWidget(grid_);
  // The grid reports a list of notations with one direction, select or deselect. They go to the
  // state in a single call, so a change over many cells still causes only one `changed`.
  connect(grid_, &HoleGrid::toggled, this, [this](const QStringList& notations, bool select) {
    std::vector<std::string> values;
    for (const QString& n : notations) values.push_back(n.toStdString());
    state_.select_options("holes", values, select);
    edited();
  });
  auto* picks = new QHBoxLayout;
  picks->setSpacing(4);
  for (const QuickPick& pick : quick_picks()) {
    auto* button = new QPushButton(q(pick.label));
    button->setObjectName(QStringLiteral("fpQuick"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(filter_font(11, 600));
    button->setFixedHeight(22);
    // Equal shares of the row, but never narrower than the word (the stand-in font is wider).
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    picks->addWidget(button, 1);
    quick_buttons_[q(pick.label)] = button;
    connect(button, &QPushButton::clicked, this, [this, &pick] {
      state_.quick_pick(pick);
      edited();
    });
  }
  column->addLayout(picks);
  // Hands the grid the full selection and the full counts each time. The counts stay absent when
  // there are none for "holes", so the grid can tell that apart from counts that are zero.
  syncs_.push_back([this] {
    QSet<QString> selected;
    for (const auto& n : state_.value("holes").set) selected.insert(q(n));
    grid_->set_selected(selected);
    std::optional<std::map<std::string, long long>> counts;
    if (counts_) {
      const auto it = counts_->options.find("holes");
      if (it != counts_->options.end()) counts = it->second;
    }
    grid_->set_counts(counts);
  });
  return holder;
}

// Shows a filter with a single choice. The picked value goes into the state as text, and the
// control gets its shown value back through the sync step.
QWidget* FilterPanel::build_segments(const FilterDef& def) {
  std::vector<std::pair<QString, QString>> options;
  for (const FilterOption& o : def.options) options.emplace_back(q(o.value), q(o.label));
  auto* control = new SegControl(std::move(options));
  segments_[def.key] = control;
  const std::string key = def.key;
  connect(control, &SegControl::picked, this, [this, key](const QString& value) {
    state_.set_one(key, value.toStdString());
    edited();
  });
  syncs_.push_back([this, key, control] { control->set_value(q(state_.value(key).one)); });
  return control;
}

// Connects the slider and the two number boxes of one range. They never talk to each other
// directly: a drag or a typed number changes the state, and the sync step then updates the others.
QWidget* FilterPanel::build_range(const FilterDef& def) {
  auto* slider = new DualSlider(def.min, def.max, def.step);
  sliders_[def.key] = slider;
  const std::string key = def.key;
  connect(slider, &DualSlider::moved, this, [this, key](double low, double high) {
    state_.set_range(key, low, high);
    edited();
  });
  syncs_.push_back([this, key, slider] {
    // The definition is looked up on every sync because set_options() can change the pot's upper
    // bound after the slider was built.
    const FilterDef& d = *state_.def(key);
    const FilterValue& v = state_.value(key);
    slider->set_high_bound(d.max);
    slider->set_values(v.low, v.high, !state_.is_active(key));
    const auto [low_box, high_box] = boxes_[key];
    // A box with the focus is left alone, or its text would be rewritten under the user's cursor.
    // An end that sits on its bound is shown as empty, so the "min" or "max" placeholder appears:
    // with a minimum of 0, a low end of 0 leaves the box blank and 20 fills it.
    if (!low_box->hasFocus()) low_box->setText(v.low > d.min ? q(number_text(v.low)) : QString());
    if (!high_box->hasFocus()) {
      high_box->setText(v.high < d.max ? q(number_text(v.high)) : QString());
    }
  });
  return slider;
}

// Copies the state into every widget without emitting anything. "Clear all" is enabled only while
// at least one filter is active.
void FilterPanel::sync() {
  for (const auto& step : syncs_) step();
  clear_all_->setEnabled(!state_.active_keys().empty());
}

// The common end of every change to the filters. The widgets are updated before the signal, so a
// listener that reads the panel sees the new state on screen as well.
void FilterPanel::edited() {
  sync();
  Q_EMIT changed(state_.spec());
}

// Emits `changed` even when the loaded spec equals the current one, since nothing is compared
// here.
void FilterPanel::load_spec(const std::optional<database::HandFilterSpec>& spec) {
  state_.load_spec(spec);
  edited();
}

void FilterPanel::reset_key(const std::string& key) {
  state_.reset_key(key);
  edited();
}

void FilterPanel::clear_all() {
  state_.clear_all();
  edited();
}

// Takes the data's limits: the upper end of the pot range and the number of hands without filter
// data. It refreshes the widgets but does not emit, so a caller that needs the resulting spec has
// to ask for it.
void FilterPanel::set_options(long long pot_max, long long missing) {
  state_.set_pot_max(static_cast<double>(pot_max));
  if (missing > 0) {
    note_->setText(q(base::grouped_int(missing)) + QString::fromUtf8(MISSING_NOTE));
    note_holder_->show();
  } else {
    note_holder_->hide();
  }
  sync();
}

// The count is tested first, so calling this twice with the same value does not nest: begin() is
// reached only at 0 and end() only above 0.
void FilterPanel::set_busy(bool busy) {
  if (busy && activity_.count() == 0) activity_.begin();
  if (!busy && activity_.count() > 0) activity_.end();
}

// An empty optional clears the numbers everywhere, as each sync step treats missing counts as
// unknown.
void FilterPanel::set_counts(const std::optional<database::FilterOptionCounts>& counts) {
  counts_ = counts;
  sync();
}

void FilterPanel::set_summary(long long shown, long long total) {
  summary_->setText(
      QStringLiteral("<b style=\"color:%1\">%2</b> of %3 hands")
          .arg(QLatin1String(TEXT), q(base::grouped_int(shown)), q(base::grouped_int(total))));
}

// Starting a running single-shot timer restarts it, so a second message gets the full display
// time. Raising the label keeps it above the scrolling content.
void FilterPanel::toast(const QString& text) {
  toast_->setText(text);
  place_toast();
  toast_->raise();
  toast_->show();
  toast_timer_->start();
}

void FilterPanel::place_toast() {
  const QFontMetricsF metrics(toast_->font());
  // The 30 covers the style sheet's 14 px padding and 1 px border on both sides.
  const int natural = static_cast<int>(std::ceil(metrics.horizontalAdvance(toast_->text()))) + 30;
  // In a panel 318 px wide, a text of 200 px gives a toast of 230. A text of 400 px would need 430
  // and is held to 294, so it wraps and keeps 12 px free on each side.
  const int tw = std::max(40, std::min(natural, width() - 24));
  toast_->setFixedWidth(tw);
  const int th =
      toast_->heightForWidth(tw) > 0 ? toast_->heightForWidth(tw) : toast_->sizeHint().height();
  toast_->setFixedHeight(th);
  // The bottom edge sits 60 px above the panel's, which clears the 49 px foot with its rule and
  // margin.
  toast_->move((width() - tw) / 2, height() - 60 - th);
}

void FilterPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The first resize can come while the constructor is still at work, before there is a toast to
  // place.
  if (toast_ != nullptr && toast_->isVisible()) place_toast();
}

// Loads the saved filters anew on each opening, so a filter saved or deleted since then shows up
// correctly. Every entry offers loading by click and deletion through the callback given to its
// item.
void FilterPanel::open_saved() {
  const std::vector<config::SavedFilter> saved = config::load_saved_filters();
  auto* pop = new PopoverFrame(this);
  popover_ = pop;
  pop->head(QStringLiteral("SAVED FILTERS"));
  if (saved.empty()) {
    auto* empty = plain_label(QString::fromUtf8(NOTHING_SAVED), 12, DIM);
    empty->setWordWrap(true);
    empty->setContentsMargins(10, 8, 10, 10);
    pop->box()->addWidget(empty);
  }
  for (const config::SavedFilter& filter : saved) {
    QString count;
    // The count is optional: without a count_saved_ callback the entries show only their names.
    // With one, it is called once per saved filter before the popover opens, so a slow callback
    // delays the opening.
    if (count_saved_)
      count = q(base::grouped_int(count_saved_(filter.spec))) + QStringLiteral(" hands");
    const QString name = q(filter.name);
    // Deletion uses the name exactly as stored, while `name` is the converted text for display and
    // the toast.
    const std::string exact = filter.name;
    auto* item = new PopoverItem(name, count, [this, pop, exact, name] {
      kit::run_guarded([&] {
        config::delete_saved_filter(exact);
        pop->close();
        toast(QStringLiteral("Deleted \u201c%1\u201d.").arg(name));
      });
    });
    const base::Json spec = filter.spec;
    connect(item, &ClickableRow::clicked, this, [this, pop, spec] {
      // The popover is closed before loading, so the listeners of `changed` do their work with it
      // already out of the way.
      pop->close();
      load_spec(spec);
    });
    pop->box()->addWidget(item);
  }
  pop->show_at(saved_button_, 250);
}

// Asks for a name and saves the current spec under it. With no active filter there is nothing to
// keep, so a toast explains this and no popover opens.
void FilterPanel::open_save() {
  if (state_.active_keys().empty()) {
    toast(QStringLiteral("Pick at least one filter to save."));
    return;
  }
  auto* pop = new PopoverFrame(this);
  popover_ = pop;
  pop->head(QStringLiteral("SAVE THESE FILTERS AS"));
  auto* holder = new QWidget;
  auto* holder_row = new QVBoxLayout(holder);
  holder_row->setContentsMargins(4, 2, 4, 0);
  auto* name = new QLineEdit;
  name->setObjectName(QStringLiteral("fpNameBox"));
  name->setPlaceholderText(QStringLiteral("e.g. BTN vs 3-bet"));
  name->setFont(filter_font(13));
  name->setFixedHeight(30);
  holder_row->addWidget(name);
  pop->box()->addWidget(holder);
  connect(name, &QLineEdit::textEdited, name, [name](const QString& text) {
    const std::string utf8 = text.toStdString();
    const std::string cut = config::cut_saved_name(utf8);
    // The text is replaced only when cutting shortened it, compared in UTF-8 bytes. setText() does
    // not emit textEdited, so this handler does not call itself.
    if (cut.size() != utf8.size()) name->setText(QString::fromStdString(cut));
  });
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 8, 4, 0);
  buttons->setSpacing(6);
  buttons->addStretch();
  auto* cancel = fp_button(QStringLiteral("Cancel"));
  auto* save = fp_button(QStringLiteral("Save"), true);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  pop->box()->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, pop, &QWidget::close);
  // Shared by the Save button and the Enter key. The name is trimmed first, so one made only of
  // spaces counts as empty and leaves the popover open with the cursor in the box. The spec is
  // read at this moment, not when the popover opened.
  const auto commit = kit::guarded([this, pop, name] {
    const QString trimmed =
        QString::fromStdString(std::string(base::trim(name->text().toStdString())));
    if (trimmed.isEmpty()) {
      name->setFocus();
      return;
    }
    config::save_filter(trimmed.toStdString(), state_.spec());
    pop->close();
    toast(QStringLiteral("Saved \u201c%1\u201d. Find it under Saved filters in any hand list.")
              .arg(trimmed));
  });
  connect(save, &QPushButton::clicked, pop, commit);
  connect(name, &QLineEdit::returnPressed, pop, commit);
  pop->show_at(save_, 260);
  name->setFocus();
}

// Uses find() and not the index operator, so asking for an unknown key or value gives null and
// adds no empty entry. The lookups below follow the same rule.
Chip* FilterPanel::chip(const std::string& key, const std::string& value) const {
  const auto it = chips_.find(key);
  if (it == chips_.end()) return nullptr;
  const auto found = it->second.find(value);
  return found == it->second.end() ? nullptr : found->second;
}

SegControl* FilterPanel::segments(const std::string& key) const {
  const auto it = segments_.find(key);
  return it == segments_.end() ? nullptr : it->second;
}

DualSlider* FilterPanel::slider(const std::string& key) const {
  const auto it = sliders_.find(key);
  return it == sliders_.end() ? nullptr : it->second;
}

QLineEdit* FilterPanel::range_box(const std::string& key, bool high) const {
  const auto it = boxes_.find(key);
  if (it == boxes_.end()) return nullptr;
  return high ? it->second.second : it->second.first;
}

QPushButton* FilterPanel::quick_pick_button(const QString& label) const {
  const auto it = quick_buttons_.find(label);
  return it == quick_buttons_.end() ? nullptr : it->second;
}

QStringList FilterPanel::section_titles() const {
  QStringList out;
  for (const auto& [title, parts] : sections_) out << title;
  return out;
}

FilterPanel::SectionParts FilterPanel::section(int index) const {
  // at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned
  // number and is caught the same way.
  return sections_.at(static_cast<std::size_t>(index)).second;
}

}  // namespace quillrake::ui::filters
