// Writes the hand evaluator's tables as a C++ source file of constant data:
// `eval_tables_gen OUTPUT.cpp`. Run by the build; the program links what it writes.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "core/analysis/eval_tables_build.h"

namespace {

using namespace quillrake::core::analysis;

template <typename Array>
void write_numbers(std::ofstream& out, const Array& values) {
  // The outer brace opens the array object and the inner one its elements. The comma after the
  // last number is legal in a C++ initializer list.
  out << "{{";
  size_t column = 0;
  for (const auto v : values) {
    // The cast makes an element of any integer width print as a number, where an 8-bit one would
    // come out as a character.
    out << static_cast<unsigned long long>(v) << ',';
    if (++column % 24 == 0) out << '\n';
  }
  out << "}}";
}

// The initializer is positional, so displacement must come before value, as in the struct it
// fills.
template <typename Hash>
void write_hash(std::ofstream& out, const Hash& hash) {
  out << "{";
  write_numbers(out, hash.displacement);
  out << ",\n";
  write_numbers(out, hash.value);
  out << "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: eval_tables_gen OUTPUT.cpp\n");
    return 2;
  }
  try {
    // The tables are built before the output is opened, so a failed build leaves an existing file
    // untouched.
    const detail::EvalTables t = build_eval_tables();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Written by eval_tables_gen during the build: the hand evaluator's tables.\n"
           "#include \"core/analysis/hand_evaluator.h\"\n\n"
           "namespace quillrake::core::analysis::detail {\n"
           "constinit const EvalTables TABLES = {\n";
    write_hash(out, t.any_count);
    out << ",\n";
    write_hash(out, t.seven);
    out << ",\n";
    write_numbers(out, t.flush_value);
    out << ",\n{{";
    // Entry 0 is never filled by the builder, as hand values start at 1. Only the first size
    // values are written, so a nine-high straight becomes HandRank{4,9}.
    for (const HandRank& r : t.rank_of) {
      out << "HandRank{";
      for (int i = 0; i < r.size; ++i) out << (i ? "," : "") << r.values[static_cast<size_t>(i)];
      out << "},\n";
    }
    out << "}}};\n}  // namespace quillrake::core::analysis::detail\n";
    // Closing flushes the buffer, so a write error that shows up only then is still caught by the
    // check below.
    out.close();
    if (!out) {
      std::fprintf(stderr, "eval_tables_gen: cannot write %s\n", argv[1]);
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "eval_tables_gen: %s\n", e.what());
    return 1;
  }
}
