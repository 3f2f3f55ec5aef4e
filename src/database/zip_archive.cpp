/*
 * Turns libzip's error returns into std::runtime_error and gives the open handle an owner. A write
 * opens a partial file, lets the caller fill it through add_member, closes it and only then
 * renames it.
 */
#include "database/zip_archive.h"

#include <stdexcept>
#include <system_error>

namespace quillrake::database::zip_archive {

namespace fs = std::filesystem;

Archive open(const fs::path& path, int flags) {
  int code = 0;
  zip_t* archive = zip_open(path.string().c_str(), flags, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(path.string() + ": " + message);
  }
  return Archive(archive);
}

void add_member(zip_t* archive, const std::string& name, zip_source_t* source, zip_uint32_t level) {
  if (!source) throw std::runtime_error(zip_strerror(archive));
  const zip_int64_t index =
      zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // libzip takes the source over only when the add succeeds, so it is freed here but not after
    // the later throw.
    zip_source_free(source);
    throw std::runtime_error(zip_strerror(archive));
  }
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, level) !=
      0) {
    throw std::runtime_error(zip_strerror(archive));
  }
}

void write_whole(const fs::path& dest, const std::function<void(zip_t*)>& fill) {
  fs::path partial = dest;
  partial += ".partial";
  try {
    Archive archive = open(partial, ZIP_CREATE | ZIP_TRUNCATE);
    fill(archive.get());
    // libzip reads the sources during zip_close, so the data behind them must outlive `fill`. A
    // failed close leaves the archive open for Archive to discard.
    if (zip_close(archive.get()) != 0) {
      throw std::runtime_error(dest.string() + ": " + zip_strerror(archive.get()));
    }
    (void)archive.release();  // closed
    fs::rename(partial, dest);
  } catch (...) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw;
  }
}

}  // namespace quillrake::database::zip_archive
