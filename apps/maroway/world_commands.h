// `maroway worlds [--json]`, `maroway enable PACK [--world NAME|FOLDER | --global]` and
// `maroway disable ...`: which worlds use which packs, and switching a pack on or off in one world
// or for every world, as the game's world settings would.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

// Prints each world with the packs it has on, and the resource packs on for every world, or a JSON
// object with --json; returns 0, or 1 when there is no games folder to read.
int RunWorldsCommand(const std::filesystem::path& games, bool json, std::ostream& out,
                     std::ostream& err);

struct SwitchCommand {
    bool on = true;
    std::string pack;   // its uuid or its folder, as `maroway list` shows them
    std::string world;  // a world's name or folder; empty with global
    bool global = false;
};

// Switches the pack on or off; returns 0 with one line saying what changed, or 1 with the reason.
int RunSwitchCommand(const std::filesystem::path& games, const SwitchCommand& command,
                     std::ostream& out, std::ostream& err);
