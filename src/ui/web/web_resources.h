#pragma once

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// The pages' way to the program's resources. A page file opened from the temporary folder could
// load scripts and style sheets from qrc:, but web fonts are fetched under cross-origin rules
// that qrc: does not meet; the "quillrake:" scheme serves the resources under /web/, /fonts/ and
// /qtwebchannel/ to any page ("quillrake:/fonts/IBMPlexSans-Regular.woff2" is
// ":/fonts/IBMPlexSans-Regular.woff2"), and pages take everything from it.
namespace quillrake::ui::web {

/// The scheme's name.
inline constexpr const char* RESOURCE_SCHEME = "quillrake";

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
