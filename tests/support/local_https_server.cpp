/*
 * Runs a small HTTPS server on localhost inside the test process, with a throwaway certificate
 * chain made by the openssl command. A worker on the server's own thread accepts sockets and gives
 * each to a Connection, which parses requests, asks LocalHttpsServer::answer() for a response and
 * writes it piece by piece. The test thread registers routes and reads the recorded requests, so
 * those two are shared under a mutex. The constructor returns only once listening has been tried,
 * and the destructor waits for the thread to end.
 */
#include "local_https_server.h"

#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <future>

namespace quillrake::test {

namespace {

// Plain body bytes kept queued in the socket at most, so a large body is never held whole.
constexpr qint64 QUEUE_BYTES = 1 << 20;
// A piece is added whenever less than QUEUE_BYTES is queued, so the queue can pass 1 MiB by about
// one 256 KiB piece.
constexpr qint64 PIECE_BYTES = 256 * 1024;

// Returns an empty string on success, otherwise the command with its error and output. The
// channels are merged because openssl reports problems on standard error, which readAll() would
// not return otherwise.
QString run_openssl(const QString& dir, const QStringList& arguments) {
  QProcess openssl;
  openssl.setWorkingDirectory(dir);
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(QStringLiteral("openssl"), arguments);
  if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
      openssl.exitCode() != 0) {
    return QStringLiteral("openssl ") + arguments.join(' ') + QStringLiteral(": ") +
           openssl.errorString() + QStringLiteral(" ") + QString::fromLocal8Bit(openssl.readAll());
  }
  return {};
}

// A file that cannot be opened gives empty bytes; the certificate and key checks in
// TestCertificates then report it.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// HTTP header names ignore case, so they are lowered both when stored and when looked up.
QByteArray lower(QByteArray text) { return text.toLower(); }

}  // namespace

// Failure is reported through `error`, which stays empty when everything worked; each early return
// leaves a message there.
TestCertificates::TestCertificates() {
  if (!dir_.isValid()) {
    error = QStringLiteral("no temporary folder");
    return;
  }
  const QString d = dir_.path();
  // -nodes writes the private keys without a passphrase, so that openssl and QSslKey can read them
  // unattended.
  const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
  QFile ext(d + QStringLiteral("/server.ext"));
  if (!ext.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("cannot write server.ext");
    return;
  }
  // Clients match the host name against subjectAltName, so the certificate is good for localhost
  // only.
  ext.write(
      "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
      "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
  ext.close();
  // The order matters: the last step signs server.csr with ca.pem and ca.key, which the first two
  // steps create. The bare file names resolve because openssl runs inside the temporary folder.
  const std::vector<QStringList> steps = {
      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
          QStringList{
              QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
              QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
              QStringLiteral("-subj"), QStringLiteral("/CN=Quillrake test CA"),
              QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
              QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
      QStringList{QStringLiteral("req")} + ec +
          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                      QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                      QStringLiteral("/CN=localhost")},
      QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                  QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                  QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                  QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                  QStringLiteral("-extfile"), QStringLiteral("server.ext")},
  };
  for (const QStringList& step : steps) {
    error = run_openssl(d, step);
    if (!error.isEmpty()) return;
  }
  const QList<QSslCertificate> cas = QSslCertificate::fromData(read_all(d + "/ca.pem"));
  const QList<QSslCertificate> servers = QSslCertificate::fromData(read_all(d + "/server.pem"));
  // The algorithm given here must match the "ec" key requested above, or the key comes out null.
  key = QSslKey(read_all(d + "/server.key"), QSsl::Ec, QSsl::Pem);
  if (cas.isEmpty() || servers.isEmpty() || key.isNull()) {
    error = QStringLiteral("openssl's files could not be read");
    return;
  }
  ca = cas.front();
  certificate = servers.front();
}

// The static is built on first use and then shared, so openssl runs once per process however many
// servers are started. C++ makes that first use thread-safe.
const TestCertificates& test_certificates() {
  static const TestCertificates certificates;
  return certificates;
}

// Stored names are already lower case, so only the wanted name is converted. The first of several
// equal headers wins, and a missing one gives an empty value.
QByteArray HttpRequest::header(const QByteArray& name) const {
  const QByteArray want = lower(name);
  for (const auto& [key, value] : headers) {
    if (key == want) return value;
  }
  return {};
}

HttpResponse HttpResponse::bytes(QByteArray body, int status, QByteArray reason) {
  HttpResponse r;
  r.status = status;
  r.reason = std::move(reason);
  // The size has to be read before the body is moved into the function below.
  r.size = body.size();
  r.body = [body = std::move(body)](qint64 offset, qint64 length) {
    return body.mid(offset, length);
  };
  return r;
}

HttpResponse HttpResponse::redirect(const QString& location, int status) {
  HttpResponse r = bytes({}, status, "Found");
  r.headers.push_back({"Location", location.toUtf8()});
  return r;
}

// Pieces are made only when the socket has room, so `size` may be far larger than memory. `fill`
// gets the offset, the buffer and the length, and must write the whole buffer, which starts
// uninitialised.
HttpResponse HttpResponse::generated(qint64 size, std::function<void(qint64, char*, qint64)> fill) {
  HttpResponse r;
  r.size = size;
  r.body = [fill = std::move(fill)](qint64 offset, qint64 length) {
    QByteArray piece(length, Qt::Uninitialized);
    fill(offset, piece.data(), length);
    return piece;
  };
  return r;
}

// One client connection: reads requests one after another and sends each answer, the body in
// pieces as the socket drains.
class Connection : public QObject {
 public:
  Connection(QSslSocket* socket, LocalHttpsServer& server, QObject* parent)
      : QObject(parent), socket_(socket), server_(server) {
    // The connection takes the socket over from the server that made it.
    socket_->setParent(this);
    connect(socket_, &QIODevice::readyRead, this, [this] { read_requests(); });
    connect(socket_, &QIODevice::bytesWritten, this, [this] { pump(); });
    // pump() counts both plain and encrypted bytes still queued, so progress on either may make
    // room for the next piece.
    connect(socket_, &QSslSocket::encryptedBytesWritten, this, [this] { pump(); });
    connect(socket_, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    wait_.setInterval(10);
    connect(&wait_, &QTimer::timeout, this, [this] {
      if (!response_.ready || response_.ready()) {
        // The timer must stop before begin(), because pump() sends nothing while it is active.
        wait_.stop();
        begin();
      }
    });
    // Bytes may have arrived before readyRead was connected, and no new signal would announce
    // them.
    read_requests();
  }
  ~Connection() override {
    socket_->disconnect(this);  // its last signals must not reach a half-destroyed connection
    // Deleted here because ~QObject would delete this child only after the members had gone.
    delete socket_;
  }

 private:
  void read_requests() {
    buffer_ += socket_->readAll();
    // One request is answered at a time. Further requests stay in buffer_ until the current
    // response is finished.
    while (!busy_) {
      const qsizetype end = buffer_.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QList<QByteArray> lines = buffer_.left(end).split('\n');
      HttpRequest request;
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.target = first.value(1);
      // Routes match without the query: "/a?x=1" gives the path "/a", while target keeps the whole
      // text.
      request.path = request.target.left(
          request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Splitting at the first colon keeps a value such as "localhost:8443" whole; lines without
        // a name are skipped.
        if (colon > 0) {
          request.headers.push_back(
              {lower(line.left(colon).trimmed()), line.mid(colon + 1).trimmed()});
        }
      }
      // A missing or unreadable length counts as 0, and a negative one is raised to 0.
      const qint64 length = std::max<qint64>(0, request.header("content-length").toLongLong());
      // With the head ending at 100 and a body of 20, 124 bytes are needed. Until then the buffer
      // is left untouched and the head is parsed again when more arrives.
      if (buffer_.size() < end + 4 + length) return;  // the body is still on its way
      request.body = buffer_.mid(end + 4, length);
      buffer_.remove(0, end + 4 + length);
      busy_ = true;
      response_ = server_.answer(request);
      // busy_ stays true, so this connection sends nothing and takes no further request until the
      // client leaves.
      if (response_.silent) return;
      if (response_.ready && !response_.ready()) {
        wait_.start();
        return;
      }
      begin();
    }
  }

  void begin() {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response_.status) + " " + response_.reason + "\r\n";
    for (const auto& [name, value] : response_.headers) head += name + ": " + value + "\r\n";
    // Without a length the client can only tell the end of the body by the connection closing,
    // which pump() does after the last byte.
    if (response_.content_length) {
      head += "Content-Length: " + QByteArray::number(response_.size) + "\r\n";
    } else {
      head += "Connection: close\r\n";
    }
    head += "\r\n";
    socket_->write(head);
    sent_ = 0;
    pump();
  }

  void pump() {
    if (!busy_ || response_.silent || wait_.isActive()) return;
    // A negative stall_after means no stall. With a size of 1000 and a stall_after of 300, 300
    // bytes go out and the response then stays unfinished.
    const qint64 stop = response_.stall_after >= 0 ? std::min(response_.stall_after, response_.size)
                                                   : response_.size;
    while (sent_ < stop &&
           socket_->bytesToWrite() + socket_->encryptedBytesToWrite() < QUEUE_BYTES) {
      const qint64 n = std::min(PIECE_BYTES, stop - sent_);
      socket_->write(response_.body(sent_, n));
      sent_ += n;
    }
    if (sent_ < response_.size) return;  // more to come, or stalled for good
    busy_ = false;
    if (!response_.content_length) {
      socket_->disconnectFromHost();
      return;
    }
    // Picks up a request already in buffer_, for which no readyRead would come. Queued, because
    // pump() may be running inside the loop of read_requests().
    QMetaObject::invokeMethod(
        this, [this] { read_requests(); }, Qt::QueuedConnection);
  }

  QSslSocket* socket_;
  LocalHttpsServer& server_;
  QByteArray buffer_;
  HttpResponse response_;
  bool busy_ = false;
  qint64 sent_ = 0;
  QTimer wait_;
};

class LocalHttpsServer::Worker : public QObject {
 public:
  explicit Worker(LocalHttpsServer& owner) : owner_(owner) {}

  // Runs on the server's thread so that QSslServer and its sockets belong to it. Returns 0 when
  // listening fails.
  quint16 listen() {
    const TestCertificates& certs = test_certificates();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certs.certificate);
    tls.setPrivateKey(certs.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_ = new QSslServer(this);
    server_->setSslConfiguration(tls);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied.
      while (QTcpSocket* socket = server_->nextPendingConnection()) {
        new Connection(qobject_cast<QSslSocket*>(socket), owner_, this);
      }
    });
    // Port 0 lets the system choose a free port, so servers running side by side do not collide.
    if (!server_->listen(QHostAddress::LocalHost, 0)) return 0;
    return server_->serverPort();
  }

 private:
  LocalHttpsServer& owner_;
  QSslServer* server_ = nullptr;
};

LocalHttpsServer::LocalHttpsServer() {
  thread_.start();
  worker_ = new Worker(*this);
  // Must come before the call below, which is queued to the worker's thread only because the
  // worker lives there.
  worker_->moveToThread(&thread_);
  std::promise<quint16> listening;
  QMetaObject::invokeMethod(worker_, [&] { listening.set_value(worker_->listen()); });
  // Blocks until listen() has returned, which also keeps `listening` alive while the other thread
  // uses it.
  port_ = listening.get_future().get();
}

LocalHttpsServer::~LocalHttpsServer() {
  // The worker and every connection it made go with the server's own thread.
  QMetaObject::invokeMethod(worker_, [this] {
    delete worker_;
    thread_.quit();
  });
  // The members must outlive the thread, since connections still call answer() until the worker is
  // deleted.
  thread_.wait();
}

QString LocalHttpsServer::url(const QString& path, const QString& host) const {
  return QStringLiteral("https://") + host + QStringLiteral(":") + QString::number(port_) + path;
}

// A second route for the same path replaces the first, even while the server is running.
void LocalHttpsServer::route(const QByteArray& path, Handler handler) {
  std::lock_guard<std::mutex> guard(mutex_);
  routes_[path] = std::move(handler);
}

void LocalHttpsServer::route(const QByteArray& path, HttpResponse response) {
  route(path, [response](const HttpRequest&) { return response; });
}

// Gives a copy, so the caller can go through it while the server keeps recording.
std::vector<HttpRequest> LocalHttpsServer::requests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

int LocalHttpsServer::count(const QByteArray& path) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const HttpRequest& r) { return r.path == path; }));
}

HttpResponse LocalHttpsServer::answer(const HttpRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Recorded before the route is looked up, so requests answered with 404 are counted too.
    requests_.push_back(request);
    const auto it = routes_.find(request.path);
    if (it != routes_.end()) handler = it->second;
  }
  // Called on the copy made above, after the lock is released, so a handler may itself call
  // route(), requests() or count() without deadlock. It runs on the server's single thread, so a
  // slow handler holds up the other connections.
  return handler ? handler(request) : HttpResponse::bytes("not found", 404, "Not Found");
}

}  // namespace quillrake::test
