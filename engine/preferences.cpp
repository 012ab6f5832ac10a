#include "engine/preferences.h"

namespace engine {
PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {}
bool PreferenceStore::HasKey(const std::string& key) const { return values_.count(key) > 0; }
int PreferenceStore::GetInt(const std::string&, int fallback) const { return fallback; }
std::string PreferenceStore::GetString(const std::string&, const std::string& fallback) const {
    return fallback;
}
bool PreferenceStore::SetInt(const std::string& key, int value) { values_[key] = value; return true; }
bool PreferenceStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    return true;
}
bool PreferenceStore::DeleteKey(const std::string& key) { return values_.erase(key) > 0; }
std::string PreferenceStore::Describe(const std::string&) const { return {}; }
bool PreferenceStore::Persist() { return true; }
}  // namespace engine
