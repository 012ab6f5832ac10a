// The installer plugin's callback interface, as the desktop's plugin class and the app's callback
// object both know it: each report with its fields in the order they cross the bridge. Reports
// come on a thread of the plugin's choosing.
#pragma once

#include <string>
#include <tuple>

namespace native::plugin_callback {

inline constexpr const char* kInterface = "com.mcpe.mcplugin.McPluginCallback";

// The add-on is installed. A plain success carries no argument; one that came with warnings (what
// went wrong without stopping the install) carries them as one text, one a line.
struct Success {
    static constexpr const char* kMethod = "onSuccess";
    std::string warnings;
    static constexpr auto Fields() { return std::tuple{&Success::warnings}; }
};

// errorMessage: the cause in brackets, then the importer's text ("[no-space] ...").
struct Error {
    static constexpr const char* kMethod = "onError";
    std::string errorMessage;
    static constexpr auto Fields() { return std::tuple{&Error::errorMessage}; }
};

// The install waits for another one into the same games folder.
struct Waiting {
    static constexpr const char* kMethod = "onWaiting";
    static constexpr auto Fields() { return std::tuple{}; }
};

}  // namespace native::plugin_callback
