// Writes the text-metrics tables of the Qt hand-list table's font, headed by how they were
// made. Run from the source tree:
//   build/dev/tools/text_metrics/text_metrics --output src/core/display/text_metrics.txt
// Without --output the tables go to standard output.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "core/display/text_metrics.h"
#include "ui/web/text_metrics_measure.h"

int main(int argc, char** argv) {
  std::string output;
  std::string command = "tools/text_metrics";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
      command += " --output " + output;
    } else {
      std::fprintf(stderr, "usage: text_metrics [--output FILE]\n");
      return 2;
    }
  }
  // The tables are Qt's own measurements; no screen is needed for them.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  try {
    const auto metrics = quillrake::ui::web::measure_text_metrics(command);
    const std::string text = quillrake::core::display::format_metrics_file(metrics);
    if (output.empty()) {
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
      std::ofstream file(output, std::ios::binary | std::ios::trunc);
      file << text;
      if (!file) throw std::runtime_error("cannot write " + output);
    }
    std::fprintf(stderr, "%zu advances, %zu kerning pairs\n", metrics.advances.size(),
                 metrics.kerning.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "text_metrics: %s\n", e.what());
    return 1;
  }
  return 0;
}
