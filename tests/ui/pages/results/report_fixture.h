#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "config/paths.h"
#include "database/query_fixture.h"
#include "ui/kit/activity.h"

namespace quillrake::test {

/// A database filled hand by hand on chosen days, with the per-user data folder (the settings
/// the pages store) in a temporary folder of each test's own.
class ReportFixture : public QueryFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_home_ = old;
    setenv("XDG_DATA_HOME", home_.path().toStdString().c_str(), 1);
    config::detail::reset_fixed_profile_dir();
  }
  void TearDown() override {
    // A dialog closed before its load ended leaves the worker running on the database: it
    // must end before the database goes with the fixture.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
          return ui::kit::activity().count() == 0 && ui::kit::analysis_activity().count() == 0;
        },
        30000));
    if (saved_home_) {
      setenv("XDG_DATA_HOME", saved_home_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    config::detail::reset_fixed_profile_dir();
  }

  /// `n` of the hero's hands on `day` ("YYYY-MM-DD"), a second apart from 10:00, each a VPIP
  /// opportunity and the first `vpip` of them played, each winning `bb_each` big blinds of 1.
  void hands_on(const std::string& day, int n, int vpip, double bb_each = 0.0,
                const std::string& type = "cash") {
    for (int i = 0; i < n; ++i) {
      char at[32];
      std::snprintf(at, sizeof at, "%sT10:%02d:%02d", day.c_str(), i / 60 % 60, i % 60);
      const bool cash = type == "cash";
      stats_row("h" + std::to_string(next_id_++), "Hero", at,
                {{"session_type", text(type)},
                 {"vpip_pfr_opp", flag(1)},
                 {"vpip", flag(i < vpip ? 1 : 0)},
                 {"big_blind", num(1.0)},
                 {"profit", cash ? num(bb_each) : null()}});
    }
    db_.conn.commit();
  }

 private:
  QTemporaryDir home_;
  std::optional<std::string> saved_home_;
  int next_id_ = 0;
};

}  // namespace quillrake::test
