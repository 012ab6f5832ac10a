// Peak memory and time of refusing an archive, against the size of its central directory (the
// table of contents, which is what the importer reads before it unpacks anything).
//
// Each archive is built once, then every run imports it in a fresh process (this executable,
// started again with --import), so the peak resident size is that import's alone; a fresh
// process that imports nothing gives the baseline subtracted from it. Counters:
//   cd_MiB      the central directory's size
//   peak_MiB    the import's peak resident size above the baseline
//   mem_per_cd  peak_MiB / cd_MiB
//   s_per_cd_MiB  seconds per MiB of central directory
//
//   refusal_bench [benchmark options]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desktop/addon_importer.h"

namespace {

namespace fs = std::filesystem;

std::uint32_t Crc32(const std::string& data) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(std::string& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

// A stored (uncompressed) zip; returns the central directory's size.
std::size_t WriteStoredZip(const fs::path& path,
                           const std::vector<std::pair<std::string, std::string>>& items) {
    std::string out, cd;
    for (const auto& [name, data] : items) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(data);
        std::string fields;
        Put16(fields, 0);  // flags
        Put16(fields, 0);  // stored
        Put32(fields, 0);  // time and date
        Put32(fields, crc);
        Put32(fields, static_cast<std::uint32_t>(data.size()));
        Put32(fields, static_cast<std::uint32_t>(data.size()));
        Put16(fields, static_cast<std::uint32_t>(name.size()));
        Put16(fields, 0);  // extra
        Put32(out, 0x04034b50);
        Put16(out, 20);
        out += fields + name + data;
        Put32(cd, 0x02014b50);
        Put16(cd, 0x0314);
        Put16(cd, 20);
        cd += fields;
        Put16(cd, 0);  // comment
        Put16(cd, 0);  // disk
        Put16(cd, 0);  // internal attributes
        Put32(cd, 0100644u << 16);
        Put32(cd, offset);
        cd += name;
    }
    const auto cdOffset = static_cast<std::uint32_t>(out.size());
    out += cd;
    // More entries than the end record's 16-bit count holds are counted in zip64 records.
    const bool zip64 = items.size() >= 0xFFFF;
    if (zip64) {
        const std::uint64_t record = out.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);  // the record's size after this field
        Put16(out, 45);
        Put16(out, 45);
        Put64(out, 0);  // this disk and the directory's
        Put64(out, items.size());
        Put64(out, items.size());
        Put64(out, cd.size());
        Put64(out, cdOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, record);
        Put32(out, 1);
    }
    const std::uint32_t count = zip64 ? 0xFFFF : static_cast<std::uint32_t>(items.size());
    Put32(out, 0x06054b50);
    Put32(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, static_cast<std::uint32_t>(cd.size()));
    Put32(out, cdOffset);
    Put16(out, 0);
    std::ofstream(path, std::ios::binary) << out;
    return cd.size();
}

const std::string kManifest =
    R"({"format_version": 2, "header": {"name": "P", "uuid": "11111111-2222-3333-4444-555555555555",)"
    R"( "version": [1, 0, 0]}, "modules": [{"type": "resources", "uuid": "00000000-0000-0000-0000-000000000001",)"
    R"( "version": [1, 0, 0]}]})";

using Items = std::vector<std::pair<std::string, std::string>>;

Items DeepPath(int levels) {
    std::string name;
    for (int i = 0; i < levels; ++i) name += "a/";
    return {{"manifest.json", kManifest}, {name + "f", "x"}};
}

Items ManyFolders(int folders) {
    Items items;
    char name[32];
    for (int i = 0; i < folders; ++i) {
        std::snprintf(name, sizeof name, "f%06d/x.txt", i);
        items.emplace_back(name, "x");
    }
    return items;  // no folder holds a pack
}

Items ManyEntries(int entries) {
    Items items;
    char name[48];
    for (int i = 1; i < entries; ++i) {
        std::snprintf(name, sizeof name, "textures/blocks/t%06d.png", i);
        items.emplace_back(name, "p");
    }
    std::string broken = kManifest;
    broken.replace(broken.find("11111111"), 8,
                   "nothexxx");  // refused when the manifest is read, last
    items.emplace_back("manifest.json", broken);
    return items;
}

struct Archive {
    fs::path file;
    std::size_t cdBytes = 0;
};

fs::path WorkFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "maroway-refusal-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

const Archive& Build(const std::string& name, const std::function<Items()>& make) {
    static std::map<std::string, Archive> built;
    auto& archive = built[name];
    if (archive.file.empty()) {
        std::string file = name;
        for (auto& c : file) c = c == '/' ? '-' : c;
        archive.file = WorkFolder() / (file + ".mcaddon");
        archive.cdBytes = WriteStoredZip(archive.file, make());
    }
    return archive;
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs this executable again with `args`; its peak resident size in KiB and wall time.
std::pair<long, double> RunChild(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        const std::string self = Self();
        argv.push_back(const_cast<char*>(self.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed (status %d)\n", args.empty() ? "" : args[0].c_str(),
                     status);
        std::exit(1);
    }
    return {usage.ru_maxrss, seconds};
}

void Refusal(benchmark::State& state, const std::string& name, const std::function<Items()>& make) {
    const Archive& archive = Build(name, make);
    const fs::path games = WorkFolder() / "com.mojang";
    fs::create_directories(games);
    const long baseline = RunChild({"--idle"}).first;
    long peak = 0;
    double total = 0;
    for (auto _ : state) {
        const auto [rss, seconds] = RunChild({"--import", archive.file.string(), games.string()});
        peak = std::max(peak, rss);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double cdMiB = static_cast<double>(archive.cdBytes) / (1 << 20);
    const double peakMiB = static_cast<double>(std::max(0L, peak - baseline)) / 1024;
    state.counters["cd_MiB"] = cdMiB;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["mem_per_cd"] = peakMiB / cdMiB;
    state.counters["s_per_cd_MiB"] = total / static_cast<double>(state.iterations()) / cdMiB;
}

// The child: one import that must be refused; exit 0 when it was.
int ImportOnce(const char* archive, const char* games) {
    desktop::ImportOptions options;
    options.gamesDir = games;
    const desktop::ImportResult result = desktop::AddonImporter().Import(archive, "", options);
    if (result.ok) {
        std::fprintf(stderr, "%s was accepted\n", archive);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--idle") return 0;
    if (argc == 4 && std::string(argv[1]) == "--import") return ImportOnce(argv[2], argv[3]);
    const struct {
        const char* name;
        std::function<Items()> make;
    } cases[] = {
        {"DeepPath/8000_levels", [] { return DeepPath(8000); }},
        {"DeepPath/32000_levels", [] { return DeepPath(32000); }},
        {"ManyFolders/100000", [] { return ManyFolders(100000); }},
        {"ManyFolders/200000", [] { return ManyFolders(200000); }},
        {"Entries/200000", [] { return ManyEntries(200000); }},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        const auto make = c.make;
        benchmark::RegisterBenchmark(
            ("Refusal/" + name).c_str(),
            [name, make](benchmark::State& state) { Refusal(state, name, make); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(WorkFolder(), ec);
    return 0;
}
