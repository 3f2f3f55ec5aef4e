// villain_gto_card_shot FILE: draws the villain solver card offscreen on fixture reads, the
// Preflop pane with every spot shown above the Postflop pane, and saves a PNG to look at.
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "core/coaching/villain_reads.h"
#include "ui/kit/app_style.h"
#include "ui/kit/theme.h"
#include "ui/pages/villains/villain_gto_card.h"

namespace reads = quillrake::core::coaching::villain_reads;
namespace villains = quillrake::ui::villains;
namespace kit = quillrake::ui::kit;

namespace {

// A loose-passive regular: folds too much facing opens, barely 3-bets, over-folds later streets.
std::vector<reads::VillainSpotRow> spots() {
  // The first three strings together name a spot, and shown() uses the same triples as keys.
  return {
      {"vs_open", "BB", "BTN", 120, 40, 6},
      {"vs_open", "SB", "BTN", 95, 12, 4},
      {"vs_open", "BB", "CO", 88, 30, 3},
      {"vs_open", "BTN", "CO", 70, 50, 2},
      {"vs_open", "CO", "UTG", 40, 35, 1},
      {"vs_open", "BB", "SB", 30, 28, 2},
      {"facing_3bet_after_open", "BTN", "BB", 50, 4, 1},
      {"facing_3bet_after_open", "CO", "BTN", 35, 6, 0},
  };
}

// Covers two of the eight spots, one with a long list of twelve hands and one with three, so the
// other six are drawn without shown hands.
reads::ShownContinues shown() {
  return {{{"vs_open", "BB", "BTN"},
           {"K7o", "Q4s", "AJo", "T8o", "J5s", "99", "A3o", "K2s", "Q9o", "76s", "J2o", "T4o"}},
          {{"vs_open", "SB", "BTN"}, {"A5s", "KTs", "Q6o"}}};
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before QApplication is built, so the usage text needs no working display. The exit
  // code is 2 here, 1 when the image can't be saved and 0 on success.
  if (argc != 2) {
    std::fprintf(stderr, "usage: villain_gto_card_shot FILE\n");
    return 2;
  }
  QApplication app(argc, argv);
  kit::install(app);
  app.setStyleSheet(kit::STYLE);

  // Kept in one variable because the reads and the summary must describe the same rows.
  const std::vector<reads::VillainSpotRow> rows = spots();
  const reads::StatValues values{
      {"flop_cbet", 81.0},      {"flop_fold_cbet", 71.0},     {"flop_fold_cbet_mdf", 58.0},
      {"turn_fold_cbet", 66.0}, {"turn_fold_cbet_mdf", 52.0}, {"river_probe", 0.4},
      {"flop_xr", 2.0}};
  // Has the same five keys as pool; the two _mdf entries appear in values alone.
  const reads::StatCounts counts{{"flop_cbet", 140},
                                 {"flop_fold_cbet", 96},
                                 {"turn_fold_cbet", 61},
                                 {"river_probe", 45},
                                 {"flop_xr", 120}};
  const reads::StatValues pool{{"flop_cbet", 58.0},
                               {"flop_fold_cbet", 44.0},
                               {"turn_fold_cbet", 41.0},
                               {"river_probe", 12.0},
                               {"flop_xr", 11.0}};

  QWidget page;
  // The selector matches the object name set below, so the background applies to the page and
  // isn't inherited by the cards.
  page.setStyleSheet(QStringLiteral("QWidget#page { background: %1; }").arg(kit::BG2));
  page.setObjectName(QStringLiteral("page"));
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  villains::VillainGtoCard* cards[2];
  for (int view = 0; view < 2; ++view) {
    // Both cards get identical data and differ only in the view shown, 0 on top and 1 beneath.
    // Adding them to the layout makes the page their owner.
    cards[view] = new villains::VillainGtoCard(reads::preflop_reads(rows, shown()),
                                               reads::preflop_summary(rows),
                                               reads::postflop_reads(values, counts, pool), 1533);
    cards[view]->show_view(view);
    layout->addWidget(cards[view]);
  }
  // The button can be null, hence the test. Clicking before the page is measured lets the height
  // include the spots it reveals.
  if (cards[0]->more_btn()) cards[0]->more_btn()->click();
  std::printf("%zu preflop reads, %zu postflop reads\n", cards[0]->preflop().size(),
              cards[0]->postflop().size());
  // Takes up spare height, so the cards aren't stretched to fill the page.
  layout->addStretch(1);
  // Laid out at the panel's width; the cards take their own heights.
  page.resize(860, 400);
  // A first pass at the provisional height of 400 lets styles and layouts settle, so that the
  // height asked for at width 860 is the real one. The second round of events applies the new size
  // before the grab.
  page.show();
  QApplication::processEvents();
  page.resize(860, layout->totalHeightForWidth(860));
  QApplication::processEvents();
  // The path is decoded with the local encoding, and the format is PNG whatever the file's
  // extension.
  const bool saved = page.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
  if (!saved) std::fprintf(stderr, "Could not write %s\n", argv[1]);
  return saved ? 0 : 1;
}
