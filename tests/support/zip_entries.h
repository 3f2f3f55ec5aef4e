#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillrake::test {

/// One member of a zip archive as stored.
struct ZipEntry {
  std::string name;
  std::string bytes;
  std::int32_t method = 0;  ///< ZIP_CM_DEFLATE, ZIP_CM_STORE, ...
};

/// Every member of an archive, in archive order; throws when it cannot be read. Link libzip.
inline std::vector<ZipEntry> read_zip_entries(const std::filesystem::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) throw std::runtime_error("cannot open " + path.string());
  std::vector<ZipEntry> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_index(archive, index, 0, &st);
    ZipEntry entry{st.name, std::string(st.size, '\0'), st.comp_method};
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    const zip_int64_t got = file ? zip_fread(file, entry.bytes.data(), st.size) : -1;
    if (file) zip_fclose(file);
    if (got != static_cast<zip_int64_t>(st.size)) {
      zip_discard(archive);
      throw std::runtime_error("cannot read " + entry.name);
    }
    out.push_back(std::move(entry));
  }
  zip_discard(archive);
  return out;
}

}  // namespace quillrake::test
