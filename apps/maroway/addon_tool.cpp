// maroway_addon_tool SOURCE_FOLDER ARCHIVE: builds one add-on archive at build time, with the same
// builder the app uses for a pack run from its sources (archives the importer accepts).
#include <iostream>

#include "scene/addon_builder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: maroway_addon_tool SOURCE_FOLDER ARCHIVE\n";
        return 2;
    }
    std::string error = scene::BuildAddon(argv[1], argv[2]);
    if (!error.empty()) {
        std::cerr << "maroway_addon_tool: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    return 0;
}
