#pragma once

class QWidget;

namespace gallery {

/// The page of the kit's smaller pieces: the empty-state card, stat cards coloured by band,
/// comparison rows and metric boxes, a results graph with the graph pieces, a table with a frozen
/// first column of position chips (scrolled sideways) with both exports, view pills, and leak
/// rows with twin bars.
QWidget* kit_pieces();

/// Starts the page's motion (pill slide, growing bars, count-up) again, as when it is opened.
void replay_motion(QWidget* page);

}  // namespace gallery
