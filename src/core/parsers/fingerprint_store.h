#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// The scanner only reads which files were imported in full; the caller records new ones after
// the hands are stored. The hand database implements this over its imported_files table.
namespace quillrake::core::parsers {

/// A file's identity for the incremental scan: the path text as the scan built it (configured
/// folder, then the path below it), modification time in seconds (floating point, as the file
/// system reports it) and size in bytes. Unchanged means both values equal the stored ones
/// exactly.
struct FileFingerprint {
  std::string path;
  double mtime = 0.0;
  long long size = 0;
  bool operator==(const FileFingerprint&) const = default;
};

/// Path text -> (modification time in seconds, size in bytes) of every file imported in full.
using KnownFingerprints = std::map<std::string, std::pair<double, long long>>;

/// Where the fingerprints of imported files are kept.
class FingerprintStore {
 public:
  virtual ~FingerprintStore() = default;
  /// Every recorded fingerprint, read in one go; empty when nothing was imported yet.
  virtual KnownFingerprints get_file_fingerprints() = 0;
  /// Records each fingerprint, replacing an earlier one of the same path.
  virtual void mark_files_imported(const std::vector<FileFingerprint>& fingerprints) = 0;
};

/// A FingerprintStore kept in memory (tests, tools). Counts its reads so a caller can check
/// that a scan asks once.
class InMemoryFingerprintStore : public FingerprintStore {
 public:
  KnownFingerprints get_file_fingerprints() override {
    ++reads_;
    return known_;
  }
  void mark_files_imported(const std::vector<FileFingerprint>& fingerprints) override {
    for (const auto& f : fingerprints) known_[f.path] = {f.mtime, f.size};
  }
  int reads() const { return reads_; }
  const KnownFingerprints& known() const { return known_; }

 private:
  KnownFingerprints known_;
  int reads_ = 0;
};

}  // namespace quillrake::core::parsers
