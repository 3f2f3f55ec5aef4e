#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

#include "core/coaching/leak_records.h"

// "Biggest Opportunities", the Leaks page's first view: the leak engine's top findings for the
// filter bar's scope, each told as what it is, where, how sure, why it ranks there and its
// hands; then a short list to watch and how the list is built. The card runs nothing itself:
// its owner holds the result, the status and message texts and the two actions on a finding.
namespace quillrake::ui::improve {

/// The closing paragraph on how the list is built.
extern const char* const HOW_IT_WORKS;

/// At most this many findings to watch are listed.
inline constexpr size_t MAX_WATCH_ROWS = 6;

/// The level's colour: 3 RED, 2 ORANGE, anything else DIM.
QString level_color(long long level);
/// The trend chip's colour: "improving" GREEN, "worsening" RED, "new" ORANGE, else DIM.
QString trend_color(const std::string& trend);

/// Called with one finding of the result.
using FindingAction = std::function<void(const core::coaching::Leak& leak)>;

/// The card (named "card"; 44 px top margin for the view pills), made in `parent`. With a message,
/// or without a result, only the header and the message ("Analysing your decisions..." when
/// empty) show; a status shows above the list and leaves it in place.
QFrame* build_opportunities_card(const std::optional<core::coaching::EngineResult>& result,
                                 FindingAction on_study, FindingAction on_view,
                                 const QString& status = QString(),
                                 const QString& message = QString(), QWidget* parent = nullptr);

}  // namespace quillrake::ui::improve
