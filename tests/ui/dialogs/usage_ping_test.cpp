/*
 * Starts usage pings against a local HTTPS server and checks what the server receives, what the
 * settings store and what the log says. SetUp puts a site override, a fixed clock and debug
 * logging in place; a test then sets the consent, picks the server's answer and calls ping(),
 * which runs the event loop until the request has ended. The result has three outcomes: no value
 * when nothing was started, false for a failed ping, true for a sent one. Stored id and date carry
 * over between pings of one test. The consent dialog is tested apart, without the server.
 */
#include "ui/dialogs/usage_ping.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "config/logging.h"
#include "config/settings.h"
#include "config/version.h"
#include "dialog_fixture.h"
#include "fixed_clock.h"
#include "local_https_server.h"

namespace quillrake::ui::dialogs {
namespace {

// Upper bound for one wait on the event loop. A wait returns as soon as its condition holds, so
// only a failing test takes this long.
constexpr int LIMIT_MS = 20000;

// A local HTTPS server standing in for the product's ping host, a test build with the ping
// switched on, and a clock at noon on 2026-03-05.
class UsagePingTest : public test::DialogTest {
 protected:
  // The order matters: the certificates are checked before the server is built, and site() asks
  // the running server for its address, so the override comes last.
  void SetUp() override {
    DialogTest::SetUp();
    config::configure_logging(config::LogLevel::debug);
    const test::TestCertificates& certs = test::test_certificates();
    ASSERT_TRUE(certs.ok()) << certs.error.toStdString();
    server = std::make_unique<test::LocalHttpsServer>();
    ASSERT_NE(server->port(), 0);
    server->route("/ping", test::HttpResponse::bytes("ok"));
    clock = std::make_unique<test::FixedClock>("2026-03-05T12:00:00");
    set_usage_ping_site_for_testing(site(true));
  }
  // Takes the override away before the server it points to, and puts the log level back from debug
  // to the default.
  void TearDown() override {
    set_usage_ping_site_for_testing(std::nullopt);
    config::configure_logging();
    clock.reset();
    server.reset();
    DialogTest::TearDown();
  }
  // Only `live` varies, so a test can switch the ping off while address, host list and CA stay
  // valid.
  UsagePingSite site(bool live) const {
    UsagePingSite s;
    s.live = live;
    s.url = server->url("/ping").toStdString();
    s.hosts = {"localhost"};
    s.ca_certificates = {test::test_certificates().ca};
    return s;
  }
  // Starts the day's ping and waits for its end; nothing when none was due.
  std::optional<bool> ping(double timeout = 3.0) {
    // The QPointer turns null when the request is deleted, which lets the helper and the tests
    // watch a lifetime they don't own.
    QPointer<UsagePing> request = send_usage_ping_if_due(nullptr, timeout);
    if (!request) return std::nullopt;
    std::optional<bool> sent;
    QObject::connect(request, &UsagePing::finished, [&](bool ok) { sent = ok; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, LIMIT_MS));
    // Waiting for the deletion too means no finished request lingers into the next ping of the
    // same test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return request.isNull(); }, LIMIT_MS));  // deletes itself
    return sent;
  }
  // Reads the whole log; a file that can't be opened gives an empty string.
  std::string log_text() const {
    std::ifstream in(config::log_path());
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::unique_ptr<test::LocalHttpsServer> server;
  std::unique_ptr<test::FixedClock> clock;
};

TEST_F(UsagePingTest, ThisBuildHasNoPing) {
  // Drops the override from SetUp, so the checks below see the values built into the program.
  set_usage_ping_site_for_testing(std::nullopt);
  EXPECT_FALSE(USAGE_PING_LIVE);
  EXPECT_FALSE(usage_ping_live());
  EXPECT_FALSE(usage_ping_site().live);
  EXPECT_EQ(usage_ping_site().url, std::string(config::PING_SERVER_URL));
}

TEST_F(UsagePingTest, NothingIsSentWithTheFlagOffOrWithoutConsent) {
  config::set_usage_ping_enabled(true);
  // First consent without the flag, then the flag without consent: each condition has to stop the
  // ping by itself.
  set_usage_ping_site_for_testing(site(false));
  EXPECT_EQ(ping(), std::nullopt);
  set_usage_ping_site_for_testing(site(true));
  config::set_usage_ping_enabled(false);
  EXPECT_EQ(ping(), std::nullopt);
  EXPECT_TRUE(server->requests().empty());
  // The id is made only when a ping is due, so a user who never agreed has none stored.
  EXPECT_FALSE(config::get_usage_ping_id().has_value());
}

TEST_F(UsagePingTest, OnePingADayWithOneIdKeptAndTheExactBody) {
  config::set_usage_ping_enabled(true);
  EXPECT_EQ(ping(), true);
  const std::optional<std::string> id = config::get_usage_ping_id();
  ASSERT_TRUE(id.has_value());
  // The form of a random (version 4) UUID in lower case: the third group starts with 4, the fourth
  // with 8, 9, a or b.
  EXPECT_TRUE(
      QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
          .match(QString::fromStdString(*id))
          .hasMatch())
      << *id;
  EXPECT_EQ(config::get_usage_ping_last_sent_at(), "2026-03-05");
  ASSERT_EQ(server->requests().size(), 1u);
  // A copy of the first request, kept to compare with the second one further down.
  const test::HttpRequest request = server->requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/ping");
  EXPECT_EQ(request.header("content-type"), "application/json");
  // Compared byte for byte, so the order of the two keys and the spaces after colons and commas
  // count as well.
  EXPECT_EQ(request.body,
            QByteArray::fromStdString(R"({"ping_id": ")" + *id + R"(", "app_version": ")" +
                                      std::string(config::APP_VERSION) + R"("})"));

  // Later that day: nothing; the next local day: the same id again.
  clock->set("2026-03-05T23:59:00");
  EXPECT_EQ(ping(), std::nullopt);
  // Only 12 hours and 1 minute after the first ping, yet it is due: the rule compares calendar
  // dates, not a span of 24 hours.
  clock->set("2026-03-06T00:01:00");
  EXPECT_EQ(ping(), true);
  ASSERT_EQ(server->requests().size(), 2u);
  EXPECT_EQ(server->requests()[1].body, request.body);
  EXPECT_EQ(config::get_usage_ping_id(), id);
  EXPECT_EQ(config::get_usage_ping_last_sent_at(), "2026-03-06");
}

TEST_F(UsagePingTest, AFailureStoresNoDateAndIsLoggedAtDebugLevel) {
  config::set_usage_ping_enabled(true);
  // The server does answer here, but a 503 status counts as a failure just as a missing answer
  // does.
  server->route("/ping", test::HttpResponse::bytes("down", 503, "Service Unavailable"));
  EXPECT_EQ(ping(), false);
  EXPECT_FALSE(config::get_usage_ping_last_sent_at().has_value());
  const std::string log = log_text();
  EXPECT_NE(log.find(" DEBUG    ui.usage_ping: Usage ping not sent: "), std::string::npos) << log;

  // A server that never answers runs into the time-out; the next start tries again.
  test::HttpResponse silent;
  silent.silent = true;
  server->route("/ping", silent);
  EXPECT_EQ(ping(0.3), false);
  EXPECT_FALSE(config::get_usage_ping_last_sent_at().has_value());
  server->route("/ping", test::HttpResponse::bytes("ok"));
  // Still the same day as the two failures. Had either of them stored a date, this call would give
  // no value instead of true.
  EXPECT_EQ(ping(), true);
  EXPECT_EQ(config::get_usage_ping_last_sent_at(), "2026-03-05");
}

TEST_F(UsagePingTest, ARedirectIsNotFollowedAndCountsAsAFailure) {
  config::set_usage_ping_enabled(true);
  // The target lies on the same allowed host, so the host list can't be what stops the request;
  // the count for /elsewhere shows that the redirect itself isn't followed.
  server->route("/ping", test::HttpResponse::redirect(server->url("/elsewhere")));
  EXPECT_EQ(ping(), false);
  EXPECT_EQ(server->count("/elsewhere"), 0);
  EXPECT_FALSE(config::get_usage_ping_last_sent_at().has_value());
}

TEST_F(UsagePingTest, AnAddressOffTheProductsHostsIsNeverCalled) {
  config::set_usage_ping_enabled(true);
  UsagePingSite s = site(true);
  // The address still points at localhost, which is no longer in the list. The result is no value
  // rather than false, since no request is even created.
  s.hosts = {"quillrake.invalid"};
  set_usage_ping_site_for_testing(s);
  EXPECT_EQ(ping(), std::nullopt);
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(UsagePingTest, DeletingTheRequestEarlyStoresNothing) {
  config::set_usage_ping_enabled(true);
  test::HttpResponse silent;
  silent.silent = true;
  server->route("/ping", silent);
  // The request gets this object as its parent, so deleting the owner deletes the request with it.
  auto* owner = new QObject();
  QPointer<UsagePing> request = send_usage_ping_if_due(owner);
  ASSERT_FALSE(request.isNull());
  // Waits until the server has the request, so that the deletion hits a ping in flight and not one
  // that hasn't left yet.
  EXPECT_TRUE(QTest::qWaitFor([&] { return server->count("/ping") == 1; }, LIMIT_MS));
  delete owner;  // the window closing
  EXPECT_TRUE(request.isNull());
  EXPECT_FALSE(config::get_usage_ping_last_sent_at().has_value());
}

TEST(UsagePingPrompt, AsksWithTheCorrectedTextAndTwoAnswers) {
  UsagePingPromptDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Help track Quillrake's growth?");
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.body()->text(),
            "Apart from a daily check for updates, which you can switch off, Quillrake sends "
            "nothing, which means there's no way to tell how many people actually use it.\n\n"
            "If you're willing, the app can send a small anonymous ping when it opens — just a "
            "random id and the version number, at most once a day. Never your hands, stats, "
            "stakes, or anything else about how you play.\n\nYou can change this any time in "
            "Settings.");
  EXPECT_EQ(dialog.width(), 440);
  EXPECT_GE(dialog.height(), 220);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // heightForWidth() gives the height the wrapped text needs at the label's present width; a
  // smaller label would cut off the text. The sizes count only once the window is laid out, hence
  // the wait before.
  EXPECT_GE(dialog.body()->height(), dialog.body()->heightForWidth(dialog.body()->width()));
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  for (QAbstractButton* b : box->buttons()) {
    if (b->text() == "Yes, send anonymous pings") yes = qobject_cast<QPushButton*>(b);
    if (b->text() == "No thanks") no = qobject_cast<QPushButton*>(b);
  }
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(box->buttonRole(yes), QDialogButtonBox::AcceptRole);
  EXPECT_EQ(box->buttonRole(no), QDialogButtonBox::RejectRole);
  yes->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // A fresh dialog for the second answer, as the first one already holds its result. It needn't be
  // shown for click() to work.
  UsagePingPromptDialog again;
  for (QAbstractButton* b : again.findChild<QDialogButtonBox*>()->buttons()) {
    if (b->text() == "No thanks") b->click();
  }
  EXPECT_EQ(again.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace quillrake::ui::dialogs
