// The headless script language: one command a line, '#' starts a comment, words separated by
// spaces, text in double quotes (\" and \\ inside). ParseScript is pure (text in, commands or the
// first error out) so it can be fuzzed and tested without an app; the table of commands is Commands().
// ReadScriptFile reads the file that holds a script.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace frontend {

class ScriptRunner;
struct ScriptCommand;

// One argument slot of a command.
enum class ArgKind {
    Path,      // object names joined by '/'
    Seconds,   // a number >= 0
    Count,     // an integer >= 0
    Unit,      // a number from 0 to 1
    Text,      // a quoted text (a single bare word is accepted too)
    Word,      // one of CommandInfo::choices
    Key,       // a preference key
    FilePath,  // relative, inside the folder it is resolved against (no "..", not absolute)
    Name,      // one object name
};

// One command of the language, whole: its words, the arguments it takes (checked as the script is
// read) and what the runner does with it. Adding a command is adding an entry.
struct CommandInfo {
    std::string_view words;  // "expect text": one or more words
    std::vector<ArgKind> args;
    std::vector<std::string_view> choices;  // for the Word argument
    std::string_view help;                  // one line for the README and errors
    void (*run)(ScriptRunner& runner, const ScriptCommand& cmd);
};

// Every command the runner knows, in README order. The table lives beside the runner
// (script_commands.cpp), as its entries run there.
std::span<const CommandInfo> Commands();

struct ScriptCommand {
    const CommandInfo* info = nullptr;  // its entry in Commands()
    int line;                           // 1-based
    std::string source;                 // the line as written, without comment
    std::vector<std::string> args;      // as written (texts unquoted)
    std::vector<double> numbers;        // numeric arguments, in order
};

struct ScriptError {
    int line;
    std::string message;
};

using ParseResult = std::variant<std::vector<ScriptCommand>, ScriptError>;

ParseResult ParseScript(std::string_view text);

// Reads the script file whole into `text`. It is opened without blocking and read only when it is a
// regular file: a named pipe would hold the start until something writes to it, a device may never
// end. Returns "" or, for the user, what is wrong: "FILE: cannot read the script: it is a named
// pipe, not a regular file; ...".
std::string ReadScriptFile(const std::filesystem::path& path, std::string& text);

}  // namespace frontend
