/*
 * Turns script text into a list of checked commands, or into the first error with its line number.
 * Each line is split by Tokenize and matched against the table from Commands(); CheckArg then
 * holds its arguments to the matching entry, so a command that comes out has the number and form
 * of arguments its entry asks for. Parsing shares no state between calls. ReadScriptFile stands
 * apart from it: it fetches the text from disk and reports trouble as a message.
 */
#include "frontend/run/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

namespace frontend {

namespace {

using A = ArgKind;

// The quotes are gone from text, so quoted is the only trace of them: it lets the parser refuse
// "wait" in quotes as a command, and quotes round a number.
struct Token {
    std::string text;
    bool quoted;
};

// Splits a line into words and quoted texts; stops at a '#' outside quotes.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Looked at only where a token would start, so the word a#b keeps its '#', while in "wait
        // 1 # pause" the rest of the line is dropped.
        if (c == '#') break;
        if (c == '"') {
            std::string text;
            ++i;
            // Stays false when the line runs out, also right after a lone backslash; both end as
            // unterminated text.
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= line.size()) break;
                    char e = line[i++];
                    if (e != '"' && e != '\\') {
                        error = std::string("unknown escape \\") + e + " (only \\\" and \\\\)";
                        return false;
                    }
                    text += e;
                } else {
                    text += d;
                }
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
            // Only a blank or the end of the line may follow: "a"b is refused, and so is "a"#note,
            // whose comment needs a space before it.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "a quoted text must be followed by a space";
                return false;
            }
            out.push_back({std::move(text), true});
            continue;
        }
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                error = "a quote inside a word; put spaces around quoted text";
                return false;
            }
            ++i;
        }
        out.push_back({std::string(line.substr(start, i - start)), false});
    }
    return true;
}

// The whole string must be used up, so "1.5s" fails. from_chars also reads "inf" and "nan", which
// isfinite turns away. It ignores the locale: the decimal sign is a point everywhere.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Refuses any path that would hold an empty name: "/a", "a/" and "a//b" fail, "a/b" passes.
bool ValidPath(const std::string& s) {
    if (s.empty() || s.front() == '/' || s.back() == '/') return false;
    return s.find("//") == std::string::npos;
}

// Checks part by part, so that joining the result to a folder cannot lead out of it through ".."
// or an absolute path.
bool ValidFilePath(const std::string& s) {
    if (s.empty() || s.front() == '/') return false;
    std::size_t start = 0;
    // The <= matters for a trailing slash: in "shots/" the second part starts at 6, the size, and
    // comes out empty, so the name is refused.
    while (start <= s.size()) {
        std::size_t slash = s.find('/', start);
        std::string part =
            s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// Builds the usage from the entry itself, so messages follow the table: the toggle entry gives
// "toggle PATH on|off".
std::string Usage(const CommandInfo& entry) {
    std::string u(entry.words);
    for (ArgKind a : entry.args) {
        switch (a) {
            case A::Path: u += " PATH"; break;
            case A::Seconds: u += " SECONDS"; break;
            case A::Count: u += " N"; break;
            case A::Unit: u += " X"; break;
            case A::Text: u += " \"TEXT\""; break;
            case A::Key: u += " KEY"; break;
            case A::FilePath: u += " FILE"; break;
            case A::Name: u += " NAME"; break;
            case A::Word: {
                std::string w;
                for (auto c : entry.choices) w += (w.empty() ? "" : "|") + std::string(c);
                u += " " + w;
                break;
            }
        }
    }
    return u;
}

// Checks one argument; returns an error text, empty when fine.
std::string CheckArg(const CommandInfo& entry, ArgKind kind, const Token& t, ScriptCommand& cmd) {
    // A file name may hold spaces ("GardenGolem (2)"): it may be quoted.
    if (t.quoted && kind != A::Text && kind != A::FilePath)
        return "'" + t.text + "' should not be quoted here (usage: " + Usage(entry) + ")";
    switch (kind) {
        case A::Path:
            if (!ValidPath(t.text)) return "bad path '" + t.text + "' (names joined by '/')";
            break;
        case A::Name:
        case A::Key:
            if (t.text.empty()) return "empty name";
            break;
        case A::FilePath:
            if (!ValidFilePath(t.text))
                return "bad file '" + t.text + "' (a relative path without '.' or '..' parts)";
            break;
        case A::Text: break;
        case A::Word: {
            for (auto c : entry.choices)
                if (t.text == c) return {};
            return "'" + t.text + "' is not one of the choices (usage: " + Usage(entry) + ")";
        }
        case A::Seconds:
        case A::Count:
        case A::Unit: {
            double v;
            if (!ParseNumber(t.text, v)) return "'" + t.text + "' is not a number";
            if (v < 0) return "'" + t.text + "' is negative";
            // The limit keeps a count well inside an int, so commands can cast it without loss.
            // The form is free: "1e3" is 1000.
            if (kind == A::Count && (v != std::floor(v) || v > 1e7))
                return "'" + t.text + "' is not a whole number up to 10000000";
            if (kind == A::Seconds && v > 1e6) return "'" + t.text + "' seconds is too long";
            if (kind == A::Unit && v > 1) return "'" + t.text + "' is above 1";
            // Only numeric slots add here, so the indexes differ from those of args: in "scroll
            // PATH X Y", X is args[1] but numbers[0].
            cmd.numbers.push_back(v);
            break;
        }
    }
    return {};
}

// Strips the same blanks Tokenize skips, among them the '\r' that a Windows line ending leaves
// before the '\n'.
std::string Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

ParseResult ParseScript(std::string_view text) {
    std::vector<ScriptCommand> commands;
    int lineNo = 0;
    std::size_t pos = 0;
    // The last line sets pos to size + 1, which ends the loop. A text that ends in '\n' gives one
    // more, empty line, and that is skipped below.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        ++lineNo;
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        if (line.find('\0') != std::string_view::npos)
            return ScriptError{lineNo, "a NUL byte in the line"};

        std::vector<Token> tokens;
        std::string error;
        if (!Tokenize(line, tokens, error)) return ScriptError{lineNo, error};
        // Blank and comment lines are skipped after lineNo has gone up, so errors carry the number
        // an editor shows.
        if (tokens.empty()) continue;
        if (tokens[0].quoted)
            return ScriptError{lineNo, "a line starts with a command, not a quoted text"};

        // Longest match first: "expect text" before "expect", "wait until active" before "wait".
        const CommandInfo* entry = nullptr;
        // How many tokens the best entry so far has matched; the arguments start at this index.
        std::size_t used = 0;
        for (const auto& s : Commands()) {
            std::size_t n = 0, start = 0;
            bool match = true;
            while (match && start <= s.words.size()) {
                std::size_t space = s.words.find(' ', start);
                std::string_view word =
                    s.words.substr(start, space == std::string_view::npos ? space : space - start);
                // Compares the next word of the entry with the next token. For: expect text a/b
                // "Hi", the entry "expect text" matches with n = 2, which leaves two tokens as
                // arguments.
                match = n < tokens.size() && !tokens[n].quoted && tokens[n].text == word;
                ++n;
                if (space == std::string_view::npos) break;
                start = space + 1;
            }
            if (match && n > used) entry = &s, used = n;
        }
        if (!entry) {
            std::string name = tokens[0].text;
            if (tokens.size() >= 2 && name == "expect") name += " " + tokens[1].text;
            return ScriptError{lineNo, "unknown command '" + name + "'"};
        }

        // The command keeps a pointer to its entry, so the table behind Commands() has to outlive
        // the parsed script.
        ScriptCommand cmd{entry, lineNo, Trim(line), {}, {}};
        std::size_t given = tokens.size() - used;
        if (given != entry->args.size())
            return ScriptError{
                lineNo, std::string(entry->words) + " takes " + std::to_string(entry->args.size()) +
                            " argument" + (entry->args.size() == 1 ? "" : "s") + ", got " +
                            std::to_string(given) + " (usage: " + Usage(*entry) + ")"};
        for (std::size_t i = 0; i < entry->args.size(); ++i) {
            const Token& t = tokens[used + i];
            std::string argError = CheckArg(*entry, entry->args[i], t, cmd);
            if (!argError.empty()) return ScriptError{lineNo, argError};
            cmd.args.push_back(t.text);
        }
        commands.push_back(std::move(cmd));
    }
    return commands;
}

namespace {

// Words for the error message; asked only once the file is known not to be a regular one.
const char* FileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace

std::string ReadScriptFile(const std::filesystem::path& path, std::string& text) {
    text.clear();
    const std::string cannot = path.string() + ": cannot read the script: ";
    auto systemError = [&](int err) {
        return cannot + std::error_code(err, std::generic_category()).message();
    };
    // Without O_NONBLOCK, opening a named pipe would wait here for a writer, before its kind could
    // be checked. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return systemError(errno);
    struct stat st {};
    std::string error;
    // Asks about the open descriptor, not the path, so the file checked is the one read even if
    // the path is replaced in between.
    if (::fstat(fd, &st) != 0) {
        error = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = cannot + "it is " + FileKind(st.st_mode) +
                ", not a regular file; give the path of the script file itself";
    } else {
        char buffer[64 * 1024];
        for (;;) {
            // One read may return less than the file holds, so it goes on until 0, the end of the
            // file. A call interrupted by a signal (EINTR) is simply tried again.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                error = systemError(errno);
                // Drops what was read so far, so a caller never gets half a script along with an
                // error.
                text.clear();
                break;
            }
        }
    }
    ::close(fd);
    return error;
}

}  // namespace frontend
