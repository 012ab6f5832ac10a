#include "engine/preferences.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/log.h"
#include "engine/paths.h"

namespace engine {

namespace {

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Parses the file's text; returns what is wrong with it, empty when fine.
std::string Parse(const std::string& text,
                  std::map<std::string, std::variant<int, std::string>>& out) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return "it is not valid JSON";
    if (!json.is_object()) return "it is not a JSON object";
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) {
            out[key] = value.get<std::string>();
        } else if (value.is_number_unsigned() &&
                   value.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
            // Read unsigned first: 2^64-1 read as a signed value would pass as -1.
            out[key] = static_cast<int>(value.get<unsigned long long>());
        } else if (value.is_number_integer() && !value.is_number_unsigned() &&
                   value.get<long long>() >= std::numeric_limits<int>::min() &&
                   value.get<long long>() <= std::numeric_limits<int>::max()) {
            out[key] = value.get<int>();
        } else {
            return "the value of \"" + key + "\" is neither a string nor a 32-bit integer";
        }
    }
    return {};
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file_(std::move(file)) {
    // Writes end within their call, so none of this process's is under way here: every temporary
    // beside the file is a dead writer's, bar those of other running instances.
    const auto sweep = RemoveFilesLeftBeside(file_, "tmp");
    for (const auto& path : sweep.removed)
        LogInfo("Removed " + path.string() + ", a preference write left unfinished by a process that ended");
    for (const auto& error : sweep.errors) LogWarning("A leftover preference write stays: " + error);
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::string problem;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        problem = "it cannot be opened";
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) problem = "it cannot be read";
        else problem = Parse(text.str(), values_);
    }
    if (problem.empty()) return;
    values_.clear();
    // Moved aside, not deleted: whatever it held can still be recovered by hand.
    auto aside = file_;
    aside += ".corrupt-" + Timestamp();
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
        aside = file_;
        aside += ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, ec);
    LogError("Preference file " + file_.string() + " is unreadable (" + problem + "); " +
             (ec ? "it could not be moved aside (" + ec.message() + ")"
                 : "moved aside to " + aside.string()) +
             "; starting with empty preferences");
}

bool PreferenceStore::HasKey(const std::string& key) const { return values_.contains(key); }

int PreferenceStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

bool PreferenceStore::SetInt(const std::string& key, int value) {
    values_[key] = value;
    return Persist();
}

bool PreferenceStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    return Persist();
}

bool PreferenceStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return true;
    return Persist();
}

std::string PreferenceStore::Describe(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    if (auto* v = std::get_if<int>(&it->second)) return std::to_string(*v);
    return std::get<std::string>(it->second);
}

bool PreferenceStore::Persist() {
    if (file_.empty()) return true;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values_)
        std::visit([&, &k = key](const auto& v) { json[k] = v; }, value);
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    // Invalid UTF-8 in a value is replaced rather than failing the whole write.
    const std::string error =
        WriteFileAtomic(file_, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    if (error.empty()) return true;
    LogError("Preferences could not be saved to " + file_.string() + ": " + error);
    return false;
}

}  // namespace engine
