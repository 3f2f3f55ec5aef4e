/*
 * Tests the relaunch twice: for real, through a helper program that restarts itself and logs each
 * run as a line of JSON, and in-process, through a hook that receives the program and arguments.
 * The real case reads everything from the log, because the second run is not a child of this
 * process.
 */
#include "ui/dialogs/restart_app.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <vector>

#include "config/data_home.h"

namespace quillrake::ui::dialogs {
namespace {

constexpr int LIMIT_MS = 20000;

class RestartAppTest : public test::DataHomeTest {
 protected:
  // Reads the file afresh on each call, as other processes append to it. A missing file means no
  // runs yet, and the empty piece after the last newline is skipped.
  std::vector<QJsonObject> runs() const {
    std::vector<QJsonObject> out;
    QFile f(log_path());
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
    }
    return out;
  }
  QString log_path() const { return QString::fromStdString((home() / "runs.jsonl").string()); }
};

// Signal 0 delivers nothing; kill only reports whether the process could be signalled.
bool process_alive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

TEST_F(RestartAppTest, RelaunchesOnceWithTheOriginalArgumentsAndTheLock) {
  const QStringList args = {QStringLiteral("--profile-test"), QStringLiteral("two words"),
                            QStringLiteral("-platform"), QStringLiteral("offscreen"),
                            QStringLiteral("é")};
  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUILLRAKE_RESTART_LOG"), log_path());
  // With the variable gone, a relaunch that lost "-platform offscreen" could not get it back from
  // the environment.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  first.setProcessEnvironment(env);
  // The relaunch inherits the streams; pipes this test closed would kill it on its first write.
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(QStringLiteral(QUILLRAKE_RESTART_HELPER), args);
  ASSERT_TRUE(first.waitForFinished(LIMIT_MS));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);

  // The first process can end before the second has logged, so its exit alone is not enough to
  // wait for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs().size() >= 2; }, LIMIT_MS)) << runs().size();
  const qint64 second_pid = runs()[1].value(QStringLiteral("pid")).toInteger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !process_alive(second_pid); }, LIMIT_MS));

  const std::vector<QJsonObject> seen = runs();
  ASSERT_EQ(seen.size(), 2u);
  QJsonArray expected;
  for (const QString& a : args) expected.append(a);
  EXPECT_EQ(seen[0].value(QStringLiteral("args")).toArray(), expected);
  // The first run's application took -platform offscreen out of its own list...
  EXPECT_FALSE(
      seen[0].value(QStringLiteral("qt_args")).toArray().contains(QStringLiteral("-platform")));
  // ...yet the relaunch got every argument as given, each once.
  EXPECT_EQ(seen[1].value(QStringLiteral("args")).toArray(), expected);
  EXPECT_TRUE(seen[0].value(QStringLiteral("lock")).toBool());
  EXPECT_TRUE(seen[1].value(QStringLiteral("lock")).toBool());
  EXPECT_NE(seen[0].value(QStringLiteral("pid")).toInteger(), second_pid);
}

TEST_F(RestartAppTest, AHookStandsInForTheRelaunch) {
  QString program;
  QStringList passed;
  int calls = 0;
  const char* argv[] = {"/opt/quillrake/bin/quillrake", "--one", "-style", "fusion"};
  // The count of 4 includes argv[0], which the hook does not get among the arguments.
  remember_command_line(4, argv);
  set_restart_hook([&](const QString& p, const QStringList& a) {
    program = p;
    passed = a;
    ++calls;
  });
  restart_app();
  // An empty function removes the hook, which refers to locals of this test.
  set_restart_hook({});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(passed, (QStringList{"--one", "-style", "fusion"}));
  // The running image, whatever argv[0] said.
  EXPECT_EQ(program, QCoreApplication::applicationFilePath());
}

}  // namespace
}  // namespace quillrake::ui::dialogs
