/*
 * Checks on which thread a Disposer frees the objects handed to it. Each Probe writes the id of
 * the thread that runs its destructor into a list the fixture guards with a mutex. The tests close
 * the Disposer's scope before the final count, since its end is what guarantees that the queued
 * probes are gone.
 */
#include "database/disposer.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillrake::database {
namespace {

// Records the thread that frees it; one can be told to hold the freeing thread until released.
struct Probe {
  Probe(std::mutex* m, std::vector<std::thread::id>* ids, std::promise<void>* s = nullptr,
        std::shared_future<void> r = {})
      : mutex(m), freed_on(ids), started(s), release(std::move(r)) {}
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  std::mutex* mutex;
  std::vector<std::thread::id>* freed_on;
  std::promise<void>* started;
  std::shared_future<void> release;
  ~Probe() {
    if (started) {
      started->set_value();
      release.wait();
    }
    // Taken only after the wait above: a held probe that kept the mutex would block freed_on() and
    // the probe freed on the test's thread, and the test would hang.
    std::lock_guard lock(*mutex);
    freed_on->push_back(std::this_thread::get_id());
  }
};

class DisposerTest : public ::testing::Test {
 protected:
  std::shared_ptr<const void> probe() { return std::make_shared<Probe>(&mutex_, &freed_on_); }
  std::vector<std::thread::id> freed_on() {
    std::lock_guard lock(mutex_);
    return freed_on_;
  }

  std::mutex mutex_;
  std::vector<std::thread::id> freed_on_;
};

TEST_F(DisposerTest, FreesOnItsOwnThreadAndEverythingBeforeItGoes) {
  {
    Disposer disposer;
    for (int i = 0; i < 50; ++i) disposer.dispose(probe());
    disposer.dispose(nullptr);
  }
  const std::vector<std::thread::id> ids = freed_on();
  ASSERT_EQ(ids.size(), 50u);
  for (const auto& id : ids) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(DisposerTest, ABoundedOneFreesOnTheCallerWhenItFallsBehind) {
  std::promise<void> started;
  std::promise<void> release;
  {
    Disposer disposer(2);
    // The first probe holds the disposer's thread inside its destructor.
    disposer.dispose(
        std::make_shared<Probe>(&mutex_, &freed_on_, &started, release.get_future().share()));
    // Until the first probe is being freed it could still fill one of the two waiting places, and
    // the counts below would vary.
    started.get_future().wait();
    disposer.dispose(probe());
    disposer.dispose(probe());
    EXPECT_TRUE(freed_on().empty());  // two wait, none freed yet
    disposer.dispose(probe());        // a third would wait: freed right here
    ASSERT_EQ(freed_on().size(), 1u);
    EXPECT_EQ(freed_on()[0], std::this_thread::get_id());
    release.set_value();
  }
  const std::vector<std::thread::id> ids = freed_on();
  ASSERT_EQ(ids.size(), 4u);
  // Starts at 1 because entry 0 is the probe freed on the caller.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], std::this_thread::get_id()) << i;
}

}  // namespace
}  // namespace quillrake::database
