#pragma once

class QPixmap;
class QWidget;

namespace gallery {

/// The card kit of the Improve pages in a 726 px column on the page colour: every kit widget
/// (pills, buttons, rate bars with legends, tiles, title row and practice note), a compact and a
/// resolved card, and the three kinds of full leak card, from fixtures, with both layers open.
QWidget* cards_piece();

/// The whole column of `piece` at its full height, scrolled or not.
QPixmap cards_shot(QWidget* piece);

}  // namespace gallery
