#pragma once

#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "test_paths.h"
#include "ui/web/web_test_env.h"
#include "ui/web/web_window_launch.h"

// Web windows the code under test launches, started as the launch probe instead of the program:
// the probe writes its arguments, and the payload file they name is read back.
namespace quillrake::test {

class LaunchRecorder {
 public:
  LaunchRecorder() : probe_out_("QUILLRAKE_PROBE_OUT", out_path().string()) {
    ui::web::set_launch_executable(LAUNCH_PROBE);
  }
  ~LaunchRecorder() { ui::web::set_launch_executable({}); }
  LaunchRecorder(const LaunchRecorder&) = delete;
  LaunchRecorder& operator=(const LaunchRecorder&) = delete;

  /// The payload of the launch that was made since the last call, once the probe has run; none
  /// when no probe reported within the limit.
  std::optional<base::Json> next_payload(int limit_ms = 30000) {
    const std::filesystem::path out = out_path();
    if (!QTest::qWaitFor([&] { return std::filesystem::exists(out); }, limit_ms)) return {};
    const std::string args = read_file(out);
    std::filesystem::remove(out);
    // "--webview", the module, the payload file: one a line.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = args.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(args.substr(start, end - start));
    if (lines.size() != 3) return {};
    module_ = lines[1];
    return base::read_json(read_file(lines[2]));
  }
  /// The module of the last payload read.
  const std::string& module() const { return module_; }
  /// Whether no launch was made.
  bool none_launched() const { return !std::filesystem::exists(out_path()); }

 private:
  std::filesystem::path out_path() const { return tmp_.path() / "probe_args.txt"; }

  ScopedTempFolder tmp_;
  ScopedEnv probe_out_;
  std::string module_;
};

}  // namespace quillrake::test
