// The built demo pack, read once per benchmark process; a refused pack ends the run with its report.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "scene/pack.h"

inline const scene::Pack& DemoPack() {
    static const scene::Pack pack = [] {
        scene::PackResult r = scene::LoadPack(MAROWAY_DEMO_PACK_BUILT);
        if (!r.Ok()) {
            std::fprintf(stderr, "the demo pack was refused:\n%s", r.Report().c_str());
            std::exit(1);
        }
        return r.pack;
    }();
    return pack;
}
