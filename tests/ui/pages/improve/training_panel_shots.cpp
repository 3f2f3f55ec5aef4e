// training_panel_shots <folder>: draws the practice panel's four screens in a Focus-wide column
// and saves them as intro.png, decision.png, answer.png and summary.png, for looking at them.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <string>
#include <vector>

#include "core/coaching/practice_spots.h"
#include "ui/kit/theme.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/training_panel.h"

namespace coaching = quillrake::core::coaching;
namespace improve = quillrake::ui::improve;

namespace {

// The window is made COLUMN + 2 * PAD = 758 px wide, so the layout's side margins leave the panel
// exactly this width.
constexpr int COLUMN = 726;
// Used twice: as the margin round the column and as the strip of background kept under the card in
// a saved picture.
constexpr int PAD = 16;

/// The page's background behind the column.
class Backdrop : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(quillrake::ui::kit::BG));
  }
};

// Takes the mix from the solver's data for this seat, opener and hand; where there is none, the
// spot falls back to a pure fold. The empty braces only hold the mix's place until the next line
// sets it.
coaching::Spot spot(const char* seat, const char* opener, const char* hand, const char* kind,
                    coaching::Record record) {
  coaching::Spot s{seat, opener, hand, {}, kind, std::move(record)};
  s.mix = coaching::solver_mix(seat, opener, hand).value_or(coaching::ActionMix{1.0, 0.0, 0.0});
  return s;
}

// Pending events run first, because widgets added to a shown window get their place and visibility
// from the event loop; without that the grab could show a half-built screen. The picture is cut
// PAD below the card, or at 600 + PAD if no card is found.
bool save(Backdrop& window, const QString& folder, const char* name) {
  QApplication::processEvents();
  const auto* card = window.findChild<quillrake::ui::card_kit::Card*>();
  const int bottom = card != nullptr ? card->mapTo(&window, QPoint(0, card->height())).y() : 600;
  const QString path = QDir(folder).filePath(QString::fromLatin1(name));
  const bool ok = window.grab(QRect(0, 0, window.width(), bottom + PAD)).save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toUtf8().constData());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: training_panel_shots <folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "could not make the folder %s\n", argv[1]);
    return 1;
  }
  quillrake::ui::card_kit::load_fonts();

  std::vector<coaching::Spot> spots{
      spot("BB", "BTN", "K9o", "leak", {6, 1, 0, "2024-03-05T21:14:09", {"a", "b", "c"}}),
      spot("BB", "BTN", "QJo", "leak", {4, 0, 0, "2024-02-11T10:00:00", {}}),
      spot("BB", "CO", "A5s", "boundary", {2, 3, 1, "", {}}),
      spot("BB", "BTN", "T8o", "boundary", {}),
      spot("BB", "CO", "72o", "control", {3, 0, 0, "", {}}),
      spot("BB", "BTN", "J5s", "leak", {5, 1, 0, "", {}}),
  };
  improve::TrainingPanelOptions options;
  // Empty on purpose: the answer screen offers a view's button only if its callback is set, so
  // these make both buttons appear in the picture.
  options.open_grid = [](const coaching::Spot&) {};
  options.open_hands = [](const coaching::Spot&) {};
  options.prev_good = 3;
  options.next_check = QStringLiteral("Next check after about 1,250 more spots in real games.");

  Backdrop window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(PAD, PAD, PAD, PAD);
  auto* panel = new improve::TrainingPanel(
      QStringLiteral("Folding too much facing an open (BB vs BTN)"),
      {QStringLiteral("Twelve spots from your own hands: 6 where you fold too often, 4 close "
                      "calls and 2 clear folds."),
       QStringLiteral("Answer as you would at the table. Keys: F fold, C call, R 3-bet.")},
      spots, options);
  column->addWidget(panel);
  // The height only has to exceed the tallest card, as save() crops the rest.
  window.resize(COLUMN + 2 * PAD, 900);
  window.show();

  bool ok = save(window, folder, "intro.png");
  panel->start();
  // save() stands before "&& ok" so that it runs even after an earlier picture failed.
  ok = save(window, folder, "decision.png") && ok;
  panel->choose("fold");
  ok = save(window, folder, "answer.png") && ok;
  // Indexed like spots. The first entry is not read, since that spot was already answered above
  // for answer.png.
  const char* answers[] = {"fold", "call", "raise", "fold", "call", "fold"};
  for (size_t i = 1; i < spots.size(); ++i) {
    panel->next();
    panel->choose(answers[i]);
  }
  // Every spot is answered now, so this step leads to the summary.
  panel->next();
  ok = save(window, folder, "summary.png") && ok;
  return ok ? 0 : 1;
}
