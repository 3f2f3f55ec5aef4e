#pragma once

#include <clocale>
#include <string>

namespace quillrake::test {

/// Switches the C library to a decimal-comma locale for its lifetime, as Qt does at start-up on
/// a German desktop; the locale before comes back afterwards. `active()` tells whether the
/// switch took effect (the locale must be installed: scripts/install-deps.sh generates it).
class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
              std::string(std::localeconv()->decimal_point) == ",";
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

/// Switches the C library to the "C" locale for its lifetime.
class CLocale {
 public:
  CLocale() : saved_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;
  ~CLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

}  // namespace quillrake::test
