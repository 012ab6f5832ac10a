/*
 * Exercises choosing a locale and looking up texts, from the codes of the operating system to a
 * label on screen. Most lookups go through the fixture's own Localization, filled from a small
 * table with holes in it, while its warnings are read back from the engine's log. The
 * LocalizedText tests use the shared instance instead, because the component finds its texts
 * there. Locale codes and environment variables are tested without the fixture.
 */
#include "platform/l10n/localization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/engine.h"
#include "engine/widgets.h"
#include "platform/l10n/localized_text.h"

namespace {

using l10n::Locale;
using l10n::SystemLanguage;

// The gaps are deliberate: versions_1 has no ru text but has the en fallback, and only_ru has
// neither pt nor en, so a lookup in pt runs out of places to look.
constexpr std::string_view kTable =
    "keys,ru,en,pt\n"
    "msg_not_installed,Minecraft не установлен,Minecraft is not installed,Minecraft não está instalado\n"
    "versions_1,,Versions 1.16+,Versões 1.16+\n"
    "only_ru,Только,,\n";

class Localization : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so a selection or table change in loc_
    // does not carry over to the next one.
    Localization() {
        loc_.AddTable("Translations", l10n::StringTable::FromCsv(kTable, "Translations.csv"));
    }
    engine::Engine engine_{engine::EngineOptions{}};
    // Declared after engine_ because it is built from that engine's log; members are constructed
    // in this order and destroyed in reverse.
    engine::LogCapture log_{engine_.GetLog()};
    l10n::Localization loc_;
};

TEST_F(Localization, AvailableLocalesFollowTheColumnsAndLookupByCodeMayBeEmpty) {
    std::vector<std::string> codes;
    for (const auto& l : loc_.AvailableLocales()) codes.push_back(l.code + ":" + l.name);
    EXPECT_EQ(codes, (std::vector<std::string>{"ru:Russian", "en:English", "pt:Portuguese"}));
    EXPECT_EQ(loc_.GetLocale("pt")->name, "Portuguese");
    EXPECT_FALSE(loc_.GetLocale("de").has_value());
}

TEST_F(Localization, LooksUpTheSelectedLocaleThenTheFallbackThenShowsTheKeyAsMissing) {
    loc_.SetSelectedLocale(loc_.GetLocale("ru"));
    EXPECT_EQ(loc_.GetString("Translations", "msg_not_installed"), "Minecraft не установлен");
    EXPECT_EQ(loc_.GetString("Translations", "versions_1"), "Versions 1.16+");  // empty in ru: en
    loc_.SetSelectedLocale(loc_.GetLocale("pt"));
    // The pt cell is empty and so is the en fallback, so the key itself is shown; the ru text is
    // not borrowed.
    EXPECT_EQ(loc_.GetString("Translations", "only_ru"), "[missing: only_ru]");
    EXPECT_EQ(loc_.GetString("Translations", "versions_9"), "[missing: versions_9]");
    // Repeated on purpose: the second miss returns the same text but must not add a warning.
    EXPECT_EQ(loc_.GetString("Translations", "versions_9"), "[missing: versions_9]");
    EXPECT_EQ(loc_.GetString("Other", "x"), "[missing: x]");
    int warnings = 0;
    // The comparison adds 1 for a warning and 0 otherwise. The three are only_ru, versions_9 and x
    // in "Other"; versions_1 was found through the fallback and gives none.
    for (const auto& line : log_.Lines()) warnings += line.level == engine::LogLevel::Warning;
    EXPECT_EQ(warnings, 3);  // once per table and key
    EXPECT_TRUE(
        log_.Contains("Localization: no text for key \"versions_9\" in table \"Translations\""));
}

TEST_F(Localization, EmptySelectionUsesTheFallbackAndChangesAreAnnounced) {
    int changes = 0;
    // The listener goes on counting after this statement and holds changes by reference, so the
    // selection must not change once the test body has ended.
    loc_.onSelectedLocaleChanged.AddListener([&] { ++changes; }).Detach();
    loc_.SetSelectedLocale(loc_.GetLocale("pt"));
    loc_.SetSelectedLocale(loc_.GetLocale("pt"));  // same code: no change
    loc_.SetSelectedLocale(loc_.GetLocale("xx"));  // a stored code that matches nothing
    EXPECT_FALSE(loc_.SelectedLocale().has_value());
    EXPECT_EQ(loc_.GetString("Translations", "msg_not_installed"), "Minecraft is not installed");
    // Selecting pt is the first change and clearing the selection is the second; an empty
    // selection is announced like any other.
    EXPECT_EQ(changes, 2);
}

TEST_F(Localization, StartupChoiceIsTheSystemLanguageWhenAvailableElseTheFallback) {
    struct Case {
        SystemLanguage system;
        std::string expected;
    } cases[] = {{SystemLanguage::Russian, "ru"},
                 {SystemLanguage::Portuguese, "pt"},
                 {SystemLanguage::German, "en"},
                 {SystemLanguage::Unknown, "en"}};
    // loc_ is shared by the cases, so German coming after Portuguese shows that the fallback
    // replaces an earlier choice instead of leaving it in place.
    for (const Case& c : cases) {
        loc_.ChooseStartupLocale(c.system);
        ASSERT_TRUE(loc_.SelectedLocale().has_value());
        EXPECT_EQ(loc_.SelectedLocale()->code, c.expected);
    }
}

TEST(Locale, CodesFromSystemLanguagesAndPosixStrings) {
    EXPECT_EQ(Locale::FromSystemLanguage(SystemLanguage::Russian)->code, "ru");
    EXPECT_EQ(Locale::FromSystemLanguage(SystemLanguage::English)->code, "en");
    EXPECT_EQ(Locale::FromSystemLanguage(SystemLanguage::Portuguese)->code, "pt");
    EXPECT_FALSE(Locale::FromSystemLanguage(SystemLanguage::Unknown).has_value());
    // Region, encoding and modifier are cut off and case is ignored, so "EN_us.utf8@euro" gives
    // en. Swedish has a code but no SystemLanguage value here, so the two results can differ; "C"
    // and "POSIX" name no language and give neither.
    struct Case {
        const char* posix;
        SystemLanguage language;
        const char* code;
    } cases[] = {{"pt_BR.UTF-8", SystemLanguage::Portuguese, "pt"},
                 {"ru_RU", SystemLanguage::Russian, "ru"},
                 {"en", SystemLanguage::English, "en"},
                 {"EN_us.utf8@euro", SystemLanguage::English, "en"},
                 {"sv_SE.UTF-8", SystemLanguage::Unknown, "sv"},
                 {"C", SystemLanguage::Unknown, ""},
                 {"POSIX", SystemLanguage::Unknown, ""},
                 {"", SystemLanguage::Unknown, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posix);
        EXPECT_EQ(l10n::SystemLanguageFromPosix(c.posix), c.language);
        // value_or turns "no locale" into a default Locale, whose empty code can be compared with
        // the table.
        EXPECT_EQ(Locale::FromPosix(c.posix).value_or(Locale{}).code, c.code);
    }
    // Unlike FromPosix, FromCode keeps the region and changes the separator to a hyphen.
    EXPECT_EQ(Locale::FromCode("pt_BR").code, "pt-BR");
}

TEST(Locale, SystemLanguageComesFromTheEnvironmentInGettextOrder) {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // The values are copied into strings because pointers from getenv may stop being valid once
    // the environment is changed.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : names)
        if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
    // Start from nothing: an LC_ALL inherited from the shell would outrank the LANG set next.
    for (const char* n : names) unsetenv(n);
    setenv("LANG", "pt_BR.UTF-8", 1);
    EXPECT_EQ(l10n::DetectSystemLanguage(), SystemLanguage::Portuguese);
    // The weaker variables stay set at each step, so a changed answer proves precedence and not
    // just that the variable is read.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(l10n::DetectSystemLanguage(), SystemLanguage::Russian);
    // LANGUAGE may hold a list separated by colons; its first entry, en_GB, decides.
    setenv("LANGUAGE", "en_GB:ru", 1);
    EXPECT_EQ(l10n::DetectSystemLanguage(), SystemLanguage::English);
    for (const char* n : names) unsetenv(n);
    EXPECT_EQ(l10n::DetectSystemLanguage(), SystemLanguage::Unknown);
    // The environment belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECT, not ASSERT, so a failed one still reaches this line.
    for (auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
}

TEST_F(Localization, FailedLoadKeepsTheTableThatWasThere) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("maroway-l10n-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. Its first row is good and its second has 3 fields against a header of 2; a loader
    // that installed rows as it went would already show "New".
    std::ofstream(dir / "Translations.csv") << "keys,en\nmsg_not_installed,New\nragged,1,2\n";
    EXPECT_THROW(loc_.LoadTable("Translations", dir / "Translations.csv"), l10n::CsvError);
    EXPECT_EQ(loc_.GetString("Translations", "msg_not_installed"), "Minecraft is not installed");
    EXPECT_EQ(loc_.AvailableLocales().size(), 3u);
    std::filesystem::remove_all(dir);
}

TEST_F(Localization, LocalizedTextFollowsTheSelectedLocaleWhileEnabled) {
    auto& shared = l10n::Localization::Instance();
    // The table and the last selection stay in the shared instance after this test.
    shared.AddTable("Translations", l10n::StringTable::FromCsv(kTable, "Translations.csv"));
    shared.SetSelectedLocale(shared.GetLocale("en"));
    auto& object = engine_.GetScene().CreateObject("Label");
    auto& label = object.AddComponent<engine::TextLabel>();
    auto& text = object.AddComponent<l10n::LocalizedText>();
    // The key is set before StartScene, and the label is expected to be filled as soon as the
    // scene has started.
    text.key = "msg_not_installed";
    engine_.StartScene();
    EXPECT_EQ(label.text, "Minecraft is not installed");
    shared.SetSelectedLocale(shared.GetLocale("pt"));
    EXPECT_EQ(label.text, "Minecraft não está instalado");
    object.SetActive(false);
    shared.SetSelectedLocale(shared.GetLocale("ru"));
    EXPECT_EQ(label.text, "Minecraft não está instalado");  // hidden labels do not listen
    // Enabling must read the current locale again, because the change to ru was announced while
    // the object was inactive.
    object.SetActive(true);
    EXPECT_EQ(label.text, "Minecraft не установлен");
    EXPECT_EQ(&l10n::Localization::Instance(), &shared);
}

// A program that keeps its engine in a static (a benchmark, a tool) tears it down after the
// library's own statics: the label's last unsubscribe must still find the localisation.
TEST(LocalizedTextLifetime, AnEngineHeldInAStaticTearsDownCleanlyAtExit) {
    // The block runs in a child process, so std::exit ends that process and not the test run.
    // Statics are destroyed in reverse order of construction, and the engine is built before the
    // component first needs the localisation. A crash during teardown would end the child without
    // exit code 0 and fail the test.
    EXPECT_EXIT(
        {
            static std::unique_ptr<engine::Engine> engine =
                std::make_unique<engine::Engine>(engine::EngineOptions{});
            auto& label = engine->GetScene().CreateObject("Label");
            label.AddComponent<engine::TextLabel>();
            label.AddComponent<l10n::LocalizedText>().key = "versions_1";
            engine->StartScene();
            engine->Frame();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
