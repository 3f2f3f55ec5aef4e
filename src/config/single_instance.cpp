#include "config/single_instance.h"

#include <QLockFile>
#include <QString>
#include <memory>
#include <string>

#include "config/paths.h"

namespace quillrake::config {

namespace {
std::unique_ptr<QLockFile> _held_lock;
}  // namespace

QLockFile* acquire_single_instance_lock() {
  if (_held_lock) return nullptr;
  const auto path = app_data_dir() / (std::string(INSTANCE_KEY) + ".lock");
  auto lock = std::make_unique<QLockFile>(QString::fromStdString(path.string()));
  // The holder runs for hours: only a dead holder makes the lock stale, never its age.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return nullptr;
  _held_lock = std::move(lock);
  return _held_lock.get();
}

void release_held_lock() { _held_lock.reset(); }

}  // namespace quillrake::config
