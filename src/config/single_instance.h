#pragma once

#include <string_view>

class QLockFile;

// Only one main program may run at a time, since two would share one profile database. The lock
// is a lock file in the per-user data folder; a lock left by a process that died (crash,
// kill -9) is detected as stale and taken over. Web-window processes never take it.
namespace quillrake::config {

/// The lock's name; the file is this name plus ".lock" in the per-user data folder.
inline constexpr std::string_view INSTANCE_KEY =
    "Quillrake-SingleInstance-8f6c6c8b-4c2e-4b9b-9b1e-6f4a9e7b1c1a";

/// Takes the lock for this process and returns it (owned here, held until release_held_lock or
/// the end of the process), or null when another instance holds it or it cannot be taken; a
/// second call while this process holds it also gives null.
QLockFile* acquire_single_instance_lock();

/// Frees the lock this process holds, if any, so a copy of the program it starts can take it.
/// Does nothing when none is held.
void release_held_lock();

}  // namespace quillrake::config
