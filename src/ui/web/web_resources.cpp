#include "ui/web/web_resources.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace quillrake::ui::web {

namespace {

QByteArray mime_type(const QString& path) {
  if (path.endsWith(QStringLiteral(".woff2"))) return "font/woff2";
  if (path.endsWith(QStringLiteral(".css"))) return "text/css";
  if (path.endsWith(QStringLiteral(".js"))) return "text/javascript";
  if (path.endsWith(QStringLiteral(".html"))) return "text/html";
  if (path.endsWith(QStringLiteral(".png"))) return "image/png";
  if (path.endsWith(QStringLiteral(".svg"))) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

void register_resource_scheme() {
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
  // Only the pages' own folders of the resource tree.
  const bool served = path.startsWith(QStringLiteral("/web/")) ||
                      path.startsWith(QStringLiteral("/fonts/")) ||
                      path.startsWith(QStringLiteral("/qtwebchannel/"));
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
