#pragma once

#include <zip.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The libzip plumbing the backup and the support bundle share. Internal to the database library.
namespace quillrake::database::zip_archive {

struct Discard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
/// An open archive; dropping it discards what was not closed.
using Archive = std::unique_ptr<zip_t, Discard>;

/// Opens `path` with libzip's `flags`; throws std::runtime_error "path: reason".
Archive open(const std::filesystem::path& path, int flags);

/// Adds `source` as `name`, deflated at `level` (0: libzip's default). Takes `source` over, also
/// when it fails; a null `source` (a failed zip_source_*) throws the archive's error.
void add_member(zip_t* archive, const std::string& name, zip_source_t* source,
                zip_uint32_t level = 0);

/// Writes a new archive at `dest`: `fill` adds the members to `dest` + ".partial", which is
/// closed and then moved over `dest` in one step, so a failure never leaves half an archive
/// (nor the partial file) behind.
void write_whole(const std::filesystem::path& dest, const std::function<void(zip_t*)>& fill);

}  // namespace quillrake::database::zip_archive
