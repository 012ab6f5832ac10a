// The import panel on a fake import class: a file's progress up to 100 % and a line per pack,
// files dropped on the window queued one after another with a result each, a refusal marked and
// with the importer's reason, a summary once the queue is empty, a long list that follows its
// newest line, the back key held while files are queued, and each pack's line worded in the
// selected language.
#include <gtest/gtest.h>

#include "app/ui/screens/import_panel/import_panel_controller.h"
#include "scene/screens/my_addons_scene.h"
#include "scene/style.h"
#include "tests/app/ui/screens/fake_native_class.h"
#include "tests/app/ui/screens/start_road_fixture.h"

namespace {

using Maroway::UI::ImportPanel::ImportPanelController;
using native::Value;
namespace reports = native::addon_import;

const char* kTranslations =
    "keys,ru,en,pt\n"
    "loading,Загрузка,Loading,Carregando\n"
    "import_panel_refused,не установлено,not installed,não instalado\n"
    "import_panel_summary,\"Установлено: {0}, отказано: {1}\",\"{0} installed, {1} refused\",\"Instalados: {0}, recusados: {1}\"\n"
    "import_panel_new,новый,new,novo\n"
    "import_panel_replaced,заменён,replaced,substituído\n"
    "import_panel_replaced_from,заменён (была версия {0}),replaced (from version {0}),substituído (era a versão {0})\n"
    "import_panel_kind_resource,Набор ресурсов,Resource pack,Pacote de recursos\n"
    "import_panel_kind_behavior,Набор поведения,Behaviour pack,Pacote de comportamento\n";

// The native side as a test plays it: records the imports asked for.
struct FakeAddonImport : screens_test::FakeNativeClass {
    std::vector<std::string> imports;
    native::StringList openedFiles;

    // Both methods capture this, which holds because the base class forbids copying and
    // unregisters the class in its destructor. Register comes last, since it moves the finished
    // definition into the bridge.
    FakeAddonImport() {
        native::ClassDefinition import;
        import.staticMethods["Import"] = [this](const native::Args& a) {
            imports.push_back(native::Bridge::StringArg(a, 0, "Import"));
        return Value{};
    };
    import.staticMethods["TakeOpenedFiles"] = [this](const native::Args&) {
        return Value(std::exchange(openedFiles, {}));
};
Register(ImportPanelController::ClassName, std::move(import));
}  // namespace

void Started(const std::string& path) { Report(reports::Started{path}); }
void Progress(const std::string& path, long long done, long long total) {
    Report(reports::Progress{path, done, total});
}
void Pack(const std::string& path, const std::string& kind, const std::string& name,
          bool replaced = false, const std::string& previousVersion = "") {
    Report(reports::Pack{path, kind, name, "1.1.0", replaced, previousVersion});
}
void Finished(const std::string& path, bool ok, const std::string& lines) {
    Report(reports::Finished{path, ok, lines});
}
}
;

class ImportPanelTest : public start_road_test::StartRoadTest {
protected:
    // Starts on the main menu; the app was opened with `opened`.
    void StartWith(const native::StringList& opened) {
        fake->openedFiles = opened;
        NewEngine("com.maroway.importpanel");
        engine->AddObserver([this](const engine::Observation& o) {
            if (o.kind == "import-panel") seen.push_back(o.detail);
        });
        ConsentStored(engine->Prefs());
        BuildWithMyAddons(kTranslations);
        Run(8);
        ASSERT_EQ(ActivePage(), "MainMenu");
    }

    float Fill() {
        return Find("ImportPanel/progressFill").GetComponent<engine::Image>()->fillAmount;
    }

    // The list as the user reads it: a file's line after its sign ("+" done, "x" refused), the
    // lines under it after two spaces, and "!" before a line in the refusal's colour.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (int i = 0;; ++i) {
            const std::string row = "ImportPanel/Row" + std::to_string(i);
            if (!Visible(row)) break;
            const auto* text = Find(row + "/text").GetComponent<engine::TextLabel>();
            std::string line = Visible(row + "/doneSign")      ? "+ "
                               : Visible(row + "/refusedSign") ? "x "
                                                               : "  ";
            if (text->color == scene::style::danger) line += "!";
            lines.push_back(line + text->text);
        }
        return lines;
    }
    using Lines_ = std::vector<std::string>;

    std::unique_ptr<FakeAddonImport> fake = std::make_unique<FakeAddonImport>();
    std::vector<std::string> seen;
};

TEST_F(ImportPanelTest, AnOpenedFileShowsItsProgressUpToOneHundredPercentThenALinePerPack) {
    const std::string file = "/downloads/Garden.mcaddon";
    StartWith({file});
    EXPECT_EQ(fake->imports, std::vector<std::string>{file});
    EXPECT_FALSE(Visible("ImportPanel"));

    fake->Started(file);
    Frames(1);
    EXPECT_TRUE(Visible("ImportPanel"));
    EXPECT_TRUE(Visible("ImportPanel/working"));
    EXPECT_EQ(Text("ImportPanel/fileText"), "Garden.mcaddon");
    EXPECT_EQ(Text("ImportPanel/progressText"), "0 %");
    const std::tuple<long long, const char*, float> steps[] = {
        {0, "0 %", 0.0f}, {512, "50 %", 0.5f}, {1024, "100 %", 1.0f}};
    for (const auto& [done, text, fill] : steps) {
        fake->Progress(file, done, 1024);
        Frames(1);
        EXPECT_EQ(Text("ImportPanel/progressText"), text) << done;
        EXPECT_FLOAT_EQ(Fill(), fill) << done;
    }

    fake->Pack(file, "resource", "Garden (resources)");
    fake->Pack(file, "behavior", "Garden (behaviour)", true, "1.0.0");
    fake->Finished(file, true, "the importer's English lines");
    Frames(1);
    EXPECT_EQ(Lines(),
              (Lines_{"+ Garden.mcaddon", "  · Resource pack \"Garden (resources)\" 1.1.0: new",
                      "  · Behaviour pack \"Garden (behaviour)\" 1.1.0: replaced (from version "
                      "1.0.0)"}));
    EXPECT_EQ(Text("ImportPanel/progressText"), "100 %");
    EXPECT_EQ(Text("ImportPanel/fileText"), "1 installed, 0 refused");
    EXPECT_FALSE(Visible("ImportPanel/working"));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"started Garden.mcaddon", "imported Garden.mcaddon"}));

    BackKey();
    EXPECT_FALSE(Visible("ImportPanel"));
    EXPECT_EQ(seen.back(), "closed");
    EXPECT_EQ(ActivePage(), "MainMenu");
}

// A line break is a byte a file name may hold: the path is imported whole, not as two others.
TEST_F(ImportPanelTest, OpenedPathsAreImportedWholeWhateverTheyHold) {
    const native::StringList opened = {"/downloads/a\nb.mcpack", "/downloads/c\r\n.mcpack"};
    StartWith(opened);
    EXPECT_EQ(fake->imports, opened);
}

TEST_F(ImportPanelTest, FilesDroppedTogetherQueueOneAfterAnotherAndEachGetsItsResult) {
    StartWith({});
    const std::string first = "/home/u/Crystal.mcpack", second = "/home/u/Autumn.mcpack";
    engine->GetInput().QueueDroppedFile(first);
    engine->GetInput().QueueDroppedFile(second);
    Frames(1);
    EXPECT_EQ(fake->imports, (std::vector<std::string>{first, second}));

    fake->Started(first);
    fake->Progress(first, 10, 10);
    fake->Pack(first, "resource", "Crystal");
    fake->Finished(first, true, "");
    Frames(1);
    EXPECT_EQ(Lines(), (Lines_{"+ Crystal.mcpack", "  · Resource pack \"Crystal\" 1.1.0: new"}));
    // The second file is still queued: the panel holds the back key and its close button.
    EXPECT_TRUE(Visible("ImportPanel/working"));
    BackKey();
    Click("ImportPanel/closeButton");
    EXPECT_TRUE(Visible("ImportPanel"));

    fake->Started(second);
    Frames(1);
    EXPECT_EQ(Text("ImportPanel/fileText"), "Autumn.mcpack");
    EXPECT_EQ(Text("ImportPanel/progressText"), "0 %");
    fake->Progress(second, 20, 20);
    fake->Pack(second, "resource", "Autumn", true);
    fake->Finished(second, true, "");
    Frames(1);
    EXPECT_EQ(Lines(), (Lines_{"+ Crystal.mcpack", "  · Resource pack \"Crystal\" 1.1.0: new",
                               "+ Autumn.mcpack", "  · Resource pack \"Autumn\" 1.1.0: replaced"}));
    EXPECT_EQ(Text("ImportPanel/fileText"), "2 installed, 0 refused");
    EXPECT_FALSE(Visible("ImportPanel/working"));
    EXPECT_EQ(seen, (std::vector<std::string>{"started Crystal.mcpack", "imported Crystal.mcpack",
                                              "started Autumn.mcpack", "imported Autumn.mcpack"}));
    Click("ImportPanel/closeButton");
    EXPECT_FALSE(Visible("ImportPanel"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ImportPanelTest, ARefusedFileShowsTheImportersReasonAndInstallsNothing) {
    const std::string file = "/downloads/broken.mcpack";
    StartWith({file});
    fake->Started(file);
    fake->Progress(file, 0, 0);
    fake->Finished(file, false, "broken.mcpack is not a zip file. Download it again.");
    Frames(1);
    EXPECT_EQ(Lines(), (Lines_{"x !broken.mcpack: not installed",
                               "  !broken.mcpack is not a zip file. Download it again."}));
    // The bar does not stay at 0 %: it is full, in the refusal's colour.
    EXPECT_EQ(Text("ImportPanel/progressText"), "not installed");
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    EXPECT_EQ(Find("ImportPanel/progressFill").GetComponent<engine::Image>()->color,
              scene::style::danger);
    EXPECT_EQ(Text("ImportPanel/fileText"), "0 installed, 1 refused");
    EXPECT_FALSE(Visible("ImportPanel/working"));
    EXPECT_EQ(seen.back(), "refused broken.mcpack");
}

// Twenty-one files, one refused in the middle: every file has its own lines,
// the list follows the newest line unless the user scrolled up, and the count ends it.
TEST_F(ImportPanelTest, ManyFilesEachGetTheirLinesInAListThatScrollsAndEndsWithTheirCount) {
    native::StringList opened;
    for (int i = 0; i < 21; ++i) opened.push_back("/d/" + std::to_string(i) + ".mcpack");
    StartWith(opened);
    auto* list = Find("ImportPanel/resultList").GetComponent<engine::ScrollView>();
    for (int i = 0; i < 21; ++i) {
        const std::string file = "/d/" + std::to_string(i) + ".mcpack";
        fake->Started(file);
        if (i == 10) {
            fake->Finished(file, false, "not a zip file");
        } else {
            fake->Pack(file, "resource", "Pack " + std::to_string(i));
            fake->Finished(file, true, "");
        }
        Frames(1);
        if (i == 15) {
            EXPECT_FLOAT_EQ(list->NormalizedPosition().y, 0) << "follows the newest line";
            list->ScrollBy({0, -200});  // the user looks up: the list stays where they put it
        }
    }
    EXPECT_GT(list->NormalizedPosition().y, 0);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[20], "x !10.mcpack: not installed");
    EXPECT_EQ(lines[41], "  · Resource pack \"Pack 20\" 1.1.0: new");
    EXPECT_EQ(Text("ImportPanel/fileText"), "20 installed, 1 refused");
    list->ScrollBy({0, 100000});
    EXPECT_FLOAT_EQ(list->NormalizedPosition().y, 0);
}

TEST_F(ImportPanelTest, EachPacksLineIsWordedInTheSelectedLanguage) {
    StartWith({});
    struct Case {
        const char* locale;
        const char* line;
    };
    const Case cases[] = {
        {"ru", "  · Набор поведения \"Golem\" 1.1.0: заменён (была версия 1.0.0)"},
        {"pt", "  · Pacote de comportamento \"Golem\" 1.1.0: substituído (era a versão 1.0.0)"},
        {"en", "  · Behaviour pack \"Golem\" 1.1.0: replaced (from version 1.0.0)"},
    };
    for (const auto& c : cases) {
        auto& l = l10n::Localization::Instance();
        l.SetSelectedLocale(l.GetLocale(c.locale));
        const std::string file = std::string("/tmp/Golem-") + c.locale + ".mcaddon";
        engine->GetInput().QueueDroppedFile(file);
        Frames(1);
        fake->Started(file);
        fake->Pack(file, "behavior", "Golem", true, "1.0.0");
        fake->Finished(file, true, "");
        Frames(1);
        EXPECT_EQ(Lines(), (Lines_{"+ Golem-" + std::string(c.locale) + ".mcaddon", c.line}))
            << c.locale;
        Click("ImportPanel/closeButton");
        EXPECT_FALSE(Visible("ImportPanel")) << c.locale;
    }
}

}  // namespace
