// What an import holds in memory, counted at every allocation of this process (operator new is
// replaced here, so this binary has no other tests). The bound is a few fixed buffers plus a
// small multiple of the archive's table of contents, whatever the shape of its tree.
#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "desktop/addon_importer.h"
#include "tests/desktop/archive_fixture.h"

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void Count(long long delta) {
    const long long now = liveBytes.fetch_add(delta) + delta;
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    Count(-static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;

// Many distinct chains as deep as a pack may go (128 levels): every folder on every chain is
// another folder to make, so keeping each folder's path (or each ancestor of each folder) grows
// with the square of the depth, far past the table of contents.
TEST(ImportMemory, DeepTreesAreUnpackedInMemoryNearTheirTableOfContents) {
    TempDir tmp;
    const fs::path games = tmp.Path() / "com.mojang";
    fs::create_directories(games);
    constexpr int kChains = 100;
    constexpr int kLevels = 128;
    std::vector<ZipItem> items{
        {"manifest.json", Manifest("Deep", "12345678-1234-1234-1234-123456789abc", "[1,0,0]")}};
    std::size_t names = 0;
    for (int c = 0; c < kChains; ++c) {
        std::string name = "x" + std::to_string(c) + "/";
        for (int level = 2; level < kLevels; ++level) name += "a/";
        items.push_back({name + "f", std::to_string(c), false, 0, true});
        names += name.size() + 1;
    }
    const fs::path archive = tmp.Path() / "deep.mcpack";
    WriteZip(archive, items);

    desktop::ImportOptions options;
    options.gamesDir = games;
    options.threads = 2;
    const long long before = liveBytes.load();
    peakBytes = before;
    const desktop::ImportResult result = desktop::AddonImporter().Import(archive, "deep", options);
    const long long peak = peakBytes.load() - before;
    ASSERT_TRUE(result.ok) << result.error;
    RecordProperty("peak_bytes", std::to_string(peak));

    // Each entry's name is held a few times (as stored, split, in the sort); add the readers'
    // and writers' fixed buffers. Keeping the folders' paths instead needs hundreds of MiB here.
    const long long bound = 8ll * (1 << 20) + 16ll * static_cast<long long>(names);
    EXPECT_LT(peak, bound) << "peak " << peak << " bytes for names of " << names << " bytes";

    std::string last = "x" + std::to_string(kChains - 1);
    for (int level = 2; level < kLevels; ++level) last += "/a";
    EXPECT_EQ(ReadFile(games / "resource_packs/deep" / last / "f"), std::to_string(kChains - 1));
}

}  // namespace
