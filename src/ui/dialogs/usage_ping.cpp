/*
 * Decides whether a ping is due, sends it in the background and holds the dialog that asks for
 * consent. send_usage_ping_if_due works from one copy of the site and passes the switch, the
 * consent, the stored date, the address and the id in turn before it creates a UsagePing. That
 * object needs the caller's event loop to run, and it stores the date only after a 2xx answer, so
 * a failure leaves the day open for another try.
 */
#include "ui/dialogs/usage_ping.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSslConfiguration>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include "base/iso_datetime.h"
#include "base/json_writer.h"
#include "config/logging.h"
#include "config/settings.h"
#include "config/version.h"
#include "ui/dialogs/update_fetch.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {

const config::Logger& logger() { return config::get_logger("ui.usage_ping"); }

UsagePingSite built_in_site() {
  UsagePingSite site;
  site.url = std::string(config::PING_SERVER_URL);
  for (std::string_view host : config::ALLOWED_HOSTS) site.hosts.emplace_back(host);
  return site;
}

std::mutex& site_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Separate from the function of the same name in update_fetch.cpp, since both are local to their
// files: replacing one site leaves the other alone. Hold site_mutex() while using the reference.
UsagePingSite& current_site() {
  static UsagePingSite site = built_in_site();
  return site;
}

void not_sent(std::string_view why) { logger().debug("Usage ping not sent: " + std::string(why)); }

}  // namespace

UsagePingSite usage_ping_site() {
  std::lock_guard<std::mutex> guard(site_mutex());
  return current_site();
}

#if QUILLRAKE_TEST_SEAMS
void set_usage_ping_site_for_testing(std::optional<UsagePingSite> site) {
  std::lock_guard<std::mutex> guard(site_mutex());
  current_site() = site ? std::move(*site) : built_in_site();
}
#endif

bool usage_ping_live() { return usage_ping_site().live; }

// The consent text promises that only a random id and the version are sent, so a new field here
// would need a new text there.
QByteArray usage_ping_body(std::string_view id, std::string_view version) {
  base::Json body = base::Json::object();
  body["ping_id"] = std::string(id);
  body["app_version"] = std::string(version);
  return QByteArray::fromStdString(base::write_json(body, base::JSON_DATABASE));
}

// The day is fixed by the caller before sending. A ping sent just before midnight and answered
// just after it stores the old day, so the new day still gets its own.
UsagePing::UsagePing(const UsagePingSite& site, const QByteArray& body, std::string day,
                     double timeout, QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), day_(std::move(day)) {
  QNetworkRequest request(QUrl(QString::fromStdString(site.url)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  // An answer that points elsewhere is not followed: the id goes to the product's host only.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // Seconds to whole milliseconds, 3.0 giving 3000. Qt takes 0 as no time-out, so the value must
  // not round down to that.
  request.setTransferTimeout(static_cast<int>(std::lround(timeout * 1000.0)));
  if (!site.ca_certificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities for this request instead of adding to them.
    tls.setCaCertificates(site.ca_certificates);
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = network_->post(request, body);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    // The reply is still emitting its signal here, so it can't be deleted directly.
    reply->deleteLater();
    bool sent = false;
    // Reads as 0 when no status arrived, which is outside the accepted range as well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
      not_sent(reply->errorString().toStdString());
    } else if (status < 200 || status >= 300) {
      // An unfollowed redirect ends here: Qt reports no error for a 302, and only its status shows
      // that the ping wasn't taken.
      not_sent(
          "HTTP Error " + std::to_string(status) + ": " +
          reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString());
    } else {
      try {
        // Storing may throw; `sent` is set after it, so finished(true) means that the date was
        // really saved.
        config::set_usage_ping_last_sent_at(day_);
        sent = true;
      } catch (const std::exception& e) {
        not_sent(e.what());
      }
    }
    Q_EMIT finished(sent);
    // Comes after the signal and is deferred, so receivers can still use the object.
    deleteLater();
  });
}

UsagePing* send_usage_ping_if_due(QObject* parent, double timeout) {
  const UsagePingSite site = usage_ping_site();
  if (!site.live || !config::get_usage_ping_enabled()) return nullptr;
  const std::string today = base::format_date(base::now_local().date());
  // Tests for the same day, not an earlier one, so a later date left by a clock since set back
  // doesn't hold up pings.
  if (config::get_usage_ping_last_sent_at() == today) return nullptr;
  // Checked before the id is made, so a refused address leaves no new id in the settings.
  if (!detail::is_https_on(QUrl(QString::fromStdString(site.url)), site.hosts)) {
    not_sent("the address isn't on the Quillrake website");
    return nullptr;
  }
  // A missing id and an empty one are treated alike: both lead to a new one.
  std::string id = config::get_usage_ping_id().value_or("");
  if (id.empty()) {
    id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    try {
      config::set_usage_ping_id(id);
    } catch (const std::exception& e) {
      // Without a stored id every ping would count as a new installation.
      not_sent(e.what());
      return nullptr;
    }
  }
  // The answer is handled later by the event loop, so the caller still has time to connect to
  // `finished`.
  return new UsagePing(site, usage_ping_body(id, config::APP_VERSION), today, timeout, parent);
}

UsagePingPromptDialog::UsagePingPromptDialog(QWidget* parent) : QDialog(parent) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(QStringLiteral("Help track Quillrake's growth?"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  layout->addWidget(
      kit::lbl(QStringLiteral("Help track Quillrake's growth?"), 15, kit::TEXT, true));
  body_ = kit::lbl(
      QStringLiteral(
          "Apart from a daily check for updates, which you can switch off, Quillrake sends "
          "nothing, which means there's no way to tell how many people actually use it.\n\n"
          "If you're willing, the app can send a small anonymous ping when it opens — just a "
          "random id and the version number, at most once a day. Never your hands, stats, "
          "stakes, or anything else about how you play.\n\n"
          "You can change this any time in Settings."),
      13);
  // Wrapping makes the text's height depend on its width, which the heightForWidth call at the end
  // relies on.
  body_->setWordWrap(true);
  layout->addWidget(body_);
  layout->addStretch(1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Yes, send anonymous pings"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("No thanks"), QDialogButtonBox::RejectRole);
  // The answer leaves only as the dialog's result; storing the choice is up to the caller.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The usual size, taller when the wrapped text needs it.
  resize(440, std::max(220, heightForWidth(440)));
}

}  // namespace quillrake::ui::dialogs
