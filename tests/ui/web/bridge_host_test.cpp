/*
 * Drives BridgeHost without a web view, invoking the endpoint's `call` by name and reading replies
 * from its `answered` signal, matched by call id. Methods run on worker threads, so a test has to
 * serve events until the reply arrives, and a method that needs the UI thread asks for it through
 * on_ui_thread. The tests also cover refused names, malformed arguments and finish() with a call
 * still running.
 */
#include "ui/web/bridge_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <stdexcept>

namespace quillrake::ui::web {
namespace {

// The host side alone: calls go in through the published endpoint as the web channel would
// deliver them, answers come out of its `answered` signal.
class BridgeHostCalls : public ::testing::Test {
 protected:
  BridgeHostCalls() {
    host_.add_method("echo", [](const base::Json& args) { return args; });
    host_.add_method("fail", [](const base::Json&) -> base::Json {
      throw std::runtime_error("boom <b> & \"x\"");
    });
    // Both pointers are written from the worker; the test reads them only after the answer has
    // arrived.
    host_.add_method("where", [this](const base::Json&) {
      worker_thread_ = QThread::currentThread();
      ui_thread_in_call_ = host_.on_ui_thread([] { return QThread::currentThread(); });
      return base::Json();
    });
  }

  // Calls `method` and waits for its answer: (ok, text).
  std::pair<bool, QString> call(int id, const QString& method, const QString& args) {
    QObject* endpoint = host_.endpoint();
    // The spy is connected before the call goes out, so even an immediate answer is recorded.
    QSignalSpy spy(endpoint, SIGNAL(answered(int, bool, QString)));
    QMetaObject::invokeMethod(endpoint, "call", Q_ARG(int, id), Q_ARG(QString, method),
                              Q_ARG(QString, args));
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 20000));
    // The expectation above does not end the function, so a timeout must return here before
    // takeFirst() meets an empty list.
    if (spy.count() == 0) return {false, QString()};
    const QList<QVariant> answer = spy.takeFirst();
    EXPECT_EQ(answer.at(0).toInt(), id);
    return {answer.at(1).toBool(), answer.at(2).toString()};
  }

  BridgeHost host_;
  QThread* worker_thread_ = nullptr;
  QThread* ui_thread_in_call_ = nullptr;
};

TEST_F(BridgeHostCalls, ResultComesBackAsPageJson) {
  const auto [ok, text] = call(7, "echo", R"([1, "a<b", {"k": null}, "é"])");
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, QString::fromUtf8(R"([1, "a\u003cb", {"k": null}, "é"])"));
}

TEST_F(BridgeHostCalls, ExceptionFailsTheCallWithItsMessage) {
  const auto [ok, text] = call(8, "fail", "[]");
  EXPECT_FALSE(ok);
  // Error text is not JSON and keeps its characters unescaped, unlike a result.
  EXPECT_EQ(text, QStringLiteral("boom <b> & \"x\""));
}

TEST_F(BridgeHostCalls, UnlistedAndPrivateNamesAreRefused) {
  host_.add_method("listed", [](const base::Json&) { return base::Json("reached"); });
  // `_listed` is one underscore away from a registered name, and `deleteLater` is a real slot of
  // each QObject that must not be reachable by name.
  for (const QString& name : {QStringLiteral("_listed"), QStringLiteral("missing"),
                              QStringLiteral("deleteLater"), QString()}) {
    const auto [ok, text] = call(9, name, "[]");
    EXPECT_FALSE(ok) << name.toStdString();
    EXPECT_EQ(text, QStringLiteral("no such host method: ") + name);
  }
}

TEST_F(BridgeHostCalls, ArgumentsThatAreNoListFail) {
  // The first text is valid JSON but an object, the second does not parse; both must be answered
  // as failures, not left unanswered.
  EXPECT_FALSE(call(10, "echo", R"({"a": 1})").first);
  EXPECT_FALSE(call(11, "echo", "not json").first);
}

TEST_F(BridgeHostCalls, MethodsRunOnAWorkerAndReachTheUiThreadOnRequest) {
  ASSERT_TRUE(call(12, "where", "[]").first);
  // A null pointer would also differ from the UI thread, so the next check alone would not prove
  // that the method ran.
  EXPECT_NE(worker_thread_, nullptr);
  EXPECT_NE(worker_thread_, QCoreApplication::instance()->thread());
  EXPECT_EQ(ui_thread_in_call_, QCoreApplication::instance()->thread());
}

TEST_F(BridgeHostCalls, FinishWaitsForACallBlockedOnTheUiThread) {
  std::atomic<bool> entered = false;
  std::atomic<bool> go = false;
  std::atomic<bool> ran_on_ui = false;
  host_.add_method("block", [&](const base::Json&) {
    entered = true;
    // The test thread sets `go` and goes straight into finish() without serving events, so
    // only finish() can run what this posts.
    while (!go) QThread::yieldCurrentThread();
    host_.on_ui_thread([&] { ran_on_ui = true; });
    return base::Json();
  });
  // Not sent through call(), which would wait for an answer that cannot come before `go` is set.
  QMetaObject::invokeMethod(host_.endpoint(), "call", Q_ARG(int, 1), Q_ARG(QString, "block"),
                            Q_ARG(QString, "[]"));
  // The method has to be running already, or finish() might find no call to wait for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 20000));
  go = true;
  host_.finish();
  EXPECT_TRUE(ran_on_ui);
  // Zero shows that finish() waited for the method to return, not just for its posted work.
  EXPECT_EQ(host_.running_calls(), 0);
}

TEST(BridgeHostMethods, NamesMustBeNewAndPublic) {
  BridgeHost host;
  auto none = [](const base::Json&) { return base::Json(); };
  host.add_method("b_method", none);
  host.add_method("a_method", none);
  EXPECT_THROW(host.add_method("_private", none), std::invalid_argument);
  EXPECT_THROW(host.add_method("", none), std::invalid_argument);
  EXPECT_THROW(host.add_method("a_method", none), std::invalid_argument);
  // Names come out sorted, not in order of adding, and the refused duplicate left no second entry.
  EXPECT_EQ(host.method_names(), (QStringList{"a_method", "b_method"}));
  EXPECT_EQ(host.endpoint()->property("methods").toStringList(),
            (QStringList{"a_method", "b_method"}));
}

}  // namespace
}  // namespace quillrake::ui::web
