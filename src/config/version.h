#pragma once

#include <array>
#include <string_view>

namespace quillrake::config {

/// The running version: compared with `last_seen_version` at start-up and with the newest
/// published version by the update check; shown in the about box and the diagnostics.
inline constexpr std::string_view APP_VERSION = "1.0.0-beta.8.1";

/// Owner/name of a public release repository; empty in this build, so the update check reads
/// `UPDATE_MANIFEST_URL` instead.
inline constexpr std::string_view GITHUB_REPO = "";

/// HTTPS address of the update manifest; its host is the build setting QUILLRAKE_UPDATE_HOST,
/// always one of ALLOWED_HOSTS. Empty when that setting is empty (no update check).
extern const std::string_view UPDATE_MANIFEST_URL;

/// HTTPS address ("/ping") that receives the opt-in usage ping; its host is the build setting
/// QUILLRAKE_PING_HOST, always one of ALLOWED_HOSTS. Empty when that setting is empty (no ping).
extern const std::string_view PING_SERVER_URL;

/// The product's web domain (build setting QUILLRAKE_WEB_DOMAIN), as written: the host of the
/// changelog page and the site the update messages send the player to.
extern const std::string_view WEB_DOMAIN;

/// The only hosts an update address (manifest, changelog feed, installer, each redirect) may
/// name: the web domain and its www host, in lower case.
extern const std::array<std::string_view, 2> ALLOWED_HOSTS;

/// Recipient of problem-report and support-bundle mails (build setting QUILLRAKE_SUPPORT_EMAIL);
/// when empty, the mail opens without a recipient.
extern const std::string_view SUPPORT_EMAIL;

}  // namespace quillrake::config
