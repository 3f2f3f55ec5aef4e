#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "config/data_home.h"
#include "config/settings.h"
#include "ui/dialogs/restart_app.h"
#include "ui/kit/queued_asker.h"

/// Test failures show QString values as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace quillrake::test {

/// A fresh data folder, a test asker that answers from its queue, and a restart that is only
/// counted. Every question must have been answered and every answer used.
class DialogTest : public DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    asker = std::make_unique<ui::kit::QueuedAsker>();
    ui::dialogs::set_restart_hook(
        [this](const QString&, const QStringList& args) { restarts.push_back(args); });
  }
  void TearDown() override {
    ui::dialogs::set_restart_hook({});
    EXPECT_TRUE(asker->problems().isEmpty()) << asker->problems().join("; ").toStdString();
    EXPECT_EQ(asker->pending(), 0);
    asker.reset();
    DataHomeTest::TearDown();
  }
  /// The titles and texts of the message boxes shown, in order.
  QStringList box_texts() const {
    QStringList out;
    for (const ui::kit::Asked& a : asker->asked()) {
      if (a.kind == ui::kit::Asked::Kind::message) out << a.title() + ": " + a.message.text;
    }
    return out;
  }
  /// The settings file, which the settings store only ever replaces whole.
  std::filesystem::path settings_file() const { return config::settings_path(); }

  std::unique_ptr<ui::kit::QueuedAsker> asker;
  std::vector<QStringList> restarts;
};

}  // namespace quillrake::test
