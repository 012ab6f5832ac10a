// Reports as both sides of the bridge read them: one definition, sent in its field order, read
// back whole, an older native side's shorter or mistyped report read as empty fields, and each
// method handed to the report it names.
#include "platform/native/report.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using native::Args;
using native::Value;

struct Moved {
    static constexpr const char* kMethod = "onMoved";
    std::string from;
    long long count = 0;
    bool done = false;
    native::StringList names;
    static constexpr auto Fields() {
        return std::tuple{&Moved::from, &Moved::count, &Moved::done, &Moved::names};
    }
};

struct Ended {
    static constexpr const char* kMethod = "onEnded";
    std::string why;
    static constexpr auto Fields() { return std::tuple{&Ended::why}; }
};

TEST(Report, CrossesInItsFieldOrderAndReadsBackWhole) {
    const Moved sent{"a/b", 3, true, {"x", "y"}};
    const Args args = native::ToArgs(sent);
    EXPECT_EQ(args, (Args{Value(std::string("a/b")), Value(3LL), Value(true),
                          Value(native::StringList{"x", "y"})}));
    const Moved read = native::FromArgs<Moved>(args);
    EXPECT_EQ(read.from, "a/b");
    EXPECT_EQ(read.count, 3);
    EXPECT_TRUE(read.done);
    EXPECT_EQ(read.names, (native::StringList{"x", "y"}));
}

TEST(Report, AMissingOrMistypedArgumentReadsAsEmpty) {
    const Moved read = native::FromArgs<Moved>({Value(std::string("a")), Value(std::string("3"))});
    EXPECT_EQ(read.from, "a");
    EXPECT_EQ(read.count, 0);
    EXPECT_FALSE(read.done);
    EXPECT_TRUE(read.names.empty());
}

TEST(Report, DispatchHandsEachMethodToTheReportItNames) {
    std::vector<std::string> seen;
    auto handle = [&](const auto& report) {
        if constexpr (std::is_same_v<std::decay_t<decltype(report)>, Ended>)
            seen.push_back("ended " + report.why);
        else
            seen.push_back("moved " + report.from);
    };
    EXPECT_TRUE((native::Dispatch<Moved, Ended>("onEnded", {Value(std::string("late"))}, handle)));
    EXPECT_TRUE((native::Dispatch<Moved, Ended>("onMoved", {Value(std::string("c"))}, handle)));
    EXPECT_FALSE((native::Dispatch<Moved, Ended>("onOther", {}, handle)));
    EXPECT_EQ(seen, (std::vector<std::string>{"ended late", "moved c"}));
}

}  // namespace
