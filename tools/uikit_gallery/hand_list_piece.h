#pragma once

class QWidget;

namespace gallery {

/// The Qt hand-list panel as the By Position page embeds it, on a database of generated hands
/// (the player's hole cards dealt, so the badges and the grid have something to show) made in a
/// temporary folder that lives as long as the page.
QWidget* hand_list_piece();

}  // namespace gallery
