#pragma once

#include <stdexcept>
#include <string>

namespace quillrake::base {

/// A value that cannot be read or is out of its allowed range. Carries only its message; every
/// format's parse error derives from it so callers can catch one type.
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quillrake::base
