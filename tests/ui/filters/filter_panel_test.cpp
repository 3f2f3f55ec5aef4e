/*
 * Drives a shown filter panel with clicks, typed keys and directly emitted child signals, then
 * checks the JSON spec it builds, the signals it sends and the texts it displays. make() builds
 * the panel and attaches the spy on its changed signal, so a test calls it before using either. In
 * the spec a key without an active filter is absent, and an empty object means that nothing is
 * filtered. Saved filters are written and read through the config functions, beside the panel, to
 * show what it reads and stores. The last fixture adds a database and a session and passes the
 * session's counts to the panel by hand, as an owner would.
 */
#include "ui/filters/filter_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <optional>

#include "config/data_home.h"
#include "config/saved_filters.h"
#include "database/poker_database.h"
#include "ui/filters/active_filter_chips.h"
#include "ui/filters/chip.h"
#include "ui/filters/dual_slider.h"
#include "ui/filters/filter_pieces.h"
#include "ui/filters/hole_grid.h"
#include "ui/filters/model/filter_session.h"
#include "ui/filters/seg_control.h"
#include "ui/filters/switch.h"
#include "ui/kit/loading_bar.h"

namespace quillrake::ui::filters {
namespace {

using base::Json;

// Each test's saved filters live in a data folder of its own.
class PanelTest : public test::DataHomeTest {
 protected:
  // The panel is destroyed before the base class tears down, so no widget is still alive when the
  // base undoes its set-up.
  void TearDown() override {
    panel_.reset();
    DataHomeTest::TearDown();
  }
  // Shows and activates the panel because Qt gives keyboard focus only inside an active window,
  // and the typing tests need it. The spy is attached last, so it counts nothing that was emitted
  // while the panel was built and shown.
  FilterPanel& make(std::set<std::string> hidden = {}, FilterPanel::CountSaved count = {}) {
    panel_ = std::make_unique<FilterPanel>(true, std::move(hidden), std::move(count));
    panel_->resize(318, 900);
    panel_->show();
    panel_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel_.get()));
    spy_ = std::make_unique<QSignalSpy>(panel_.get(), &FilterPanel::changed);
    return *panel_;
  }
  // Selecting everything first makes the new text replace the old. The keys arrive one at a time,
  // so the panel also sees the steps between: typing 120 passes through 1 and 12. The box still
  // has the focus afterwards, which the range test relies on.
  void type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
  }

  // Null until make() runs, as is the spy.
  std::unique_ptr<FilterPanel> panel_;
  std::unique_ptr<QSignalSpy> spy_;
};

// Edits and resets emit changed, while the three set_ calls an owner makes stay silent. An owner
// that answers changed with new counts would otherwise set off the next signal itself.
TEST_F(PanelTest, EditsReportTheSpecAndOwnerCallsDoNot) {
  FilterPanel& p = make();
  p.chip("pos", "BTN")->click();
  ASSERT_EQ(spy_->count(), 1);
  // The extra parentheses keep the macro from taking the commas inside the braces as separators
  // between its arguments.
  EXPECT_EQ(p.spec(), (Json{{"pos", {"BTN"}}}));
  // The control's own signal stands in for a click. The control does not change its value by
  // itself, so the value check further down proves that the panel wrote it back.
  p.segments("street")->picked(QStringLiteral("river"));
  QTest::mouseClick(p.played_row(), Qt::LeftButton);
  EXPECT_EQ(spy_->count(), 3);
  // A key with several choices holds an array, a key with one choice a plain string, and the
  // toggle a boolean.
  EXPECT_EQ(p.spec(), (Json{{"played", true}, {"pos", {"BTN"}}, {"street", "river"}}));
  EXPECT_TRUE(p.played_switch()->is_on());
  EXPECT_EQ(p.segments("street")->value(), QStringLiteral("river"));
  p.set_options(40, 0);
  p.set_counts(database::FilterOptionCounts{});
  p.set_summary(1, 2);
  EXPECT_EQ(spy_->count(), 3);
  p.reset_key("street");
  // Both played and pos are still set here, yet clearing them is one signal: 3 edits + 1 reset + 1
  // clear = 5.
  p.clear_all();
  EXPECT_EQ(spy_->count(), 5);
  EXPECT_EQ(p.spec(), Json::object());
  EXPECT_FALSE(p.clear_all_button()->isEnabled());
}

// A chip fades when its key has counts and its own count is 0, but not while it is picked.
TEST_F(PanelTest, AZeroChipIsFadedButPickableAndAPickedChipNeverIs) {
  FilterPanel& p = make();
  database::FilterOptionCounts counts;
  // 3bet is left out on purpose, to show that a named key treats an absent option as 0.
  counts.options["pot_type"] = {{"srp", 1500}, {"limped", 0}};
  counts.played = 2048;
  p.set_counts(counts);
  Chip* srp = p.chip("pot_type", "srp");
  Chip* limped = p.chip("pot_type", "limped");
  Chip* three = p.chip("pot_type", "3bet");
  EXPECT_EQ(srp->count_text(), QStringLiteral("1,500"));
  EXPECT_FALSE(srp->faded());
  EXPECT_EQ(limped->count_text(), QStringLiteral("0"));
  EXPECT_TRUE(limped->faded());
  EXPECT_EQ(three->count_text(), QStringLiteral("0"));  // missing reads as 0
  EXPECT_EQ(p.played_count()->text(), QStringLiteral("2,048"));
  // No new counts arrive after this click. The chip loses its fade only because it is now checked,
  // although its count is still 0.
  limped->click();
  EXPECT_EQ(p.spec(), (Json{{"pot_type", {"limped"}}}));
  EXPECT_TRUE(limped->isChecked());
  EXPECT_FALSE(limped->faded());
  // Keys the counts do not name show no counts and fade nothing.
  EXPECT_EQ(p.chip("role", "opener")->count_text(), QString());
  EXPECT_FALSE(p.chip("role", "opener")->faded());
  // No counts at all is a different state from counts of zero: the texts become empty instead of
  // showing 0.
  p.set_counts(std::nullopt);
  EXPECT_EQ(srp->count_text(), QString());
  EXPECT_EQ(p.played_count()->text(), QString());
}

TEST_F(PanelTest, SectionBadgesCountActiveKeysAndClearResetsTheSection) {
  FilterPanel& p = make();
  // Sections are found by title, since their indices depend on which keys are hidden. indexOf
  // gives -1 for an unknown title, hence the check before the index is used.
  const int preflop = static_cast<int>(p.section_titles().indexOf(QStringLiteral("Preflop")));
  ASSERT_GE(preflop, 0);
  const auto parts = p.section(preflop);
  EXPECT_TRUE(parts.badge->isHidden());
  EXPECT_TRUE(parts.clear->isHidden());
  p.chip("pot_type", "3bet")->click();
  p.chip("role", "caller")->click();
  p.chip("pos", "CO")->click();
  // The badge counts keys of this section only: pot_type and role make 2, while pos belongs
  // elsewhere and also survives the section's clear button.
  EXPECT_EQ(parts.badge->text(), QStringLiteral("2"));
  EXPECT_FALSE(parts.badge->isHidden());
  parts.clear->click();
  EXPECT_EQ(p.spec(), (Json{{"pos", {"CO"}}}));
  EXPECT_TRUE(parts.badge->isHidden());
  // A click on the head opens and closes the body and turns the chevron.
  const auto holes =
      p.section(static_cast<int>(p.section_titles().indexOf(QStringLiteral("Hole cards"))));
  // This section starts closed, so a single click on its head has to open it.
  EXPECT_TRUE(holes.body->isHidden());
  QTest::mouseClick(holes.head, Qt::LeftButton, {}, QPoint(40, 19));
  EXPECT_FALSE(holes.body->isHidden());
  EXPECT_TRUE(holes.chevron->is_open());
}

// A hidden key is missing from the panel altogether: looking up one of its chips gives null, not
// an invisible chip.
TEST_F(PanelTest, HiddenKeysLeaveTheirSectionsAndSavedSpecs) {
  FilterPanel& p = make({"pos", "stakes", "sites"});
  EXPECT_EQ(p.section_titles(),
            (QStringList{QStringLiteral("Villain position"), QStringLiteral("Preflop"),
                         QStringLiteral("Hole cards"), QStringLiteral("Postflop"),
                         QStringLiteral("Flop texture"), QStringLiteral("Pot & stacks"),
                         QStringLiteral("Result"), QStringLiteral("Day & time")}));
  EXPECT_EQ(p.chip("pos", "BTN"), nullptr);
  EXPECT_EQ(p.chip("stakes", "$1/$2"), nullptr);
  // Two of the three saved keys are hidden in this panel. Applying the filter drops them and keeps
  // eff, whose pair is low end and high end, with null for an end left open.
  config::save_filter("Deep BTN",
                      Json{{"pos", {"BTN"}}, {"stakes", {"$1/$2"}}, {"eff", {100, nullptr}}});
  p.saved_button()->click();
  ASSERT_NE(p.popover(), nullptr);
  auto items = p.popover()->findChildren<PopoverItem*>();
  ASSERT_EQ(items.size(), 1);
  QTest::mouseClick(items[0], Qt::LeftButton, {}, QPoint(20, 15));
  EXPECT_EQ(p.spec(), (Json{{"eff", {100, nullptr}}}));
  EXPECT_EQ(p.active_keys(), std::vector<std::string>{"eff"});
  // The pop-over need not be gone as soon as the click returns, so the test lets the event loop
  // run until the pointer reads null.
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.popover() == nullptr; }, 5000));
}

TEST_F(PanelTest, TheSavedFiltersPopoverReadsTheFileAtEachOpening) {
  std::vector<Json> counted;
  // The callback records each spec it is asked to count and answers with a fixed number, which
  // must come back in the list as "1,234 hands".
  FilterPanel& p = make({}, [&](const Json& spec) {
    counted.push_back(spec);
    return 1234LL;
  });
  p.saved_button()->click();
  ASSERT_NE(p.popover(), nullptr);
  // Collects the label texts of the pop-over that is open at the time of the call, so it must not
  // be called while popover() is null.
  const auto texts = [&] {
    QStringList out;
    for (QLabel* label : p.popover()->findChildren<QLabel*>()) out << label->text();
    return out;
  };
  EXPECT_TRUE(texts().contains(QStringLiteral("SAVED FILTERS")));
  EXPECT_TRUE(
      texts().contains(QStringLiteral("Nothing saved yet. Set some filters, then click Save\u2026 "
                                      "to keep them for any hand list.")));
  p.popover()->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.popover() == nullptr; }, 5000));

  // Saved meanwhile by another window.
  config::save_filter("3-bet pots", Json{{"pot_type", {"3bet"}}});
  // The panel is told nothing about these two writes. They can appear only if the next opening
  // reads the store again.
  config::save_filter("Late", Json{{"hours", {22, nullptr}}});
  p.saved_button()->click();
  ASSERT_NE(p.popover(), nullptr);
  EXPECT_TRUE(texts().contains(QStringLiteral("3-bet pots")));
  EXPECT_TRUE(texts().contains(QStringLiteral("1,234 hands")));
  // One count for each saved filter, in stored order. The first opening had an empty list and
  // added none.
  EXPECT_EQ(counted.size(), 2u);
  EXPECT_EQ(counted[0], (Json{{"pot_type", {"3bet"}}}));

  auto items = p.popover()->findChildren<PopoverItem*>();
  ASSERT_EQ(items.size(), 2);
  // Item 0 is "3-bet pots", so afterwards only "Late" may remain in the store.
  items[0]->delete_button()->click();
  EXPECT_EQ(p.toast_label()->text(), QStringLiteral("Deleted \u201c3-bet pots\u201d."));
  EXPECT_FALSE(p.toast_label()->isHidden());
  ASSERT_EQ(config::load_saved_filters().size(), 1u);
  EXPECT_EQ(config::load_saved_filters()[0].name, "Late");
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.popover() == nullptr; }, 5000));
}

// With an empty spec the save button opens no name box and stores nothing; a toast says why.
TEST_F(PanelTest, SavingWithNothingActiveOnlyToasts) {
  FilterPanel& p = make();
  p.save_button()->click();
  EXPECT_EQ(p.popover(), nullptr);
  EXPECT_EQ(p.toast_label()->text(), QStringLiteral("Pick at least one filter to save."));
  EXPECT_FALSE(p.toast_label()->isHidden());
  // In a panel 318 px wide the toast may take at most 294 px.
  EXPECT_LE(p.toast_label()->width(), p.width() - 24);
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge. In a
  // panel 900 px high that edge lies at 840.
  EXPECT_EQ(p.toast_label()->geometry().bottom() + 1, p.height() - 60);
  // Gone after 2.2 s.
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.toast_label()->isHidden(); }, 6000));
  EXPECT_TRUE(config::load_saved_filters().empty());
}

TEST_F(PanelTest, SavingUnderAnExistingNameInAnotherCaseReplacesIt) {
  // Stored first, so that the test can tell replacing in place from deleting and appending.
  config::save_filter("BTN vs 3-bet", Json{{"pos", {"BTN"}}});
  config::save_filter("Other", Json{{"played", true}});
  FilterPanel& p = make();
  p.chip("pot_type", "3bet")->click();
  p.save_button()->click();
  ASSERT_NE(p.popover(), nullptr);
  auto* name = p.popover()->findChild<QLineEdit*>(QStringLiteral("fpNameBox"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->placeholderText(), QStringLiteral("e.g. BTN vs 3-bet"));
  QTest::keyClicks(name, QStringLiteral("   "));
  QTest::keyClick(name, Qt::Key_Return);  // a blank name keeps the pop-over open
  EXPECT_NE(p.popover(), nullptr);
  // The three spaces are still in the box and would otherwise precede the next name.
  name->clear();
  QTest::keyClicks(name, QStringLiteral("  btn VS 3-BET "));
  QTest::keyClick(name, Qt::Key_Return);
  const auto saved = config::load_saved_filters();
  ASSERT_EQ(saved.size(), 2u);
  // The name is stored trimmed and in its new spelling. It matched the old entry regardless of
  // case, kept that entry's place at index 0 and replaced its spec, so there are still two
  // filters.
  EXPECT_EQ(saved[0].name, "btn VS 3-BET");
  EXPECT_EQ(saved[0].spec, (Json{{"pot_type", {"3bet"}}}));
  EXPECT_EQ(p.toast_label()->text(),
            QStringLiteral(
                "Saved \u201cbtn VS 3-BET\u201d. Find it under Saved filters in any hand list."));
}

TEST_F(PanelTest, ANameHoldsSixtyCodePoints) {
  FilterPanel& p = make();
  p.chip("days", "Mon")->click();
  p.save_button()->click();
  ASSERT_NE(p.popover(), nullptr);
  auto* name = p.popover()->findChild<QLineEdit*>(QStringLiteral("fpNameBox"));
  ASSERT_NE(name, nullptr);
  // Typed one by one: a card symbol outside the BMP, two UTF-16 units each.
  const QString card = QString::fromUcs4(U"\U0001F0A1");
  for (int i = 0; i < 70; ++i) {
    // The event carries the whole symbol as its text, so both of its UTF-16 units reach the box
    // together.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, card);
    QApplication::sendEvent(name, &key);
  }
  // The limit counts code points, so the last 10 of the 70 symbols are refused. A limit of 60
  // UTF-16 units would have stopped after 30.
  EXPECT_EQ(name->text().toUcs4().size(), 60);
  EXPECT_EQ(name->text().size(), 120);  // two UTF-16 units each
}

TEST_F(PanelTest, RangeBoxesReadLimitAndNeverOrder) {
  FilterPanel& p = make();
  // The second argument picks the end: false for the low box, true for the high one.
  QLineEdit* low = p.range_box("eff", false);
  QLineEdit* high = p.range_box("eff", true);
  EXPECT_EQ(low->placeholderText(), QStringLiteral("min"));
  EXPECT_EQ(high->placeholderText(), QStringLiteral("max"));
  type(high, QStringLiteral("50"));
  // The low end now lies above the high one. The pair is kept as typed, in the spec and on the
  // slider, and is neither swapped nor limited to the other end.
  type(low, QStringLiteral("120"));
  EXPECT_EQ(p.spec(), (Json{{"eff", {120, 50}}}));
  DualSlider* slider = p.slider("eff");
  EXPECT_EQ(slider->low(), 120.0);
  EXPECT_EQ(slider->high(), 50.0);
  EXPECT_FALSE(slider->idle());
  // The focused box keeps what was typed; the other shows its end.
  type(low, QStringLiteral("12."));
  // The text reads as the number 12, but rewriting the box as "12" now would take away the point
  // while the user is still typing.
  EXPECT_EQ(low->text(), QStringLiteral("12."));
  EXPECT_EQ(high->text(), QStringLiteral("50"));
  type(high, QStringLiteral("900"));  // limited to the bound: the end is open again
  EXPECT_EQ(p.spec(), (Json{{"eff", {12, nullptr}}}));
  low->clearFocus();
  type(low, QStringLiteral("x"));  // unreadable: back to the bound
  // The low end is back at its bound and the high end was already open, so the range filters
  // nothing and its key leaves the spec.
  EXPECT_EQ(p.spec(), Json::object());
  EXPECT_EQ(low->text(), QStringLiteral("x"));  // still focused
  // A synchronisation leaves the focused box alone, so the focus has to move before the stray text
  // can be replaced.
  high->setFocus();
  p.set_counts(std::nullopt);  // the next synchronisation writes the box again
  EXPECT_EQ(low->text(), QString());
  EXPECT_TRUE(p.slider("eff")->idle());
}

TEST_F(PanelTest, ASmallerPotMaximumKeepsAnOpenRangeOpen) {
  FilterPanel& p = make();
  p.set_options(60, 0);
  EXPECT_EQ(p.slider("pot")->high_bound(), 60.0);
  // 60 is the upper bound at this moment, so the high end is stored as null, meaning open, and not
  // as the number 60.
  p.slider("pot")->moved(5, 60);
  EXPECT_EQ(p.spec(), (Json{{"pot", {5, nullptr}}}));
  // An open end follows the bound: the slider now shows 30 while the spec still says null. Had 60
  // been stored, the range would now end past the slider.
  p.set_options(30, 0);
  EXPECT_EQ(p.spec(), (Json{{"pot", {5, nullptr}}}));
  EXPECT_EQ(p.slider("pot")->high(), 30.0);
  EXPECT_EQ(p.slider("pot")->high_bound(), 30.0);
  // 20 is below the bound of 30 and therefore a real limit. It also fits under the next bound of
  // 25 and stays unchanged.
  p.slider("pot")->moved(5, 20);
  p.set_options(25, 0);
  EXPECT_EQ(p.spec(), (Json{{"pot", {5, 20}}}));
  EXPECT_EQ(p.range_box("pot", true)->text(), QStringLiteral("20"));
}

TEST_F(PanelTest, TheAmberNoteCountsHandsWithoutFacts) {
  FilterPanel& p = make();
  EXPECT_TRUE(p.note_holder()->isHidden());
  // The second argument is the number of hands the note reports; at 0 the note is hidden.
  p.set_options(10, 12345);
  EXPECT_FALSE(p.note_holder()->isHidden());
  EXPECT_EQ(p.note_label()->text(),
            QStringLiteral("12,345 of these hands were imported before filters existed, so most "
                           "filters leave them out. Run Tools \u2192 Rebuild Stats Database once "
                           "to include them."));
  p.set_options(10, 0);
  EXPECT_TRUE(p.note_holder()->isHidden());
}

TEST_F(PanelTest, BusyIsOneActivityWhateverTheCalls) {
  FilterPanel& p = make();
  // Busy is a state and not a tally of calls, so one stop has to end two starts.
  p.set_busy(true);
  p.set_busy(true);
  EXPECT_TRUE(p.busy());
  auto* strip = p.findChild<kit::LoadingBar*>();
  ASSERT_NE(strip, nullptr);
  // The strip may appear with a delay, so the test waits for it. Hiding is checked without
  // waiting.
  EXPECT_TRUE(QTest::qWaitFor([&] { return strip->isVisible(); }, 5000));
  p.set_busy(false);
  EXPECT_FALSE(p.busy());
  EXPECT_FALSE(strip->isVisible());
  p.set_busy(false);  // nothing below zero
  // If the extra stop had counted down to -1, this start would only reach 0 and the panel would
  // not be busy.
  p.set_busy(true);
  EXPECT_TRUE(p.busy());
}

TEST_F(PanelTest, TheSummaryShowsShownOfTotal) {
  FilterPanel& p = make();
  EXPECT_EQ(p.summary_label()->text(), QString());
  p.set_summary(1234, 56789);
  // The label holds rich text: the shown number is bold, and both numbers get thousands
  // separators.
  EXPECT_EQ(p.summary_label()->text(),
            QStringLiteral("<b style=\"color:#e6edf3\">1,234</b> of 56,789 hands"));
}

TEST_F(PanelTest, HoleCardsByGridAndQuickPicks) {
  FilterPanel& p = make();
  HoleGrid* grid = p.hole_grid();
  // Stands in for a drag over two cells; true means select. The panel has to write the selection
  // back to the grid, which the second check reads.
  grid->toggled({QStringLiteral("AKs"), QStringLiteral("QQ")}, true);
  EXPECT_EQ(p.spec(), (Json{{"holes", {"AKs", "QQ"}}}));
  EXPECT_EQ(grid->selected(), (QSet<QString>{QStringLiteral("AKs"), QStringLiteral("QQ")}));
  p.quick_pick_button(QStringLiteral("Pairs"))->click();
  // QQ is one of the 13 pairs and was already selected: 2 + 13 - 1 = 14.
  EXPECT_EQ(p.describe("holes"), "14 hands");
  // All pairs are selected now, so the same button removes them, including the QQ picked in the
  // grid, and only AKs is left.
  p.quick_pick_button(QStringLiteral("Pairs"))->click();
  EXPECT_EQ(p.spec(), (Json{{"holes", {"AKs"}}}));
  database::FilterOptionCounts counts;
  counts.options["holes"] = {{"AKs", 2}};
  p.set_counts(counts);
  EXPECT_EQ(grid->tip(0, 1), QStringLiteral("AKs \u2014 2 hands"));
}

TEST_F(PanelTest, TheCloseButtonOnlyAsks) {
  FilterPanel& p = make();
  QSignalSpy closed(&p, &FilterPanel::closed);
  p.chip("pos", "SB")->click();
  p.close_button()->click();
  // Closing is not clearing: the click emits closed once and the spec still holds SB.
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(p.close_button()->toolTip(), QStringLiteral("Hide the filters (they stay applied)"));
  EXPECT_EQ(p.spec(), (Json{{"pos", {"SB"}}}));
}

TEST_F(PanelTest, ActiveChipsFollowThePanel) {
  FilterPanel& p = make();
  // The strip is local and refers to the panel, so it is gone before TearDown destroys the panel.
  ActiveFilterChips chips(&p);
  EXPECT_TRUE(chips.isHidden());
  QTest::mouseClick(p.played_row(), Qt::LeftButton);
  // Villain position is picked before hero position, so that the order of the pills cannot come
  // from the order of the clicks.
  p.chip("vpos", "CO")->click();
  p.chip("pos", "BTN")->click();
  EXPECT_FALSE(chips.isHidden());
  ASSERT_EQ(chips.pills().size(), 3);
  const auto texts = [](QWidget* pill) {
    QStringList out;
    for (QLabel* l : pill->findChildren<QLabel*>()) out << l->text();
    return out;
  };
  // Definition order; the toggle reads as its label alone.
  EXPECT_EQ(texts(chips.pills()[0]), QStringList{QStringLiteral("I played the hand")});
  EXPECT_EQ(texts(chips.pills()[1]),
            (QStringList{QStringLiteral("Hero position"), QStringLiteral("BTN")}));
  EXPECT_EQ(texts(chips.pills()[2]),
            (QStringList{QStringLiteral("Villain position"), QStringLiteral("CO")}));
  auto* remove = chips.pills()[1]->findChild<QPushButton*>();
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove this filter"));
  // The pill edits the panel, and the strip then follows the new spec. The pills are asked for
  // again afterwards, since the list has changed.
  remove->click();
  EXPECT_EQ(p.spec(), (Json{{"played", true}, {"vpos", {"CO"}}}));
  ASSERT_EQ(chips.pills().size(), 2);
  ASSERT_NE(chips.clear_link(), nullptr);
  chips.clear_link()->click();
  EXPECT_EQ(p.spec(), Json::object());
  EXPECT_TRUE(chips.isHidden());
}

// The panel over a real list: picking a second option leaves that key's counts as they were.
class PanelOverSession : public PanelTest {
 protected:
  // Hand i takes positions[i] and types[i], so there are 3 BTN, 2 SB, 1 BB and 1 CO hands.
  void SetUp() override {
    PanelTest::SetUp();
    path_ = (std::filesystem::path(dir_.path().toStdString()) / "p.db").string();
    database::PokerDatabase db(path_);
    const char* positions[] = {"BTN", "BTN", "SB", "BB", "CO", "BTN", "SB"};
    const char* types[] = {"srp", "3bet", "srp", "srp", "limped", "3bet", "3bet"};
    for (int i = 0; i < 7; ++i) {
      const std::string id = "h" + std::to_string(i);
      ids_.push_back(id);
      db.conn.execute("INSERT INTO hands (hand_id) VALUES (?)", id);
      db.conn.execute(
          "INSERT INTO hand_player_stats (hand_id, player_name, position, pot_type, pf_role)"
          " VALUES (?, 'Hero', ?, ?, 'caller')",
          id, positions[i], types[i]);
    }
    // The session opens the file by its path, so the rows are committed before the local database
    // object goes away.
    db.conn.commit();
  }
  // Plays the owner: runs the panel's spec and hands the counts back. A failed assertion here
  // leaves only this helper, not the test that called it.
  void apply(FilterPanel& p, FilterSession& session) {
    const auto run = session.run(p.spec());
    ASSERT_TRUE(run.has_value());
    p.set_counts(run->counts);
  }
  QTemporaryDir dir_;
  std::string path_;
  std::vector<std::string> ids_;
};

TEST_F(PanelOverSession, ASecondOptionKeepsItsKeysCounts) {
  FilterSession session(path_, ids_, "Hero");
  FilterPanel& p = make();
  apply(p, session);
  const auto counts = [&] {
    QStringList out;
    for (const char* v : {"BTN", "SB", "BB", "CO"}) out << p.chip("pos", v)->count_text();
    return out;
  };
  const QStringList before = counts();
  EXPECT_EQ(before, (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                 QStringLiteral("1")}));
  p.chip("pos", "BTN")->click();
  apply(p, session);
  p.chip("pos", "SB")->click();
  apply(p, session);
  // A key's counts ignore its own picks. Otherwise SB would have dropped to 0 once BTN was picked,
  // and nobody would see what adding it brings.
  EXPECT_EQ(counts(), before);
  // The other keys' counts follow the positions picked.
  EXPECT_EQ(p.chip("pot_type", "3bet")->count_text(), QStringLiteral("3"));
  EXPECT_EQ(p.chip("pot_type", "limped")->count_text(), QStringLiteral("0"));
  EXPECT_TRUE(p.chip("pot_type", "limped")->faded());
}

}  // namespace
}  // namespace quillrake::ui::filters
