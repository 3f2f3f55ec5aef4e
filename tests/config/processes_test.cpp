// Behaviour that needs a second process: the single-instance lock and concurrent setters.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <csignal>
#include <set>

#include "config/settings.h"
#include "config/single_instance.h"
#include "data_home.h"

namespace quillrake::config {
namespace {

using quillrake::test::DataHomeTest;

// Path of the helper program, set by the build through a macro.
const QString HELPER = QStringLiteral(QUILLRAKE_CONFIG_HELPER);

// Returns 0 if the other process got the lock, 3 if it was refused and -1 if it didn't finish in
// time. The helper exits at once, so a lock it gets doesn't stay held.
int try_lock_in_other_process() {
  QProcess tryer;
  tryer.start(HELPER, {QStringLiteral("try-lock")});
  if (!tryer.waitForFinished(20000)) return -1;
  return tryer.exitCode();
}

class InstanceLockTest : public DataHomeTest {
 protected:
  // Releases the lock while the environment still points at this test's folder.
  void TearDown() override {
    release_held_lock();
    DataHomeTest::TearDown();
  }
};

TEST_F(InstanceLockTest, HeldLockRefusesOthersUntilReleased) {
  ASSERT_NE(acquire_single_instance_lock(), nullptr);
  // The lock isn't re-entrant: even the process that holds it is refused a second time.
  EXPECT_EQ(acquire_single_instance_lock(), nullptr);
  EXPECT_EQ(try_lock_in_other_process(), 3);
  release_held_lock();
  release_held_lock();  // a second release does nothing
  EXPECT_EQ(try_lock_in_other_process(), 0);
  EXPECT_NE(acquire_single_instance_lock(), nullptr);
}

TEST_F(InstanceLockTest, LockOfAKilledProcessIsTakenOver) {
  QProcess holder;
  holder.start(HELPER, {QStringLiteral("hold-lock")});
  ASSERT_TRUE(holder.waitForStarted(20000));
  // Waits for the helper's first line, which tells that its attempt is over; starting the process
  // alone doesn't show that. The wait also ends early if the helper exits.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 20000));
  ASSERT_EQ(holder.readLine().trimmed().toStdString(), "held");

  EXPECT_EQ(try_lock_in_other_process(), 3);
  EXPECT_EQ(acquire_single_instance_lock(), nullptr);

  ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
  // SIGKILL leaves the holder no chance to clean up, and waiting for its end makes sure it is gone
  // before the next attempt.
  ASSERT_TRUE(holder.waitForFinished(20000));
  EXPECT_EQ(try_lock_in_other_process(), 0);
  EXPECT_NE(acquire_single_instance_lock(), nullptr);
}

class ConcurrentSettingsTest : public DataHomeTest {};

TEST_F(ConcurrentSettingsTest, TwoProcessesWritingDifferentKeysLoseNoWrite) {
  constexpr int WRITES = 60;
  QProcess a;
  QProcess b;
  a.start(HELPER, {QStringLiteral("hammer"), QStringLiteral("a"), QString::number(WRITES)});
  // Started without waiting for the first process, so that their writes can overlap.
  b.start(HELPER, {QStringLiteral("hammer"), QStringLiteral("b"), QString::number(WRITES)});
  ASSERT_TRUE(a.waitForFinished(120000));
  ASSERT_TRUE(b.waitForFinished(120000));
  ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
  ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

  // Each process counts up from 1, so its last write leaves its key at 60.
  EXPECT_EQ(get_trend_interval_days(), WRITES);
  EXPECT_EQ(get_population_exploit_min_sample(), WRITES);
  const StringList aliases = get_hero_aliases();
  const std::set<std::string> stored(aliases.begin(), aliases.end());
  // Both processes extend the same alias list, so a save based on an old copy would drop the
  // other's entries. The set removes duplicates, so 120 means that many different aliases
  // survived.
  EXPECT_EQ(stored.size(), 2u * WRITES);
  for (int i = 1; i <= WRITES; ++i) {
    EXPECT_TRUE(stored.count("a-" + std::to_string(i))) << i;
    EXPECT_TRUE(stored.count("b-" + std::to_string(i))) << i;
  }
}

}  // namespace
}  // namespace quillrake::config
