#pragma once

class QWidget;

namespace gallery {

/// The Filters panel docked as the By Position page docks it (positions, stakes and sites
/// hidden) beside the embedded hand-list panel, with the Filters button and the active-filter
/// chips above; 150 ms after the last edit the page's context query runs off the UI thread and
/// feeds the panel its counts, pot range and summary, and the list shows the filtered hands.
/// Its database of generated hands lives in a temporary folder as long as the page; it opens
/// with a 3-bet pot filter set.
QWidget* filters_piece();

}  // namespace gallery
