/*
 * Builds ZIP archives, NBT data and JSON manifests as byte strings for desktop tests, and reads
 * directories back into maps that can be compared. ArchiveOf turns a map of path to content into
 * an archive by one of three routes: libzip through ZipBytes and WriteZip, bytes laid out by hand
 * in RawZip, or an external tool run over the tree after it is written to a TempDir. Every route
 * ends in a string holding the whole archive. The little-endian Put helpers serve both the ZIP and
 * the NBT writers.
 */
#include "tests/desktop/archive_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace desktop_test {

namespace fs = std::filesystem;

namespace {

// Appends the low byte first and masks off anything above 16 bits: 0x7075 becomes 75 70, and 65536
// becomes 0.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so the local header signature 0x04034b50 comes out as 50 4B 03 04, the familiar
// "PK" start.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Put64(std::string& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

// Runs a tool in `cwd` without a shell; throws naming the Debian package when it fails.
void RunTool(const std::vector<std::string>& argv, const fs::path& cwd, const char* package) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child leaves through _exit, so the parent's buffered output and exit handlers do not
        // run a second time in the copy.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_WRONLY);
        // Only standard output is silenced; the tool's error messages still reach the test log.
        if (null >= 0) dup2(null, STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp could not start the program, for example because it is not
        // installed.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by signal counts as failure too. The message shows the raw wait status, so on Linux
    // exit code 127 appears as 32512 (127 * 256).
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed (status " + std::to_string(status) +
                                 "); it comes with the Debian "
                                 "package " +
                                 package + ", which scripts/deps.sh installs");
    }
}

// Sorting `folders` in place also fixes the order in which os.walk descends, so entries come out
// in a repeatable order. Only files are added, so empty folders do not appear. With `-c`, argv[1]
// is the first argument after the script.
constexpr const char* kPythonZipfile = R"(import os, sys, zipfile
out, root, zip64 = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
    for folder, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as src, archive.open(os.path.relpath(path, root), "w", force_zip64=zip64) as dst:
                dst.write(src.read())
)";

}  // namespace

std::uint32_t Crc32(const std::string& data) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Builds an extra field that carries a UTF-8 name beside the header's own. The length covers the
// version byte, the 4-byte CRC and the name, so a 3-byte name gives 8 and a field of 12 bytes in
// all. The CRC must be that of the name in the header, since readers use it to tell whether the
// field still applies.
std::string UnicodePathField(std::uint32_t headerNameCrc, const std::string& utf8) {
    std::string out;
    Put16(out, 0x7075);
    Put16(out, static_cast<std::uint32_t>(5 + utf8.size()));
    out += '\x01';
    Put32(out, headerNameCrc);
    return out + utf8;
}

void WriteZip(const fs::path& path, const std::vector<ZipItem>& items) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const auto& item : items) {
        zip_int64_t index;
        if (item.directory) {
            index = zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 leaves ownership of the buffer with the caller. libzip reads it as late
            // as zip_close, so `items` must stay unchanged until then.
            zip_source_t* src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
            index = zip_file_add(za, item.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            if (index >= 0 && item.store)
                zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        if (index < 0) throw std::runtime_error(std::string("zip add failed: ") + zip_strerror(za));
        // Unix keeps the mode in the upper 16 bits of the external attributes: octal 0100755 is
        // 0x81ED and is passed as 0x81ED0000. A mode of zero leaves libzip's default.
        if (item.unixMode) {
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, item.unixMode << 16);
        }
    }
    // The archive is written out here, so errors in compressing or saving entries surface at this
    // call and not at the adds above.
    if (zip_close(za) != 0)
        throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(za));
}

std::string ZipBytes(const std::vector<ZipItem>& items) {
    // The process id keeps test programs running side by side apart. Calls within one process
    // reuse the name, which works as long as one finishes before the next starts.
    const fs::path tmp =
        fs::temp_directory_path() / ("maroway-zip-" + std::to_string(getpid()) + ".zip");
    WriteZip(tmp, items);
    std::string bytes = ReadFile(tmp);
    fs::remove(tmp);
    return bytes;
}

// Writes local headers with data, then the central directory, then the end records. Overrides in
// an item can make the headers disagree with each other or with the data, and nothing here checks
// that they agree.
std::string RawZip(const std::vector<RawItem>& items, RawLayout layout, const RawShape& shape) {
    const bool zip64 = layout == RawLayout::MinizipZip64;
    const bool descriptor = layout == RawLayout::MacDataDescriptor;
    std::string out;
    std::vector<std::uint32_t> offsets;
    // A negative override means "use the real value", so zero can still be forced as a CRC or
    // size.
    auto crcOf = [](const RawItem& item) {
        return item.crcOverride >= 0 ? static_cast<std::uint32_t>(item.crcOverride)
                                     : Crc32(item.data);
    };
    auto sizeOf = [](const RawItem& item) {
        return static_cast<std::uint32_t>(item.sizeOverride >= 0
                                              ? static_cast<std::size_t>(item.sizeOverride)
                                              : item.data.size());
    };
    // Without an explicit unpacked size the packed size is repeated, which is right for data
    // stored without compression.
    auto unpackedOf = [](const RawItem& item, std::uint32_t size) {
        return item.unpackedSize >= 0 ? static_cast<std::uint32_t>(item.unpackedSize) : size;
    };
    for (const auto& item : items) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        // The local header may carry a different name from the directory entry, which uses
        // item.name.
        const std::string& name = item.localName.empty() ? item.name : item.localName;
        // Changes the local header only; the data descriptor and the central directory go on using
        // sizeOf.
        const std::uint32_t size = item.localSizeOverride >= 0
                                       ? static_cast<std::uint32_t>(item.localSizeOverride)
                                       : sizeOf(item);
        Put32(out, 0x04034b50);
        Put16(out, zip64 ? 45 : 20);
        // Flag bit 3 announces that the CRC and sizes follow the data in a descriptor, which is
        // why the CRC below is then zero.
        Put16(out, item.flags | (descriptor ? 0x0008 : 0));
        Put16(out, item.method);
        Put16(out, 0);  // no time or date
        Put16(out, 0);
        Put32(out, descriptor ? 0 : crcOf(item));
        // All ones sends the reader to the 64-bit sizes in the 0x0001 extra field.
        Put32(out, zip64 ? 0xFFFFFFFF : size);
        Put32(out, zip64 ? 0xFFFFFFFF : unpackedOf(item, size));
        Put16(out, static_cast<std::uint32_t>(name.size()));
        // The ZIP64 field takes 20 bytes: a 2-byte id, a 2-byte length and two 8-byte sizes. It
        // follows item.extra and appears only in the local header.
        Put16(out, static_cast<std::uint32_t>((zip64 ? 20 : 0) + item.extra.size()));
        out += name;
        out += item.extra;
        if (zip64) {
            Put16(out, 0x0001);
            Put16(out, 16);
            Put64(out, size);
            Put64(out, size);
        }
        out += item.data;
        if (descriptor) {
            Put32(out, 0x08074b50);
            Put32(out, crcOf(item));
            Put32(out, sizeOf(item));
            Put32(out, sizeOf(item));
        }
    }
    const auto cdStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        Put32(out, 0x02014b50);
        Put16(out, descriptor ? 0x0315 : item.madeBy);  // macOS's Unix, or as given
        Put16(out, 20);
        Put16(out, item.flags | (descriptor ? 0x0008 : 0));
        Put16(out, item.method);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, crcOf(item));
        Put32(out, sizeOf(item));
        Put32(out, unpackedOf(item, sizeOf(item)));
        Put16(out, static_cast<std::uint32_t>(item.name.size()));
        Put16(out, static_cast<std::uint32_t>(item.extra.size()));
        for (int field = 0; field < 3; ++field) Put16(out, 0);  // no comment, disk 0, attributes
        // A high byte of 3 in madeBy means Unix, so 0x0314 gives a regular file with mode 0644, or
        // 0x81A40000. Other systems get zero.
        Put32(out, (item.madeBy >> 8) == 3 ? 0100644u << 16 : 0);
        // Lets an entry point at another item's local header: with localOffsetOf 0, entry 1 shares
        // the data of entry 0. Later items can be named as well, since the first loop has already
        // filled `offsets`. The index must be below the item count.
        Put32(out, item.localOffsetOf >= 0 ? offsets[static_cast<std::size_t>(item.localOffsetOf)]
                                           : offsets[i]);
        out += item.name;
        out += item.extra;
    }
    // Measured before the ZIP64 records are appended, so it covers the directory entries alone.
    const auto cdSize = static_cast<std::uint32_t>(out.size()) - cdStart;
    // 0xFFFF makes the reader look up the disk numbers in the ZIP64 record. The counts, size and
    // offset in the ordinary end record keep their real values.
    const std::uint32_t disk = shape.diskFieldsInZip64 ? 0xFFFF : 0;
    if (shape.diskFieldsInZip64) {
        const auto record = static_cast<std::uint32_t>(out.size());
        Put32(out, 0x06064b50);
        // 2 + 2 + 4 + 4 bytes for versions and disks, plus four 8-byte values, makes 44.
        Put64(out, 44);  // the record's size after this field
        Put16(out, 45);  // made by
        Put16(out, 45);  // needed
        Put32(out, 0);   // this disk
        Put32(out, 0);   // the directory's disk
        Put64(out, items.size());
        Put64(out, items.size());
        Put64(out, cdSize);
        Put64(out, cdStart);
        // The locator must directly precede the end record, because readers look for it there and
        // follow its offset back to the ZIP64 record.
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, record);
        Put32(out, 1);  // disks in all
    }
    Put32(out, 0x06054b50);
    Put16(out, disk);
    Put16(out, disk);
    Put16(out, static_cast<std::uint32_t>(items.size()));
    Put16(out, static_cast<std::uint32_t>(items.size()));
    Put32(out, cdSize);
    Put32(out, cdStart);
    Put16(out, static_cast<std::uint32_t>(shape.comment.size()));
    // Offsets were counted without the prefix: behind a 10-byte prefix, the first local header
    // sits at byte 10 while its directory entry still says 0.
    return shape.prefix + out + shape.comment;
}

// A new writer needs an entry here, a larger array size and a route in ArchiveOf. Without a route
// it reaches the default case there, where no archive is made.
const WriterCase kWriters[7] = {
    {Writer::Libzip, "libzip"},
    {Writer::PythonZipfile, "PythonZipfile"},
    {Writer::PythonZip64, "PythonZipfileZip64"},
    {Writer::InfoZip, "InfoZip"},
    {Writer::SevenZip, "SevenZip"},
    {Writer::Minizip, "MinizipZip64"},
    {Writer::MacArchiveUtility, "MacArchiveUtility"},
};

std::string ArchiveOf(Writer writer, const Tree& tree) {
    if (writer == Writer::Libzip) {
        std::vector<ZipItem> items;
        for (const auto& [path, data] : tree) items.push_back({path, data});
        return ZipBytes(items);
    }
    if (writer == Writer::Minizip || writer == Writer::MacArchiveUtility) {
        std::vector<RawItem> items;
        for (const auto& [path, data] : tree) items.push_back({path, data});
        if (writer == Writer::MacArchiveUtility) {
            // Archive Utility keeps extended attributes as AppleDouble files under __MACOSX/.
            for (const auto& [path, data] : tree) {
                // `dir` keeps its trailing slash, so "db/CURRENT" becomes "__MACOSX/db/._CURRENT"
                // and a top-level "level.dat" becomes "__MACOSX/._level.dat".
                const auto slash = path.rfind('/');
                const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
                items.push_back(
                    {"__MACOSX/" + dir + "._" + path.substr(dir.size()), "Mac OS X        ATTR"});
            }
        }
        return RawZip(items, writer == Writer::Minizip ? RawLayout::MinizipZip64
                                                       : RawLayout::MacDataDescriptor);
    }
    TempDir work;
    const fs::path root = work.Path() / "tree";
    fs::create_directories(root);
    for (const auto& [path, data] : tree) WriteFile(root / path, data);
    // Placed beside the tree, not in it, so that no tool packs its own output. ReadFile copies the
    // bytes out before `work` deletes the directory.
    const fs::path out = work.Path() / "out.zip";
    switch (writer) {
        case Writer::PythonZipfile:
        case Writer::PythonZip64:
            RunTool({"python3", "-c", kPythonZipfile, out.string(), root.string(),
                     writer == Writer::PythonZip64 ? "1" : "0"},
                    root, "python3");
            break;
        case Writer::InfoZip:
            // Running in the root with "." keeps the entry names relative to it.
            RunTool({"zip", "-q", "-r", "-X", out.string(), "."}, root, "zip");
            break;
        case Writer::SevenZip:
            // No shell is involved, so 7z receives the "*" literally and expands it itself.
            RunTool({"7z", "a", "-tzip", "-bd", "-bso0", "-bsp0", out.string(), "*"}, root,
                    "p7zip-full");
            break;
        default: break;
    }
    return ReadFile(out);
}

// Directories are left out and separators are always '/', so the keys have the form ArchiveOf
// takes and a round trip can be compared directly.
Tree FilesUnder(const fs::path& root) {
    Tree out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_directory())
            out[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
    }
    return out;
}

// The prefix is cut off as plain text, so it should end in a slash: "a/" turns "a/b.txt" into
// "b.txt", while "a" would leave "/b.txt".
Tree Subtree(const Tree& tree, const std::string& prefix) {
    Tree out;
    for (const auto& [path, data] : tree) {
        if (path.starts_with(prefix)) out[path.substr(prefix.size())] = data;
    }
    return out;
}

std::string LevelDat(const std::string& levelName) {
    std::string nbt;
    // Writes only the type byte, the name length and the name; the caller must append the matching
    // payload straight after.
    auto tag = [&](int type, const std::string& name) {
        nbt += static_cast<char>(type);
        Put16(nbt, static_cast<std::uint32_t>(name.size()));
        nbt += name;
    };
    // Opens the unnamed root compound, which the last zero byte closes.
    tag(10, "");
    tag(3, "GameType");
    Put32(nbt, 1);
    tag(9, "lastOpenedWithVersion");  // a list of five ints
    // A list states its element type and count once, and its elements follow without tag headers:
    // here 20 bytes that a parser must step over exactly.
    nbt += static_cast<char>(3);
    Put32(nbt, 5);
    for (int i = 0; i < 5; ++i) Put32(nbt, static_cast<std::uint32_t>(i));
    tag(10, "abilities");
    tag(1, "flying");
    nbt += '\0';
    tag(8, "LevelName");  // a decoy inside a nested compound
    Put16(nbt, 5);
    nbt += "decoy";
    // Closes "abilities"; the tags after it belong to the root again.
    nbt += '\0';
    tag(4, "RandomSeed");
    // A 64-bit value written as its low half, then its high half, giving 7.
    Put32(nbt, 7);
    Put32(nbt, 0);
    // Comes after the decoy, so a reader that takes the first LevelName it meets, ignoring
    // nesting, gets the wrong one.
    tag(8, "LevelName");
    Put16(nbt, static_cast<std::uint32_t>(levelName.size()));
    nbt += levelName;
    nbt += '\0';
    std::string out;
    // The NBT data is preceded by two 32-bit values: 10 and the length of the data in bytes.
    Put32(out, 10);
    Put32(out, static_cast<std::uint32_t>(nbt.size()));
    return out + nbt;
}

// Arguments are pasted in without escaping, so quotes in a name must arrive already escaped.
// `version` gets no quotes of its own and must be a complete JSON value such as [1, 2, 0].
std::string Manifest(const std::string& name, const std::string& uuid, const std::string& version,
                     const std::string& moduleType, int formatVersion) {
    return "{\"format_version\": " + std::to_string(formatVersion) + ", \"header\": {\"name\": \"" +
           name + "\", \"uuid\": \"" + uuid + "\", \"version\": " + version +
           "}, \"modules\": [{\"type\": \"" + moduleType +
           "\", \"uuid\": \"00000000-0000-0000-0000-000000000001\", \"version\": [1, 0, 0]}]}";
}

// Creates the parent folders first, so the files of a tree can be written in any order.
void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// Binary mode keeps bytes as they are. A file that cannot be opened yields an empty string, not an
// exception.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Records directories as well, so an added or removed empty folder shows up in a comparison.
// std::hash is only sure to repeat within one run of the program, so snapshots should not be saved
// for a later run.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            out[rel] = "<dir>";
        } else {
            const std::string data = ReadFile(e.path());
            out[rel] = std::to_string(data.size()) + " bytes, hash " +
                       std::to_string(std::hash<std::string>()(data));
        }
    }
    return out;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "maroway-desktop-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the real path is known only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed cleanup is ignored and does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace desktop_test
