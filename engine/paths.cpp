#include "engine/paths.h"

namespace engine {
std::string WriteFileAtomic(const std::filesystem::path&, std::string_view) { return "not implemented"; }
std::string SyncFolder(const std::filesystem::path&) { return {}; }
}  // namespace engine
