#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/json_writer.h"

class QWidget;

// The host side of a page's script bridge. A window module subclasses BridgeHost (or uses one
// as is) and lists the methods its page may call with add_method(); web/bridge.js turns them
// into promise-returning functions of the page's `api()`. Each call runs on a pool thread and is
// answered by its call id, so overlapping calls resolve in any order; an exception rejects the
// page's promise with its message. Names beginning with "_" and names never listed cannot be
// reached. Window, title and dialog work must go through on_ui_thread().
namespace quillrake::ui::web {

class WebWindow;
class BridgeHost;

namespace detail {

// The object published on the page's web channel. Kept apart from BridgeHost so the channel
// reaches nothing but `call`, `answered` and the method list: a page that deletes it (every
// QObject offers deleteLater) only cuts its own bridge.
class BridgeEndpoint : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList methods MEMBER methods_ CONSTANT)

 public:
  BridgeEndpoint(BridgeHost* host, QStringList methods);

 public Q_SLOTS:
  void call(int id, const QString& method, const QString& args_json);

 Q_SIGNALS:
  void answered(int id, bool ok, const QString& result_json);

 private:
  QPointer<BridgeHost> host_;
  QStringList methods_;
};

}  // namespace detail

class BridgeHost : public QObject {
  Q_OBJECT

 public:
  /// A method of the page: takes the call's arguments as a JSON array (missing trailing
  /// arguments are simply absent) and returns its JSON result (null for none). Runs on a pool
  /// thread; an exception fails the page's call with its what() text.
  using Method = std::function<base::Json(const base::Json& args)>;
  /// A method that writes its result as JSON text itself (one JSON value), for results of
  /// megabytes that are cheaper to write piece by piece than as a JSON value.
  using RawMethod = std::function<std::string(const base::Json& args)>;

  /// Create on the UI thread. Without a parent, the host is parented to the application, which
  /// keeps it until the child's event loop has ended.
  explicit BridgeHost(QObject* parent = nullptr);
  /// Waits for running calls (see finish()).
  ~BridgeHost() override;

  /// Lists a method for the page. Call before the host is given to a window. Throws
  /// std::invalid_argument for an empty name, one beginning with "_" or one listed already.
  void add_method(std::string name, Method method);
  /// add_method() for a method that writes its own JSON text.
  void add_raw_method(std::string name, RawMethod method);

  /// The method names, in name order.
  QStringList method_names() const;

  /// The window the host serves; null until the window exists and after it is destroyed.
  WebWindow* window() const;
  void set_window(WebWindow* window);

  /// Runs `fn` on the UI thread and returns its result (or rethrows its exception) once it has
  /// run; runs it at once when already there. For bridge methods that touch windows, titles or
  /// dialogs.
  template <typename F>
  auto on_ui_thread(F&& fn) -> std::invoke_result_t<F&>;

  /// Number of calls received and not yet answered.
  int running_calls() const;

  /// Waits until no call runs, processing the UI thread's events meanwhile (a call may be
  /// waiting in on_ui_thread()). Later calls are refused. UI thread only.
  void finish();

  /// The object to publish on a page's web channel (as "host"); made on first use.
  QObject* endpoint();

  /// finish() of every host parented to the application, then deletes them. The child runtime
  /// calls it once its event loop has ended.
  static void finish_all();

 private:
  friend class detail::BridgeEndpoint;
  void dispatch(int id, const std::string& method, const std::string& args_json);
  void answer(int id, bool ok, const QString& text);
  void run_blocking(const std::function<void()>& fn);

  std::map<std::string, RawMethod, std::less<>> methods_;
  QThreadPool pool_;
  QPointer<detail::BridgeEndpoint> endpoint_;
  QPointer<WebWindow> window_;
  mutable std::mutex mutex_;
  int running_ = 0;
  bool finished_ = false;
};

template <typename F>
auto BridgeHost::on_ui_thread(F&& fn) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    run_blocking([&fn] { fn(); });
  } else {
    std::optional<R> result;
    run_blocking([&fn, &result] { result.emplace(fn()); });
    return std::move(*result);
  }
}

}  // namespace quillrake::ui::web
