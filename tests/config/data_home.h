#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "config/paths.h"

namespace quillrake::test {

/// Points the per-user data folder at a fresh temporary folder for each test, so nothing
/// touches the real home; child processes inherit it through XDG_DATA_HOME.
class DataHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    setenv("XDG_DATA_HOME", home_.path().toStdString().c_str(), 1);
    config::detail::reset_fixed_profile_dir();
  }
  void TearDown() override {
    if (saved_) {
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    config::detail::reset_fixed_profile_dir();
  }
  std::filesystem::path home() const { return home_.path().toStdString(); }
  std::filesystem::path data() const { return home() / "ZUVadiz"; }

 private:
  QTemporaryDir home_;
  std::optional<std::string> saved_;
};

}  // namespace quillrake::test
