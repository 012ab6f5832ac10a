// Names for the cases of parameterised tests. GoogleTest takes only [A-Za-z0-9_] after the '/',
// and without a name ctest shows the parameter's raw bytes, which tell a reader nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test_names {

// Letters and digits stay, each run of anything else becomes one '_', none at either end.
inline std::string Identifier(std::string_view text) {
    std::string out;
    bool gap = false;
    for (const char ch : text) {
        const bool keep =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!keep) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        out += ch;
    }
    return out.empty() ? "empty" : out;
}

// The generator for tables whose cases carry a `name`.
struct ByName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return Identifier(info.param.name);
    }
};

}  // namespace test_names
