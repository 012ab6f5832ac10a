#include "tests/desktop/archive_fixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace desktop_test {

namespace fs = std::filesystem;

namespace {

std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The fields a local header and its central directory entry share, from "version needed" through
// the name's length: a stored entry, no time or date.
void PutEntryFields(std::string& out, const RawItem& item) {
    const std::uint32_t crc = item.crcOverride >= 0 ? static_cast<std::uint32_t>(item.crcOverride) : Crc32(item.data);
    Put16(out, 20);
    Put16(out, item.flags);
    Put16(out, 0);  // stored
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, crc);
    Put32(out, static_cast<std::uint32_t>(item.data.size()));
    Put32(out, static_cast<std::uint32_t>(item.data.size()));
    Put16(out, static_cast<std::uint32_t>(item.name.size()));
}

}  // namespace

void WriteZip(const fs::path& path, const std::vector<ZipItem>& items) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const auto& item : items) {
        zip_int64_t index;
        if (item.directory) {
            index = zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
            index = zip_file_add(za, item.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            if (index >= 0 && item.store) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        if (index < 0) throw std::runtime_error(std::string("zip add failed: ") + zip_strerror(za));
        if (item.unixMode) {
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             item.unixMode << 16);
        }
    }
    if (zip_close(za) != 0) throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(za));
}

std::string ZipBytes(const std::vector<ZipItem>& items) {
    const fs::path tmp = fs::temp_directory_path() / ("maroway-zip-" + std::to_string(getpid()) + ".zip");
    WriteZip(tmp, items);
    std::string bytes = ReadFile(tmp);
    fs::remove(tmp);
    return bytes;
}

std::string RawZip(const std::vector<RawItem>& items) {
    std::string out;
    std::vector<std::uint32_t> offsets;
    for (const auto& item : items) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        Put32(out, 0x04034b50);
        PutEntryFields(out, item);
        Put16(out, 0);  // no extra field
        out += item.name;
        out += item.data;
    }
    const auto cdStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        Put32(out, 0x02014b50);
        Put16(out, 0x0314);  // made by Unix
        PutEntryFields(out, item);
        for (int field = 0; field < 4; ++field) Put16(out, 0);  // no extra field or comment, disk 0, no attributes
        Put32(out, 0100644u << 16);
        Put32(out, item.localOffsetOf >= 0 ? offsets[static_cast<std::size_t>(item.localOffsetOf)] : offsets[i]);
        out += item.name;
    }
    const auto cdSize = static_cast<std::uint32_t>(out.size()) - cdStart;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(items.size()));
    Put16(out, static_cast<std::uint32_t>(items.size()));
    Put32(out, cdSize);
    Put32(out, cdStart);
    Put16(out, 0);
    return out;
}

std::string Manifest(const std::string& name, const std::string& uuid, const std::string& version,
                     const std::string& moduleType, int formatVersion) {
    return "{\"format_version\": " + std::to_string(formatVersion) + ", \"header\": {\"name\": \"" + name +
           "\", \"uuid\": \"" + uuid + "\", \"version\": " + version +
           "}, \"modules\": [{\"type\": \"" + moduleType +
           "\", \"uuid\": \"00000000-0000-0000-0000-000000000001\", \"version\": [1, 0, 0]}]}";
}

void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            out[rel] = "<dir>";
        } else {
            const std::string data = ReadFile(e.path());
            out[rel] = std::to_string(data.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(data));
        }
    }
    return out;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "maroway-desktop-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace desktop_test
