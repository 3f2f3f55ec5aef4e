/*
 * Builds a page around a hand-list panel that reads a database made on the spot. The constructor
 * generates demo hands, deals the hero's hole cards, imports the hands, queries the hero's "vpip"
 * hands and gives those rows, with the database, to the panel. The cards have to be dealt before
 * the import, since the query works on what was imported.
 */
#include "hand_list_piece.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/parsers/demo_hands.h"
#include "database/drilldown_queries.h"
#include "database/hand_import.h"
#include "database/poker_database.h"
#include "database/scope.h"
#include "ui/hand_lists/hand_list_panel.h"
#include "ui/kit/theme.h"

namespace gallery {

namespace {

namespace hl = quillrake;

constexpr int HANDS = 120;

// Owns the database the panel reads for as long as the page lives.
class HandListPage : public QWidget {
 public:
  HandListPage() {
    auto hands = hl::core::parsers::generate_demo_hands(HANDS, 21);
    std::mt19937 rng(3);
    const std::string ranks = "23456789TJQKA";
    const char* suits[] = {"\u2663", "\u2666", "\u2665", "\u2660"};
    for (auto& hand : hands) {
      std::vector<std::string> deck;
      for (char rank : ranks)
        for (const char* suit : suits) {
          std::string card = std::string(1, rank) + suit;
          // Cards on the board stay out, so the hero cannot hold one of them: a five-card board
          // leaves 47 to draw from. The match is on the whole string, so rank and suit must be
          // spelled as the board spells them.
          if (std::find(hand.board.begin(), hand.board.end(), card) == hand.board.end())
            deck.push_back(std::move(card));
        }
      std::shuffle(deck.begin(), deck.end(), rng);
      for (auto& player : hand.players)
        if (player.name == hl::core::parsers::DEMO_HERO) player.hole_cards = {deck[0], deck[1]};
    }
    db_ = std::make_unique<hl::database::PokerDatabase>(dir_.filePath("gallery.db").toStdString());
    hl::database::ImportOptions options;
    options.ev_iterations = 20;
    options.hero = std::string(hl::core::parsers::DEMO_HERO);
    hl::database::import_hands_with_outcome(*db_, hands, options);
    const auto rows = hl::database::hands_for_stat_query(
        *db_, hl::database::Scope::of(std::string(hl::core::parsers::DEMO_HERO)), "vpip");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(hl::ui::kit::lbl(QStringLiteral("Hand list, embedded"), 15,
                                       QLatin1String(hl::ui::kit::TEXT), true));
    column->addWidget(new hl::ui::hand_lists::HandListPanel(
        rows, *db_, QString::fromLatin1(hl::core::parsers::DEMO_HERO.data()),
        QStringLiteral("VPIP"), QStringLiteral("$"), nullptr, true));
    column->addStretch();
  }

 private:
  // Declared before db_ and so destroyed after it: the database object is gone before its folder
  // is removed.
  QTemporaryDir dir_;
  std::unique_ptr<hl::database::PokerDatabase> db_;
};

}  // namespace

QWidget* hand_list_piece() { return new HandListPage; }

}  // namespace gallery
