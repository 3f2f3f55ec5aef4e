#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

class QObject;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

// The pages' way to the program's resources. A page file opened from the temporary folder could
// load scripts and style sheets from qrc:, but web fonts are fetched under cross-origin rules
// that qrc: does not meet; the "quillrake:" scheme serves the resources under /web/, /fonts/ and
// /qtwebchannel/ to any page ("quillrake:/fonts/IBMPlexSans-Regular.woff2" is
// ":/fonts/IBMPlexSans-Regular.woff2"), and pages take everything from it.
namespace quillrake::ui::web {

/// The scheme's name.
inline constexpr const char* RESOURCE_SCHEME = "quillrake";

/// Answers a page's fetch of "quillrake:/data/<key>/<rest>?<query>": called on the UI thread
/// with `rest` and the query; it must reply to the job (reply_data()) or fail it, at once or
/// later from the UI thread (a job whose page has gone is deleted meanwhile: hold it in a
/// QPointer).
using DataSource =
    std::function<void(QWebEngineUrlRequestJob* job, const QString& rest, const QUrlQuery& query)>;

/// Serves `source` under a new unguessable key, which it returns, until `owner` is destroyed.
/// For data too large for a bridge answer (a hand list's rows): the bytes reach the page without
/// being parsed and written again on the way. UI thread.
QString serve_data(QObject* owner, DataSource source);

/// Replies `bytes` to `job` as JSON text. UI thread.
void reply_data(QWebEngineUrlRequestJob* job, const QByteArray& bytes);

/// Declares the scheme to the HTML view; before the QApplication exists.
void register_resource_scheme();

/// Serves the scheme in `profile` (once per profile; later calls do nothing). UI thread.
void install_resource_scheme(QWebEngineProfile* profile);

class ResourceSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace quillrake::ui::web
