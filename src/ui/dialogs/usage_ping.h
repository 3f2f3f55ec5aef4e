#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QNetworkAccessManager;

// The opt-in usage ping: at most once a local day, when the program starts, a random
// installation id and the running version go to the product's server, and nothing else. A
// one-time question asks for consent; Settings carries the same switch afterwards.
namespace quillrake::ui::dialogs {

/// The build switch of the usage ping. False in this build: the start-up neither asks the
/// question nor pings, Settings hides the ping's check box, and send_usage_ping_if_due does
/// nothing whatever the settings hold.
inline constexpr bool USAGE_PING_LIVE = false;

/// Where the ping goes: the build settings, which only a build with tests can replace.
struct UsagePingSite {
  bool live = USAGE_PING_LIVE;
  std::string url;                         ///< https, path "/ping"; empty: no ping
  std::vector<std::string> hosts;          ///< the only hosts `url` may name, lower case
  QList<QSslCertificate> ca_certificates;  ///< the only CAs trusted; empty: the system's
};

/// The site in use (a copy).
UsagePingSite usage_ping_site();

#if QUILLRAKE_TEST_SEAMS
/// Replaces the site until called again; an empty site brings the build settings back.
void set_usage_ping_site_for_testing(std::optional<UsagePingSite> site);
#endif

/// Whether this build pings: USAGE_PING_LIVE, or what a test build chose.
bool usage_ping_live();

/// The request body: {"ping_id": "<id>", "app_version": "<version>"} in UTF-8.
QByteArray usage_ping_body(std::string_view id, std::string_view version);

/// One day's ping in flight. It ends on its own (answer, failure or time-out), says so once
/// through `finished`, and deletes itself afterwards; deleting it earlier, or its parent,
/// aborts the request and stores nothing.
class UsagePing : public QObject {
  Q_OBJECT
 public:
  UsagePing(const UsagePingSite& site, const QByteArray& body, std::string day, double timeout,
            QObject* parent);

 Q_SIGNALS:
  /// Whether the ping went through, which stored `usage_ping_last_sent_at`.
  void finished(bool sent);

 private:
  QNetworkAccessManager* network_;
  std::string day_;
};

/// Starts the day's ping when the build has it, the player agreed (`usage_ping_enabled`) and
/// none went through today (local date): the installation id is made and stored at the first
/// ping and kept; the POST gets `timeout` seconds without progress. Returns at once with the
/// request (a child of `parent`), or nullptr when nothing was due. A failed request is logged at
/// debug level as "Usage ping not sent: <why>" and stores no date, so the next start tries
/// again; nothing else of it shows.
UsagePing* send_usage_ping_if_due(QObject* parent, double timeout = 3.0);

/// The one-time consent question: accepted means the player opts in; closing it counts as no.
class UsagePingPromptDialog : public QDialog {
  Q_OBJECT
 public:
  explicit UsagePingPromptDialog(QWidget* parent = nullptr);

  QLabel* body() const { return body_; }

 private:
  QLabel* body_;
};

}  // namespace quillrake::ui::dialogs
