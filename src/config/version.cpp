/*
 * Joins hosts and addresses given as macros at build time into the program's public constants. The
 * macros must be string literals, because the URLs are formed by joining neighbouring literals.
 */
#include "config/version.h"

namespace quillrake::config {

namespace {
// A named array gives the view below static storage to point into.
constexpr char MANIFEST_URL_TEXT[] = "https://" QUILLRAKE_UPDATE_HOST "/downloads/latest.json";
constexpr char PING_URL_TEXT[] = "https://" QUILLRAKE_PING_HOST "/ping";
constexpr char SUPPORT_EMAIL_TEXT[] = QUILLRAKE_SUPPORT_EMAIL;
}  // namespace

// An empty host means no manifest, so the update check reports itself as not set up.
const std::string_view UPDATE_MANIFEST_URL = sizeof(QUILLRAKE_UPDATE_HOST) > 1
                                                 ? std::string_view(MANIFEST_URL_TEXT)
                                                 : std::string_view();
// sizeof counts the literal's closing zero, so an empty host measures 1 and gives an empty view.
const std::string_view PING_SERVER_URL = sizeof(QUILLRAKE_PING_HOST) > 1
                                             ? std::string_view(PING_URL_TEXT)
                                             : std::string_view();
const std::string_view WEB_DOMAIN = QUILLRAKE_WEB_DOMAIN;
const std::array<std::string_view, 2> ALLOWED_HOSTS = {QUILLRAKE_WEB_HOST, QUILLRAKE_WWW_HOST};
const std::string_view SUPPORT_EMAIL = SUPPORT_EMAIL_TEXT;

}  // namespace quillrake::config
