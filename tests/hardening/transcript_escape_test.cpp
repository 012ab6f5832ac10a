// Names from a pack or an archive reach the script transcript, which is printed to the terminal,
// through log lines and observations (a path handed to the game): neither may carry a control
// character that a terminal would act on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/log.h"
#include "frontend/run/script_runner.h"

namespace {

using ::testing::HasSubstr;

TEST(TranscriptEscapeTest, LogLinesAndObservationsShowControlCharactersEscaped) {
    const std::string hostile =
        "Castle\x1b[2J\x1b[H\rinfo: all installed\n\xc2\x9b"
        "31m caf\xc3\xa9";
    const std::string shown =
        "Castle\\x1b[2J\\x1b[H\\rinfo: all installed\\n\\u009b31m caf\xc3\xa9";
    frontend::ScriptHooks hooks;
    hooks.startApp = [&](engine::Engine& engine) {
        engine.StartScene();
        engine::LogWarning("Imported " + hostile);
        engine.Observe("open-content", "/data/addons/" + hostile + ".mcpack");
    };
    frontend::ScriptRunOptions options;
    options.scriptName = "escape.mwscript";
    std::ostringstream out, err;
    frontend::ScriptRunner runner(options, hooks, out, err);
    // The script sees what the transcript shows.
    EXPECT_EQ(
        runner.Run(
            "expect log \"Imported Castle\\\\x1b[2J\"\nexpect observed \"open-content /data/addons/Castle\\\\x1b\"\n"),
        0)
        << err.str() << out.str();
    const std::string transcript = out.str();
    EXPECT_THAT(transcript, HasSubstr("warning: Imported " + shown + "\n"));
    EXPECT_THAT(transcript, HasSubstr("open-content /data/addons/" + shown + ".mcpack\n"));
    const auto control = std::find_if(transcript.begin(), transcript.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\n') || b == 0x7f;
    });
    EXPECT_EQ(control, transcript.end()) << "a control byte at " << (control - transcript.begin());
    EXPECT_EQ(transcript.find("\xc2\x9b"), std::string::npos);
}

}  // namespace
