#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace quillrake::ui::kit {

/// Runs `work` on a plain background thread behind a window-modal busy box (`title`, `text`,
/// a busy bar, no cancel button) and returns when it ended; the UI thread keeps processing
/// events meanwhile, waiting up to 50 ms for the thread per pass. Rethrows whatever `work`
/// threw, of any type. For slow work that does not use the shared database connection.
void run_behind_busy_dialog(QWidget* parent, const QString& title, const QString& text,
                            const std::function<void()>& work);

/// run_behind_busy_dialog for work with a result: returns what `fn` returned.
template <class Fn>
auto run_with_busy_dialog(QWidget* parent, const QString& title, const QString& text, Fn fn)
    -> std::invoke_result_t<Fn&> {
  using Result = std::invoke_result_t<Fn&>;
  if constexpr (std::is_void_v<Result>) {
    run_behind_busy_dialog(parent, title, text, [&] { fn(); });
  } else {
    std::optional<Result> result;
    run_behind_busy_dialog(parent, title, text, [&] { result.emplace(fn()); });
    return std::move(*result);
  }
}

}  // namespace quillrake::ui::kit
