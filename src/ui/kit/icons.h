#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace quillrake::ui::kit {

/// The names of the line icons: overview, sessions, stats, improve, population, data_analysis,
/// trend, search, chev (a chevron pointing down), close (a panel with an arrow pointing left)
/// and open (the same, pointing right).
QStringList icon_names();

/// Line icon `name` stroked in `colour` (its alpha as the stroke's opacity) on a transparent
/// pixmap of `size` x `size` logical px, drawn at the primary screen's pixel ratio (1 without a
/// screen): round(size x ratio) pixels a side, carrying that ratio. An unknown name gives a
/// transparent pixmap. One renderer per icon and colour is made and reused.
QPixmap icon_pixmap(const QString& name, const QColor& colour, int size = 20);

}  // namespace quillrake::ui::kit
