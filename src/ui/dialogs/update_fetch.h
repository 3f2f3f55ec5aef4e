#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The update service's one way onto the network: HTTPS GETs that only ever reach the product's
// own hosts (every redirect hop is vetted too), with a time-out on connecting and on each read.
// The update check and the installer download both fetch through it, on worker threads.
namespace quillrake::ui::dialogs {

/// Where the update service may go and how long it waits: the build settings of config/version.h,
/// which only a build with tests can replace.
struct UpdateSite {
  std::string manifest_url;                ///< empty: update checking isn't set up
  std::vector<std::string> allowed_hosts;  ///< lower case
  std::string web_domain;                  ///< named in messages; hosts the changelog page
  QList<QSslCertificate> ca_certificates;  ///< the only CAs trusted; empty: the system's
  double check_timeout = 5.0;              ///< seconds, on connecting and on each read
  double download_timeout = 20.0;          ///< seconds, the same for the installer
  std::string release_repo;                ///< owner/name for the release API; empty: none
  std::string release_api = "https://api.github.com";  ///< the release API's address
};

/// The site in use (a copy); safe from any thread.
UpdateSite update_site();

#if QUILLRAKE_TEST_SEAMS
/// Replaces the site until called again; an empty site brings the build settings back.
void set_update_site_for_testing(std::optional<UpdateSite> site);
#endif

/// Whether the update service may fetch or open `url`: scheme "https" and a host that, in lower
/// case, is one of the site's allowed hosts.
bool is_allowed_address(const QUrl& url);

namespace detail {

/// Bytes read at a time.
inline constexpr qsizetype CHUNK_BYTES = 65536;
/// Redirect hops followed, each vetted like the first address.
inline constexpr int MAX_REDIRECTS = 5;

/// A request that failed: no connection, a time-out, an HTTP error status, a refused redirect,
/// a broken transfer. Its text is short and says what happened ("timed out").
class FetchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GetRequest {
  QUrl url;
  /// The hosts this request and its redirects may reach; empty: the site's allowed hosts.
  std::vector<std::string> hosts;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  double timeout = 5.0;  ///< seconds without progress before the request fails
  /// Called before every read; it may throw to stop the transfer (the request is aborted and
  /// the exception passes through unchanged).
  std::function<void()> before_read;
  /// Once, when a 2xx answer's headers are in, with its Content-Length when it gave one.
  std::function<void(std::optional<qint64> content_length)> on_response;
  /// For each piece of the body in order: CHUNK_BYTES long, the last one shorter. May throw
  /// like before_read.
  std::function<void(QByteArrayView chunk)> on_chunk;
};

/// Whether `url` is https on one of `hosts` (lower case).
bool is_https_on(const QUrl& url, const std::vector<std::string>& hosts);

/// Runs a GET to its end on the calling thread (which needs an event dispatcher, as every
/// QThread has), following redirects that stay on https and the request's hosts. Refuses an
/// address off them before any request. Failures of the transfer raise FetchError; an answer other
/// than 2xx fails with "HTTP Error <status>: <reason>".
void https_get(const GetRequest& request);

/// The whole body of a GET; one of more than `max_bytes` bytes fails as soon as it passes them.
QByteArray fetch_body(GetRequest request, qint64 max_bytes);

}  // namespace detail

}  // namespace quillrake::ui::dialogs
