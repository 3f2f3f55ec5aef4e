#pragma once

class QWidget;

namespace gallery {

/// A small results graph with the shared graph pieces: five lines with their legend pills, the
/// unit switch, the copy button, the stats box and the crosshair's read-out held over one hand.
QWidget* graph_piece();

}  // namespace gallery
