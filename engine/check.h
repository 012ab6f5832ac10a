// Programming errors: a mistake in calling our own code (never outside input, which gets a clear
// error and the app carries on). Debug builds and the test executables stop at the first one with
// its message, so it is fixed where it happens; a release build logs it and the caller carries on
// with its safe fallback, so a user never loses the app to it.
#pragma once

#include <string_view>

namespace engine {

// Whether a failed check stops the process. On by default without NDEBUG; the test executables
// turn it on in every build type (they link engine_fatal_checks).
bool ChecksAreFatal();
void SetChecksFatal(bool fatal);

// Returns ok. When ok is false: with fatal checks, prints "<file>:<line>: <message>" to stderr and
// aborts; otherwise logs the message as an error and returns false, so the caller takes its
// fallback:  if (!engine::Check(parent != this, "...")) return;
// (The caller's place comes from the compiler built-ins: clang 14, which builds the fuzz targets,
// has no std::source_location with this standard library.)
bool Check(bool ok, std::string_view message, const char* file = __builtin_FILE(),
           int line = __builtin_LINE());

}  // namespace engine
