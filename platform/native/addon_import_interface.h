// The add-on import class and its listener, as the native side and the app's import panel both
// know them: the names, and each report with its fields in the order they cross the bridge.
//   "SetListener"(proxy of kListener)
//   "Import"(path)      queued behind the files before it; the save name comes from the file
//   "TakeOpenedFiles"() the files the app was opened with, as a list of paths, once
// The reports come from the import thread, per file: Started, Progress while it unpacks, a Pack for
// each pack installed, then Finished. A file still queued when the import thread stops is told
// only Finished, as refused.
#pragma once

#include <string>
#include <tuple>

namespace native::addon_import {

inline constexpr const char* kClassName = "com.maroway.AddonImport";
inline constexpr const char* kListener = "com.maroway.AddonImportListener";

struct Started {
    static constexpr const char* kMethod = "onStarted";
    std::string path;
    static constexpr auto Fields() { return std::tuple{&Started::path}; }
};

// Bytes unpacked of the total, at most every 50 ms while unpacking, and at 100 %.
struct Progress {
    static constexpr const char* kMethod = "onProgress";
    std::string path;
    long long done = 0;
    long long total = 0;
    static constexpr auto Fields() {
        return std::tuple{&Progress::path, &Progress::done, &Progress::total};
    }
};

// One pack installed; kind as the installed-content class names kinds, texts printable.
struct Pack {
    static constexpr const char* kMethod = "onPack";
    std::string path;
    std::string kind;
    std::string name;
    std::string version;
    bool replaced = false;
    std::string previousVersion;
    static constexpr auto Fields() {
        return std::tuple{&Pack::path,    &Pack::kind,     &Pack::name,
                          &Pack::version, &Pack::replaced, &Pack::previousVersion};
    }
};

// lines: one per pack as `maroway import` prints it, or the importer's reason for refusing.
struct Finished {
    static constexpr const char* kMethod = "onFinished";
    std::string path;
    bool ok = false;
    std::string lines;
    static constexpr auto Fields() {
        return std::tuple{&Finished::path, &Finished::ok, &Finished::lines};
    }
};

}  // namespace native::addon_import
