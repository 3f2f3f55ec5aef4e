#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/logging.h"
#include "dialog_fixture.h"
#include "local_https_server.h"
#include "test_paths.h"
#include "ui/dialogs/installer_download.h"
#include "ui/dialogs/update_check.h"
#include "ui/dialogs/update_controller.h"
#include "ui/dialogs/update_fetch.h"

namespace quillrake::ui::dialogs {
inline void PrintTo(const ChangelogEntry& e, std::ostream* os) {
  *os << "{" << e.version << ", " << e.date << ", " << e.body << "}";
}
}  // namespace quillrake::ui::dialogs

namespace quillrake::test {

/// The web domain the update messages name in these tests.
inline constexpr const char* TEST_DOMAIN = "quillrake.invalid";

/// A local HTTPS server standing in for the website ("localhost" is the only allowed host, the
/// test CA the only CA), a temporary folder as the system's temporary folder, and a launcher
/// that records instead of starting anything. Logging goes to the test's data folder.
class UpdateTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    config::configure_logging();
    const TestCertificates& certs = test_certificates();
    ASSERT_TRUE(certs.ok()) << certs.error.toStdString();
    server = std::make_unique<LocalHttpsServer>();
    ASSERT_NE(server->port(), 0);
    ui::dialogs::set_update_site_for_testing(site());
    ASSERT_TRUE(temp_.isValid());
    if (const char* old = std::getenv("TMPDIR")) saved_tmpdir_ = old;
    setenv("TMPDIR", temp_.path().toStdString().c_str(), 1);
    ui::dialogs::set_installer_launcher_for_testing(
        [this](const QString& program, const QStringList& arguments) {
          launches.push_back(QStringList{program} + arguments);
          if (launch_error) throw std::runtime_error(*launch_error);
        });
  }
  void TearDown() override {
    ui::dialogs::set_installer_launcher_for_testing({});
    ui::dialogs::force_self_install_for_testing(std::nullopt);
    ui::dialogs::set_update_site_for_testing(std::nullopt);
    ui::dialogs::set_dialog_runner({});
    ui::dialogs::set_quit_hook({});
    server.reset();
    if (saved_tmpdir_) {
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    DialogTest::TearDown();
  }

  /// The site of these tests: the manifest at /downloads/latest.json on the server.
  ui::dialogs::UpdateSite site() const {
    ui::dialogs::UpdateSite s;
    s.manifest_url = url("/downloads/latest.json");
    s.allowed_hosts = {"localhost", "www.localhost"};
    s.web_domain = TEST_DOMAIN;
    s.ca_certificates = {test_certificates().ca};
    return s;
  }
  std::string url(const QString& path, const QString& host = QStringLiteral("localhost")) const {
    return server->url(path, host).toStdString();
  }
  /// Serves `json` as the manifest.
  void manifest(const QByteArray& json) {
    server->route("/downloads/latest.json", HttpResponse::bytes(json));
  }
  std::filesystem::path update_dir() const { return ui::dialogs::update_dir(); }

  std::string log_text() const {
    const std::filesystem::path log = data() / "qv_poker.log";
    return std::filesystem::exists(log) ? read_file(log) : std::string();
  }
  bool logged(const std::string& text) const { return log_text().find(text) != std::string::npos; }

  std::unique_ptr<LocalHttpsServer> server;
  std::vector<QStringList> launches;
  std::optional<std::string> launch_error;

 private:
  QTemporaryDir temp_;
  std::optional<std::string> saved_tmpdir_;
};

/// `size` bytes of a repeating pattern, the same for every call.
inline QByteArray pattern_bytes(qsizetype size) {
  QByteArray out(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return out;
}

/// The lower-case hex SHA-256 of `bytes`, worked out by Qt's own digest.
inline std::string sha256_of(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace quillrake::test
