/*
 * Runs HTTPS GETs synchronously: https_get checks the address, starts the request and then turns a
 * local event loop until the body has been handed over or an exception ends the call. Callers take
 * part through the callbacks in GetRequest, and fetch_body does so itself to gather the chunks
 * into one array under a size limit. The site settings are shared between threads behind a mutex
 * and leave it only as copies, so a running transfer keeps the hosts and certificates it started
 * with.
 */
#include "ui/dialogs/update_fetch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "config/version.h"

namespace quillrake::ui::dialogs {

namespace {

// Bytes the network layer may hold for a reply before it stops reading the socket, so a slow
// reader never has the whole body in memory.
constexpr qint64 READ_BUFFER_BYTES = 1 << 20;
// How often a waiting transfer wakes to look at its time-out and cancel flag.
constexpr int TICK_MS = 50;

UpdateSite built_in_site() {
  UpdateSite site;
  site.manifest_url = std::string(config::UPDATE_MANIFEST_URL);
  for (std::string_view host : config::ALLOWED_HOSTS) site.allowed_hosts.emplace_back(host);
  site.web_domain = std::string(config::WEB_DOMAIN);
  site.release_repo = std::string(config::GITHUB_REPO);
  return site;
}

std::mutex& site_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a bare reference, so the caller must hold site_mutex() for as long as it uses it.
UpdateSite& current_site() {
  static UpdateSite site = built_in_site();
  return site;
}

// Aborts a reply still running when the transfer ends early (an error, a callback that threw).
struct ReplyGuard {
  QNetworkReply* reply;
  ~ReplyGuard() {
    if (!reply->isFinished()) reply->abort();
  }
};

}  // namespace

UpdateSite update_site() {
  std::lock_guard<std::mutex> guard(site_mutex());
  return current_site();
}

#if QUILLRAKE_TEST_SEAMS
void set_update_site_for_testing(std::optional<UpdateSite> site) {
  std::lock_guard<std::mutex> guard(site_mutex());
  current_site() = site ? std::move(*site) : built_in_site();
}
#endif

bool is_allowed_address(const QUrl& url) {
  return detail::is_https_on(url, update_site().allowed_hosts);
}

namespace detail {

bool is_https_on(const QUrl& url, const std::vector<std::string>& hosts) {
  if (!url.isValid() || url.scheme() != QLatin1String("https")) return false;
  const std::string host = url.host().toLower().toStdString();
  return !host.empty() && std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

void https_get(const GetRequest& request) {
  const UpdateSite site = update_site();
  const std::vector<std::string>& hosts =
      request.hosts.empty() ? site.allowed_hosts : request.hosts;
  if (!is_https_on(request.url, hosts)) {
    throw FetchError("the address isn't on the Quillrake website");
  }
  QNetworkRequest req(request.url);
  // Qt holds each redirect until redirectAllowed is emitted, so nothing goes to the next host
  // before the handler below has checked it.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::UserVerifiedRedirectPolicy);
  req.setMaximumRedirectsAllowed(MAX_REDIRECTS);
  // Bytes are counted and hashed as the server sent them.
  req.setRawHeader("Accept-Encoding", "identity");
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  if (!site.ca_certificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(site.ca_certificates);
    req.setSslConfiguration(tls);
  }

  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(req);
  // Declared after the manager, which owns the reply, so the abort comes before the reply is
  // deleted. The loop, declared later still, is gone by then, and the handlers tied to it with
  // their references to locals.
  ReplyGuard guard{reply};
  // Must stay at least CHUNK_BYTES: with a smaller buffer a full chunk could never gather, and the
  // loop would wait until it timed out.
  reply->setReadBufferSize(READ_BUFFER_BYTES);

  QEventLoop loop;
  bool refused = false;
  QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
    if (is_https_on(reply->url().resolved(to), hosts)) {
      Q_EMIT reply->redirectAllowed();
    } else {
      // Only noted here, because an exception must not travel through Qt's signal delivery; the
      // loop below throws at its next turn.
      refused = true;
    }
  });
  QTimer tick;
  // Without it a silent connection would leave processEvents blocked, and neither before_read nor
  // the time-out would get its turn.
  tick.start(TICK_MS);  // wakes the wait below; the events themselves need no handler

  // The time-out counts from the last bytes that arrived, as a read's would.
  const auto timeout_ms = static_cast<qint64>(request.timeout * 1000.0);
  QElapsedTimer since_progress;
  since_progress.start();
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                   [&since_progress] { since_progress.restart(); });
  bool answered = false;
  for (;;) {
    if (request.before_read) request.before_read();
    if (refused) {
      throw FetchError(
          "the server sent the request on to an address outside the Quillrake website");
    }
    if (!answered) {
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (status.isValid()) {
        const int code = status.toInt();
        // A 3xx on a running reply is a hop still being followed, so the loop waits for the next
        // status. On a finished reply it is the final answer and fails as an HTTP error.
        const bool redirecting = code >= 300 && code < 400 && !reply->isFinished();
        if (!redirecting) {
          if (code < 200 || code >= 300) {
            throw FetchError("HTTP Error " + std::to_string(code) + ": " +
                             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                 .toString()
                                 .toStdString());
          }
          answered = true;
          std::optional<qint64> length;
          const QVariant header = reply->header(QNetworkRequest::ContentLengthHeader);
          if (header.isValid()) length = header.toLongLong();
          if (request.on_response) request.on_response(length);
        }
      }
    }
    // Comes after the status check because Qt reports a 404 as an error too, and the caller should
    // get "HTTP Error 404" rather than Qt's wording.
    if (reply->isFinished() && reply->error() != QNetworkReply::NoError) {
      throw FetchError(reply->errorString().toStdString());
    }
    if (answered) {
      const qint64 available = reply->bytesAvailable();
      // Waits for full chunks until the reply has finished, then hands over the rest: 150,000
      // bytes arrive as 65,536, 65,536 and 18,928. An empty body gives no chunk.
      if (available >= CHUNK_BYTES || (reply->isFinished() && available > 0)) {
        const QByteArray chunk = reply->read(CHUNK_BYTES);
        if (request.on_chunk) request.on_chunk(chunk);
        // Drains what is buffered before waiting again, with before_read called between chunks.
        continue;
      }
      if (reply->isFinished()) return;
    } else if (reply->isFinished()) {
      throw FetchError("the server closed the connection without an answer");
    }
    if (since_progress.elapsed() > timeout_ms) throw FetchError("timed out");
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
}

QByteArray fetch_body(GetRequest request, qint64 max_bytes) {
  QByteArray body;
  request.on_chunk = [&](QByteArrayView chunk) {
    // Checked before appending, so the body never grows past the limit; exactly max_bytes still
    // passes.
    if (body.size() + chunk.size() > max_bytes) {
      throw FetchError("the answer was bigger than " + std::to_string(max_bytes) + " bytes");
    }
    body.append(chunk);
  };
  https_get(request);
  return body;
}

}  // namespace detail

}  // namespace quillrake::ui::dialogs
