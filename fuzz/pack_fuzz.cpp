// The pack reader. An input is pack.json, optionally followed by a line
// "----- Translations.csv -----" and the string table. pack.json alone goes through the JSON
// reader, which never throws and reports problems with file and line. With a table, the whole
// pack folder is read (pack.json, Translations.csv, an empty addons/), as at start-up.
#include <string>

#include "fuzz/fuzz_support.h"
#include "scene/pack.h"

namespace {

constexpr std::string_view kSeparator = "\n----- Translations.csv -----\n";

void CheckProblems(const scene::PackResult& result) {
    for (const scene::PackProblem& p : result.problems) {
        if (p.file.empty() || p.message.empty())
            fuzz::Violated("a problem without file or message");
        if (p.line < 0 || p.column < 0) fuzz::Violated("a problem at a negative position");
        (void)p.ToString();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    const std::size_t cut = text.find(kSeparator);
    const std::string_view json = text.substr(0, cut);

    CheckProblems(scene::ParsePackJson(json));
    if (cut == std::string_view::npos) return 0;

    const std::filesystem::path folder = fuzz::ScratchFolder() / "pack";
    std::error_code ec;
    std::filesystem::create_directories(folder / "addons", ec);
    fuzz::WriteFile(folder / "pack.json", json);
    fuzz::WriteFile(folder / "Translations.csv", text.substr(cut + kSeparator.size()));
    scene::PackLoadOptions options;
    options.buildFolder = fuzz::ScratchFolder() / "built";  // never used: addons/ exists
    CheckProblems(scene::LoadPack(folder, options));
    return 0;
}
