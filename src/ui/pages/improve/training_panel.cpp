/*
 * Runs a practice session as a small state machine in one widget: intro, then decision and answer
 * for spot after spot, then summary. start(), choose() and next() move state_ on; they ignore a
 * call made in the wrong state, run the owner's callback if one is due, and then let redraw()
 * replace the whole card. The cards share i_, the current spot, and answers_, which gains an entry
 * per accepted decision and feeds both the answer card and the summary. A callback may destroy the
 * panel, so these steps check a QPointer before they touch members again.
 */
#include "ui/pages/improve/training_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <array>
#include <stdexcept>
#include <tuple>

#include "ui/kit/guarded.h"
#include "ui/pages/improve/action_button.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/card_parts.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/pill.h"
#include "ui/pages/improve/card_kit/practice_note.h"
#include "ui/pages/improve/card_kit/tiles.h"
#include "ui/pages/improve/freq_bar.h"
#include "ui/pages/improve/hole_cards.h"
#include "ui/pages/improve/practice_texts.h"
#include "ui/pages/improve/seat_strip.h"

namespace quillrake::ui::improve {

namespace {

namespace coaching = core::coaching;
using card_kit::Card;
using card_kit::CssText;
using card_kit::Run;

QString count_text(long long n) { return utf8(std::to_string(n)); }

QString dim() { return QString::fromLatin1(card_kit::DIM); }
QString text_color() { return QString::fromLatin1(card_kit::TEXT); }

/// A translucent row without margins.
QHBoxLayout* bare_row(QWidget* row, int spacing) {
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

/// What the big or small blind has already put in.
double posted_bb(std::string_view seat) {
  if (seat == "BB") return 1.0;
  if (seat == "SB") return 0.5;
  return 0.0;
}

/// "fold ~40% · call ~45% · 3-bet ~15%".
QString mix_text(const coaching::ActionMix& mix) {
  QStringList parts;
  for (const coaching::MixPart& part : coaching::mix_parts(mix))
    parts << action_label(part.action).toLower() + QLatin1Char(' ') + utf8(part.shown);
  return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace

const char* grade_color(std::string_view grade) {
  for (const auto& [band, color] : GRADE_COLOR) {
    if (band == grade) return color;
  }
  return card_kit::DIM;
}

CssText* caption(const QString& s) {
  return card_kit::text(s.toUpper(), card_kit::mono(11, 600, 0.08),
                        QString::fromLatin1(card_kit::DIMMER), 16);
}

TrainingPanel::TrainingPanel(const QString& title, const QStringList& intro_lines,
                             std::vector<coaching::Spot> spots, TrainingPanelOptions options,
                             QWidget* parent)
    : QWidget(parent),
      title_(title),
      intro_lines_(intro_lines),
      spots_(std::move(spots)),
      options_(std::move(options)) {
  // Later steps rely on this: choose() and decision_card() index spots_[i_] without a check of
  // their own.
  if (spots_.empty()) throw std::invalid_argument("a practice session needs at least one spot");
  setObjectName(QStringLiteral("trainingPanel"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Lets a click or the Tab key bring the keyboard back to the panel, whose keys work as answers.
  setFocusPolicy(Qt::StrongFocus);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(10);
  redraw();
}

void TrainingPanel::start() {
  if (state_ != "intro") return;
  // state_ changes only after the callback returns: if on_start throws, the intro stays and can be
  // started again. If it deletes the panel, alive turns null and no member may be touched.
  const QPointer<TrainingPanel> alive(this);
  if (options_.on_start) options_.on_start();
  if (!alive) return;
  state_ = "decision";
  redraw();
}

void TrainingPanel::choose(const std::string& action) {
  // A late click or key in another state, or an id without a label, is dropped before anything is
  // recorded.
  if (state_ != "decision" || coaching::action_label(action).empty()) return;
  const coaching::Spot& spot = spots_[i_];
  const std::string band = coaching::grade(spot.mix, action);
  // Recorded before the callback runs, so answers_ already holds the entry when on_answer is
  // called; the catch below takes it back. The spot number passed on counts from 1.
  answers_.push_back({spot, action, band});
  const QPointer<TrainingPanel> alive(this);
  try {
    if (options_.on_answer) options_.on_answer(static_cast<int>(i_ + 1), spot, action, band);
  } catch (...) {
    // Not taken: the decision stays on the screen and can be answered again.
    if (alive) answers_.pop_back();
    throw;
  }
  if (!alive) return;
  state_ = "answer";
  redraw();
}

void TrainingPanel::next() {
  if (state_ != "answer") return;
  const QPointer<TrainingPanel> alive(this);
  // With 10 spots, i_ = 8 moves on to the last one at i_ = 9; from there 9 + 1 < 10 fails and the
  // session finishes.
  if (i_ + 1 < spots_.size()) {
    ++i_;
    state_ = "decision";
  } else {
    // i_ stays on the last spot until the finish has gone through, so a failure keeps its
    // answer on the screen.
    if (options_.on_finish) options_.on_finish();
    if (!alive) return;
    // One past the end, so spots_[i_] must not be read in the summary; summary_card() takes its
    // spots from answers_.
    i_ = spots_.size();
    state_ = "summary";
  }
  redraw();
}

void TrainingPanel::keyPressEvent(QKeyEvent* event) {
  // Ctrl, Alt and Meta combinations are the window's shortcuts, not answers.
  const bool plain =
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // The branches only choose the step; it runs at the end, in one place. Shift is not among the
  // excluded modifiers, so a capital F folds as well.
  std::function<void()> step;
  if (plain && state_ == "intro" && enter) {
    step = [this] { start(); };
  } else if (plain && state_ == "decision" &&
             (key == Qt::Key_F || key == Qt::Key_C || key == Qt::Key_R)) {
    const std::string action = key == Qt::Key_F ? "fold" : key == Qt::Key_C ? "call" : "raise";
    step = [this, action] { choose(action); };
  } else if (plain && state_ == "answer" && (enter || key == Qt::Key_N || key == Qt::Key_Space)) {
    step = [this] { next(); };
  }
  if (!step) {
    // A key that means nothing in this state goes to the base class, which lets it travel on to
    // the parent.
    QWidget::keyPressEvent(event);
    return;
  }
  // Accepted before the step because the step may destroy the panel; nothing after it uses the
  // event or a member.
  event->accept();
  kit::run_guarded(step);
}

void TrainingPanel::redraw() {
  // takeAt hands over the layout item but not its widget, so the item is deleted here and the
  // widget separately through deleteLater. The stretch has no widget, and only its item goes.
  while (QLayoutItem* item = layout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Detached at once so nothing of the old screen is found or drawn; deleted once the
      // event that led here (a click on one of its buttons) has finished with it.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  Card* card = nullptr;
  if (state_ == "intro") {
    card = intro_card();
  } else if (state_ == "decision") {
    card = decision_card();
  } else if (state_ == "answer") {
    card = answer_card();
  } else {
    card = summary_card();
  }
  layout_->addWidget(card);
  layout_->addStretch(1);
  // The focus may have sat on a button that was just removed; taking it back keeps the keys
  // working on the new screen.
  setFocus(Qt::OtherFocusReason);
}

QWidget* TrainingPanel::button(const QString& label, bool primary, std::function<void()> action) {
  auto* b = new card_kit::CssButton(label, primary);
  // The panel is the receiver, so the connection ends with it even if the button is detached and
  // still waiting to be deleted.
  connect(b, &card_kit::CssButton::clicked, this, kit::guarded(std::move(action)));
  return b;
}

QWidget* TrainingPanel::progress_row(const QString& right, bool pill) const {
  auto* row = new QWidget;
  QHBoxLayout* layout = bare_row(row, 0);
  const QFont font = card_kit::mono(12, 600);
  const QString dimmer = QString::fromLatin1(card_kit::DIMMER);
  // i_ counts from 0, so the first of 10 spots reads "1 / 10".
  layout->addWidget(card_kit::text(count_text(static_cast<long long>(i_ + 1)) +
                                       QStringLiteral(" / ") +
                                       count_text(static_cast<long long>(spots_.size())),
                                   font, dimmer, 18, true));
  layout->addStretch(1);
  if (!right.isEmpty()) layout->addWidget(card_kit::text(right, font, dimmer, 18, true));
  if (pill) {
    layout->addWidget(new card_kit::Pill(QStringLiteral("improving"), QStringLiteral("Practice")),
                      0, Qt::AlignVCenter);
  }
  return row;
}

Card* TrainingPanel::intro_card() {
  auto* card = new Card;
  QVBoxLayout* body = card->body();
  body->addWidget(caption(QStringLiteral("Train this leak")));
  body->addWidget(card_kit::spacer(6));
  body->addWidget(
      card_kit::title_row({Run{title_, card_kit::sans(16, 600), text_color(), {}}}, std::nullopt));
  for (const QString& line : intro_lines_) {
    body->addWidget(card_kit::spacer(6));
    body->addWidget(card_kit::sub({Run{line, card_kit::sans(13.5), dim(), {}}}));
  }
  body->addWidget(card_kit::button_row({button(QStringLiteral("Start"), true, [this] { start(); }),
                                        button(QStringLiteral("Not now"), false, [this] {
                                          if (options_.on_done) options_.on_done();
                                        })}));
  body->addWidget(card_kit::spacer(4));
  return card;
}

Card* TrainingPanel::decision_card() {
  const coaching::Spot& spot = spots_[i_];
  const double open = spot.open_bb();
  auto* card = new Card;
  QVBoxLayout* body = card->body();
  // The pot is the two blinds, 0.5 + 1, plus the open: an open to 2.5 makes 4bb.
  body->addWidget(progress_row(count_text(coaching::STACK_BB) +
                                   QStringLiteral("bb effective \u00b7 pot ") +
                                   bb_text(1.5 + open) + QStringLiteral("bb"),
                               false));
  body->addWidget(card_kit::spacer(10));
  body->addWidget(new SeatStrip(utf8(spot.seat), utf8(spot.opener), open));
  body->addWidget(card_kit::spacer(12));

  auto* situation = new QWidget;
  QHBoxLayout* situation_row = bare_row(situation, 16);
  situation_row->addWidget(new HoleCards(card_faces(spot.hand, face_seed(i_, spot))), 0,
                           Qt::AlignVCenter);
  situation_row->addWidget(
      card_kit::sub({Run{situation_text(spot), card_kit::sans(13.5), dim(), {}}}), 1);
  body->addWidget(situation);

  const double posted = posted_bb(spot.seat);
  // A blind pays only the difference: against 2.5 the big blind reads "Call 1.5bb more", the small
  // blind "Call 2bb more", and another seat "Call 2.5bb".
  const QString call =
      posted > 0.0 ? QStringLiteral("Call ") + bb_text(open - posted) + QStringLiteral("bb more")
                   : QStringLiteral("Call ") + bb_text(open) + QStringLiteral("bb");
  const std::optional<double> threebet = spot.threebet_bb();
  const QString raise =
      threebet ? QStringLiteral("3-bet to ") + bb_text(*threebet) + QStringLiteral("bb")
               : QStringLiteral("3-bet");
  auto* answers = new QWidget;
  QHBoxLayout* answer_row = bare_row(answers, 8);
  answer_row->setContentsMargins(0, 14, 0, 0);
  // The ids are the ones that the F, C and R keys pass to choose(); the third is "raise" although
  // its label says 3-bet.
  const std::array<std::tuple<const char*, QString, QString>, 3> choices{{
      {"fold", QStringLiteral("Fold"), QStringLiteral("F")},
      {"call", call, QStringLiteral("C")},
      {"raise", raise, QStringLiteral("R")},
  }};
  for (const auto& [action, label, key] : choices) {
    auto* b = new ActionButton(label, key);
    b->setObjectName(QStringLiteral("action_") + QLatin1String(action));
    const std::string id = action;
    connect(b, &ActionButton::clicked, this, kit::guarded([this, id] { choose(id); }));
    answer_row->addWidget(b, 1);
  }
  body->addWidget(answers);
  body->addWidget(card_kit::spacer(4));
  return card;
}

Card* TrainingPanel::answer_card() {
  // choose() adds an entry before it switches to this state, so answers_ is not empty here.
  const coaching::Answer& answer = answers_.back();
  const coaching::Spot& spot = answer.spot;
  auto* card = new Card;
  QVBoxLayout* body = card->body();
  body->addWidget(progress_row({}, true));
  body->addWidget(card_kit::spacer(8));
  body->addWidget(
      new CssText({Run{action_label(answer.action) + QStringLiteral(": ") + band_text(answer.band),
                       card_kit::sans(17, 700),
                       QString::fromLatin1(grade_color(answer.band)),
                       {}}},
                  26));
  body->addWidget(card_kit::spacer(8));
  body->addWidget(new FreqBar(spot.mix));
  body->addWidget(card_kit::spacer(8));
  body->addWidget(
      card_kit::sub({Run{utf8(coaching::range_context(spot.seat, spot.opener, spot.hand)),
                         card_kit::sans(13.5),
                         dim(),
                         {}}}));
  body->addWidget(card_kit::spacer(6));
  body->addWidget(card_kit::sub(record_line(spot)));
  const QString relation = relation_line(spot, answer.action, answer.band);
  // The spacer is added only together with the sentence, so a spot without one leaves no double
  // gap.
  if (!relation.isEmpty()) {
    body->addWidget(card_kit::spacer(6));
    body->addWidget(card_kit::sub({Run{relation, card_kit::sans(13.5), dim(), {}}}));
  }
  // The same test by which next() leads to the summary, so the button's label matches what the
  // click does.
  const bool last = i_ + 1 >= spots_.size();
  std::vector<QWidget*> buttons{button(
      last ? QStringLiteral("See the summary") : QStringLiteral("Next"), true, [this] { next(); })};
  // Offered only when the owner can open it. The click handler captures its own copy of the spot,
  // so it does not depend on answers_ keeping its elements in place.
  if (options_.open_grid) {
    buttons.push_back(button(QStringLiteral("See the full range"), false,
                             [this, spot] { options_.open_grid(spot); }));
  }
  const long long n = spot.record.n();
  // With no recorded hands there is nothing to list, so the button is left out even if open_hands
  // is set.
  if (options_.open_hands && n > 0) {
    buttons.push_back(button(QStringLiteral("Your ") + count_text(n) + QStringLiteral(" hands"),
                             false, [this, spot] { options_.open_hands(spot); }));
  }
  body->addWidget(card_kit::button_row(buttons));
  body->addWidget(card_kit::spacer(4));
  return card;
}

Card* TrainingPanel::summary_card() {
  const coaching::DrillSummary s = coaching::summarise(answers_);
  auto* card = new Card;
  QVBoxLayout* body = card->body();
  body->addWidget(caption(QStringLiteral("Practice session \u00b7 ") + count_text(s.n) +
                          QStringLiteral(" decisions")));
  body->addWidget(card_kit::spacer(10));
  const long long misses = static_cast<long long>(s.miss.size());
  // Two of the notes are conditional: the first needs a count from a previous session, the third
  // at least one miss; otherwise the text is empty.
  body->addWidget(new card_kit::Tiles(
      {
          {QStringLiteral("On the solver's plays"), count_text(s.good),
           options_.prev_good ? QStringLiteral("last time ") + count_text(*options_.prev_good)
                              : QString()},
          {QStringLiteral("Close"), count_text(s.close), QStringLiteral("played occasionally")},
          {QStringLiteral("To revisit"), count_text(misses),
           misses > 0 ? QStringLiteral("back next session") : QString()},
      },
      text_color()));
  // One paragraph per miss, the hand and matchup in mono, then the choice beside the solver's mix.
  // Without misses the loop adds nothing, not even a spacer.
  for (const auto& [spot, chosen] : s.miss) {
    body->addWidget(card_kit::spacer(8));
    body->addWidget(card_kit::sub({
        Run{utf8(spot.hand) + QStringLiteral(" \u00b7 ") + utf8(spot.matchup()) +
                QStringLiteral("   "),
            card_kit::mono(13, 600),
            text_color(),
            {}},
        Run{QStringLiteral("You chose ") + action_label(chosen).toLower() +
                QStringLiteral(". Solver: ") + mix_text(spot.mix) + QLatin1Char('.'),
            card_kit::sans(13.5),
            dim(),
            {}},
    }));
  }
  // For 2 good answers among 5 the line ends in "(2 of 5 on the solver's plays)."; without a
  // weakest group both line and spacer are left out.
  if (s.weakest) {
    body->addWidget(card_kit::spacer(10));
    body->addWidget(card_kit::sub({
        Run{QStringLiteral("Weakest group: "), card_kit::sans(13.5), dim(), {}},
        Run{utf8(s.weakest->group), card_kit::sans(13.5, 600), text_color(), {}},
        Run{QStringLiteral(" (") + count_text(s.weakest->good) + QStringLiteral(" of ") +
                count_text(s.weakest->answers) + QStringLiteral(" on the solver's plays)."),
            card_kit::sans(13.5),
            dim(),
            {}},
    }));
  }
  body->addWidget(card_kit::spacer(10));
  QString note =
      QStringLiteral("Practice helps you prepare. Your Focus status only changes with new hands.");
  // Appended after a space and shown as it is, so next_check has to be a complete sentence.
  if (!options_.next_check.isEmpty()) note += QLatin1Char(' ') + options_.next_check;
  body->addWidget(new card_kit::PracticeNote(note));
  // Neither button resets the panel: state_, i_ and answers_ stay as they are, and starting again
  // is up to the owner's callback.
  body->addWidget(card_kit::button_row({button(QStringLiteral("Train again"), true,
                                               [this] {
                                                 if (options_.on_again) options_.on_again();
                                               }),
                                        button(QStringLiteral("Back to Focus"), false, [this] {
                                          if (options_.on_done) options_.on_done();
                                        })}));
  body->addWidget(card_kit::spacer(4));
  return card;
}

}  // namespace quillrake::ui::improve
