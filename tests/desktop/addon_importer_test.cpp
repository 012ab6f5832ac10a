/*
 * Imports add-on archives, built on the spot in a temporary folder, and checks three things: what
 * ends up on disk, which packs are reported and what the error or printed text says. ImporterTest
 * lays out a games folder holding one installed pack; a test writes its archive beside it, may
 * adjust the shared `options`, and then calls Import. Broken archives are rows of one table run by
 * a single test, which takes its snapshot after the archive is written and expects an identical
 * tree afterwards. Replacement tests install a first version in SetUp and run once for each way of
 * swapping folders. The last tests call the command line, the zip reader and the name helpers
 * directly.
 */
#include "desktop/addon_importer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include "desktop/import_command.h"
#include "desktop/safe_path.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using desktop::AddonImporter;
using desktop::ImportOptions;
using desktop::ImportResult;
using desktop::PackKind;
using namespace desktop_test;

// kUuidA is the id most archives carry, and kUuidB stands for a second pack. kUuidOld belongs to
// the pack SetUp installs, so importing kUuidA counts as a different pack and not as an update of
// that one.
constexpr const char* kUuidA = "11111111-2222-3333-4444-555555555555";
constexpr const char* kUuidB = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
constexpr const char* kUuidOld = "99999999-8888-7777-6666-555555555555";

class ImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        // The installed pack has a manifest with its own uuid and a second file, so a test can
        // show by snapshot that neither was touched.
        fs::create_directories(games / "resource_packs" / "Existing");
        WriteFile(games / "resource_packs/Existing/manifest.json",
                  Manifest("Existing", kUuidOld, "[1, 0, 0]"));
        WriteFile(games / "resource_packs/Existing/pack_icon.png", "icon");
        options.gamesDir = games;
    }

    // Archives go to `in`, beside the games folder and under the same temporary root. A snapshot
    // of that root therefore includes the archive, so tests comparing snapshots must write it
    // first. Reusing a name writes to the same path again.
    fs::path Archive(const std::string& name, const std::vector<ZipItem>& items) {
        const fs::path path = tmp.Path() / "in" / name;
        fs::create_directories(path.parent_path());
        WriteZip(path, items);
        return path;
    }
    // Takes finished bytes instead of zip items, so a test can hand over data that is no archive,
    // or one damaged after it was built.
    fs::path RawArchive(const std::string& name, const std::string& bytes) {
        const fs::path path = tmp.Path() / "in" / name;
        WriteFile(path, bytes);
        return path;
    }
    // Each call uses a new AddonImporter, so two imports in one test share only `options` and what
    // the first left on disk. An empty save name lets the pack's own name choose the folder.
    ImportResult Import(const fs::path& archive, const std::string& saveName = "") {
        return AddonImporter().Import(archive, saveName, options);
    }

    TempDir tmp;
    fs::path games;
    ImportOptions options;
};

// `version` is JSON text placed in the manifest as it stands, so callers pass "[1, 0, 0]" with its
// brackets. `prefix` goes before each entry name, so "Wrapper/" puts the whole pack one folder
// down.
std::vector<ZipItem> ResourcePack(const std::string& uuid, const std::string& version,
                                  const std::string& prefix = "",
                                  const std::string& name = "Cool Pack") {
    // Other rows depend on these numbers: four entries exceed a limit of 3 entries, and the
    // 5,000-byte texture alone exceeds a limit of 4,000 bytes.
    return {{prefix + "manifest.json", Manifest(name, uuid, version)},
            {prefix + "textures/", "", true},
            {prefix + "textures/blocks/stone.png", std::string(5000, 's')},
            {prefix + "pack_icon.png", "png"}};
}

// ---- hostile and broken archives -------------------------------------------------------------

struct BadCase {
    // The label also becomes the test's name once other characters turn into underscores, so two
    // labels must still differ after that change.
    const char* label;
    // A function and not a string, so the archive is built when its own test runs and not while
    // the table is initialised at program start.
    std::function<std::string()> bytes;
    // Looked for as a part of the error, so a row can quote just the piece that tells its refusal
    // from others.
    const char* message;
    // Left null by rows that work with the default options; the test checks for that before
    // calling it. It runs before the import, which is how a row lowers a limit.
    std::function<void(ImportOptions&)> tweak = nullptr;
};

std::string Valid() { return ZipBytes(ResourcePack(kUuidA, "[1, 0, 0]")); }
std::string WithManifest(const std::string& manifest) {
    return ZipBytes({{"manifest.json", manifest}, {"a.png", "x"}});
}
// The manifest in front is a good one, so the second entry is the reason for a refusal. The name,
// the host it was made on and the extra field are what rows vary.
std::string RawWith(const std::string& name, std::uint16_t madeBy = kMadeOnUnix,
                    const std::string& extra = "") {
    RawItem item{name, "evil"};
    item.madeBy = madeBy;
    item.extra = extra;
    return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, item});
}
// The end record's directory offset set back by `by`, as an archive with data in front of it
// would have it, though nothing is there: every local offset moves with it.
std::string DirectoryOffsetOff(std::uint32_t by) {
    std::string bytes = Valid();
    // Searching from the back finds the end record, which closes the archive, even if the same
    // four bytes occur earlier in packed data.
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    std::uint32_t offset = 0;
    // The directory offset is a little-endian 32-bit number 16 bytes into the end record. The cast
    // to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher bits.
    for (int i = 0; i < 4; ++i)
        offset |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[end + 16 + i]))
                  << (8 * i);
    // With the 7 used below this cannot wrap: the directory lies behind the local headers, and one
    // of those is already 30 bytes long.
    offset -= by;
    for (int i = 0; i < 4; ++i) bytes[end + 16 + i] = static_cast<char>(offset >> (8 * i));
    return bytes;
}

// A pack whose first entry is deflated text, with `patch` applied to the archive's bytes given
// where that entry's local header and central directory entry begin and where its data starts.
std::string DeflatedWith(const std::function<void(std::string&, std::size_t local,
                                                  std::size_t central, std::size_t data)>& patch) {
    std::string text;
    // The repeating lines pack well, so the entry gets deflated, and the loop runs until at least
    // 40,000 bytes exist. The patches count on that: 1,000 is less than the real size and 1 << 20
    // is more.
    for (int i = 0; text.size() < 40000; ++i)
        text += "\"texture_" + std::to_string(i % 97) + "\": [1, 2, 3],\n";
    std::string bytes =
        ZipBytes({{"a.json", text}, {"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}});
    // Reads a little-endian 16-bit header field. The shift binds tighter than the or, so the
    // second byte becomes the high one.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                           << 8;
    };
    // A local header has 30 fixed bytes, then the name and the extra field, whose lengths stand at
    // 26 and 28. For "a.json" without an extra field the data starts at 30 + 6 = 36.
    const std::size_t data = 30 + u16(26) + u16(28);
    const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
    // Method 8 is deflate. If the fixture ever stored this entry unpacked, the patches would
    // damage plain data and test something else, so the helper throws and the test fails with a
    // clear reason.
    if (u16(8) != 8 || central == std::string::npos)
        throw std::runtime_error("the fixture's first entry is not deflated");
    // The entry is first in the archive, so its local header begins at byte 0.
    patch(bytes, 0, central, data);
    return bytes;
}
// Sets a 32-bit field in both headers: the sizes must agree for the archive to be opened at all.
void SetBoth(std::string& bytes, std::size_t local, std::size_t localField, std::size_t central,
             std::size_t centralField, std::uint32_t value) {
    // The central header has one more 16-bit field near its start, so the same value lies two
    // bytes further on there: checksum 14 and 16, packed size 18 and 20, unpacked size 22 and 24.
    for (const std::size_t at : {local + localField, central + centralField}) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// Each row is one archive that must be refused whole. In the first row the byte 0xff sets the
// last-block bit and both type bits of the deflate stream, giving type 3, for which deflate
// defines no block.
const BadCase kBadCases[] = {
    {"deflated data damaged",
     [] {
         // The first block's type becomes the reserved one.
         return DeflatedWith(
             [](std::string& b, std::size_t, std::size_t, std::size_t data) { b[data] = '\xff'; });
     },
     "cannot be unpacked (invalid block type). Download the file again"},
    {"deflated stream cut short",
     [] {
         // The packed size becomes 40 in both headers, so they agree and the archive opens. The
         // stream needs more than 40 bytes, so the inflater runs out of input, and that is the
         // error expected.
         return DeflatedWith([](std::string& b, std::size_t local, std::size_t central,
                                std::size_t) { SetBoth(b, local, 18, central, 20, 40); });
     },
     "compressed data ends early"},
    {"deflated stream larger than declared",
     [] {
         // The headers now promise 1,000 bytes while the stream holds at least 40,000. The
         // unpacked size has to be checked against the declared one as the data comes out.
         return DeflatedWith([](std::string& b, std::size_t local, std::size_t central,
                                std::size_t) { SetBoth(b, local, 22, central, 24, 1000); });
     },
     "unpacks to more bytes than its header declares"},
    {"deflated stream smaller than declared",
     [] {
         // Here the promise is 1,048,576 bytes and the stream ends properly soon after 40,000, so
         // the shortfall shows once the stream is finished.
         return DeflatedWith([](std::string& b, std::size_t local, std::size_t central,
                                std::size_t) { SetBoth(b, local, 22, central, 24, 1 << 20); });
     },
     "unpacks to fewer bytes than its header declares"},
    {"deflated data with a wrong checksum",
     [] {
         // The sizes stay right and the stream inflates to its end, so comparing the checksum of
         // the unpacked bytes is what finds this one.
         return DeflatedWith([](std::string& b, std::size_t local, std::size_t central,
                                std::size_t) { SetBoth(b, local, 14, central, 16, 0x12345678); });
     },
     "checksum does not match"},
    {"not a zip", [] { return std::string(4000, 'x'); }, "is not an add-on archive"},
    {"empty file", [] { return std::string(); }, "is not an add-on archive"},
    {"truncated",
     [] {
         // The front half still starts with a local header but has lost the end record. That is
         // why the message is "is incomplete", where a file of plain x's is called no archive at
         // all.
         auto b = Valid();
         return b.substr(0, b.size() / 2);
     },
     "is incomplete"},
    {"absolute path", [] { return RawWith("/tmp/evil"); }, "has an absolute path"},
    {"dot dot", [] { return RawWith("textures/../../evil"); }, "points outside the archive"},
    {"escape to a sibling", [] { return RawWith("../com.mojang-evil/x"); },
     "points outside the archive"},
    {"backslash", [] { return RawWith("textures\\..\\evil"); }, "uses backslashes"},
    {"drive letter", [] { return RawWith("C:/evil"); }, "starts with a drive letter"},
    {"NUL in a name", [] { return RawWith(std::string("ok.png\0../../evil", 17)); },
     "has a NUL byte in its name. An archive with such names could write outside"},
    {"empty component", [] { return RawWith("textures//x.png"); }, "empty path component"},
    {"symbolic link",
     [] {
         // Zip stores a link's target as its data and marks it as a link by the mode bits.
         // Unpacking it as a link would let later entries reach outside the pack, so the mode has
         // to be read before anything is written.
         auto items = ResourcePack(kUuidA, "[1,0,0]");
         items.push_back({"link", "/etc/passwd", false, S_IFLNK | 0777});
         return ZipBytes(items);
     },
     "is a symbolic link"},
    {"device file",
     [] {
         auto items = ResourcePack(kUuidA, "[1,0,0]");
         // A FIFO entry with no data looks like an empty file by its name and size; the file type
         // in its mode is what sets it apart.
         items.push_back({"fifo", "", false, S_IFIFO | 0644});
         return ZipBytes(items);
     },
     "is a special file"},
    {"encrypted entry",
     [] {
         // Bit 0 of an entry's flags marks it as encrypted. The bytes here are still plain, so the
         // refusal comes from the flag.
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]"), 0x0001}});
     },
     "is encrypted"},
    {"duplicate names",
     [] {
         // The two entries hold different data under one name, so the result would depend on which
         // was unpacked last.
         return RawZip(
             {{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, {"a.png", "1"}, {"a.png", "2"}});
     },
     "appears twice"},
    {"file and folder of one name",
     [] {
         // No name repeats here, so looking for duplicates would not notice it: "a" cannot be a
         // file and also the folder that "a/b" needs.
         return RawZip(
             {{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, {"a", "1"}, {"a/b", "2"}});
     },
     "which is a file"},
    {"overlapping entries",
     [] {
         // big.bin's declared data reaches over big2.bin's header and data.
         RawItem big{"big.bin", std::string(1000, 'z')};
         // big.bin claims its own 1,000 bytes plus the next entry's 30-byte header, 8-byte name
         // and 1,000 bytes of data, 2,038 in all, so its range ends just where the data of
         // big2.bin does.
         big.sizeOverride = 1000 + 30 + 8 + 1000;
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")},
                        big,
                        {"big2.bin", std::string(1000, 'z')}});
     },
     "shares its data"},
    {"directory entry at another entry's header",
     [] {
         // big.bin and big2.bin hold the same bytes, so size and checksum match between them. The
         // name in the local header is what shows that the directory entry points at the wrong
         // one.
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")},
                        {"big.bin", std::string(1000, 'z')},
                        {"big2.bin", std::string(1000, 'z'), 0, -1, 1}});
     },
     "is named differently inside the archive than in its table of contents"},
    {"local header with another name",
     [] {
         // The table of contents shows a harmless name while the local header climbs out. Two
         // tools could unpack the same entry to different places, so a mismatch is refused without
         // choosing one of the names.
         RawItem item{"textures/a.png", "data"};
         item.localName = "../../a.png";
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, item});
     },
     "is named differently inside the archive"},
    {"local header with other sizes",
     [] {
         // The data is four bytes long, and the local header says two.
         RawItem item{"a.png", "data"};
         item.localSizeOverride = 2;
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, item});
     },
     "has other sizes or another checksum inside the archive"},
    {"path longer than a file system holds",
     [] {
         // 8,000 times the two bytes "a/" and a final "f" make the 16,001 bytes quoted in the
         // message. The path is also too deep, so the expected text shows that length is reported
         // first.
         std::string deep;
         for (int i = 0; i < 8000; ++i) deep += "a/";
         return RawWith(deep + "f");
     },
     "has a path of 16001 bytes, longer than a file system can hold (4095). Ask its author to shorten"},
    {"name longer than a file system holds",
     [] { return RawWith("textures/" + std::string(256, 'n') + ".png"); },
     "name of 260 bytes, longer than a file system can hold (255)"},
    {"deeper than a pack can be",
     [] {
         // One folder over the limit of 128. The path is just 129 × 2 + 1 = 259 bytes, far below
         // the 4,095 allowed, so depth alone decides.
         std::string deep;
         for (int i = 0; i < 129; ++i) deep += "d/";
         return RawWith(deep + "f");
     },
     "lies more than 128 folders deep"},
    {"path too long once unpacked in the games folder",
     [] {
         // 4,020 bytes: within what a file system holds, but not below the games folder.
         std::string name;
         // Twenty folders with names of 200 bytes pass both the 255-byte name limit and the
         // 128-folder limit. The path becomes too long when the folder it is unpacked into is put
         // in front.
         for (int i = 0; i < 20; ++i) name += std::string(200, 'p') + "/";
         return RawWith(name + "f.png");
     },
     "longer than the file system can hold (4095). Ask its author to shorten its folder and file names, or use a games folder"},
    {"control characters shown escaped", [] { return RawWith("a\x1b[2Jb\x9b.png"); },
     "the entry \"a\\x1b[2Jb\\x9b.png\" has a control character"},
    {"bad CRC",
     [] {
         return RawZip(
             {{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, {"a.png", "data", 0, 0x1234}});
     },
     "checksum does not match"},
    {"too many entries", Valid, "entries, more than the 3 allowed",
     [](ImportOptions& o) { o.limits.maxEntries = 3; }},
    {"too many bytes", Valid, "unpacks to more than",
     [](ImportOptions& o) { o.limits.maxTotalBytes = 4000; }},
    {"no manifest",
     [] {
         // There is neither a manifest nor a level.dat, so nothing in the archive marks a pack or
         // a world.
         return ZipBytes({{"textures/stone.png", "x"}, {"readme.txt", "hi"}});
     },
     "contains no packs"},
    {"manifest not JSON", [] { return WithManifest("{not json"); },
     "is not valid JSON (line 1, column 3:"},
    {"manifest followed by a NUL byte and garbage",
     [] { return WithManifest("{\"a\": 1}\n " + std::string("\0 this is not json {{{", 22)); },
     "is not valid JSON (line 2, column 2: a NUL byte follows the value)"},
    {"manifest followed by a second value",
     [] { return WithManifest(Manifest("P", kUuidA, "[1,0,0]") + "\n\n {}"); },
     "is not valid JSON (line 3, column 2:"},
    {"manifest broken on its third line",
     [] { return WithManifest("{\n  \"format_version\": 2,\n  \"header\" {\n}"); },
     "is not valid JSON (line 3, column 12:"},
    {"backslash from a Unix host with advice", [] { return RawWith("textures\\stone.png"); },
     "uses backslashes in its name. It was made by a tool that writes Windows paths; make the archive again"},
    // Windows names get every check once their backslashes are separators.
    {"Windows name climbing out", [] { return RawWith("textures\\..\\..\\evil.png", kMadeOnNtfs); },
     "the entry \"textures/../../evil.png\" points outside the archive with \"..\""},
    {"Windows name with a drive letter", [] { return RawWith("C:\\evil.png", kMadeOnDos); },
     "starts with a drive letter"},
    {"Windows name rooted", [] { return RawWith("\\evil.png", kMadeOnNtfs); },
     "has an absolute path"},
    {"Windows names the same once converted",
     [] {
         // As written the two names differ. The host is NTFS, so the backslash becomes a separator
         // and both read "a/b.png", which means duplicates have to be looked for after the
         // conversion.
         RawItem windows{"a\\b.png", "1"};
         windows.madeBy = kMadeOnNtfs;
         return RawZip(
             {{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, {"a/b.png", "2"}, windows});
     },
     "appears twice in the archive"},
    {"Unicode Path name climbing out",
     [] {
         // The field's checksum is that of the header name, so the field is valid and its
         // "../evil.png" takes the place of the harmless name. Path checks therefore have to run
         // on the replacing name.
         return RawWith("evil.png", kMadeOnNtfs,
                        UnicodePathField(Crc32("evil.png"), "../evil.png"));
     },
     "the entry \"../evil.png\" points outside"},
    {"Unicode Path with a wrong CRC leaves the bad header name",
     [] { return RawWith("../evil.png", kMadeOnNtfs, UnicodePathField(Crc32("x"), "evil.png")); },
     "the entry \"../evil.png\" points outside"},
    {"directory offset shifted onto nothing", [] { return DirectoryOffsetOff(7); },
     "points to data that is not there"},
    {"dotted folder entry with a control character",
     [] {
         // A name with a control character is refused even for an empty folder entry that begins
         // with a dot.
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, {".\x1b/", ""}});
     },
     "has a control character"},
    {"folder entry named only dots but carrying data",
     [] {
         // The final slash makes this a folder, and a folder has no place for the four bytes it
         // carries.
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, {"./", "data"}});
     },
     "is a folder that carries data"},
    {"inflates a thousandfold",
     [] {
         // Nothing here really holds 300 MiB: 300 << 10 bytes of data are declared to unpack to
         // 300 << 20, and the refusal quotes those declared sizes instead of first inflating the
         // entry.
         RawItem bomb{"sounds/zeros.raw", std::string(300 << 10, '\x03')};
         bomb.method = 8;
         bomb.unpackedSize = 300ll << 20;
         return RawZip({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, bomb});
     },
     "would unpack to 300 MiB from 300 KiB of data, 1023 times as much; no add-on shrinks more than 100 times"},
    {"nested deeper than an add-on goes",
     [] {
         std::string inner = ZipBytes({{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}});
         // Each round wraps the archive once more. After three rounds the pack sits inside three
         // archives, counting the outermost file, as the message says.
         for (int level = 0; level < 3; ++level) inner = ZipBytes({{"in.mcaddon", inner}});
         return inner;
     },
     "is an archive inside 3 others, deeper than an add-on goes"},
    {"nested archives over the limits overall",
     [] {
         // The outer archive has 2 entries and each copy of the pack has 3, so the total is 8
         // against a limit of 7 although no single archive exceeds it. The copies also share a
         // uuid, so the count has to stop the import before that is noticed.
         const std::string rp = ZipBytes(
             {{"manifest.json", Manifest("P", kUuidA, "[1,0,0]")}, {"a.png", "1"}, {"b.png", "2"}});
         return ZipBytes({{"rp.mcpack", rp}, {"other.mcpack", rp}});
     },
     "more than the", [](ImportOptions& o) { o.limits.maxEntries = 7; }},
    {"manifest without header",
     [] { return WithManifest(R"({"format_version": 2, "modules": []})"); }, "has no header"},
    {"manifest with bad uuid", [] { return WithManifest(Manifest("P", "not-a-uuid", "[1,0,0]")); },
     "no valid header uuid"},
    {"manifest format 4",
     [] { return WithManifest(Manifest("P", kUuidA, "[1,0,0]", "resources", 4)); },
     "only 1, 2 and 3"},
    {"version of two numbers", [] { return WithManifest(Manifest("P", kUuidA, "[1,0]")); },
     "not three numbers"},
    {"version string malformed",
     [] { return WithManifest(Manifest("P", kUuidA, "\"1.x\"", "resources", 3)); },
     "neither [major, minor, patch]"},
    {"manifest without modules",
     [] {
         // The manifest is written out by hand with valid format, name, uuid and version, so the
         // absent module list is its one fault.
         return WithManifest(R"({"format_version": 2, "header": {"name": "P", "uuid": ")" +
                             std::string(kUuidA) + R"(", "version": [1,0,0]}})");
     },
     "lists no modules"},
    {"two worlds",
     [] {
         // A world is recognised here by level.dat with its db folder; it has no manifest. Each of
         // the two would be accepted alone.
         const std::string world = ZipBytes({{"level.dat", "L"}, {"db/CURRENT", "c"}});
         return ZipBytes({{"one.mcworld", world}, {"two.mcworld", world}});
     },
     "one at most"},
    {"nested archive broken",
     [] {
         // The outer archive is sound. The test still wants "bad.mcpack" in the error, so a
         // failure inside a nested archive has to name the file the user picked as well.
         return ZipBytes({{"bp.mcpack", "garbage"}});
     },
     "is not an add-on archive"},
    {"nested pack without manifest",
     [] {
         // The second pack is complete and could be installed, yet the import is refused as a
         // whole, so one bad nested pack leaves no half of an add-on behind.
         return ZipBytes({{"bp.mcpack", ZipBytes({{"x.png", "1"}})},
                          {"rp/manifest.json", Manifest("P", kUuidA, "[1,0,0]")}});
     },
     "has no manifest.json at its root"},
    {"same uuid twice",
     [] {
         // One is a resource pack and the other a behavior pack, so a uuid must be unique across
         // kinds and not just within one folder.
         return ZipBytes({{"a/manifest.json", Manifest("P", kUuidA, "[1,0,0]")},
                          {"b/manifest.json", Manifest("Q", kUuidA, "[1,0,0]", "data")}});
     },
     "two packs with the same uuid"},
};

// Combines the importer's fixture with the table, so each row starts with a fresh temporary folder
// and unchanged options.
class RejectedArchiveTest : public ImporterTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RejectedArchiveTest, IsRejectedWithItsMessageAndChangesNothing) {
    const BadCase& c = GetParam();
    if (c.tweak) c.tweak(options);
    const fs::path archive = RawArchive("bad.mcpack", c.bytes());
    // Taken after the archive is written, so the archive itself is no difference. It covers the
    // whole temporary root, so a file that landed beside the games folder would show too, as would
    // a working folder left inside it.
    const auto before = Snapshot(tmp.Path());
    // A save name is given, so a refusal cannot come from the lack of a usable folder name.
    const ImportResult result = Import(archive, "Saved");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("bad.mcpack"), std::string::npos)
        << "names the file: " << result.error;
    EXPECT_TRUE(result.packs.empty());
    EXPECT_EQ(Snapshot(tmp.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RejectedArchiveTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& tc) {
                             // GoogleTest accepts letters, digits and underscores in such names,
                             // so "dot dot" becomes "dot_dot". The cast matters because isalnum is
                             // undefined for negative char values.
                             std::string name = tc.param.label;
                             for (auto& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(ImporterTest, MissingGamesFolderIsReportedWithWhatToDo) {
    // The folder is absent on purpose. The importer must say what to do and must not create it, as
    // the last check confirms.
    options.gamesDir = tmp.Path() / "nowhere";
    const auto result = Import(Archive("p.mcpack", ResourcePack(kUuidA, "[1,0,0]")));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("Start the game once"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(options.gamesDir));
}

TEST_F(ImporterTest, HighlyCompressibleLargeEntryPasses) {
    auto items = ResourcePack(kUuidA, "[1,0,0]");
    // Zeros shrink under deflate far beyond the 100 times quoted in the table's refusal, yet 64
    // MiB of them must pass, so a high ratio by itself is no reason to refuse an entry of this
    // size.
    items.push_back({"sounds/silence.raw", std::string(64 << 20, '\0')});
    const auto result = Import(Archive("big.mcpack", items));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(fs::file_size(result.packs.at(0).folder / "sounds/silence.raw"), 64u << 20);
}

// ---- round trips -----------------------------------------------------------------------------

TEST_F(ImporterTest, ResourcePackGoesUnderTheSaveNameWithItsWrapperStripped) {
    // Three names are in play: the wrapper folder is dropped with a note, the save name becomes
    // the folder, and the manifest's "Cool Pack" stays the name shown to the user.
    const auto result = Import(
        Archive("cool.mcpack", ResourcePack(kUuidA, "[1, 2, 3]", "Cool Pack v1/")), "My Mod");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.packs.size(), 1u);
    const auto& pack = result.packs[0];
    EXPECT_EQ(pack.kind, PackKind::Resource);
    EXPECT_EQ(pack.folder, games / "resource_packs/My Mod");
    EXPECT_EQ(pack.version, "1.2.3");
    EXPECT_EQ(pack.uuid, kUuidA);
    EXPECT_FALSE(pack.replaced);
    EXPECT_EQ(ReadFile(pack.folder / "textures/blocks/stone.png"), std::string(5000, 's'));
    EXPECT_EQ(ReadFile(pack.folder / "pack_icon.png"), "png");
    // Asserted before indexing, so a missing note ends the test here instead of reading past the
    // end of the vector.
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("stripped the wrapper folder \"Cool Pack v1/\""),
              std::string::npos);
    EXPECT_EQ(desktop::DescribeInstalled(pack), "resource pack \"Cool Pack\" 1.2.3 -> " +
                                                    (games / "resource_packs/My Mod").string() +
                                                    " (new)");
}

struct KindCase {
    const char* moduleType;
    const char* folder;
};

// Runs one small pack per module type, with nothing but the type changing, so the target folder
// depends on that string alone.
class ModuleTypeTest : public ImporterTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ModuleTypeTest, GoesToItsFolder) {
    const auto result = Import(
        Archive("p.mcpack",
                {{"manifest.json", Manifest("P", kUuidA, "[1,0,0]", GetParam().moduleType)}}),
        "S");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).folder, games / GetParam().folder / "S");
    EXPECT_TRUE(fs::exists(games / GetParam().folder / "S/manifest.json"));
}

// Several types share behavior_packs, and the last row shows the fallback: a type the importer
// does not know goes to resource_packs instead of being refused.
INSTANTIATE_TEST_SUITE_P(Types, ModuleTypeTest,
                         ::testing::Values(KindCase{"resources", "resource_packs"},
                                           KindCase{"data", "behavior_packs"},
                                           KindCase{"script", "behavior_packs"},
                                           KindCase{"javascript", "behavior_packs"},
                                           KindCase{"client_data", "behavior_packs"},
                                           KindCase{"skin_pack", "skin_packs"},
                                           KindCase{"world_template", "world_templates"},
                                           KindCase{"something_new", "resource_packs"}),
                         [](const ::testing::TestParamInfo<KindCase>& tc) {
                             // The module types can serve as test names unchanged because they
                             // consist of letters and underscores.
                             return std::string(tc.param.moduleType);
                         });

TEST_F(ImporterTest, FormatThreeVersionStringIsAccepted) {
    // The same field is an array in older formats. Format 3 may give a string, which must come out
    // in the same dotted form as "[2, 0, 1]" would.
    const auto result = Import(Archive(
        "p.mcpack", {{"manifest.json", Manifest("P", kUuidA, "\"2.0.1\"", "resources", 3)}}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).version, "2.0.1");
}

TEST_F(ImporterTest, WorldGetsAFreshFolderEachTime) {
    // The line break at the end of levelname.txt must not reach the name, which is expected as
    // plain "My World".
    const std::vector<ZipItem> world = {
        {"level.dat", "LEVEL"}, {"levelname.txt", "My World\n"}, {"db/CURRENT", "MANIFEST-1"}};
    const auto first = Import(Archive("w.mcworld", world));
    // A world carries no uuid to be recognised by, so importing the same file again must make a
    // second folder and leave the first as it was.
    const auto second = Import(Archive("w.mcworld", world));
    ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
    EXPECT_EQ(first.packs.at(0).kind, PackKind::World);
    EXPECT_EQ(first.packs.at(0).name, "My World");
    EXPECT_NE(first.packs.at(0).folder, second.packs.at(0).folder);
    for (const auto& r : {first, second}) {
        EXPECT_EQ(r.packs.at(0).folder.parent_path(), games / "minecraftWorlds");
        EXPECT_EQ(ReadFile(r.packs.at(0).folder / "db/CURRENT"), "MANIFEST-1");
    }
}

TEST_F(ImporterTest, WorldTemplateKeepsItsWorldFilesUnderItsManifest) {
    // level.dat would mark a world by itself, but the manifest at the root makes this a template,
    // so the world's files stay with it as part of one pack.
    const auto result =
        Import(Archive("t.mctemplate",
                       {{"manifest.json", Manifest("Tmpl", kUuidA, "[1,0,0]", "world_template")},
                        {"level.dat", "LEVEL"},
                        {"db/CURRENT", "MANIFEST-1"}}),
               "Template");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.packs.size(), 1u);
    EXPECT_EQ(result.packs[0].folder, games / "world_templates/Template");
    EXPECT_EQ(ReadFile(games / "world_templates/Template/level.dat"), "LEVEL");
    EXPECT_EQ(ReadFile(games / "world_templates/Template/db/CURRENT"), "MANIFEST-1");
    EXPECT_FALSE(fs::exists(games / "minecraftWorlds")) << "a template is not a world";
}

TEST_F(ImporterTest, AddonUnpacksNestedArchivesAndFolders) {
    const std::string bp = ZipBytes(
        {{"manifest.json", Manifest("BP", kUuidB, "[1,0,0]", "data")}, {"entities/a.json", "{}"}});
    const std::string world = ZipBytes({{"level.dat", "L"}, {"db/CURRENT", "c"}});
    // The three parts arrive in three forms: a nested archive, a plain folder and a nested world.
    // They can share the save name "Mod" because each kind has its own parent folder; the README
    // belongs to no pack.
    const auto result =
        Import(Archive("mod.mcaddon", {{"Mod/bp.mcpack", bp},
                                       {"Mod/RP/manifest.json", Manifest("RP", kUuidA, "[1,0,0]")},
                                       {"Mod/RP/textures/x.png", "x"},
                                       {"Mod/demo.mcworld", world},
                                       {"Mod/README.txt", "read me"}}),
               "Mod");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.packs.size(), 3u);
    EXPECT_EQ(ReadFile(games / "behavior_packs/Mod/entities/a.json"), "{}");
    EXPECT_EQ(ReadFile(games / "resource_packs/Mod/textures/x.png"), "x");
    // The world may be second or third in the list, and the test accepts either place. It would
    // have to change if worlds were ever reported first.
    EXPECT_EQ(ReadFile(fs::path(result.packs[1].kind == PackKind::World ? result.packs[1].folder
                                                                        : result.packs[2].folder) /
                       "level.dat"),
              "L");
    // Nothing but the packs is left in the games folder.
    for (const auto& e : fs::directory_iterator(games)) {
        // Working folders have names starting with a dot, so such a name here would mean that
        // scratch data was left behind.
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
}

TEST_F(ImporterTest, UnsafeSaveNameBecomesOneComponent) {
    // Joined to resource_packs as it stands, this name would lead two folders up, to `evil` in the
    // temporary root. That is the very place checked at the end.
    const auto result = Import(Archive("p.mcpack", ResourcePack(kUuidA, "[1,0,0]")), "../../evil");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).folder.parent_path(), games / "resource_packs");
    EXPECT_FALSE(fs::exists(tmp.Path() / "evil"));
}

TEST_F(ImporterTest, WithoutSaveNameThePackNameIsUsedWithoutFormattingCodes) {
    // The bytes C2 A7 are the section sign, which with the character after it forms a formatting
    // code, so "§aGreen Pack" becomes "Green Pack". The literal is split because the "a" would
    // otherwise be read as another hex digit of the escape.
    const auto result = Import(Archive("p.mcpack", ResourcePack(kUuidA, "[1,0,0]", "",
                                                                "\xC2\xA7"
                                                                "aGreen Pack")));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).folder, games / "resource_packs/Green Pack");
}

TEST_F(ImporterTest, FolderHoldingAnotherPackIsNeverOverwritten) {
    const auto before = Snapshot(games / "resource_packs/Existing");
    // The save name matches an installed folder, but the uuid there is another one, so a number is
    // added to the new folder's name instead of replacing what it holds.
    const auto result = Import(Archive("p.mcpack", ResourcePack(kUuidA, "[1,0,0]")), "Existing");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).folder, games / "resource_packs/Existing (2)");
    EXPECT_EQ(Snapshot(games / "resource_packs/Existing"), before);
}

// ---- replacing an installed pack ---------------------------------------------------------------

class ReplaceTest : public ImporterTest, public ::testing::WithParamInterface<bool> {
protected:
    // Installs version 1.1.0 for the tests below to replace. If that import fails, the fatal
    // assertion also keeps the test body from running with an empty `folder`.
    void SetUp() override {
        ImporterTest::SetUp();
        // Set before the first import, so the value holds for the whole test. The parameter picks
        // between exchanging the folders and moving the old one aside, and both must give the same
        // result.
        options.allowExchange = GetParam();
        auto items = ResourcePack(kUuidA, "[1, 1, 0]");
        // The newer archives lack this file, so its absence later proves that the folder was
        // replaced and not merged with the new contents.
        items.push_back({"only_in_old.txt", "old"});
        const auto first = Import(Archive("v1.mcpack", items), "Pack");
        ASSERT_TRUE(first.ok) << first.error;
        folder = first.packs.at(0).folder;
    }
    fs::path folder;
};

TEST_P(ReplaceTest, HigherVersionReplacesInItsOwnFolder) {
    const auto result =
        Import(Archive("v2.mcpack", ResourcePack(kUuidA, "[1, 2, 0]")), "Another Name");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).folder, folder);
    EXPECT_TRUE(result.packs.at(0).replaced);
    EXPECT_EQ(result.packs.at(0).previousVersion, "1.1.0");
    EXPECT_FALSE(fs::exists(folder / "only_in_old.txt"));
    EXPECT_NE(ReadFile(folder / "manifest.json").find("[1, 2, 0]"), std::string::npos);
    EXPECT_FALSE(fs::exists(games / "resource_packs/Another Name"));
    for (const auto& e : fs::directory_iterator(games / "resource_packs")) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "leftover " << e.path();
    }
}

TEST_P(ReplaceTest, SameVersionReinstallRepairs) {
    // The removed icon stands for a damaged install. An equal version must be written again, not
    // skipped as already present.
    fs::remove(folder / "pack_icon.png");
    const auto result = Import(Archive("v1b.mcpack", ResourcePack(kUuidA, "[1, 1, 0]")), "Pack");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).folder, folder);
    EXPECT_EQ(ReadFile(folder / "pack_icon.png"), "png");
}

TEST_P(ReplaceTest, LowerVersionIsRefusedNamingBothVersions) {
    // 1.0.9 is lower than 1.1.0 because the middle number decides before the last one. Both
    // versions must be named in the refusal.
    const fs::path archive = Archive("old.mcpack", ResourcePack(kUuidA, "[1, 0, 9]"));
    const auto before = Snapshot(tmp.Path());
    const auto result = Import(archive, "Pack");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("1.0.9"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("1.1.0"), std::string::npos) << result.error;
    EXPECT_EQ(Snapshot(tmp.Path()), before);
}

// Gives the two ways of swapping readable names in place of the bare parameter values.
INSTANTIATE_TEST_SUITE_P(Swap, ReplaceTest, ::testing::Values(true, false),
                         [](const auto& tc) { return tc.param ? "Exchange" : "RenameAside"; });

TEST_F(ImporterTest, IdentityByUuidSpansPackFolders) {
    // This pack is placed by hand under a folder name the importer would not choose. The archive
    // gives no save name, so finding the higher version 2.0.0 depends on the uuid in the manifest
    // and not on the folder.
    fs::create_directories(games / "behavior_packs/Old BP");
    WriteFile(games / "behavior_packs/Old BP/manifest.json",
              Manifest("BP", kUuidB, "[2,0,0]", "data"));
    const auto result = Import(
        Archive("bp.mcpack", {{"manifest.json", Manifest("BP", kUuidB, "[1,0,0]", "data")}}));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("2.0.0"), std::string::npos) << result.error;
}

// An installed manifest with raw line breaks in its strings is still known by its uuid, so the
// next version replaces it instead of landing in a second folder beside it.
TEST_F(ImporterTest, InstalledManifestWithRawLineBreaksIsReplacedInPlace) {
    fs::create_directories(games / "resource_packs/Multi");
    WriteFile(games / "resource_packs/Multi/manifest.json",
              Manifest("Multi\nLine", kUuidA, "[1, 0, 0]"));  // a raw line break inside the name
    // Neither the save name nor the pack's name matches the installed folder, so the uuid is the
    // one link between the two.
    const auto result = Import(Archive("p.mcpack", ResourcePack(kUuidA, "[1, 1, 0]")), "Other");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.packs.at(0).folder, games / "resource_packs/Multi");
    EXPECT_EQ(result.packs.at(0).previousVersion, "1.0.0");
    EXPECT_FALSE(fs::exists(games / "resource_packs/Other"));
}

TEST_F(ImporterTest, LeftoversOfAnInterruptedImportAreSettled) {
    // A replacement interrupted after the old folder was set aside: it is the only copy.
    fs::create_directories(games / "resource_packs/.maroway-old.0123456789ab.Aside");
    // The content is no valid manifest, so putting the folder back has to rely on its name: what
    // follows the id, here "Aside", is the folder it came from.
    WriteFile(games / "resource_packs/.maroway-old.0123456789ab.Aside/manifest.json", "old");
    // A new folder that was never put in place may be incomplete, and the scratch folder is
    // working data, so both are removed, not restored.
    fs::create_directories(games / "resource_packs/.maroway-new.0123456789ab.Aside/textures");
    fs::create_directories(games / ".maroway-scratch.0123456789ab");
    // An import of an unrelated pack does the settling; the interrupted one need not be repeated.
    const auto result = Import(Archive("p.mcpack", ResourcePack(kUuidA, "[1,0,0]")), "P");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ReadFile(games / "resource_packs/Aside/manifest.json"), "old");
    EXPECT_FALSE(fs::exists(games / "resource_packs/.maroway-new.0123456789ab.Aside"));
    EXPECT_FALSE(fs::exists(games / "resource_packs/.maroway-old.0123456789ab.Aside"));
    EXPECT_FALSE(fs::exists(games / ".maroway-scratch.0123456789ab"));
}

// ---- the command line ---------------------------------------------------------------------------

TEST_F(ImporterTest, ImportCommandPrintsWhereEachPackWentOrTheErrorWithItsExitCode) {
    std::ostringstream out, err;
    const fs::path good = Archive("cool.mcpack", ResourcePack(kUuidA, "[1,0,0]", "Wrapper/"));
    EXPECT_EQ(desktop::RunImportCommand(good, "Cmd", games, out, err), 0);
    // Compared as a whole, so the order counts: notes come first, then one line per pack, each
    // ending in a line break.
    EXPECT_EQ(out.str(),
              "note: stripped the wrapper folder \"Wrapper/\" of \"cool.mcpack\"\n"
              "resource pack \"Cool Pack\" 1.0.0 -> " +
                  (games / "resource_packs/Cmd").string() + " (new)\n");
    EXPECT_EQ(err.str(), "");

    // Empties both streams, or the text of the first run would still be there when the failing run
    // is checked.
    out.str(""), err.str("");
    const fs::path bad = RawArchive("bad.mcpack", "not a zip at all");
    EXPECT_EQ(desktop::RunImportCommand(bad, "", games, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("bad.mcpack"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("is not an add-on archive"), std::string::npos) << err.str();
}

// An archive cannot drive the terminal: control characters in its file name, its entry names and
// its pack names reach the result, the notes and the printed lines escaped.
TEST_F(ImporterTest, ControlCharactersAreShownEscapedInEverythingPrinted) {
    std::ostringstream out, err;
    // The C++ literal holds a backslash and a "u", so the manifest is plain text and the control
    // characters appear only when the JSON is parsed. Checking the raw manifest bytes would not
    // find them.
    const std::string evil =
        "Evil\\u001b[2J\\u001b[HFake\\u009b";  // JSON escapes, as the manifest holds them
    // The archive's own name, a pack name and a stray entry's name each carry a control character.
    // C2 9B is U+009B, a one-character form of escape and "[", and the literal is split there so
    // that the "2" is not taken as a hex digit.
    const fs::path good =
        Archive("Wrap\x1b[1m.mcpack", {{"W/manifest.json", Manifest(evil, kUuidA, "[1,0,0]")},
                                       {"README\xC2\x9B"
                                        "2J.txt",
                                        "csi"}});
    EXPECT_EQ(desktop::RunImportCommand(good, "", games, out, err), 0) << err.str();
    const fs::path bad = RawArchive("bad\x1b[2J.mcpack", "not a zip");
    EXPECT_EQ(desktop::RunImportCommand(bad, "", games, out, err), 1);
    for (const std::string& text : {out.str(), err.str()}) {
        EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << text;
        // Searched for as a pair, because the byte 9B alone can be part of an ordinary UTF-8
        // character.
        EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
    }
    EXPECT_NE(out.str().find("resource pack \"Evil\\x1b[2J\\x1b[HFake\\u009b\" 1.0.0"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\"README\\u009b2J.txt\""), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("\"bad\\x1b[2J.mcpack\""), std::string::npos) << err.str();
    // On disk the control characters are dropped, not escaped, so the folder name differs from the
    // name that is printed.
    EXPECT_TRUE(fs::exists(games / "resource_packs/Evil[2J[HFake"));
}

// A sink that fails halfway (a full disk) gets its error through, and the entry is closed: under
// the leak checker an entry left open fails this test; reading it again works.
TEST_F(ImporterTest, ReadingStopsCleanlyWhenTheSinkFails) {
    const fs::path archive = Archive("p.mcpack", {{"big.bin", std::string(1 << 20, 'b')}});
    // The reader is used without the importer, so the archive needs no manifest.
    desktop::ZipReader reader(archive, "p.mcpack", {});
    desktop::ZipReader::Cursor cursor(reader);
    const auto& entry = reader.Entries().at(0);
    EXPECT_THROW(cursor.Read(entry, [](const char*,
                                       std::size_t) { throw desktop::ImportError("disk full"); }),
                 desktop::ImportError);
    // The same cursor reads the same entry again, and the full 1 << 20 bytes show that it starts
    // from the beginning and not where the failed read stopped.
    EXPECT_EQ(cursor.ReadAll(entry, 2 << 20).size(), 1u << 20);
}

// ---- names ------------------------------------------------------------------------------------

TEST(SafePathTest, WithinComparesWholeComponents) {
    EXPECT_TRUE(desktop::IsWithin("/g/com.mojang", "/g/com.mojang/resource_packs/x"));
    // The two paths share their first characters but not a component: "com.mojang-evil" is a
    // sibling, which a plain prefix comparison would accept.
    EXPECT_FALSE(desktop::IsWithin("/g/com.mojang", "/g/com.mojang-evil/x"));
    // The ".." is resolved before comparing, which makes this /g/x. The slash at the end of the
    // base changes nothing, as the next line shows.
    EXPECT_FALSE(desktop::IsWithin("/g/com.mojang/", "/g/com.mojang/../x"));
    EXPECT_TRUE(desktop::IsWithin("/g/com.mojang/", "/g/com.mojang/a"));
}

TEST(SafePathTest, SafeComponentKeepsTextAndDropsWhatWouldMoveIt) {
    EXPECT_EQ(desktop::SafeComponent("My Mod"), "My Mod");
    EXPECT_EQ(desktop::SafeComponent("a/b\\c"), "a_b_c");
    // Nothing is left of a name made of dots, so a caller must be ready for an empty result and
    // have another name to fall back on.
    EXPECT_EQ(desktop::SafeComponent(".."), "");
    EXPECT_EQ(desktop::SafeComponent(".hidden"), "hidden");
    // A long name is cut to 100 bytes instead of being refused.
    EXPECT_EQ(desktop::SafeComponent(std::string(300, 'x')).size(), 100u);
    EXPECT_EQ(desktop::SafeComponent("\xC2\xA7"
                                     "lBold\xC2\xA7r"),
              "Bold");
}

TEST(SafePathTest, PrintableEscapesWhatATerminalWouldObeyAndIsIdempotent) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain é ✓", "plain é ✓"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        {"csi\xC2\x9B"
         "1m",
         "csi\\u009b1m"},
        {"bad\xFF\xC3", "bad\\xff\\xc3"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},  // a surrogate is not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktop::Printable(c.in), c.out) << c.in;
        // Text may pass through here more than once on its way to the output, so a backslash is
        // left as it is; escaping it would turn \x1b into \\x1b on the second pass.
        EXPECT_EQ(desktop::Printable(desktop::Printable(c.in)), c.out) << c.in;
    }
    // The name is cut after 10 characters and marked with dots, so the control character at
    // position 201 does not appear in any form.
    EXPECT_EQ(desktop::ShownName(std::string(200, 'x') + "\x1b", 10), "xxxxxxxxxx...");
}

}  // namespace
