// The window's text metrics, and how a label's text is fitted into its rectangle.
//
// Sizes are in the pixels the text is rasterised at (a label's font size times the window pixels
// per local unit). Wrapped text is laid out by SDL2_ttf exactly as the window's painter lays it out,
// so a measurement here is what the window shows. Needs no display: only the font files.
#pragma once

#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "engine/widgets.h"

namespace frontend {

// The DejaVu Sans regular and bold files, searched in the usual font folders (MAROWAY_FONT first);
// nullopt (with the folders searched in `searched`) when the regular face is missing.
struct FontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;  // empty: the regular face, emboldened
};
std::optional<FontFiles> FindFonts(std::string& searched);

struct TextSize {
    int width = 0, height = 0;
};

// A label's text as it is drawn: the text (cut with "…" when it had to be) and its pixel size.
struct FittedText {
    std::string text;
    int pixelSize = 0;
    TextSize size;     // measured, as drawn
    bool fits = true;  // false: not even "…" fits the rectangle
    bool shrunk = false;
    bool cut = false;
};

struct TextBox {
    int pixelSize = 0;     // the label's own size
    int minPixelSize = 0;  // Shrink goes down to this
    bool bold = false;
    bool wrap = true;
    int width = 0, height = 0;  // the rectangle, in pixels
    engine::TextLabel::Overflow overflow = engine::TextLabel::Overflow::Shrink;
};

class TextMetrics {
public:
    explicit TextMetrics(FontFiles fonts);
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // The font at that pixel size (cached; nullptr, logged once, when it cannot be opened).
    TTF_Font* Font(int pixelSize, bool bold);
    // Size of the text on one line, or wrapped at wrapWidth pixels (0: one line).
    TextSize Measure(const std::string& text, int pixelSize, bool bold, int wrapWidth);
    // Width of the widest word (a run without spaces or line breaks): wider than the wrap width,
    // SDL2_ttf breaks it inside.
    int WidestWord(const std::string& text, int pixelSize, bool bold);
    // Measured size fits the box, and wrapped text breaks no word.
    bool Fits(const std::string& text, int pixelSize, const TextBox& box);

    // The text as the label's overflow rule draws it in the box (cached by text and box).
    const FittedText& Fit(const std::string& text, const TextBox& box);

private:
    FittedText Compute(const std::string& text, const TextBox& box);
    FontFiles fonts_;
    bool initialised_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_cache_;
    using FitKey = std::tuple<std::string, int, int, bool, bool, int, int, int>;
    std::map<FitKey, FittedText> fits_;
};

// A label's box in pixels: its rectangle's size and font size times pixelsPerUnit.
TextBox BoxOf(const engine::TextLabel& label, float width, float height, float pixelsPerUnit);

}  // namespace frontend
