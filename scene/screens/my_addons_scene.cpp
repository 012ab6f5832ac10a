/*
 * Builds the My add-ons page with its removal confirmation, the world switches popup and the
 * import panel, and puts catalogue badges on pages the install road made. Fixed widgets are
 * created at once and their pointers stored in a view or controller, while list rows come from
 * functions that RowsMadeLater wraps for use after the build. BuildMyAddonsScreens creates the
 * popups in the order they stack, and the world switches must exist before the step that shares
 * them with the install-result page. Work on other builders' objects is queued with Later, finds
 * them by name and is skipped when they are absent.
 */
#include "scene/screens/my_addons_scene.h"

#include <functional>
#include <string>

#include "app/core/windows_manager.h"
#include "app/ui/screens/import_panel/import_panel_controller.h"
#include "app/ui/screens/install/install_screen_result_controller.h"
#include "app/ui/screens/my_addons/catalogue_state_marks.h"
#include "app/ui/screens/my_addons/my_addons_remove_popup.h"
#include "app/ui/screens/my_addons/my_addons_screen_controller.h"
#include "app/ui/screens/my_addons/my_addons_screen_view.h"
#include "app/ui/screens/my_addons/world_switches_popup.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "scene/screens/screen_parts.h"

namespace scene {

namespace {

using engine::SceneObject;
using Align = engine::TextLabel::Align;
namespace UI = Maroway::UI;

constexpr float kMarkWidth = 260;  // the catalogue mark, clear of the pack's name

// Endings of text keys, used with two prefixes: "skin" registers import_panel_kind_skin and
// my_addons_kind_skin. A kind added here therefore needs both texts in the pack.
constexpr const char* kKinds[] = {"resource", "behavior", "skin", "world_template", "world"};
// Used for the worlds button and for the right inset of the details text beside it, so both change
// together.
constexpr float kWorldsWidth = 300;

// Rows come after the scene's build: their key labels take their text from the selected locale
// once switched on, so the factory needs no pack's texts. None is made once its list is gone.
template <class Row, class Make>
std::function<Row(std::size_t)> RowsMadeLater(SceneObject& content, Make make) {
    // The list is held through a Ref and not a plain reference, because the returned function
    // outlives the build and may be called after the list was destroyed. The row maker is copied
    // into the function for the same reason.
    return [content = engine::Ref<SceneObject>(&content), make](std::size_t index) {
        // Static, so the empty pack is made on the first call and stays alive for whatever the
        // factory keeps of it. The factory itself is cheap to make anew for each row.
        static const Pack noTexts;
        WidgetFactory ui(noTexts, "");
        // When the list is gone the caller gets a default Row, which has no widgets behind it.
        return content ? make(ui, *content, index) : Row{};
    };
}

// Row `index` of the list, before `after` (the line below the rows), switched off.
UI::MyAddonsScreen::MyAddonsRow MakeRow(WidgetFactory& ui, SceneObject& content, SceneObject& after,
                                        std::size_t index, float entryHeight) {
    SceneObject& rowObject =
        ui.Group(content, "Row" + std::to_string(index), Place::Top(entryHeight, style::margin));
    // Off before its widgets are added: a key label switched on at once would look its key up
    // before it is set.
    rowObject.SetActive(false);
    // The new row was appended last. Taking the index of `after` puts it there and pushes `after`
    // one further. With progress at 0 and the empty text at 1, Row0 moves from 2 to 1 and the text
    // to 2, then Row1 moves from 3 to 2, so rows stay in the order they were made.
    rowObject.SetSiblingIndex(after.SiblingIndex());
    UI::MyAddonsScreen::MyAddonsRow row;
    row.rect = rowObject.GetComponent<engine::LayoutRect>();
    row.group = &rowObject.AddComponent<engine::CanvasGroup>();
    // The heading and the entry below both fill the row, so a row serves either as a section title
    // or as a pack. Both are left on here, and whoever fills the row has to show one and hide the
    // other.
    SceneObject& heading = ui.Group(rowObject, "heading", Place::Fill());
    row.headingText = LabelOf(ui.Label(heading, "headingText", Text::Plain(""), Place::Fill(),
                                       style::headingSize, Align::BottomLeft, style::accent, true));
    row.heading = &heading;
    SceneObject& entry =
        ui.Panel(rowObject, "entry", Place::Fill(), style::surface, false, style::cornerRadius);
    row.entry = &entry;
    const float iconSize = entryHeight - 2 * style::gap;
    SceneObject& icon =
        ui.Group(entry, "icon", Place::At({0, 0.5f}, {iconSize, iconSize}, {style::gap, 0}));
    auto& raw = icon.AddComponent<engine::RawImage>();
    raw.color = {1, 1, 1, 1};
    // The picture is for looking at and takes no presses.
    raw.raycastTarget = false;
    row.icon = &raw;
    // Has the same place and size as the icon, to stand in for it when a pack has no picture.
    // Choosing between them is left to the code that fills the row.
    SceneObject& placeholder = ui.Panel(entry, "placeholderIcon",
                                        Place::At({0, 0.5f}, {iconSize, iconSize}, {style::gap, 0}),
                                        style::secondary, false, style::cornerRadius);
    ui.Label(placeholder, "glyph", Text::Plain("?"), Place::Fill(), style::titleSize, Align::Center,
             style::textMuted, true);
    row.placeholderIcon = &placeholder;
    const float textLeft = iconSize + 2 * style::gap;
    row.name = LabelOf(ui.Label(entry, "name", Text::Plain(""),
                                Place::Fill(textLeft, style::gap, kMarkWidth + 2 * style::gap, 90),
                                style::bodySize, Align::Left, style::text, true));
    // The right inset keeps the text clear of both buttons. The worlds button's left edge is 2 *
    // gap + 220 + 300 from the right, so 520 + 2 * gap, and the inset is 560 + gap: the text stays
    // clear while the gap is under 40.
    row.details =
        LabelOf(ui.Label(entry, "details", Text::Plain(""),
                         Place::Fill(textLeft, 100, 260 + kWorldsWidth + style::gap, style::gap),
                         style::captionSize, Align::Left, style::textMuted));
    SceneObject& mark =
        ui.Pill(entry, "catalogueMark", "my_addons_catalogue",
                Place::At({1, 1}, {kMarkWidth, 56}, {-style::gap, -style::gap}), style::accent);
    row.catalogueMark = &mark;
    row.removeButton = ButtonOf(ui.Button(entry, "removeButton", "my_addons_remove",
                                          Place::At({1, 0}, {220, 90}, {-style::gap, style::gap}),
                                          ButtonLook::Danger));
    // Sits to the left of the remove button: the offset skips one gap, that button's width of 220
    // and another gap. If the remove button's width changes, the 220 here has to follow. The
    // caption is the separate label worldsText, so it can be set for each pack.
    SceneObject& worlds =
        ui.Button(entry, "worldsButton", "",
                  Place::At({1, 0}, {kWorldsWidth, 90}, {-(2 * style::gap + 220), style::gap}),
                  ButtonLook::Secondary);
    row.worldsButton = ButtonOf(worlds);
    row.worldsText = LabelOf(ui.Label(worlds, "worldsText", Text::Plain(""),
                                      Place::Fill(style::gap, 0, style::gap, 0), style::captionSize,
                                      Align::Center, style::text, true));
    return row;
}

// The switches of one pack, world by world: a row each, made when a list needs it.
UI::MyAddonsScreen::WorldSwitchRow MakeWorldRow(WidgetFactory& ui, SceneObject& content,
                                                std::size_t index) {
    constexpr float kHeight = 130, kIcon = 110;
    // No side margin is given, since the scroll view in the card is already inset by it. The row
    // also stays where it was appended, behind the progress line and the empty text, so rows
    // appear in the order they are made.
    SceneObject& rowObject =
        ui.Group(content, "World" + std::to_string(index), Place::Top(kHeight));
    // Off until the list fills it, so an unused row never shows as an empty line.
    rowObject.SetActive(false);
    UI::MyAddonsScreen::WorldSwitchRow row;
    row.rect = rowObject.GetComponent<engine::LayoutRect>();
    SceneObject& icon = ui.Group(rowObject, "icon", Place::At({0, 0.5f}, {kIcon, kIcon}));
    auto& raw = icon.AddComponent<engine::RawImage>();
    raw.color = {1, 1, 1, 1};
    raw.raycastTarget = false;
    row.icon = &raw;
    SceneObject& placeholder =
        ui.Panel(rowObject, "placeholderIcon", Place::At({0, 0.5f}, {kIcon, kIcon}),
                 style::secondary, false, style::cornerRadius);
    row.placeholderIcon = &placeholder;
    row.name = LabelOf(ui.Label(rowObject, "name", Text::Plain(""),
                                Place::Fill(kIcon + style::gap, 0, 170 + style::gap, 0),
                                style::bodySize, Align::Left, style::text));
    // As tall as the row, so a press at the right end counts at any height. Its width of 170 is
    // the one the name's right inset leaves free.
    SceneObject& toggle = ui.Toggle(rowObject, "toggle", "", Place::At({1, 0.5f}, {170, kHeight}));
    row.toggle = toggle.GetComponent<engine::Toggle>();
    return row;
}

// The world switches: a popup over the pages (and over the My add-ons page's confirmation), a card
// with the pack's name, a note, "every world" for a resource pack and the list of worlds.
void BuildWorldSwitches(SceneBuild& build, UI::MyAddonsScreen::MyAddonsScreenView& view) {
    // Uses its own panel and card, not MakePopupRoot, which belongs to the install road's screens.
    SceneObject& root =
        build.ui.Panel(build.popupLayer, "WorldSwitchesPopup", Place::Fill(), style::scrim, true);
    auto screen =
        MakeScreen<UI::BaseScreenView, UI::MyAddonsScreen::WorldSwitchesPopup>(build, root, false);
    // The view is a plain BaseScreenView without fields for these widgets, so the controller holds
    // them itself.
    auto& popup = screen.controller;
    // The parts hang at fixed distances from the card's top: the pack's name from 140 to 220, the
    // note from 230 to 360, the toggle from 370 to 480 and the list from 490. Making one taller
    // means moving those under it.
    SceneObject& card = build.ui.Panel(root, "card", Place::Center({960, 1500}),
                                       style::surfaceRaised, true, style::cornerRadius);
    build.ui.Label(card, "title", Text::Key("world_switch_title"),
                   Place::Top(100, style::margin, style::margin), style::headingSize, Align::Center,
                   style::text, true);
    popup.packName = LabelOf(build.ui.Label(card, "packName", Text::Plain(""),
                                            Place::Top(80, style::margin, 140), style::bodySize,
                                            Align::Center, style::text, true));
    SceneObject& note =
        build.ui.Label(card, "noteText", Text::Plain(""), Place::Top(130, style::margin, 230),
                       style::captionSize, Align::Center, style::accent);
    popup.noteText = LabelOf(note);
    // Off while there is nothing to say. The space for it stays reserved, so the toggle and list
    // do not jump when it appears.
    note.SetActive(false);
    SceneObject& every = build.ui.Toggle(card, "everyWorld", "world_switch_every",
                                         Place::Top(110, style::margin, 370));
    // Kept both as an object and as a Toggle component: the first hides the whole line for packs
    // it does not suit, the second carries the on or off state.
    popup.everyWorldRow = &every;
    popup.everyWorldToggle = every.GetComponent<engine::Toggle>();
    // The bottom inset is the close button with a margin under and over it, so the list ends above
    // the button.
    ScrollParts list = build.ui.ScrollView(
        card, "worldsScroll",
        Place::Fill(style::margin, 490, style::margin, style::buttonHeight + 2 * style::margin));
    // Progress is left on and the empty text is switched off, so the list starts out as being read
    // and does not claim to have no worlds.
    SceneObject& progress = build.ui.Group(list.content, "progress", Place::Top(110));
    build.ui.ImageWidget(progress, "spinner", kSpinner, Place::At({0, 0.5f}, {90, 90}));
    build.ui.Label(progress, "progressText", Text::Key("world_switch_reading"),
                   Place::Fill(110, 0, 0, 0), style::bodySize, Align::Left, style::textMuted);
    popup.progress = &progress;
    SceneObject& empty =
        build.ui.Label(list.content, "emptyText", Text::Key("world_switch_none"), Place::Top(200),
                       style::bodySize, Align::Center, style::textMuted);
    popup.emptyText = &empty;
    empty.SetActive(false);
    popup.makeRow = RowsMadeLater<UI::MyAddonsScreen::WorldSwitchRow>(list.content, MakeWorldRow);
    popup.closeButton = ButtonOf(build.ui.Button(
        card, "closeButton", "world_switch_close",
        Place::Bottom(style::buttonHeight, style::margin, style::margin), ButtonLook::Secondary));
    // No widget here is built with these keys, so they are registered by hand. The my_addons_ ones
    // among them are missing from the list in BuildMyAddonsScreens and depend on this call.
    for (const char* key : {"world_switch_experiments", "world_switch_missing",
                            "world_switch_failed", "my_addons_on_every_world", "my_addons_off",
                            "my_addons_on_worlds_one", "my_addons_on_worlds_many"})
        build.ui.UseKey(key);
    // Besides the page, the later step for the install-result page takes the popup from this
    // field. It copies the field when the step is queued and not when it runs, so this must be set
    // before then.
    view.worldSwitches = &popup;
}

// A small badge at the top right of `parent`, switched off until the state is known.
SceneObject& Badge(SceneBuild& build, SceneObject& parent, const std::string& name,
                   const std::string& key, engine::Color color, engine::Vec2 anchor,
                   engine::Vec2 offset) {
    // Anchor and offset come from the caller because the badge sits in a corner of a list entry
    // but halfway down a page's header.
    SceneObject& badge =
        build.ui.Pill(parent, name, key, Place::At(anchor, {250, 60}, offset), color);
    badge.SetActive(false);
    return badge;
}

// The catalogue's marks go onto the mod list's entries and the description pages the install
// road built; the component that sets them lives on the mod list.
void AddCatalogueMarks(SceneBuild& build) {
    // Runs as a later step because the list, its entries and the description pages come from
    // another builder. Without a mod list there is no object to carry the component, and the marks
    // are left out.
    SceneObject* list = build.Object("ModSelection");
    if (!list) return;
    auto& marks = list->AddComponent<UI::MyAddonsScreen::CatalogueStateMarks>();
    // A pack may name its own add-ons folder. Otherwise the folder "addons" inside the pack is
    // used: a pack at data/pack with a file a.zip gives data/pack/addons/a.zip as the archive.
    const auto addons =
        build.pack.addonsFolder.empty() ? build.pack.folder / "addons" : build.pack.addonsFolder;
    for (std::size_t i = 0; i < build.pack.mods.size(); ++i) {
        UI::MyAddonsScreen::CatalogueStateMarks::Mod mod;
        mod.archive = (addons / build.pack.mods[i].fileName).string();
        // Adds both badges at the same spot, so at most one of the pair should be switched on. A
        // missing parent adds neither, which keeps the two lists equally long, with matching
        // positions for the same place.
        auto add = [&](SceneObject* parent, engine::Vec2 anchor, engine::Vec2 offset) {
            if (!parent) return;
            mod.updateMarks.push_back(
                &Badge(build, *parent, "updateMark", "mark_update", style::accent, anchor, offset));
            mod.installedMarks.push_back(&Badge(build, *parent, "installedMark", "mark_installed",
                                                style::primary, anchor, offset));
        };
        if (SceneObject* entry = build.Object("ModItem" + std::to_string(i)))
            add(entry->Find("descriptionButton"), {1, 1}, {-style::gap, -style::gap});
        // The header is found by the name of its object, so it has to be called "header" wherever
        // MakeHeader builds it.
        if (SceneObject* page = build.Object("AppDescription" + std::to_string(i)))
            add(page->Find("header"), {1, 0.5f}, {-style::gap, 0});
        // Added even when no badge was made, so that a position in marks.mods is the mod's index
        // in the pack. The lambda above refers to mod and must not be called after this move.
        marks.mods.push_back(std::move(mod));
    }
}

constexpr float kImportCardWidth = 940;
// Height of a single line of text at the font size below. The controller is told the same number
// through lineHeight.
constexpr float kImportLineHeight = 54;
constexpr float kImportFontSize = 36;
constexpr float kImportTextLeft = 64;  // the signs' column

// Line `index` of the import panel's list: a sign's column (a check, or a cross in the refusal's
// colour) and the text, switched off until the controller fills it.
UI::ImportPanel::ImportPanelRow MakeImportRow(WidgetFactory& ui, SceneObject& content,
                                              std::size_t index) {
    SceneObject& rowObject =
        ui.Group(content, "Row" + std::to_string(index), Place::Top(kImportLineHeight));
    rowObject.SetActive(false);
    UI::ImportPanel::ImportPanelRow row;
    row.rect = rowObject.GetComponent<engine::LayoutRect>();
    // The sign is centred in one line: (54 - 44) / 2 puts it 5 below the top. It hangs from the
    // top edge, so it stays beside the first line if the row is made taller. Across, it ends at 10
    // + 44 = 54, which leaves 10 before the text at 64.
    const Place sign = Place::At({0, 1}, {44, 44}, {10, -(kImportLineHeight - 44) / 2});
    row.doneSign = &ui.ImageWidget(rowObject, "doneSign", kSuccessIcon, sign);
    row.doneSign->GetComponent<engine::Image>()->color = style::primary;
    // Both signs occupy the same column and start switched on, hidden by the row itself. The
    // controller has to pick one when it fills the line.
    row.refusedSign = &ui.ImageWidget(rowObject, "refusedSign", kFailureIcon, sign);
    row.refusedSign->GetComponent<engine::Image>()->color = style::danger;
    row.text =
        LabelOf(ui.Label(rowObject, "text", Text::Plain(""), Place::Fill(kImportTextLeft, 0, 0, 0),
                         kImportFontSize, Align::Left, style::text));
    return row;
}

// The import panel over everything: which file, its progress bar, then a scrolling list of lines.
void BuildImportPanel(SceneBuild& build) {
    // The host keeps the queue's reports while the popup itself comes and goes.
    SceneObject& root = build.ui.Group(build.popupLayer, "ImportPanelHost", Place::Fill());
    // The controller sits on the host, which is not switched off here, and the popup's own
    // controller sits on the panel under it. Moving this component onto the panel would switch it
    // off along with the popup.
    auto& controller = root.AddComponent<UI::ImportPanel::ImportPanelController>();
    SceneObject& panel = build.ui.Panel(root, "ImportPanel", Place::Fill(), style::scrim, true);
    // A popup screen: it starts switched on and hides itself in its first frame, as the others do.
    auto popup =
        MakeScreen<UI::BaseScreenView, UI::ImportPanel::ImportPanelPopup>(build, panel, false);
    // The two controllers refer to each other: the popup gets its owner here, and the owner gets
    // the popup as its panel further down.
    popup.controller.owner = &controller;
    SceneObject& card = build.ui.Panel(panel, "card", Place::Center({kImportCardWidth, 1400}),
                                       style::surfaceRaised, true, style::cornerRadius);
    build.ui.Label(card, "title", Text::Key("import_panel_title"),
                   Place::Top(110, style::margin, style::margin), style::headingSize, Align::Center,
                   style::text, true);
    controller.fileText = LabelOf(build.ui.Label(card, "fileText", Text::Plain(""),
                                                 Place::Top(90, style::margin, 170),
                                                 style::bodySize, Align::Center, style::textMuted));
    // The track is the bar's full length in a muted colour. The fill covers it completely and is
    // cut off by its fill amount, so progress needs no change of layout.
    SceneObject& track = build.ui.Panel(card, "progressBar", Place::Top(50, style::margin, 290),
                                        style::secondary, false, style::cornerRadius);
    SceneObject& fill = build.ui.Panel(track, "progressFill", Place::Fill(), style::primary, false,
                                       style::cornerRadius);
    auto* fillImage = fill.GetComponent<engine::Image>();
    fillImage->fillMethod = engine::Image::FillMethod::Horizontal;
    // Starts empty, so a full bar does not flash up before the first report.
    fillImage->fillAmount = 0;
    controller.progressFill = fillImage;
    controller.progressText =
        LabelOf(build.ui.Label(card, "progressText", Text::Plain(""),
                               Place::Top(70, style::margin, 350), style::bodySize, Align::Center));
    // Starts at 440, under the progress text that ends at 350 + 70 = 420, and stops above the
    // close button and its two margins.
    ScrollParts list = build.ui.ScrollView(
        card, "resultList",
        Place::Fill(style::margin, 440, style::margin, style::buttonHeight + 2 * style::margin));
    controller.resultList = list.root.GetComponent<engine::ScrollView>();
    controller.lineHeight = kImportLineHeight;
    // The width left for a line's text: 940 less the sign column of 64 is 876, less the card's two
    // margins. It has to agree with the left inset in MakeImportRow, or wrapped lines would be
    // measured at the wrong width.
    controller.textWidth = kImportCardWidth - 2 * style::margin - kImportTextLeft;
    // The colours are handed over so that the controller can tint the lines and the bar without
    // knowing the scene's style.
    controller.fileColor = style::text;
    controller.detailColor = style::textMuted;
    controller.refusedColor = style::danger;
    controller.barColor = style::primary;
    controller.makeRow =
        RowsMadeLater<UI::ImportPanel::ImportPanelRow>(list.content, MakeImportRow);
    controller.closeButton =
        ButtonOf(build.ui.Button(card, "closeButton", "import_panel_close",
                                 Place::Bottom(style::buttonHeight, style::margin, style::margin)));
    // Turns in the card's top right corner, on the title's level, and stays off until there is
    // work to show.
    SceneObject& working = build.ui.ImageWidget(
        card, "working", kSpinner, Place::At({1, 1}, {90, 90}, {-style::margin, -style::margin}));
    controller.working = &working;
    working.SetActive(false);
    controller.panel = &popup.controller;
    for (const char* key : {"import_panel_refused", "import_panel_new", "import_panel_replaced",
                            "import_panel_replaced_from", "import_panel_summary"})
        build.ui.UseKey(key);
    // Each kind of pack gets its own text for the import lines, registered by building the key
    // from the prefix and the kind.
    for (const char* kind : kKinds) build.ui.UseKey(std::string("import_panel_kind_") + kind);
    // The host is a plain group and no screen, so it is entered in the table by hand to be found
    // by name.
    build.objects["ImportPanelHost"] = &root;
}

}  // namespace

void BuildMyAddonsScreens(SceneBuild& build) {
    SceneObject& root = MakePage(build, build.canvas, "MyAddons");
    auto screen = MakeScreen<UI::MyAddonsScreen::MyAddonsScreenView,
                             UI::MyAddonsScreen::MyAddonsScreenController>(build, root, true);
    auto& view = screen.view;
    SceneObject& body = Body(root);
    view.closeButton =
        MakeHeader(build, body, Text::Key("my_addons_title"), "closeButton", kBackIcon).button;
    view.withBanner = true;  // back on the main menu the banner shows
    PageTransition(view, root, {kSlideDistance, 0, 0});
    // The save names go to the controller in pack order, so a position in that list is also the
    // mod's index in the pack.
    for (std::size_t i = 0; i < build.pack.mods.size(); ++i)
        screen.controller.catalogueNames.push_back(build.pack.mods[i].saveName);
    // Texts the page's code looks up while it runs. Some of them are also the starting text of
    // labels below, but the others would be unknown to the pack check without this.
    for (const char* key :
         {"my_addons_reading", "my_addons_empty", "my_addons_broken", "my_addons_size_units",
          "decimal_mark", "my_addons_remove_question", "my_addons_remove_failed"})
        build.ui.UseKey(key);
    for (const char* kind : kKinds) build.ui.UseKey(std::string("my_addons_kind_") + kind);

    ScrollParts list = build.ui.ScrollView(body, "listScroll",
                                           Place::Fill(0, style::headerHeight, 0, kBannerSpace));
    // Below the header: presses are not clipped to the viewport, so scrolled entries pass under it.
    list.root.SetSiblingIndex(0);
    view.listScroll = list.root.GetComponent<engine::ScrollView>();

    // Progress and the empty text are added to the list before there are rows. Rows go in between
    // the two, so progress stays on top.
    SceneObject& progress =
        build.ui.Group(list.content, "progress", Place::Top(120, style::margin));
    build.ui.ImageWidget(progress, "spinner", kSpinner,
                         Place::At({0, 0.5f}, {90, 90}, {style::gap, 0}));
    view.progressText = LabelOf(
        build.ui.Label(progress, "progressText", Text::Key("my_addons_reading"),
                       Place::Fill(140, 0, 0, 0), style::bodySize, Align::Left, style::textMuted));
    view.progress = &progress;

    // These two keys appear in MakeRow alone, and rows are made later by a factory that has its
    // own empty pack. The build's factory would never meet them, so they are registered here.
    build.ui.UseKey("my_addons_catalogue");
    build.ui.UseKey("my_addons_remove");
    // A group around the label and not the label itself, so the side margin belongs to the group
    // and the text simply fills it.
    SceneObject& empty = build.ui.Group(list.content, "emptyText", Place::Top(160, style::margin));
    build.ui.Label(empty, "emptyLabel", Text::Key("my_addons_empty"), Place::Fill(),
                   style::bodySize, Align::Center, style::textMuted);
    view.emptyText = &empty;
    empty.SetActive(false);
    using UI::MyAddonsScreen::MyAddonsRow;
    view.makeRow = RowsMadeLater<MyAddonsRow>(
        list.content, [empty = engine::Ref<SceneObject>(&empty), entryHeight = view.entryHeight](
                          WidgetFactory& ui, SceneObject& content, std::size_t index) {
            // A row is inserted in front of the empty text, so that object must still exist. If it
            // is gone the result is a default row, as when the list itself is gone. The entry
            // height was copied when the function was made, so later changes to the view's
            // entryHeight do not reach it.
            return empty ? MakeRow(ui, content, *empty, index, entryHeight) : MyAddonsRow{};
        });

    // The confirmation: a popup, a scrim over the pages with a card. It starts switched on and hides
    // itself in its first frame, as the others do; below the import panel, which may open over it.
    SceneObject& popup =
        build.ui.Panel(build.popupLayer, "MyAddonsRemovePopup", Place::Fill(), style::scrim, true);
    auto confirm = MakeScreen<UI::BaseScreenView, UI::MyAddonsScreen::MyAddonsRemovePopup>(
        build, popup, false);
    // The popup gets the page's controller as its owner, and its texts and buttons are stored in
    // the page's view below. The page thus runs the confirmation, while the popup's own view holds
    // none of them.
    confirm.controller.owner = &screen.controller;
    SceneObject& card = build.ui.Panel(popup, "card", Place::Center({900, 720}),
                                       style::surfaceRaised, true, style::cornerRadius);
    view.confirmText =
        LabelOf(build.ui.Label(card, "confirmText", Text::Key("my_addons_remove_question"),
                               Place::Top(100, style::margin, style::margin), style::bodySize));
    view.confirmName = LabelOf(
        build.ui.Label(card, "confirmName", Text::Plain(""), Place::Top(160, style::margin, 150),
                       style::headingSize, Align::Center, style::text, true));
    SceneObject& error =
        build.ui.Label(card, "confirmError", Text::Plain(""),
                       Place::Fill(style::margin, 330, style::margin, 2 * style::buttonHeight - 20),
                       style::captionSize, Align::Center, style::danger);
    view.confirmError = LabelOf(error);
    error.SetActive(false);
    // Stacked above the cancel button: its lower edge is the card's margin, that button's height
    // and one gap from the bottom.
    view.confirmYesButton =
        ButtonOf(build.ui.Button(card, "confirmYesButton", "my_addons_remove_confirm",
                                 Place::Bottom(style::buttonHeight, style::margin,
                                               style::buttonHeight + style::gap + style::margin),
                                 ButtonLook::Danger));
    view.confirmNoButton = ButtonOf(build.ui.Button(
        card, "confirmNoButton", "my_addons_remove_cancel",
        Place::Bottom(style::buttonHeight, style::margin, style::margin), ButtonLook::Secondary));
    view.confirmPopup = &confirm.controller;

    // Both calls add to the popup layer after the confirmation, so the switches draw over it and
    // the import panel over both. Swapping them would put the import panel behind the switches.
    BuildWorldSwitches(build, view);
    BuildImportPanel(build);
    // The badges that use these two texts are made in a later step, and a pack without mods makes
    // none. Registering them here makes the keys known in either case.
    build.ui.UseKey("mark_update");
    build.ui.UseKey("mark_installed");
    build.Later(&AddCatalogueMarks);
    // The install-result page offers the same switches.
    build.Later([popup = engine::Ref<UI::MyAddonsScreen::WorldSwitchesPopup>(view.worldSwitches)](
                    SceneBuild& b) {
        // The result page comes from another builder, so it is looked up when the step runs.
        // Without the page or its controller the popup is simply not offered there.
        SceneObject* page = b.Object("InstallResultScreen");
        auto* result =
            page ? page->GetComponent<UI::InstallScreen::InstallScreenResultController>() : nullptr;
        if (result) result->worldSwitches = popup;
    });
    // Completes the window manager with the one screen WireWindowsManager leaves out. The step
    // captures nothing and takes everything from the SceneBuild it is given, and it returns
    // quietly if the page or the manager is missing.
    build.Later([](SceneBuild& b) {
        SceneObject* page = b.Object("MyAddons");
        auto* wm = b.coreObject.GetComponent<Maroway::WindowsManager>();
        if (!page || !wm) return;
        wm->myAddonsScreenController =
            page->GetComponent<UI::MyAddonsScreen::MyAddonsScreenController>();
    });
}

}  // namespace scene
