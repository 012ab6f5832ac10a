/*
 * Finds the font files and fits a label's text into a box of pixels. BoxOf turns a label and its
 * rectangle into a TextBox; Fit looks up the text and box in a cache and calls Compute on a miss.
 * Compute tries the label's own size, then, under Shrink, a binary search over smaller sizes, and
 * last a second search over how much of the text to keep before "…". Each trial goes through Fits,
 * which renders the text to measure it, so opened fonts and finished fits are both cached.
 */
#include "frontend/fonts/text_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/log.h"

namespace frontend {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::size_t kMaxCachedFits = 4096;

// Folders in order of preference: the user's own come before the system's, and FindFonts stops at
// the first that holds the regular face. Relative paths are dropped, so the result does not depend
// on the working directory.
std::vector<fs::path> FontFolders() {
    std::vector<fs::path> folders;
    auto add = [&](const fs::path& p) {
        if (p.is_absolute()) folders.push_back(p);
    };
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
        add(fs::path(home) / "fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
        add(fs::path(home) / ".local/share/fonts");
        add(fs::path(home) / ".fonts");
    }
    std::string dirs = "/usr/local/share:/usr/share";
    if (const char* xdg = std::getenv("XDG_DATA_DIRS"); xdg && *xdg) dirs = xdg;
    // Splits at colons and skips empty entries: "/a::/b" gives /a/fonts and /b/fonts. The last
    // piece sets start to size + 1, which ends the loop.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start) add(fs::path(dirs.substr(start, end - start)) / "fonts");
        start = end + 1;
    }
    return folders;
}

// The first file of that name below folder, depth-limited so a huge font tree stays quick.
fs::path FindFile(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    // The usual place is tried first, which spares walking the whole tree.
    if (fs::path direct = folder / "truetype/dejavu" / name; fs::is_regular_file(direct, ec))
        return direct;
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        // Entries at depths 0 to 4 are considered, so a file may lie at most four folders below
        // this one; deeper folders are not entered.
        if (it.depth() > 4) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().filename() == name && it->is_regular_file(ec)) return it->path();
    }
    return {};
}

// Byte offsets where UTF-8 code points start, and the text's length at the end.
std::vector<std::size_t> CodePointStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a code point and are skipped: "aé" is the bytes 61 C3 A9
    // and gives 0, 1 and the final 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
    return s;
}

}  // namespace

std::optional<FontFiles> FindFonts(std::string& searched) {
    searched.clear();
    if (const char* forced = std::getenv("MAROWAY_FONT"); forced && *forced) {
        std::error_code ec;
        // A forced file comes without a bold face, so bold labels use it emboldened.
        if (fs::is_regular_file(forced, ec)) return FontFiles{forced, {}};
        searched = std::string(forced) + " (MAROWAY_FONT), ";
    }
    for (const fs::path& folder : FontFolders()) {
        if (!searched.empty()) searched += ", ";
        searched += folder.string();
        fs::path regular = FindFile(folder, "DejaVuSans.ttf");
        if (regular.empty()) continue;
        // The bold face is looked for only beside the regular one; without it the search still
        // ends here, and the empty path makes Font embolden the regular face.
        fs::path bold = regular.parent_path() / "DejaVuSans-Bold.ttf";
        std::error_code ec;
        if (!fs::is_regular_file(bold, ec)) bold.clear();
        return FontFiles{regular, bold};
    }
    return std::nullopt;
}

TextMetrics::TextMetrics(FontFiles fonts) : fonts_(std::move(fonts)) {
    // Counted by SDL2_ttf: each TTF_Init is matched by a TTF_Quit.
    initialised_ = TTF_Init() == 0;
    if (!initialised_)
        engine::LogError(std::string("Text: SDL2_ttf could not start -> ") + TTF_GetError());
}

// Fonts must be closed while SDL2_ttf is still running, hence before TTF_Quit. The cache also
// holds null entries from failed opens.
TextMetrics::~TextMetrics() {
    for (auto& [key, font] : fonts_cache_)
        if (font) TTF_CloseFont(font);
    if (initialised_) TTF_Quit();
}

TTF_Font* TextMetrics::Font(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_cache_.find(key); it != fonts_cache_.end()) return it->second;
    TTF_Font* font = nullptr;
    if (initialised_ && pixelSize > 0) {
        // Bold is part of the cache key, so setting the style on an emboldened regular face leaves
        // the plain font of that size untouched.
        const bool ownBold = bold && !fonts_.bold.empty();
        const fs::path& file = ownBold ? fonts_.bold : fonts_.regular;
        font = TTF_OpenFont(file.c_str(), pixelSize);
        if (!font)
            engine::LogError("Font could not be opened -> " + file.string() + ": " +
                             TTF_GetError());
        else if (bold && !ownBold)
            TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    // A failure is stored as null too, so it is neither retried nor logged again for this size and
    // weight.
    fonts_cache_[key] = font;
    return font;
}

TextSize TextMetrics::Measure(const std::string& text, int pixelSize, bool bold, int wrapWidth) {
    TTF_Font* font = Font(pixelSize, bold);
    // Without a font the size is 0 by 0, which Fits accepts, so the text then stays whole at its
    // own size.
    if (!font || text.empty()) return {};
    // The painter renders every label through the wrapped call (0: break at line breaks only); its
    // layout is what decides the size, so the same call is measured here.
    SDL_Surface* s = TTF_RenderUTF8_Solid_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                  static_cast<Uint32>(std::max(0, wrapWidth)));
    if (!s) return {};
    TextSize size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
}

int TextMetrics::WidestWord(const std::string& text, int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) return 0;
    int widest = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \n\t", start);
        if (end == std::string::npos) end = text.size();
        // Consecutive separators leave an empty run, which is not measured.
        if (end > start) {
            const std::string word = text.substr(start, end - start);
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, word.c_str(), &w, &h) == 0) widest = std::max(widest, w);
        }
        start = end + 1;
    }
    return widest;
}

bool TextMetrics::Fits(const std::string& text, int pixelSize, const TextBox& box) {
    const TextSize size = Measure(text, pixelSize, box.bold, box.wrap ? box.width : 0);
    if (size.width > box.width || size.height > box.height) return false;
    // The wrapped size alone is not enough: in a box 100 wide, a word of 130 is broken inside and
    // may still measure within 100, yet must count as not fitting.
    return !box.wrap || WidestWord(text, pixelSize, box.bold) <= box.width;
}

// The reference stays valid only until a later call clears the full cache, so use or copy the
// result before fitting another text. The key must hold each TextBox field that affects the
// result, or different boxes would share one fit.
const FittedText& TextMetrics::Fit(const std::string& text, const TextBox& box) {
    FitKey key{text,     box.pixelSize, box.minPixelSize, box.bold,
               box.wrap, box.width,     box.height,       static_cast<int>(box.overflow)};
    auto it = fits_.find(key);
    if (it == fits_.end()) {
        // Texts that change as they run (a percentage, a countdown) would grow the cache for good.
        if (fits_.size() >= kMaxCachedFits) fits_.clear();
        it = fits_.emplace(std::move(key), Compute(text, box)).first;
    }
    return it->second;
}

namespace {

// The largest size from `smallest` up to below the box's own that fits, or 0; fitting only grows as
// the size falls.
int LargestFittingSize(TextMetrics& metrics, const std::string& text, const TextBox& box,
                       int smallest) {
    // The box's own size has already failed, so the search starts one below it. With 40, a
    // smallest of 24 and 30 the largest that fits, it tries 31, 27, 29 and 30. An empty range
    // gives 0.
    int lo = smallest, hi = box.pixelSize - 1, best = 0;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (metrics.Fits(text, mid, box)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

// Trimming first puts "…" directly after the last word instead of after a space.
std::string WithEllipsis(const std::string& head) { return TrimRight(head) + kEllipsis; }

// How many code points of the text, at most, fit with "…" after them; none when not even "…" does.
std::optional<std::size_t> LongestFittingStart(TextMetrics& metrics, const std::string& text,
                                               const std::vector<std::size_t>& starts, int size,
                                               const TextBox& box) {
    // The last entry of starts is the text's length, so size - 2 leaves out at least one code
    // point: "abcd" has five entries and at most three letters are kept. Compute returns early for
    // empty text, whose single entry would make this unsigned subtraction wrap.
    std::size_t lo = 0, hi = starts.size() - 2, best = 0;
    bool any = false;
    while (lo <= hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (metrics.Fits(WithEllipsis(text.substr(0, starts[mid])), size, box)) {
            best = mid;
            any = true;
            lo = mid + 1;
        } else {
            // Stepping below 0 would wrap the unsigned hi to a huge value and keep the loop going.
            if (mid == 0) break;
            hi = mid - 1;
        }
    }
    // Zero is a real answer here, meaning that "…" fits alone, so failure needs its own value.
    return any ? std::optional(best) : std::nullopt;
}

// The start of a text that fits, with "…"; wrapped text is cut after a whole word when it holds one.
std::string CutText(const std::string& head, bool wrap) {
    // "one two th" becomes "one two…". A head with no space, or with nothing but blanks before its
    // last one, is cut at the code point instead.
    if (wrap) {
        const std::size_t space = head.find_last_of(" \n\t");
        if (space != std::string::npos && space > 0) {
            const std::string atWord = TrimRight(head.substr(0, space));
            if (!atWord.empty()) return atWord + kEllipsis;
        }
    }
    return WithEllipsis(head);
}

}  // namespace

FittedText TextMetrics::Compute(const std::string& text, const TextBox& box) {
    FittedText out{text, box.pixelSize, {}, true, false, false};
    // Measures the final text at its final size, so the reported size matches what is drawn on
    // each way out.
    auto done = [&](FittedText f) {
        f.size = Measure(f.text, f.pixelSize, box.bold, box.wrap ? box.width : 0);
        return f;
    };
    if (text.empty() || box.pixelSize <= 0 || Fits(text, box.pixelSize, box)) return done(out);

    int size = box.pixelSize;
    if (box.overflow == engine::TextLabel::Overflow::Shrink) {
        // The early return above guarantees a pixelSize of at least 1, which std::clamp needs for
        // its bounds to be in order.
        const int smallest = std::clamp(box.minPixelSize, 1, box.pixelSize);
        // Sizes start at 1, so 0 can only mean that none fits.
        if (const int best = LargestFittingSize(*this, text, box, smallest)) {
            out.pixelSize = best;
            out.shrunk = true;
            return done(out);
        }
        // The text is cut at the smallest size, where the most of it can be kept.
        size = smallest;
        out.shrunk = size < box.pixelSize;
    }

    const std::vector<std::size_t> starts = CodePointStarts(text);
    const std::optional<std::size_t> points = LongestFittingStart(*this, text, starts, size, box);
    out.pixelSize = size;
    out.cut = true;
    if (!points) {
        out.text = kEllipsis;
        out.fits = Fits(out.text, size, box);
        // Nothing is drawn then; cut stays true and fits false, which tells this apart from a
        // label that was empty.
        if (!out.fits) out.text.clear();
        return done(out);
    }
    out.text = CutText(text.substr(0, starts[*points]), box.wrap);
    return done(out);
}

TextBox BoxOf(const engine::TextLabel& label, float width, float height, float pixelsPerUnit) {
    TextBox box;
    // Font sizes round to the nearest pixel, while the rectangle below rounds down so the box
    // never exceeds it. At 0.75 pixels per unit, a font size of 40 gives 30, its default minimum
    // 18, and a width of 250.5 gives 187.
    box.pixelSize = static_cast<int>(std::lround(label.fontSize * pixelsPerUnit));
    const float minSize =
        label.minFontSize > 0 ? label.minFontSize : label.fontSize * engine::TextLabel::MinShrink;
    box.minPixelSize = std::max(
        1, static_cast<int>(std::lround(std::min(minSize, label.fontSize) * pixelsPerUnit)));
    box.bold = label.bold;
    box.wrap = label.wrap;
    box.width = std::max(0, static_cast<int>(std::floor(width * pixelsPerUnit)));
    box.height = std::max(0, static_cast<int>(std::floor(height * pixelsPerUnit)));
    box.overflow = label.overflow;
    return box;
}

}  // namespace frontend
