/*
 * Carries a page's script calls to C++ functions and their results back. BridgeEndpoint::call
 * hands a call to dispatch, which looks the method up and runs it on the pool; the result is
 * queued to the host's own thread, where answer emits it with the call's id. A worker that needs
 * the UI thread goes through run_blocking. mutex_ guards running_ and finished_, which finish()
 * uses to refuse new calls and wait for the accepted ones; methods_ has no lock, so it must be
 * filled before calls arrive.
 */
#include "ui/web/bridge_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QRunnable>
#include <stdexcept>

#include "ui/web/web_window.h"

namespace quillrake::ui::web {

namespace {

// Enough threads that calls waiting on each other (or on the UI thread) never starve the rest.
constexpr int MAX_CALL_THREADS = 32;

QString from_utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

namespace detail {

BridgeEndpoint::BridgeEndpoint(BridgeHost* host, QStringList methods)
    : QObject(host), host_(host), methods_(std::move(methods)) {}

void BridgeEndpoint::call(int id, const QString& method, const QString& args_json) {
  if (host_ == nullptr) return;
  host_->dispatch(id, method.toStdString(), args_json.toStdString());
}

}  // namespace detail

// Falling back to the application as parent is what lets finish_all() find the host among the
// application's direct children.
BridgeHost::BridgeHost(QObject* parent)
    : QObject(parent != nullptr ? parent : QCoreApplication::instance()) {
  pool_.setMaxThreadCount(MAX_CALL_THREADS);
}

BridgeHost::~BridgeHost() { finish(); }

void BridgeHost::add_method(std::string name, Method method) {
  add_raw_method(std::move(name), [method = std::move(method)](const base::Json& args) {
    return base::write_json(method(args), base::JSON_PAGE);
  });
}

void BridgeHost::add_raw_method(std::string name, RawMethod method) {
  if (name.empty() || name.front() == '_')
    throw std::invalid_argument("bridge method names may not be empty or begin with '_': " + name);
  if (methods_.count(name) != 0) throw std::invalid_argument("bridge method listed twice: " + name);
  methods_.emplace(std::move(name), std::move(method));
}

QStringList BridgeHost::method_names() const {
  QStringList names;
  for (const auto& entry : methods_) names << from_utf8(entry.first);
  return names;
}

WebWindow* BridgeHost::window() const { return window_.data(); }

void BridgeHost::set_window(WebWindow* window) { window_ = window; }

QObject* BridgeHost::endpoint() {
  // The method list is copied into the endpoint here, so a method added later is missing from it.
  // endpoint_ is a QPointer: if the object was deleted, the next call makes a new one.
  if (endpoint_ == nullptr) endpoint_ = new detail::BridgeEndpoint(this, method_names());
  return endpoint_.data();
}

int BridgeHost::running_calls() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void BridgeHost::dispatch(int id, const std::string& method, const std::string& args_json) {
  const auto it = method.empty() || method.front() == '_' ? methods_.end() : methods_.find(method);
  if (it == methods_.end()) {
    const QString refusal = QStringLiteral("no such host method: ") + from_utf8(method);
    QMetaObject::invokeMethod(
        this, [this, id, refusal] { answer(id, false, refusal); }, Qt::QueuedConnection);
    return;
  }
  {
    // Testing finished_ and raising running_ under one lock leaves no gap for finish(): a call is
    // either counted before the flag is set or dropped here without an answer.
    std::lock_guard lock(mutex_);
    if (finished_) return;
    ++running_;
  }
  const RawMethod fn = it->second;
  pool_.start([this, id, fn, args_json] {
    bool ok = true;
    QString text;
    try {
      base::Json args = base::read_json(args_json);
      if (!args.is_array()) throw std::invalid_argument("bridge call arguments must be a list");
      text = from_utf8(fn(args));
    } catch (const std::exception& e) {
      ok = false;
      text = QString::fromUtf8(e.what());
    } catch (...) {
      ok = false;
      text = QStringLiteral("unknown error");
    }
    // Answered on the UI thread, where the channel lives; the count drops only then, so
    // finish() outlasts every answer still queued.
    QMetaObject::invokeMethod(
        this,
        [this, id, ok, text] {
          answer(id, ok, text);
          std::lock_guard lock(mutex_);
          --running_;
        },
        Qt::QueuedConnection);
  });
}

void BridgeHost::answer(int id, bool ok, const QString& text) {
  if (endpoint_ != nullptr) Q_EMIT endpoint_->answered(id, ok, text);
}

void BridgeHost::run_blocking(const std::function<void()>& fn) {
  // A blocking queued call to one's own thread would deadlock, so fn runs directly there.
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  // An exception must not pass through the event loop, so it is carried back in error. Capturing
  // fn and error by reference works because this thread stays blocked until the lambda has run.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      this,
      [&fn, &error] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void BridgeHost::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  // Workers may be waiting for the UI thread (on_ui_thread) or have answers queued: keep
  // serving them until every call has been answered.
  while (running_calls() > 0) {
    pool_.waitForDone(10);
    QCoreApplication::sendPostedEvents(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // The count can reach zero while a worker is still returning after posting its answer, so the
  // pool is waited for once more.
  pool_.waitForDone();
}

void BridgeHost::finish_all() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  const auto hosts = app->findChildren<BridgeHost*>(Qt::FindDirectChildrenOnly);
  // Finishing one host processes events for others too, so none is deleted until each has
  // finished.
  for (BridgeHost* host : hosts) host->finish();
  for (BridgeHost* host : hosts) delete host;
}

}  // namespace quillrake::ui::web
