// The My add-ons page on a fake installed-content class: entries shown as they arrive, grouped by
// kind, the catalogue mark, broken packs, removal after a confirmation (and a failed one that
// changes nothing), the back key with the popup open, and reports after the page has closed.
#include <gtest/gtest.h>

#include "app/install/installed_content_client.h"
#include "app/ui/screens/my_addons/my_addons_screen_controller.h"
#include "scene/screens/my_addons_scene.h"
#include "tests/app/ui/screens/fake_native_class.h"
#include "tests/app/ui/screens/start_road_fixture.h"

namespace {

using native::Value;
namespace ic = native::installed_content;

// The list page's expected texts come from this table. A quoted cell may hold commas: the five
// size units of a language share one cell, and the decimal mark of ru and pt is itself a comma.
// The English cells give the "Resource packs" heading and the "2.0 KB" that the tests compare
// with.
const char* kTranslations =
    "keys,ru,en,pt\n"
    "loading,Загрузка,Loading,Carregando\n"
    "my_addons_reading,Читаем,Reading,Lendo\n"
    "my_addons_empty,Пусто,Nothing is installed.,Nada\n"
    "my_addons_broken,Повреждён,Broken,Danificado\n"
    "my_addons_kind_resource,Ресурсы,Resource packs,Recursos\n"
    "my_addons_kind_behavior,Поведение,Behaviour packs,Comportamento\n"
    "my_addons_kind_world,Миры,Worlds,Mundos\n"
    "my_addons_remove_failed,Ошибка:,Could not remove it:,Erro:\n"
    "my_addons_remove,Удалить,Remove,Remover\n"
    "my_addons_size_units,\"Б,КБ,МБ,ГБ,ТБ\",\"B,KB,MB,GB,TB\",\"B,KB,MB,GB,TB\"\n"
    "decimal_mark,\",\",.,\",\"\n";

// The native side as a test plays it: records the calls.
struct FakeInstalledContent : screens_test::FakeNativeClass {
    // Each call in order, written as Method(first argument). Later arguments are not recorded, so
    // a test that needs one has to extend the lambda below.
    std::vector<std::string> calls;

    // The registered lambdas capture this, so the object has to stay at one address while they can
    // still be called. The fixture holds it through a unique_ptr.
    FakeInstalledContent() {
        native::ClassDefinition content;
        for (const char* method : {"List", "Remove"})
            content.staticMethods[method] = [this, method](const native::Args& a) {
                calls.push_back(std::string(method) + "(" +
                                native::Bridge::StringArg(a, 0, method) + ")");
                // The call itself returns an empty value. Results reach the page only when a test
                // sends a Report, which lets it look at the page between a request and its answer.
                return Value{};
            };
        Register(InstalledContentClient::ClassName, std::move(content));
    }

    // Sends one entry and does not end the list; a test reports Listed for that. Version and size
    // are fixed, so a sound pack's details read "1.2.0 · 2.0 KB" in English: 2048 / 1024 = 2.0. An
    // empty problem stands for a sound pack.
    void Entry(const std::string& kind, const std::string& folder, const std::string& name,
               const std::string& icon = "", const std::string& problem = "") {
        Report(ic::Entry{.kind = kind,
                         .folder = folder,
                         .name = name,
                         .version = "1.2.0",
                         .size = 2048,
                         .icon = icon,
                         .problem = problem});
    }
};

// The fake is a member, so it is registered before SetUp builds the screens, and it is destroyed
// before the base fixture is.
class MyAddonsTest : public start_road_test::StartRoadTest {
protected:
    // Brings the app to the main menu, where Open finds its button. The base SetUp comes first
    // because the later steps work on what it prepares. If the last check fails, gtest skips the
    // test body.
    void SetUp() override {
        StartRoadTest::SetUp();
        NewEngine("com.maroway.myaddons");
        Start([](engine::PreferenceStore& prefs) { ConsentStored(prefs); });
        UseTranslations(kTranslations);
        Run(8);
        ASSERT_EQ(ActivePage(), "MainMenu");
    }

    // The preferences are written before the screens are built, so the start already finds the
    // stored consent.
    void Start(const std::function<void(engine::PreferenceStore&)>& beforeStart) {
        beforeStart(engine->Prefs());
        BuildWithMyAddons(kTranslations);
    }

    // Needs the main menu on screen. A failed ASSERT here leaves only this helper; the calling
    // test goes on.
    void Open() {
        Click("MainMenu/myAddonsButton");
        Run(0.5);
        ASSERT_EQ(ActivePage(), "MyAddons");
    }

    // A pointer, so that a test can drop the native class before it opens the page.
    std::unique_ptr<FakeInstalledContent> fake = std::make_unique<FakeInstalledContent>();
};

TEST_F(MyAddonsTest, EntriesShowAsTheyArriveGroupedByKindWithTheCatalogueMarked) {
    Open();
    // Comparing the whole vector also proves that nothing was asked before the page opened and
    // that opening it asks once.
    EXPECT_EQ(fake->calls, std::vector<std::string>{"List(en_US,en_GB)"});
    EXPECT_TRUE(Visible("MyAddons/progress"));
    EXPECT_FALSE(Visible("MyAddons/Row0"));

    fake->Entry("resource", "resource_packs/Save0", "Crystal Caves",
                "/games/resource_packs/Save0/pack_icon.png");
    Frames(1);
    // The first entry is on the page while the walk goes on.
    EXPECT_TRUE(Visible("MyAddons/progress"));
    // A heading takes a row of its own, so the first pack is Row1, not Row0.
    EXPECT_EQ(Text("MyAddons/Row0/headingText"), "Resource packs");
    EXPECT_EQ(Text("MyAddons/Row1/name"), "Crystal Caves");
    EXPECT_EQ(Text("MyAddons/Row1/details"), "1.2.0 · 2.0 KB");
    EXPECT_TRUE(Visible("MyAddons/Row1/catalogueMark"));
    EXPECT_TRUE(Visible("MyAddons/Row1/icon"));
    EXPECT_FALSE(Visible("MyAddons/Row1/placeholderIcon"));
    EXPECT_EQ(Text("MyAddons/Row1/removeButton"),
              "Remove");  // a row made now follows the locale too

    fake->Entry("resource", "resource_packs/Other", "Other");
    fake->Entry("behavior", "behavior_packs/Broken", "Broken", "", "no manifest.json");
    fake->Entry("world", "minecraftWorlds/Save1", "My World");  // the catalogue's too
    fake->Report(ic::Listed{4});
    Frames(1);
    EXPECT_FALSE(Visible("MyAddons/progress"));
    EXPECT_FALSE(Visible("MyAddons/emptyText"));
    // Three headings and four packs make rows 0 to 6; that Row7 is not visible closes the count.
    const std::pair<const char*, const char*> rows[] = {
        {"Row0/headingText", "Resource packs"},
        {"Row1/name", "Crystal Caves"},
        {"Row2/name", "Other"},
        {"Row3/headingText", "Behaviour packs"},
        {"Row4/name", "Broken"},
        {"Row5/headingText", "Worlds"},
        {"Row6/name", "My World"},
    };
    for (const auto& [path, text] : rows)
        EXPECT_EQ(Text(std::string("MyAddons/") + path), text) << path;
    EXPECT_FALSE(Visible("MyAddons/Row2/catalogueMark"));
    EXPECT_TRUE(Visible("MyAddons/Row6/catalogueMark")) << "every kind of the catalogue's packs";
    EXPECT_TRUE(Visible("MyAddons/Row2/placeholderIcon"));
    // For a broken pack the problem takes the place of the version, while the size stays.
    EXPECT_EQ(Text("MyAddons/Row4/details"), "Broken: no manifest.json · 2.0 KB");
    EXPECT_FALSE(Visible("MyAddons/Row7"));
}

// A size is written in the interface's language: its units and its decimal mark.
TEST_F(MyAddonsTest, SizesAreWrittenInTheSelectedLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"ru", "1.2.0 · 2,0 КБ"}, {"pt", "1.2.0 · 2,0 KB"}, {"en", "1.2.0 · 2.0 KB"}};
    for (const auto& [locale, details] : cases) {
        auto& l = l10n::Localization::Instance();
        // The locale changes while the main menu is showing, so each pass opens the page under the
        // new language.
        l.SetSelectedLocale(l.GetLocale(locale));
        Open();
        fake->Entry("resource", "resource_packs/Other", "Other");
        fake->Report(ic::Listed{1});
        Frames(1);
        EXPECT_EQ(Text("MyAddons/Row1/details"), details) << locale;
        // Open starts from the main menu, so each pass has to leave the page before the next one.
        BackKey();
        Run(1);
    }
}

// Rows are made as entries arrive, in the list's order above its last line, one for every pack of a
// large games folder, drawn only near the viewport; the last one is reached by scrolling to the end
// and removed from there.
TEST_F(MyAddonsTest, EveryPackOfAHundredsLongListGetsARowAndTheLastIsReachedAndRemoved) {
    // Looks for the object itself, not its visibility: no row exists until entries arrive.
    EXPECT_EQ(engine->GetScene().Find("MyAddons/Row0"), nullptr);
    Open();
    // Packs 0 to 199 are resource packs and 200 to 299 behaviour packs. With a heading before each
    // group, pack i sits in row i + 1 in the first and i + 2 in the second: pack 199 in Row200,
    // pack 299 in Row301.
    constexpr int kPacks = 300;
    for (int i = 0; i < kPacks; ++i)
        fake->Entry(i < 200 ? "resource" : "behavior",
                    (i < 200 ? "resource_packs/P" : "behavior_packs/P") + std::to_string(i),
                    "Pack " + std::to_string(i));
    fake->Report(ic::Listed{300});
    Frames(1);
    // Two headings: Row0 and Row201.
    EXPECT_EQ(Text("MyAddons/Row1/name"), "Pack 0");
    EXPECT_EQ(Text("MyAddons/Row200/name"), "Pack 199");
    EXPECT_EQ(Text("MyAddons/Row201/headingText"), "Behaviour packs");
    EXPECT_EQ(Text("MyAddons/Row301/name"), "Pack 299");
    EXPECT_FALSE(Visible("MyAddons/emptyText"));
    const auto& children = Find("MyAddons/Row0").Parent()->Children();
    // 300 packs and 2 headings need 302 rows; in steps of eight that becomes 38 * 8 = 304. The
    // progress line before them and the empty text after them are the other two children. Row302
    // and Row303 are spare and stay hidden.
    ASSERT_EQ(children.size(), 1 + 304 + 1u);  // rows made eight at a time
    EXPECT_EQ(children.front()->Name(), "progress");
    for (std::size_t r = 0; r < 304; ++r)
        EXPECT_EQ(children[r + 1]->Name(), "Row" + std::to_string(r));
    EXPECT_EQ(children.back()->Name(), "emptyText");
    EXPECT_FALSE(Visible("MyAddons/Row302"));

    // The content holds every row: at its end the last pack lies inside the list's viewport.
    auto* scroll = Find("MyAddons/listScroll").GetComponent<engine::ScrollView>();
    const engine::Rect viewport =
        Find("MyAddons/listScroll").GetComponent<engine::LayoutRect>()->WorldRect();
    // True only for a row that lies wholly within the viewport's height. A row cut by an edge
    // counts as outside.
    auto inside = [&](const std::string& path) {
        const engine::Rect r = Find(path).GetComponent<engine::LayoutRect>()->WorldRect();
        return r.y >= viewport.y && r.y + r.height <= viewport.y + viewport.height;
    };
    // Rows far from the viewport are not drawn (alpha 0), every row in it is.
    auto drawn = [&](std::size_t r) {
        return Find("MyAddons/Row" + std::to_string(r)).GetComponent<engine::CanvasGroup>()->alpha >
               0;
    };
    // Checks one direction only: a row in view must be drawn. Rows just outside may be drawn too,
    // so the far ones are checked by number. The loop stops at 302 to leave out the spare rows.
    auto drawnAsInView = [&] {
        for (std::size_t r = 0; r < 302; ++r)
            if (inside("MyAddons/Row" + std::to_string(r))) {
                EXPECT_TRUE(drawn(r)) << "Row" << r;
            }
    };
    EXPECT_TRUE(inside("MyAddons/Row1"));
    EXPECT_FALSE(inside("MyAddons/Row301"));
    drawnAsInView();
    EXPECT_FALSE(drawn(301));
    // A vertical position of 1 is the top and 0 the end. The frame after it lets the page choose
    // anew which rows to draw.
    scroll->SetNormalizedPosition({0, 0});
    Frames(1);
    EXPECT_TRUE(inside("MyAddons/Row301/removeButton"));
    EXPECT_FALSE(inside("MyAddons/Row1"));
    drawnAsInView();
    EXPECT_TRUE(drawn(301));
    EXPECT_FALSE(drawn(1));
    // Halfway down, both ends of the list are far from the viewport, so neither Row1 nor Row301 is
    // drawn.
    scroll->SetNormalizedPosition({0, 0.5f});
    Frames(1);
    drawnAsInView();
    EXPECT_FALSE(drawn(1));
    EXPECT_FALSE(drawn(301));

    Click("MyAddons/Row301/removeButton");
    EXPECT_TRUE(Visible("MyAddonsRemovePopup"));
    EXPECT_EQ(Text("MyAddonsRemovePopup/confirmName"), "Pack 299");
    Click("MyAddonsRemovePopup/confirmYesButton");
    // The request names the pack's folder, not its row or its title.
    EXPECT_EQ(fake->calls.back(), "Remove(behavior_packs/P299)");
    fake->Report(ic::Removed{"behavior_packs/P299", "/trash/files/P299"});
    Frames(1);
    EXPECT_EQ(fake->calls.back(), "List(en_US,en_GB)");
    // The second reading repeats the list without pack 299. 299 packs and 2 headings fill rows 0
    // to 300, so Row301 has to disappear although its object was made earlier.
    for (int i = 0; i < kPacks - 1; ++i)
        fake->Entry(i < 200 ? "resource" : "behavior",
                    (i < 200 ? "resource_packs/P" : "behavior_packs/P") + std::to_string(i),
                    "Pack " + std::to_string(i));
    fake->Report(ic::Listed{299});
    Frames(1);
    EXPECT_EQ(Text("MyAddons/Row300/name"), "Pack 298");
    EXPECT_FALSE(Visible("MyAddons/Row301"));
}

TEST_F(MyAddonsTest, RemovalAsksFirstAFailureChangesNothingASuccessReadsTheListAgain) {
    Open();
    fake->Entry("resource", "resource_packs/Save0", "Crystal Caves");
    fake->Report(ic::Listed{1});
    Frames(1);

    Click("MyAddons/Row1/removeButton");
    EXPECT_TRUE(Visible("MyAddonsRemovePopup"));
    EXPECT_EQ(Text("MyAddonsRemovePopup/confirmName"), "Crystal Caves");
    Click("MyAddonsRemovePopup/confirmNoButton");
    EXPECT_FALSE(Visible("MyAddonsRemovePopup"));
    EXPECT_EQ(fake->calls.size(), 1u);  // only the list

    Click("MyAddons/Row1/removeButton");
    Click("MyAddonsRemovePopup/confirmYesButton");
    EXPECT_EQ(fake->calls.back(), "Remove(resource_packs/Save0)");
    // A failure leaves the popup open, with the native reason after the translated prefix, and the
    // list as it was.
    fake->Report(ic::RemoveFailed{"resource_packs/Save0", "Read-only file system"});
    Frames(1);
    EXPECT_TRUE(Visible("MyAddonsRemovePopup"));
    EXPECT_EQ(Text("MyAddonsRemovePopup/confirmError"),
              "Could not remove it: Read-only file system");
    EXPECT_EQ(Text("MyAddons/Row1/name"), "Crystal Caves");

    // The popup accepts a second try straight after the failure, without being opened again.
    Click("MyAddonsRemovePopup/confirmYesButton");
    fake->Report(ic::Removed{"resource_packs/Save0", "/trash/files/Save0"});
    Frames(1);
    EXPECT_FALSE(Visible("MyAddonsRemovePopup"));
    EXPECT_EQ(fake->calls.back(), "List(en_US,en_GB)");
    EXPECT_TRUE(Visible("MyAddons/progress"));
    // The old rows go as soon as the new reading starts, not when its first entry arrives.
    EXPECT_FALSE(Visible("MyAddons/Row0"));
    fake->Report(ic::Listed{0});
    Frames(1);
    EXPECT_TRUE(Visible("MyAddons/emptyText"));
}

TEST_F(MyAddonsTest, TheBackKeyClosesThePopupFirstIsHeldWhileARemovalRunsThenClosesThePage) {
    Open();
    fake->Entry("resource", "resource_packs/Save0", "Crystal Caves");
    Frames(1);
    Click("MyAddons/Row1/removeButton");
    Click("MyAddonsRemovePopup/confirmYesButton");
    // Remove has been called but not answered yet, so the key may close neither the popup nor the
    // page.
    BackKey();
    Frames(1);
    EXPECT_TRUE(Visible("MyAddonsRemovePopup"));
    EXPECT_EQ(ActivePage(), "MyAddons");
    // The answer, though a failure, ends the hold: the next back key closes the popup and the one
    // after it the page.
    fake->Report(ic::RemoveFailed{"resource_packs/Save0", "Busy"});
    Frames(1);
    BackKey();
    Frames(1);
    EXPECT_FALSE(Visible("MyAddonsRemovePopup"));
    EXPECT_EQ(ActivePage(), "MyAddons");
    BackKey();
    Run(0.5);
    EXPECT_EQ(ActivePage(), "MainMenu");
    // A report of the list the page no longer shows is dropped.
    fake->Entry("resource", "resource_packs/Late", "Late");
    Frames(1);
    EXPECT_EQ(Text("MyAddons/Row1/name"), "Crystal Caves");
}

TEST_F(MyAddonsTest, WithoutTheNativeClassThePageSaysNothingIsInstalled) {
    // SetUp ran with the class registered, so it goes missing only now, before the page first asks
    // for its list. The page then ends as it does for an empty list, and the logged warning tells
    // the two cases apart.
    fake.reset();
    Open();
    Frames(1);
    EXPECT_FALSE(Visible("MyAddons/progress"));
    EXPECT_TRUE(Visible("MyAddons/emptyText"));
    EXPECT_TRUE(LogHas(engine::LogLevel::Warning, "no native class com.maroway.InstalledContent"));
}

}  // namespace
