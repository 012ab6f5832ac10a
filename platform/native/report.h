// A report a native class makes to its listener: a method name and its arguments in a fixed order.
// Each report is one struct that names its method and lists its fields once, in order; the native
// side sends it with Send and the listener reads it with Dispatch (or FromArgs), so the two sides
// cannot disagree on which argument is which.
//
//     struct Removed {
//         static constexpr const char* kMethod = "onRemoved";
//         std::string folder;
//         static constexpr auto Fields() { return std::tuple{&Removed::folder}; }
//     };
//
// Fields are of the bridge's own types: std::string, bool, long long, StringList.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "platform/native/bridge.h"

namespace native {

template <class Report> Args ToArgs(const Report& report) {
    return std::apply([&](auto... field) { return Args{Value(report.*field)...}; },
                      Report::Fields());
}

// Read leniently: an argument that is missing or of another type reads as empty, so a native side
// that sends less (an older one) does not stop the app.
template <class Report> Report FromArgs(const Args& args) {
    Report report{};
    std::size_t i = 0;
    auto read = [&](auto& out) {
        using T = std::remove_reference_t<decltype(out)>;
        const T* value = i < args.size() ? std::get_if<T>(&args[i]) : nullptr;
        if (value) out = *value;
        ++i;
    };
    std::apply([&](auto... field) { (read(report.*field), ...); }, Report::Fields());
    return report;
}

template <class Report> void Send(Proxy& listener, const Report& report) {
    listener.Invoke(Report::kMethod, ToArgs(report));
}

// Calls `handle` with the one of `Reports` that `method` names, read from `args`; false when none
// does (a method of the interface this listener does not take).
template <class... Reports, class Handle>
bool Dispatch(const std::string& method, const Args& args, Handle&& handle) {
    return ((method == Reports::kMethod && (handle(FromArgs<Reports>(args)), true)) || ...);
}

}  // namespace native
