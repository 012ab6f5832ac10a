// Linked into the test executables: a programming error stops a test run in every build type,
// also the default one with NDEBUG, where the release binary logs it and carries on.
#include "engine/check.h"

namespace {

const bool kFatal = (engine::SetChecksFatal(true), true);

}  // namespace
