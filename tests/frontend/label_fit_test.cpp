// Every label of every screen, in every locale and on every device profile, as the window draws it:
// its text (every text the screen can show there) fits its rectangle by the label's own rule, and
// no widget of any screen lies outside the device's safe area. The scene is the demo pack's,
// measured with the window's fonts and layout (SDL2_ttf, no display).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/screens/my_addons/my_addons_screen_view.h"
#include "engine/engine.h"
#include "engine/screen.h"
#include "engine/widgets.h"
#include "frontend/fonts/text_fit.h"
#include "platform/adsdk/primary_ads.h"
#include "platform/l10n/localized_text.h"
#include "scene/pack.h"
#include "scene/scene_builder.h"
#include "tests/test_names.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;

std::string PathOf(const engine::SceneObject& o) {
    std::string path = o.Name();
    for (auto* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

bool Under(const engine::SceneObject& o, const std::string& name) {
    for (auto* p = &o; p; p = p->Parent())
        if (p->Name() == name) return true;
    return false;
}

// The My add-ons page makes its rows as a list arrives: one is made and switched on here, so its
// labels are measured and checked like those the scene built.
void MakeMyAddonsRow(engine::Engine& engine) {
    auto* page = engine.GetScene().Find("MyAddons");
    auto* view =
        page ? page->GetComponent<Maroway::UI::MyAddonsScreen::MyAddonsScreenView>() : nullptr;
    ASSERT_TRUE(view && view->makeRow) << "no My add-ons page that makes rows";
    view->rows.push_back(view->makeRow(0));
    view->rows.back().rect->Object().SetActive(true);
    // And a row of the world switches, with the popup's note shown.
    auto* switches = view->worldSwitches.Get();
    ASSERT_TRUE(switches && switches->makeRow) << "no world switches that make rows";
    switches->rows.push_back(switches->makeRow(0));
    switches->rows.back().rect->Object().SetActive(true);
    if (auto* note = switches->noteText.Get()) note->Object().SetActive(true);
    if (auto* empty = switches->emptyText.Get()) empty->SetActive(true);
}

// The texts a label shows beyond the one it was built with: those the screens set at run time.
std::vector<std::string> RunTimeTexts(const engine::TextLabel& label, const scene::Pack& pack,
                                      const std::string& locale) {
    auto text = [&](const std::string& key) {
        return pack.translations.Text(key, locale, pack.fallbackLocale);
    };
    const engine::SceneObject& o = label.Object();
    const std::string& name = o.Name();
    std::vector<std::string> texts;
    if (name == "versionsText")
        for (std::size_t i = 0; i < pack.mods.size(); ++i)
            texts.push_back(text("versions_" + std::to_string(i + 1)));
    if (name == "resultText" && Under(o, "InstallResultScreen"))
        for (const char* key : {"install_result_success", "install_result_success_switch",
                                "install_result_failed", "install_result_opened"})
            texts.push_back(text(key));
    if (name == "worldsText") {
        texts.push_back(text("my_addons_on_every_world"));
        texts.push_back(text("my_addons_off"));
        for (const char* key : {"my_addons_on_worlds_one", "my_addons_on_worlds_many"}) {
            std::string shown = text(key);
            if (const auto at = shown.find("{0}"); at != std::string::npos)
                shown.replace(at, 3, "21");
            texts.push_back(shown);
        }
    }
    if (name == "noteText" && Under(o, "WorldSwitchesPopup")) {
        texts.push_back(text("world_switch_experiments") + "\n" + text("world_switch_missing"));
        texts.push_back(text("world_switch_failed") +
                        " the world \"AbC=\" is open in the game: close the world in the game "
                        "first, then try again. Nothing was changed.");
    }
    if (name == "name" && Under(o, "WorldSwitchesPopup")) texts.push_back("My Very Big World 2");
    if (name == "messageText")
        for (const char* key : {"msg_not_installed", "msg_install_failed"})
            texts.push_back(text(key));
    if (name == "loadingText") texts.push_back(text(pack.loadingTextKey) + "...");
    if (name == "progressText") texts.push_back("100%");
    // A native ad panel shows the network's content (the stand-in's test ad).
    const adsdk::NativeAdContent ad;
    if (name == "headlines") texts.push_back(*ad.headline);
    if (name == "bodyText") texts.push_back(*ad.body);
    if (name == "store") texts.push_back(*ad.store);
    if (name == "buttonText") texts.push_back(*ad.callToAction);
    return texts;
}

struct Profile {
    const char* device;
    const char* locale;
};

class LabelFitTest : public ::testing::TestWithParam<Profile> {
protected:
    static void SetUpTestSuite() {
        std::string searched;
        auto found = FindFonts(searched);
        ASSERT_TRUE(found.has_value()) << "no DejaVu Sans in " << searched;
        fonts = *found;
        scene::PackResult r = scene::LoadPack(MAROWAY_DEMO_PACK_BUILT);
        ASSERT_TRUE(r.Ok()) << r.Report();
        pack = new scene::Pack(std::move(r.pack));
    }
    static void TearDownTestSuite() {
        delete pack;
        pack = nullptr;
    }

    // The scene on that device, started (creation steps ran: the safe area is applied) and each
    // list laid out.
    void Build() {
        folder = fs::temp_directory_path() / ("maroway_fit_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        engine::EngineOptions o;
        o.simulated = true;
        o.paths.persistentDataFolder = folder;
        o.paths.assetsFolder = pack->folder;
        o.paths.applicationIdentifier = pack->applicationIdentifier;
        ASSERT_TRUE(engine::DeviceProfile(GetParam().device, o.screen));
        engine = std::make_unique<engine::Engine>(o);
        scene::BuildScene(*engine, *pack, {GetParam().locale, ""});
        ASSERT_NO_FATAL_FAILURE(MakeMyAddonsRow(*engine));
        for (int pass = 0; pass < 2; ++pass)
            for (auto* root : engine->GetScene().Roots())
                for (auto* fitter : root->GetComponentsInChildren<engine::ContentSizeFitter>(true))
                    fitter->Apply();
    }
    void TearDown() override {
        engine.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::vector<engine::TextLabel*> Labels() {
        std::vector<engine::TextLabel*> labels;
        for (auto* root : engine->GetScene().Roots())
            for (auto* label : root->GetComponentsInChildren<engine::TextLabel>(true))
                labels.push_back(label);
        return labels;
    }

    static inline FontFiles fonts;
    static inline scene::Pack* pack = nullptr;
    fs::path folder;
    std::unique_ptr<engine::Engine> engine;
};

TEST_P(LabelFitTest, EveryTextFitsItsLabelByTheLabelsRule) {
    ASSERT_NO_FATAL_FAILURE(Build());
    TextMetrics metrics(fonts);
    std::ostringstream problems;
    int checked = 0;
    for (engine::TextLabel* label : Labels()) {
        auto* rect = label->Rect();
        ASSERT_NE(rect, nullptr) << PathOf(label->Object());
        // Window pixels per local unit at the screen's own size, as the renderer reckons it.
        const engine::Vec2 a = rect->ToWorld({0, 0}), b = rect->ToWorld({0, 1});
        const float unit = std::hypot(b.x - a.x, b.y - a.y);
        const engine::Vec2 size = rect->Size();
        const TextBox box = BoxOf(*label, size.x, size.y, unit);
        std::vector<std::string> texts = RunTimeTexts(*label, *pack, GetParam().locale);
        texts.push_back(label->text);
        for (const std::string& text : texts) {
            if (text.empty()) continue;
            ++checked;
            const FittedText& fitted = metrics.Fit(text, box);
            const bool shrinkCut =
                label->overflow == engine::TextLabel::Overflow::Shrink && fitted.cut;
            if (!fitted.fits || shrinkCut || fitted.size.width > box.width ||
                fitted.size.height > box.height)
                problems << "\n  " << PathOf(label->Object()) << " \"" << text
                         << "\": " << fitted.size.width << "x" << fitted.size.height << " px at "
                         << fitted.pixelSize << " px in " << box.width << "x" << box.height
                         << (shrinkCut ? " (cut although it may only shrink)" : "");
        }
    }
    EXPECT_GT(checked, 50);
    EXPECT_TRUE(problems.str().empty()) << "texts that do not fit:" << problems.str();
}

// The screen's safe area: titles clear of a notch, buttons clear of a gesture bar. What a list
// scrolls is judged by the list's viewport, which clips it.
TEST_P(LabelFitTest, EveryWidgetKeepsInsideTheSafeArea) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const engine::Rect safe = engine->Screen().safeArea;
    std::ostringstream problems;
    for (auto* root : engine->GetScene().Roots()) {
        std::vector<engine::SceneObject*> widgets;
        for (auto* label : root->GetComponentsInChildren<engine::TextLabel>(true))
            widgets.push_back(&label->Object());
        for (auto* button : root->GetComponentsInChildren<engine::Button>(true))
            widgets.push_back(&button->Object());
        for (auto* toggle : root->GetComponentsInChildren<engine::Toggle>(true))
            widgets.push_back(&toggle->Object());
        for (auto* widget : widgets) {
            engine::SceneObject* judged = widget;
            for (auto* p = widget->Parent(); p; p = p->Parent())
                if (p->GetComponent<engine::ScrollView>()) judged = p;
            auto* rect = judged->GetComponent<engine::LayoutRect>();
            if (!rect) continue;
            const engine::Rect r = rect->WorldRect();
            const float slack = 0.5f;
            if (r.x < safe.x - slack || r.y < safe.y - slack ||
                r.x + r.width > safe.x + safe.width + slack ||
                r.y + r.height > safe.y + safe.height + slack)
                problems << "\n  " << PathOf(*judged) << ": " << r.x << "," << r.y << " " << r.width
                         << "x" << r.height;
        }
    }
    EXPECT_TRUE(problems.str().empty())
        << "outside the safe area " << safe.x << "," << safe.y << " " << safe.width << "x"
        << safe.height << ":" << problems.str();
}

// A later start on an English system, with another language chosen on the main menu before:
// every label speaks the chosen one, from the loading label in the first frames to every screen
// as it is shown.
class RestoredLanguageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RestoredLanguageTest, EveryLabelSpeaksTheLanguageChosenBefore) {
    scene::PackResult r = scene::LoadPack(MAROWAY_DEMO_PACK_BUILT);
    ASSERT_TRUE(r.Ok()) << r.Report();
    const scene::Pack& pack = r.pack;
    const std::string chosen = GetParam();
    const fs::path folder =
        fs::temp_directory_path() / ("maroway_restored_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        engine::EngineOptions o;
        o.simulated = true;
        o.paths.persistentDataFolder = folder;
        o.paths.assetsFolder = pack.folder;
        o.paths.applicationIdentifier = pack.applicationIdentifier;
        engine::Engine engine(o);
        engine.Prefs().SetString("locale", chosen);
        engine.Prefs().SetString("IsAdmobNpa", "0");
        engine.Prefs().SetString("IsFallbackAdsConsent", "true");
        scene::BuildScene(engine, pack, {"", "en_US.UTF-8"});
        ASSERT_NO_FATAL_FAILURE(MakeMyAddonsRow(engine));
        auto text = [&](const std::string& key) {
            return pack.translations.Text(key, chosen, pack.fallbackLocale);
        };

        engine.RunFrames(1);
        auto* loading = engine.GetScene().Find("LoadingScreen/loadingText");
        ASSERT_NE(loading, nullptr);
        const std::string loadingText = loading->GetComponent<engine::TextLabel>()->text;
        EXPECT_EQ(loadingText.rfind(text(pack.loadingTextKey), 0), 0u) << loadingText;

        // Every screen shown in turn (a label refreshes as its screen is shown).
        std::ostringstream wrong;
        for (auto* root : engine.GetScene().Roots())
            for (auto* localized : root->GetComponentsInChildren<l10n::LocalizedText>(true)) {
                for (auto* up = &localized->Object(); up; up = up->Parent()) up->SetActive(true);
                const auto* label = localized->GetComponent<engine::TextLabel>();
                if (label && label->text != text(localized->key))
                    wrong << "\n  " << PathOf(localized->Object()) << ": \"" << label->text << "\"";
            }
        EXPECT_TRUE(wrong.str().empty()) << "labels not in " << chosen << ":" << wrong.str();
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(ChosenOnAnEnglishSystem, RestoredLanguageTest,
                         ::testing::Values("ru", "pt"),
                         [](const auto& tc) { return std::string(tc.param); });

// The fit itself, on texts of known shape: the Russian badge that broke inside its box, a text
// that may only shrink but is too long even at its smallest, a label that cuts rather than shrinks.
TEST(TextFit, ShrinksOrCutsAsTheLabelSaysAndNeverLeavesTheBox) {
    std::string searched;
    auto found = FindFonts(searched);
    ASSERT_TRUE(found.has_value()) << "no DejaVu Sans in " << searched;
    TextMetrics metrics(*found);
    using O = engine::TextLabel::Overflow;
    struct Case {
        const char* text;
        TextBox box;
        bool shrunk, cut;
    };
    const Case cases[] = {
        {"Реклама", {32, 19, true, true, 100, 56, O::Shrink}, true, false},
        {"Ad", {32, 19, true, true, 100, 56, O::Shrink}, false, false},
        {"A sentence far too long for so small a box, even at its smallest size",
         {40, 24, false, false, 300, 60, O::Shrink},
         true,
         true},
        {"A sentence far too long for so small a box",
         {40, 24, false, false, 300, 60, O::Ellipsis},
         false,
         true},
        {"Two lines of words wrap at the width",
         {40, 24, false, true, 400, 120, O::Ellipsis},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FittedText& f = metrics.Fit(c.text, c.box);
        EXPECT_TRUE(f.fits);
        EXPECT_EQ(f.shrunk, c.shrunk);
        EXPECT_EQ(f.cut, c.cut);
        EXPECT_TRUE(metrics.Fits(f.text, f.pixelSize, c.box)) << f.text << " at " << f.pixelSize;
        EXPECT_GE(f.pixelSize, c.box.minPixelSize);
        if (c.cut) {
            EXPECT_EQ(f.text.substr(f.text.size() - 3), "\xE2\x80\xA6") << f.text;
        }
        if (!c.shrunk && !c.cut) {
            EXPECT_EQ(f.text, c.text);
        }
    }
    // At its own size the badge's word is wider than its box: drawn wrapped, it broke inside.
    EXPECT_FALSE(metrics.Fits("Реклама", 32, {32, 19, true, true, 100, 56, O::Shrink}));
}

std::vector<Profile> EveryProfile() {
    std::vector<Profile> all;
    for (const char* device : {"phone", "tablet", "notch"})
        for (const char* locale : {"ru", "en", "pt"}) all.push_back({device, locale});
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryDeviceAndLocale, LabelFitTest, ::testing::ValuesIn(EveryProfile()),
                         [](const auto& tc) {
                             return std::string(tc.param.device) + "_" + tc.param.locale;
                         });

}  // namespace
}  // namespace frontend
