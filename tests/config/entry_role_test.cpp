/*
 * Checks how choose_entry_role maps command-line arguments to a role, a module name and a payload
 * path, with one table row for each argument list.
 */
#include "config/entry_role.h"

#include <gtest/gtest.h>

namespace quillrake::config {
namespace {

struct RoleCase {
  std::vector<std::string> args;
  EntryRole role;
  const char* module;
  const char* payload;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the arguments of a
// failing case.
void PrintTo(const RoleCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class EntryRoleTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(EntryRoleTest, Chooses) {
  const EntryChoice choice = choose_entry_role(GetParam().args);
  EXPECT_EQ(choice.role, GetParam().role);
  EXPECT_EQ(choice.module, GetParam().module);
  EXPECT_EQ(choice.payload_path, GetParam().payload);
}

// A web role needs "--webview" as the very first argument, followed by a module and a payload;
// with less, the application starts and both strings stay empty. Further arguments are ignored.
// Module names are case-sensitive, and an unknown one still comes back with its payload, under a
// role of its own.
INSTANTIATE_TEST_SUITE_P(
    Args, EntryRoleTest,
    ::testing::Values(
        RoleCase{{}, EntryRole::application, "", ""},
        RoleCase{{"--webview"}, EntryRole::application, "", ""},
        RoleCase{{"--webview", "hand_replayer_web"}, EntryRole::application, "", ""},
        RoleCase{{"--webview", "hand_replayer_web", "/tmp/p.json"},
                 EntryRole::web_window,
                 "hand_replayer_web",
                 "/tmp/p.json"},
        RoleCase{{"--webview", "hand_list_web", "/tmp/p.json", "more", "args"},
                 EntryRole::web_window,
                 "hand_list_web",
                 "/tmp/p.json"},
        RoleCase{{"--webview", "gto_range_grid_web", "p"},
                 EntryRole::web_window,
                 "gto_range_grid_web",
                 "p"},
        RoleCase{{"--webview", "settings", "p"}, EntryRole::unknown_web_module, "settings", "p"},
        RoleCase{{"--webview", "Hand_List_Web", "p"},
                 EntryRole::unknown_web_module,
                 "Hand_List_Web",
                 "p"},
        RoleCase{{"--webviews", "hand_list_web", "p"}, EntryRole::application, "", ""},
        RoleCase{{"x", "--webview", "hand_list_web", "p"}, EntryRole::application, "", ""}));

}  // namespace
}  // namespace quillrake::config
