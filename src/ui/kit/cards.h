#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/analysis/stat_registry.h"
#include "ui/kit/min_leak_sample.h"

class QHBoxLayout;
class QProgressBar;
class QPushButton;

// Small card and row builders the pages share, so one thing always looks and behaves the same:
// the stat card with its band colour, the clickable frame, comparison bars and rows, metric
// boxes and the round row-action button.
namespace quillrake::ui::kit {

/// The neutral light grey of a percentage whose statistic has no typical band.
inline constexpr const char* NO_BAND = "#d8dee9";

/// A frame that emits `clicked` when the left mouse button is pressed on it (before its own press
/// handling). A click that deletes the frame is safe: nothing touches it afterwards.
class ClickableFrame : public QFrame {
  Q_OBJECT
 public:
  explicit ClickableFrame(QWidget* parent = nullptr);

 Q_SIGNALS:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

/// The palette colour of a percentage against its typical band lo..hi (both ends of every zone
/// included): GREEN inside, ORANGE within half the band's width outside it, RED beyond; NO_BAND
/// when lo or hi is absent. A band with lo equal to hi has no orange zone.
QString band_color(double value, std::optional<int> lo, std::optional<int> hi);

/// The palette colour of a stat tone: TEXT, NO_BAND, GREEN, ORANGE or RED.
QString tone_color(core::analysis::StatTone tone);

/// The palette colour of a player type or note edge: the theme colour of its name, or the
/// fixed ice and amber shades.
QString note_color(core::coaching::NoteColor color);

/// Live population averages by stat id, in percent.
using LiveAverages = std::map<std::string, double, std::less<>>;

/// The card of one statistic (named "card", so the sheet draws it): its label (10 px dim), the
/// value in bold ("—" ends the card; "signed" +1.50 GREEN from 0 up, else RED; "plain" in TEXT;
/// percentages by band_color), for "pct" the line "Pop avg: 24.0%" from `live_averages` or else
/// the registry's fallback (left out when neither has one), and with `sample_n` the sample size
/// in parentheses with thousands separators (ORANGE below MIN_LEAK_SAMPLE). Compact cards are
/// narrower and tighter. Only with `on_click` and a stat in DRILLDOWN_STAT_IDS is the card a
/// ClickableFrame (pointing hand, a tooltip) whose click calls `on_click(stat)`.
QFrame* make_stat_card(const core::analysis::StatEntry& stat, std::optional<double> value,
                       const LiveAverages& live_averages = {},
                       std::function<void(const core::analysis::StatEntry&)> on_click = {},
                       std::optional<long long> sample_n = std::nullopt, bool compact = false);

/// The value of a comparison bar, 0 to 1000: fraction / scale_max x 1000 rounded (halves to
/// even) and clamped; 0 when scale_max is 0.
int compare_bar_value(double fraction, double scale_max);

/// A 9 px high bar without text, range 0 to 1000, at compare_bar_value; BG3 track, `color`
/// fill, both radius 5.
QProgressBar* compare_bar(double fraction, double scale_max, const QString& color);

/// A row of the label (11 px dim, 100 px), a compare_bar taking the free width and the fraction
/// as a percentage with one decimal (0.375 shows 37.5%; 12 px, monospace, 48 px, right-aligned).
QHBoxLayout* compare_row(const QString& label, double fraction, double scale_max,
                         const QString& color);

/// A BG3 box (named "metricBox") edged in `accent` (BORDER without one), radius 6, holding the
/// value (16 px bold monospace, in `accent` or TEXT) over the caption (10 px dim).
QFrame* metric_box(const QString& value, const QString& caption, const QString& accent = QString());

/// The 24 px round row-action button with the glyph `text`: BG3 with a BORDER edge and a DIM
/// glyph (TEXT and a lighter edge under the pointer, darker while pressed), or ACCENT with a
/// white glyph when `active`; `italic` sets the glyph in italic serif.
QPushButton* icon_button(const QString& text, const QString& tooltip, bool active = false,
                         bool italic = false);
/// Gives a button of icon_button the look of `active` (and `italic`) in place, keeping the
/// button, its focus and its connections.
void set_icon_button_active(QPushButton* button, bool active, bool italic = false);

}  // namespace quillrake::ui::kit
