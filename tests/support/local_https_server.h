#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A small HTTPS server on 127.0.0.1 for the update tests and benchmark: its certificate for
// "localhost" is signed by a throwaway CA that openssl makes when first needed, so a client that
// trusts only that CA talks to it exactly as to the real site.
namespace quillrake::test {

/// A CA and a "localhost" certificate signed by it, made by openssl in a temporary folder that
/// goes with the process. `error` says what failed when `ok` is false.
class TestCertificates {
 public:
  TestCertificates();
  bool ok() const { return error.isEmpty(); }

  QString error;
  QSslCertificate ca;
  QSslCertificate certificate;
  QSslKey key;

 private:
  QTemporaryDir dir_;
};

/// This process's certificates, made on first use.
const TestCertificates& test_certificates();

struct HttpRequest {
  QByteArray method;
  QByteArray path;                                         ///< without the query
  QByteArray target;                                       ///< as sent, query included
  std::vector<std::pair<QByteArray, QByteArray>> headers;  ///< names in lower case
  QByteArray body;                                         ///< Content-Length bytes after the head
  /// The value of a header (name in any case); empty when missing.
  QByteArray header(const QByteArray& name) const;
};

struct HttpResponse {
  int status = 200;
  QByteArray reason = "OK";
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  qint64 size = 0;
  /// The body's bytes from `offset`, `length` of them.
  std::function<QByteArray(qint64 offset, qint64 length)> body;
  /// Without it the body ends when the server closes the connection.
  bool content_length = true;
  /// Body bytes sent before the server goes quiet, holding the connection open; -1 sends all.
  qint64 stall_after = -1;
  /// Accepts the request and never answers.
  bool silent = false;
  /// The answer waits until this returns true (polled); empty answers at once.
  std::function<bool()> ready;

  static HttpResponse bytes(QByteArray body, int status = 200, QByteArray reason = "OK");
  static HttpResponse redirect(const QString& location, int status = 302);
  /// `size` bytes that `fill` writes: fill(offset, out, length).
  static HttpResponse generated(qint64 size,
                                std::function<void(qint64 offset, char* out, qint64 length)> fill);
};

/// Serves fixed or computed answers by path on its own thread until destroyed. Unknown paths
/// answer 404. Every request is recorded, in order.
class LocalHttpsServer {
 public:
  LocalHttpsServer();
  ~LocalHttpsServer();
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  quint16 port() const { return port_; }
  /// "https://<host>:<port><path>".
  QString url(const QString& path, const QString& host = QStringLiteral("localhost")) const;

  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  void route(const QByteArray& path, Handler handler);
  void route(const QByteArray& path, HttpResponse response);

  /// The requests received so far.
  std::vector<HttpRequest> requests() const;
  /// How many requests asked for `path`.
  int count(const QByteArray& path) const;

  /// Called on the server's thread.
  HttpResponse answer(const HttpRequest& request);

 private:
  class Worker;
  mutable std::mutex mutex_;
  std::map<QByteArray, Handler> routes_;
  std::vector<HttpRequest> requests_;
  QThread thread_;
  Worker* worker_ = nullptr;
  quint16 port_ = 0;
};

}  // namespace quillrake::test
