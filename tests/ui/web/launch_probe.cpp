// Stands in for the program in the launch tests: writes its arguments, one per line, to the file
// named by QUILLRAKE_PROBE_OUT (through a temporary name, so a reader never sees half of it).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("QUILLRAKE_PROBE_OUT");
  if (out == nullptr) return 2;
  const std::string partial = std::string(out) + ".partial";
  {
    std::ofstream file(partial, std::ios::binary);
    for (int i = 1; i < argc; ++i) file << argv[i] << '\n';
  }
  return std::rename(partial.c_str(), out) == 0 ? 0 : 1;
}
