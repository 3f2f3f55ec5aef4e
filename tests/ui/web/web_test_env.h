#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillrake::test {

/// Sets an environment variable for the life of the object and then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~ScopedEnv() {
    if (old_) {
      qputenv(name_, *old_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

/// A temporary folder made the process's temporary folder (TMPDIR) while the object lives.
class ScopedTempFolder {
 public:
  ScopedTempFolder() : env_("TMPDIR", dir_.path().toStdString()) {}
  std::filesystem::path path() const { return dir_.path().toStdString(); }

  /// Names of the files in the folder whose names start with `prefix`, sorted.
  std::vector<std::string> files(const std::string& prefix = "") const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  QTemporaryDir dir_;
  ScopedEnv env_;
};

}  // namespace quillrake::test
