// The folder swaps of one import, written down before the first of them, so that the packs of an
// archive change as one set: a kill between two swaps (the behaviour pack new, the resource pack
// still old) is settled for the whole set by the next import or the settling pass. A journal to
// finish is finished (every staged folder was complete and flushed before it was written); one
// that cannot be finished, or that its import marked to undo after a failed swap, is undone.
//
//   <folder>/.maroway-journal.<token>       the journal (JSON), in the folder of the first target;
//                                           the token is that of the set's leftovers
//   <folder>/.maroway-journal.<token>.tmp   a journal being written, never acted on
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "desktop/folder_swap.h"

namespace desktop {

class SwapJournal {
public:
    // Called between the steps that change the disk (test hook for crash tests).
    using Checkpoint = std::function<void(std::string_view step)>;

    struct Entry {
        std::filesystem::path target;  // inside the games folder
        FolderSwap::FolderId staged;   // the staging folder that replaces it
    };

    // Written durably (a temporary file flushed, renamed in, the folder flushed); throws
    // ImportError when it cannot be, before anything was swapped.
    static void Write(const std::filesystem::path& gamesDir, const std::string& token, bool undo,
                      const std::vector<Entry>& entries);
    static void Remove(const std::vector<Entry>& entries, const std::string& token);

    // True when every entry's staged folder is still where the set left it (under its target's
    // name or its staging name): a journal is only finished when it describes the folders on disk.
    static bool Recognised(const std::vector<Entry>& entries, const std::string& token);

    // Finish every swap of the set / undo every one (the journal is marked to undo first, so an
    // undo cut short is never finished instead). False when one of them failed.
    static bool FinishAll(const std::vector<Entry>& entries, const std::string& token,
                          const Checkpoint& checkpoint = {});
    static bool RevertAll(const std::vector<Entry>& entries, const std::string& token,
                          const Checkpoint& checkpoint = {});

    // Removes what a settled set left behind (the old folders), with a warning for each that
    // cannot be removed.
    static void RemoveOldCopies(const std::vector<Entry>& entries, const std::string& token,
                                LeftoverReport& report);

    // Settles every journal in `folders` (the games folder's pack folders). The tokens of journals
    // that could not be settled go into `unsettled`: their leftovers must be left alone.
    static void SettleAll(const std::filesystem::path& gamesDir,
                          const std::vector<std::filesystem::path>& folders,
                          std::set<std::string>& unsettled, LeftoverReport& report,
                          const Checkpoint& checkpoint = {});

    static bool IsJournalName(const std::string& name);
};

}  // namespace desktop
