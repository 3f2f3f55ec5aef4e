/*
 * Serves page requests on the program's own scheme from two places: sources registered at run time
 * under /data/, and files compiled into the resources. The scheme has to be registered before the
 * application exists, and the handler installed in a profile before its pages load. serve_data()
 * puts a source into a map shared by the whole process, where requestStarted() looks it up by the
 * key in the address; the map has no lock.
 */
#include "ui/web/web_resources.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace quillrake::ui::web {

namespace {

// The suffix match is case-sensitive, and an unlisted suffix is sent as plain bytes, so a new kind
// of page resource needs a line here.
QByteArray mime_type(const QString& path) {
  if (path.endsWith(QStringLiteral(".woff2"))) return "font/woff2";
  if (path.endsWith(QStringLiteral(".css"))) return "text/css";
  if (path.endsWith(QStringLiteral(".js"))) return "text/javascript";
  if (path.endsWith(QStringLiteral(".html"))) return "text/html";
  if (path.endsWith(QStringLiteral(".png"))) return "image/png";
  if (path.endsWith(QStringLiteral(".svg"))) return "image/svg+xml";
  return "application/octet-stream";
}

// The sources served under /data/, by key; UI thread only.
QMap<QString, DataSource>& data_sources() {
  static QMap<QString, DataSource> sources;
  return sources;
}

constexpr const char* DATA_PREFIX = "/data/";

}  // namespace

QString serve_data(QObject* owner, DataSource source) {
  QString key;
  // Four random 32-bit numbers, each padded to 8 hex digits (0x1f becomes "0000001f"), make a key
  // of 32 characters; a key already in use is drawn again.
  do {
    key.clear();
    for (int i = 0; i < 4; ++i)
      key += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
  } while (data_sources().contains(key));
  data_sources().insert(key, std::move(source));
  // The lambda runs in the thread that destroys the owner, so that must be the UI thread too.
  QObject::connect(owner, &QObject::destroyed, [key] { data_sources().remove(key); });
  return key;
}

void reply_data(QWebEngineUrlRequestJob* job, const QByteArray& bytes) {
  // The job reads the buffer after this function has returned; as the job's child it lives exactly
  // long enough.
  auto* buffer = new QBuffer(job);
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  job->reply("application/json", buffer);
}

void register_resource_scheme() {
  // An unregistered scheme comes back with an empty name, so a repeated call ends here.
  if (!QWebEngineUrlScheme::schemeByName(RESOURCE_SCHEME).name().isEmpty()) return;
  QWebEngineUrlScheme scheme(RESOURCE_SCHEME);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void install_resource_scheme(QWebEngineProfile* profile) {
  if (profile->urlSchemeHandler(RESOURCE_SCHEME) != nullptr) return;
  profile->installUrlSchemeHandler(RESOURCE_SCHEME, new ResourceSchemeHandler(profile));
}

void ResourceSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QString path = job->requestUrl().path();
  if (path.startsWith(QLatin1String(DATA_PREFIX))) {
    const QString rest = path.mid(static_cast<qsizetype>(qstrlen(DATA_PREFIX)));
    const qsizetype slash = rest.indexOf(u'/');
    // "/data/ab12/rows/3" gives the key "ab12" and the rest "rows/3"; without a slash the whole
    // remainder is the key and the rest is empty.
    const auto it = data_sources().constFind(slash < 0 ? rest : rest.left(slash));
    if (it == data_sources().constEnd()) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    const DataSource source = it.value();  // a copy: the source may stop serving meanwhile
    source(job, slash < 0 ? QString() : rest.mid(slash + 1), QUrlQuery(job->requestUrl()));
    return;
  }
  // Only the pages' own folders of the resource tree.
  const bool served = path.startsWith(QStringLiteral("/web/")) ||
                      path.startsWith(QStringLiteral("/fonts/")) ||
                      path.startsWith(QStringLiteral("/qtwebchannel/"));
  // The prefix test alone would accept "/web/../other/x", which leads out of the served folders.
  if (!served || path.contains(QStringLiteral(".."))) {
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  auto* file = new QFile(QLatin1Char(':') + path, job);
  if (!file->open(QIODevice::ReadOnly)) {
    delete file;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  job->reply(mime_type(path), file);
}

}  // namespace quillrake::ui::web
