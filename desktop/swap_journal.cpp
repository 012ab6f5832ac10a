#include "desktop/swap_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop/disk_advice.h"
#include "desktop/safe_path.h"
#include "desktop/zip_reader.h"
#include "engine/paths.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = ".maroway-journal.";
constexpr std::string_view kTemporary = ".tmp";

// Beside the first of its staging folders: a folder the import itself writes and lists, unlike
// the games folder, which may be writable only (mode 0300).
fs::path JournalPath(const std::vector<SwapJournal::Entry>& entries, const std::string& token) {
    return entries.front().target.parent_path() / (std::string(kPrefix) + token);
}

// Paths in the journal are percent-encoded beyond printable ASCII: folder names may hold any bytes
// (an old pack's folder made by another tool), and JSON strings only UTF-8.
std::string Encode(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '%') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

bool Decode(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        unsigned value = 0;
        for (std::size_t k = i + 1; k <= i + 2; ++k) {
            const char h = text[k];
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

void WriteDurably(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + std::string(kTemporary);
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw ImportError(WriteError(temporary, errno));
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            unlink(temporary.c_str());
            throw ImportError(WriteError(temporary, err));
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temporary.c_str());
        throw ImportError(WriteError(path, err));
    }
    if (const std::string error = engine::SyncFolder(path.parent_path()); !error.empty()) {
        throw ImportError("Could not flush \"" + path.parent_path().string() + "\": " + error +
                          ". The add-on was not installed; check the disk and try again.");
    }
}

// The journal's targets are relative to the games folder; one that would lead out of it is not ours.
bool Read(const fs::path& gamesDir, const fs::path& path, bool& undo,
          std::vector<SwapJournal::Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || json.is_discarded() || !json.is_object() || !json.contains("entries")) return false;
    try {
        undo = json.value("undo", false);
        for (const auto& item : json.at("entries")) {
            std::string bytes;
            if (!Decode(item.at("target").get<std::string>(), bytes)) return false;
            const fs::path relative = bytes;
            const fs::path target = gamesDir / relative;
            if (relative.empty() || relative.is_absolute() || !IsWithin(gamesDir, target))
                return false;
            entries.push_back(
                {target,
                 {item.at("dev").get<std::uint64_t>(), item.at("ino").get<std::uint64_t>()}});
        }
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

}  // namespace

bool SwapJournal::IsJournalName(const std::string& name) { return name.starts_with(kPrefix); }

void SwapJournal::Write(const fs::path& gamesDir, const std::string& token, bool undo,
                        const std::vector<Entry>& entries) {
    if (entries.empty()) return;
    nlohmann::json json{{"undo", undo}, {"entries", nlohmann::json::array()}};
    for (const auto& entry : entries) {
        json["entries"].push_back(
            {{"target", Encode(entry.target.lexically_relative(gamesDir).string())},
             {"dev", entry.staged.dev},
             {"ino", entry.staged.ino}});
    }
    WriteDurably(JournalPath(entries, token), json.dump(1));
}

void SwapJournal::Remove(const std::vector<Entry>& entries, const std::string& token) {
    // Not flushed: a journal that comes back after a crash finds its set finished and only tidies.
    if (entries.empty()) return;
    unlink(JournalPath(entries, token).c_str());
}

bool SwapJournal::Recognised(const std::vector<Entry>& entries, const std::string& token) {
    for (const auto& entry : entries) {
        FolderSwap::FolderId id;
        const bool target = FolderSwap::IdOf(entry.target, id) && id == entry.staged;
        const bool staging = FolderSwap::IdOf(FolderSwap::StagingPath(entry.target, token), id) &&
                             id == entry.staged;
        if (!target && !staging) return false;
    }
    return true;
}

bool SwapJournal::FinishAll(const std::vector<Entry>& entries, const std::string& token,
                            const Checkpoint& checkpoint) {
    bool all = true;
    for (const auto& entry : entries) {
        all = FolderSwap::Finish(entry.target, token, entry.staged) && all;
        if (checkpoint) checkpoint("settle");
    }
    return all;
}

bool SwapJournal::RevertAll(const std::vector<Entry>& entries, const std::string& token,
                            const Checkpoint& checkpoint) {
    bool all = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        all = FolderSwap::Revert(it->target, token, it->staged) && all;
        if (checkpoint) checkpoint("settle");
    }
    return all;
}

void SwapJournal::RemoveOldCopies(const std::vector<Entry>& entries, const std::string& token,
                                  LeftoverReport& report) {
    std::string warning;
    for (const auto& entry : entries) {
        for (const auto& copy : FolderSwap::OldCopies(entry.target, token, entry.staged)) {
            if (!FolderSwap::RemoveOldCopy(copy, warning)) report.warnings.push_back(warning);
        }
    }
}

namespace {

// The journals in `folders`. A temporary one is removed: its import had swapped nothing yet.
std::vector<fs::path> TakeJournals(const std::vector<fs::path>& folders) {
    std::error_code ec;
    std::vector<fs::path> journals;
    for (const auto& folder : folders) {
        for (const auto& item : fs::directory_iterator(folder, ec)) {
            const std::string name = item.path().filename().string();
            if (!SwapJournal::IsJournalName(name)) continue;
            if (name.ends_with(kTemporary)) {
                fs::remove(item.path(), ec);
            } else {
                journals.push_back(item.path());
            }
        }
    }
    return journals;
}

// Finishes the set the journal at `path` describes, or else undoes it, then removes the old copies
// and the journal; leaves it all alone (its token in `unsettled`) when it cannot.
void SettleJournal(const fs::path& gamesDir, const fs::path& path, std::set<std::string>& unsettled,
                   LeftoverReport& report, const SwapJournal::Checkpoint& checkpoint) {
    std::error_code ec;
    const std::string token = path.filename().string().substr(kPrefix.size());
    bool undo = false;
    std::vector<SwapJournal::Entry> entries;
    if (!Read(gamesDir, path, undo, entries)) {
        // Without its list the set cannot be settled as one; the leftovers are settled one by one.
        report.warnings.push_back("the record of an interrupted import, \"" + path.string() +
                                  "\", cannot be read; its packs were settled one by one");
        fs::remove(path, ec);
        return;
    }
    bool finished = false;
    if (!undo && !SwapJournal::Recognised(entries, token)) {
        // The folders are not the ones written down (the games folder was copied back from
        // elsewhere, or changed by hand): guessing could delete the only copy of a pack.
        unsettled.insert(token);
        report.warnings.push_back(
            "the interrupted import recorded in \"" + path.string() +
            "\" no longer matches the folders it names, so they are left as they are; "
            "check them and remove that file and the folders named .maroway-*." +
            token + ".* by hand");
        return;
    }
    if (!undo) {
        finished = SwapJournal::FinishAll(entries, token, checkpoint);
        if (!finished) {
            // From here on the set goes back, even if this pass is cut short.
            try {
                SwapJournal::Write(gamesDir, token, true, entries);
            } catch (const ImportError&) {
            }
        }
    }
    if (!finished && !SwapJournal::RevertAll(entries, token, checkpoint)) {
        unsettled.insert(token);
        report.warnings.push_back(
            "could not settle the interrupted import recorded in \"" + path.string() +
            "\"; its folders are left as they are and settling them is tried again at "
            "every import. Check the permissions of the games folder.");
        return;
    }
    for (const auto& entry : entries) engine::SyncFolder(entry.target.parent_path());
    std::string targets;
    for (const auto& entry : entries)
        targets += (targets.empty() ? "\"" : ", \"") + entry.target.string() + "\"";
    report.notes.push_back(std::string(finished ? "finished" : "undid") +
                           " an interrupted import of " + targets);
    if (checkpoint) checkpoint("settled");
    SwapJournal::RemoveOldCopies(entries, token, report);
    if (checkpoint) checkpoint("removed");
    fs::remove(path, ec);
}

}  // namespace

void SwapJournal::SettleAll(const fs::path& gamesDir, const std::vector<fs::path>& folders,
                            std::set<std::string>& unsettled, LeftoverReport& report,
                            const Checkpoint& checkpoint) {
    for (const auto& path : TakeJournals(folders))
        SettleJournal(gamesDir, path, unsettled, report, checkpoint);
}

}  // namespace desktop
