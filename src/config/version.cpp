#include "config/version.h"

namespace quillrake::config {

namespace {
constexpr char kManifestUrl[] = "https://" QUILLRAKE_UPDATE_HOST "/downloads/latest.json";
constexpr char kSupportEmail[] = QUILLRAKE_SUPPORT_EMAIL;
}  // namespace

// An empty host means no manifest, so the update check reports itself as not set up.
const std::string_view UPDATE_MANIFEST_URL = sizeof(QUILLRAKE_UPDATE_HOST) > 1
                                                 ? std::string_view(kManifestUrl)
                                                 : std::string_view();
const std::string_view SUPPORT_EMAIL = kSupportEmail;

}  // namespace quillrake::config
