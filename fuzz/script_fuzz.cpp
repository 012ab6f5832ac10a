// The headless script reader: any text is a list of commands or one error with a line of the
// script; commands come in line order with the arguments their command takes.
#include <algorithm>
#include <variant>

#include "frontend/run/script.h"
#include "fuzz/fuzz_support.h"

// Both outcomes of the parse are acceptable, so each branch returns 0; only a broken promise ends
// in fuzz::Violated, which does not return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    // The last line needs no line break: "a\nb" has two lines, and empty text has one.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    const frontend::ParseResult result = frontend::ParseScript(text);
    if (const auto* error = std::get_if<frontend::ScriptError>(&result)) {
        if (error->line < 1 || error->line > lines)
            fuzz::Violated("an error names a line the script does not have");
        if (error->message.empty()) fuzz::Violated("an error without a message");
        return 0;
    }
    int last = 0;
    for (const frontend::ScriptCommand& c :
         std::get<std::vector<frontend::ScriptCommand>>(result)) {
        if (c.line <= last || c.line > lines) fuzz::Violated("a command on a line out of order");
        last = c.line;
        const auto table = frontend::Commands();
        // The pointer must lie inside the command table before it is followed below.
        if (c.info < table.data() || c.info >= table.data() + table.size())
            fuzz::Violated("a command the table does not have");
        const frontend::CommandInfo* entry = c.info;
        if (c.args.size() != entry->args.size())
            fuzz::Violated("a command with another number of arguments");
        const auto numeric =
            std::count_if(entry->args.begin(), entry->args.end(), [](frontend::ArgKind a) {
                return a == frontend::ArgKind::Seconds || a == frontend::ArgKind::Count ||
                       a == frontend::ArgKind::Unit;
            });
        // Numeric arguments count in args and again in numbers: one Seconds beside one non-numeric
        // kind means two args and one number.
        if (static_cast<std::size_t>(numeric) != c.numbers.size())
            fuzz::Violated("numbers missing from a command");
        // Written as a negated range so that NaN, which fails every comparison, is caught too.
        for (double n : c.numbers)
            if (!(n >= 0 && n <= 1e7)) fuzz::Violated("a number out of its range");
    }
    return 0;
}
