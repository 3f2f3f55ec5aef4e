// The installer download against a bare read. `update_download_bench --mib M [--rounds N]` serves
// M MiB from a local HTTPS server (the update tests' server, with a throwaway CA that openssl
// makes) and, in turns, reads the body with the download's own HTTPS client and does nothing
// with it (the baseline), then runs download_installer on it: the same client, plus the SHA-256,
// the file writes and the checks. Each gets the best of N rounds (5 unless given), the two taking
// turns going first. The last line is JSON: {"mib", "bare_mib_per_s", "download_mib_per_s",
// "ratio", "peak_rss_mb"}.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "base/json_writer.h"
#include "base/rounding.h"
#include "local_https_server.h"
#include "ui/dialogs/installer_download.h"
#include "ui/dialogs/update_fetch.h"

namespace {

using namespace quillrake;
using Clock = std::chrono::steady_clock;

// The body's bytes at any offset: a fixed sequence, so both reads see the same body without
// either holding it.
std::uint64_t word_at(std::uint64_t index) {
  std::uint64_t z = index * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

char byte_at(std::uint64_t at) { return static_cast<char>(word_at(at / 8) >> (8 * (at % 8))); }

// Whole words at a time, so the server outpaces any client.
void fill(qint64 offset, char* out, qint64 length) {
  qint64 i = 0;
  for (; i < length && (offset + i) % 8 != 0; ++i)
    out[i] = byte_at(static_cast<std::uint64_t>(offset + i));
  for (; i + 8 <= length; i += 8) {
    const std::uint64_t w = word_at(static_cast<std::uint64_t>(offset + i) / 8);
    for (int k = 0; k < 8; ++k) out[i + k] = static_cast<char>(w >> (8 * k));
  }
  for (; i < length; ++i) out[i] = byte_at(static_cast<std::uint64_t>(offset + i));
}

std::string body_sha256(qint64 size) {
  ui::dialogs::detail::Sha256 digest;
  std::string piece(1 << 20, '\0');
  for (qint64 at = 0; at < size; at += static_cast<qint64>(piece.size())) {
    const qint64 n = std::min<qint64>(static_cast<qint64>(piece.size()), size - at);
    fill(at, piece.data(), n);
    digest.add(piece.data(), static_cast<size_t>(n));
  }
  return digest.hex();
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int mib = 25;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mib" && i + 1 < argc) {
      mib = std::atoi(argv[++i]);
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: update_download_bench [--mib M] [--rounds N]\n";
      return 2;
    }
  }
  if (mib <= 0 || rounds <= 0) {
    std::cerr << "update_download_bench: --mib and --rounds take positive numbers\n";
    return 2;
  }
  QCoreApplication app(argc, argv);

  // The update folder goes in a temporary folder of its own.
  QTemporaryDir temp;
  if (!temp.isValid()) return 1;
  setenv("TMPDIR", temp.path().toStdString().c_str(), 1);

  const test::TestCertificates& certs = test::test_certificates();
  if (!certs.ok()) {
    std::cerr << "update_download_bench: " << certs.error.toStdString() << "\n";
    return 1;
  }
  const qint64 size = static_cast<qint64>(mib) << 20;
  test::LocalHttpsServer server;
  server.route("/Quillrake-Setup-bench.exe", test::HttpResponse::generated(size, fill));
  ui::dialogs::UpdateSite site;
  site.allowed_hosts = {"localhost"};
  site.web_domain = "quillrake.invalid";
  site.ca_certificates = {certs.ca};
  ui::dialogs::set_update_site_for_testing(site);
  const std::string url = server.url(QStringLiteral("/Quillrake-Setup-bench.exe")).toStdString();
  const std::string sha = body_sha256(size);

  double best_bare = 1e300;
  double best_download = 1e300;
  const auto bare_read = [&] {
    qint64 seen = 0;
    ui::dialogs::detail::GetRequest bare;
    bare.url = QUrl(QString::fromStdString(url));
    bare.timeout = 20.0;
    bare.on_chunk = [&seen](QByteArrayView chunk) { seen += chunk.size(); };
    const Clock::time_point start = Clock::now();
    ui::dialogs::detail::https_get(bare);
    best_bare = std::min(best_bare, seconds_since(start));
    if (seen != size)
      throw std::runtime_error("the bare read got " + std::to_string(seen) + " bytes");
  };
  const auto download = [&] {
    const Clock::time_point start = Clock::now();
    const std::filesystem::path path = ui::dialogs::download_installer(url, "bench", sha, size);
    best_download = std::min(best_download, seconds_since(start));
    std::filesystem::remove(path);
  };
  try {
    // The two take turns going first, so neither always meets a fresh server.
    for (int round = 0; round < rounds; ++round) {
      if (round % 2 == 0) {
        bare_read();
        download();
      } else {
        download();
        bare_read();
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "update_download_bench: " << e.what() << "\n";
    return 1;
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double bare_rate = mib / best_bare;
  const double download_rate = mib / best_download;
  base::Json out = base::Json::object();
  out["mib"] = mib;
  out["bare_mib_per_s"] = base::round_to(bare_rate, 1);
  out["download_mib_per_s"] = base::round_to(download_rate, 1);
  out["ratio"] = base::round_to(download_rate / bare_rate, 3);
  out["peak_rss_mb"] = base::round_to(static_cast<double>(usage.ru_maxrss) / 1024.0, 1);
  std::cout << base::write_json(out, base::JSON_DATABASE) << std::endl;
  return 0;
}
