// A scratch copy of the demo pack that a test may break, in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scene::test_support {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Replaces the first occurrence of `from` in the file; fails the test when it is not there.
inline void Edit(const fs::path& p, const std::string& from, const std::string& to) {
    std::string text = ReadText(p);
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "'" << from << "' not in " << p;
    text.replace(at, from.size(), to);
    WriteText(p, text);
}

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = fs::temp_directory_path() /
                ("maroway_" + tag + "_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The built demo pack (addons/ holds the archives), copied so it can be broken.
inline fs::path CopyBuiltPack(const fs::path& into) {
    fs::path pack = into / "pack";
    fs::copy(MAROWAY_DEMO_PACK_BUILT, pack, fs::copy_options::recursive);
    return pack;
}

}  // namespace scene::test_support
