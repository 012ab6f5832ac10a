// Draws shapes, pictures and text onto an SDL renderer in engine screen space (pixels, origin
// lower-left, y up), mapped into the window with a uniform scale and letterbox bars. Everything
// goes through SDL_RenderGeometry, so rotated and scaled rectangles need no special path.
//
// Caches: pictures by path (loaded once, kept), fonts by pixel size, rendered texts by content;
// texts unused for a while are dropped at EndFrame(). On the software renderer a picture drawn at
// another size is also kept scaled to that size (while it is drawn): SDL would otherwise stretch it
// through temporary surfaces on every frame. Translucent fills there (a popup's shade over the
// whole window) are blended into the window's pixels here, with SDL's own arithmetic, in a loop the
// compiler vectorises: SDL blends them one pixel at a time. Opaque fills are written here too, so
// that their pixels stay in the cache for what is drawn over them.
//
// Under a popup, the page and the popup's shade (the frame's last translucent fill over the whole
// screen, with nothing clipping it) mostly stay while the popup changes. On the software renderer
// the window's pixels as they stand after the shade are kept once that part of the frame was drawn
// the same twice running, and a frame whose drawing up to the shade is again the same (every call,
// the view, the output's size) copies them back instead of drawing it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/math.h"
#include "engine/widgets.h"
#include "frontend/fonts/text_fit.h"

namespace frontend {

// Engine screen to window: window = offset + (x, screenHeight - y) * scale.
struct ViewTransform {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    float screenWidth = 1080, screenHeight = 1920;
    SDL_FPoint ToWindow(engine::Vec2 p) const {
        return {offsetX + p.x * scale, offsetY + (screenHeight - p.y) * scale};
    }
    engine::Vec2 ToScreen(float wx, float wy) const {
        return {(wx - offsetX) / scale, screenHeight - (wy - offsetY) / scale};
    }
    // Integer window rectangle covering an axis-aligned screen rectangle.
    SDL_Rect ToWindow(engine::Rect r) const;
    // Fits a screen of this size into an output of that size, centred.
    static ViewTransform Fit(int screenWidth, int screenHeight, int outputWidth, int outputHeight);
};

// A mapping from a rectangle's own space to engine screen space (a layout rectangle's ToWorld,
// or the identity for overlay drawing in screen space).
using ToScreenFn = std::function<engine::Vec2(engine::Vec2)>;

struct TextStyle {
    float size = 40;  // in the local units of the rectangle drawn into
    engine::Color color{1, 1, 1, 1};
    engine::TextLabel::Align align = engine::TextLabel::Align::Center;
    bool bold = false;
    bool wrap = true;
    engine::TextLabel::Overflow overflow = engine::TextLabel::Overflow::Shrink;
    float minSize = 0;  // 0: the label default share of size
};

class Painter {
public:
    // assets: the packaged assets folder that sprite paths are relative to.
    Painter(SDL_Renderer* renderer, FontFiles fonts, std::filesystem::path assets);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    SDL_Renderer* Renderer() const { return renderer_; }
    void SetTransform(const ViewTransform& view) { view_ = view; }
    const ViewTransform& Transform() const { return view_; }
    void SetAssets(std::filesystem::path assets);

    // A filled rectangle (local space: lower-left corner x,y and size), rounded by radius.
    void Fill(const engine::Rect& local, const ToScreenFn& toScreen, engine::Color color,
              float radius = 0);
    // A picture stretched over the rectangle, tinted; uv is the source part in 0..1 (y down).
    void Picture(SDL_Texture* texture, const engine::Rect& local, const ToScreenFn& toScreen,
                 engine::Color tint, SDL_FRect uv = {0, 0, 1, 1});
    // A picture (or plain colour when texture is null) cut by a radial fill, clockwise from the top.
    void RadialFill(SDL_Texture* texture, const engine::Rect& local, const ToScreenFn& toScreen,
                    engine::Color tint, float amount);
    // Text laid out in the rectangle, fitted to it by the style's overflow rule. localToPixels: how
    // many window pixels one local unit spans.
    void Text(const std::string& text, const engine::Rect& local, const ToScreenFn& toScreen,
              float localToPixels, const TextStyle& style);
    // Screen-space helpers for overlays (identity mapping).
    void FillScreen(const engine::Rect& screenRect, engine::Color color, float radius = 0);
    void TextScreen(const std::string& text, const engine::Rect& screenRect,
                    const TextStyle& style);

    // A picture from the assets folder, or a generated one for the names in GeneratedNames();
    // nullptr (logged once) when it cannot be loaded.
    SDL_Texture* Texture(const std::string& path);
    std::optional<engine::Vec2> TextureSize(const std::string& path);

    // Clip to a screen rectangle (intersected with the current clip); PopClip restores.
    void PushClip(const engine::Rect& screenRect);
    void PopClip();

    // Drops text textures unused for a number of frames.
    void EndFrame();

    // Between these two, the drawing calls draw nothing: each adds what it would draw (shape,
    // place, colour, picture, text, clip) to a fingerprint, which EndFingerprint returns. Equal
    // fingerprints draw equal pixels, so a frame equal to the one on screen need not be drawn.
    void BeginFingerprint();
    std::uint64_t EndFingerprint();
    // Whether the frame just fingerprinted paints every pixel of the output with an opaque fill
    // (a page's background, no bars beside it): then it needs no clearing first.
    // Also when the frame starts from kept pixels of the whole output (see above).
    bool FingerprintCoversOutput() const { return (coversOutput_ || replay_) && quickPaths_; }

    // Off: every shape goes through SDL as it comes, the output the quick paths must match pixel
    // for pixel (a test draws the same frames both ways).
    void SetQuickPaths(bool on) { quickPaths_ = on; }
    std::size_t CachedTexts() const { return texts_.size(); }
    // Frames so far that copied back the kept page and shade instead of drawing them.
    std::uint64_t BackdropReplays() const { return backdropReplays_; }

private:
    struct TextKey {
        std::string text;
        int pixelSize;
        bool bold;
        int wrapWidth;  // 0: one line
        int align;      // horizontal: 0 left, 1 centre, 2 right
        auto operator<=>(const TextKey&) const = default;
    };
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        long long lastUsed = 0;
    };
    TTF_Font* Font(int pixelSize, bool bold);
    const TextEntry& RenderText(const TextKey& key);
    SDL_Texture* Generated(const std::string& name);
    void FillRects(const SDL_FRect* rects, int count, SDL_Color color);
    // Blends the rectangles into the window surface as SDL's software renderer would; false when
    // it cannot (another target, another pixel format), and SDL is to do it.
    bool BlendIntoWindow(const SDL_FRect* rects, int count, SDL_Color color);
    // A text's own pixels, and the same tinted and premultiplied for the tint last drawn with,
    // with each row's span of pixels that show.
    struct TextPixels {
        SDL_Surface* surface = nullptr;
        SDL_Color tint{0, 0, 0, 0};
        bool tintReady = false;
        std::vector<Uint32> tinted;
        std::vector<std::pair<int, int>> rows;  // first and one past the last pixel that shows
    };
    static void TintText(TextPixels& text, SDL_Color tint);
    // Blends a tinted text one to one into the window surface as SDL's blitter would; false when
    // it cannot, and SDL is to do it.
    bool BlendTextIntoWindow(TextPixels& text, const SDL_Rect& src, const SDL_FRect& box,
                             SDL_Color tint);
    // The window surface the software renderer draws into, with what is queued drawn first;
    // nullptr when it draws elsewhere or in a form the painter's own blending does not handle.
    SDL_Surface* FlushedWindowSurface();
    // Copies part of a texture onto an upright window box, tinted, the way SDL_RenderCopyF would.
    void Copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& box, SDL_Color tint);
    static bool AllOpaque(SDL_Surface* surface);       // every pixel's alpha is full
    bool Unclipped(const SDL_Rect& windowRect) const;  // wholly inside the clip and the output
    SDL_Texture* ScaledCopy(SDL_Texture* texture, const SDL_Rect& src, int width, int height);
    void DestroyTexture(SDL_Texture* texture);  // and every scaled copy of it
    // A picture (or a plain colour) copied or stretched as Picture draws it, not counted as a
    // drawing call of its own.
    void DrawPicture(SDL_Texture* texture, const engine::Rect& local, const ToScreenFn& toScreen,
                     engine::Color tint, SDL_FRect uv);
    void DrawFill(const engine::Rect& local, const ToScreenFn& toScreen, engine::Color color,
                  float radius);
    // The window surface the painter may blend into, as FlushedWindowSurface without flushing.
    SDL_Surface* WindowSurface() const;
    // Counts a drawing call; true when it is part of the kept backdrop (copied back at its last).
    bool Replayed();
    void KeepBackdrop();
    void RestoreBackdrop();
    void ForgetBackdrop();
    std::uint64_t BackdropKey() const;
    void Emit(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices,
              const std::vector<int>& indices);
    SDL_Vertex Vertex(engine::Vec2 screen, SDL_Color color, float u, float v) const;
    void ResetFingerprint();
    bool CoversOutput(const engine::Vec2 (&corners)[4]) const;
    void Mix(const void* data, std::size_t size);
    template <class T> void Mix(const T& value) {
        static_assert(std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>);
        Mix(&value, sizeof value);
    }
    // Kind, the four mapped corners and the colour of a shape, into the fingerprint; counts the
    // call. solid: opaque and square-cornered, so over the whole screen it hides what came before.
    // True when the shape is upright over the whole screen with nothing clipping it.
    bool MixShape(int kind, const engine::Rect& local, const ToScreenFn& toScreen,
                  engine::Color color, bool solid = false);

    SDL_Renderer* renderer_;
    FontFiles fonts_;
    std::filesystem::path assets_;
    ViewTransform view_;
    SDL_Texture* disc_ = nullptr;  // anti-aliased disc: corners of rounded shapes, its centre fills
    TextMetrics metrics_;          // fonts by pixel size, and the fitted form of each text
    std::map<TextKey, TextEntry> texts_;
    struct LoadedPicture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    std::map<std::string, LoadedPicture> pictures_;
    struct ScaledKey {
        std::uintptr_t source;  // the source texture's address: ordered, so its copies are one run
        int x, y, w, h;         // the part of the source
        int width, height;      // the size it is scaled to
        auto operator<=>(const ScaledKey&) const = default;
    };
    struct ScaledEntry {
        SDL_Texture* texture = nullptr;  // null: could not be made, copied the slow way
        long long lastUsed = 0;
    };
    bool software_ = false;
    bool quickPaths_ = true;
    std::map<ScaledKey, ScaledEntry> scaled_;
    std::unordered_set<SDL_Texture*>
        opaque_;  // pictures and scaled copies with no see-through pixel
    std::unordered_map<SDL_Texture*, TextPixels> textPixels_;  // of each text texture
    std::vector<SDL_Rect> clips_;
    long long frame_ = 0;
    bool fingerprinting_ = false;
    std::uint64_t fingerprint_ = 0;
    int fingerprintClips_ = 0;
    bool coversOutput_ = false;

    // The page and the popup's shade as they stood in the window's pixels.
    struct Backdrop {
        std::uint64_t key = 0;           // BackdropKey() of the frame it was taken in
        int call = -1;                   // the shade's place among that frame's drawing calls
        SDL_Surface* surface = nullptr;  // the window surface, its size and pitch
        int width = 0, height = 0, pitch = 0;
        long long frame = -1;  // the frame it was taken in: what that frame used is kept
        std::vector<Uint8> pixels;
    };
    Backdrop backdrop_;
    std::uint64_t whole_ = 0;       // like the fingerprint, but of the whole frame (never reset)
    int calls_ = 0;                 // drawing calls so far in this frame, fingerprinted or drawn
    int shadeCall_ = -1;            // the last shade's call in the frame just fingerprinted
    std::uint64_t shadePrint_ = 0;  // whole_ after it
    std::uint64_t lastKey_ = 0;     // BackdropKey() of the frame fingerprinted before
    bool replay_ = false;           // this frame copies the backdrop back
    bool keep_ = false;             // this frame keeps its backdrop once drawn
    std::uint64_t backdropReplays_ = 0;
};

SDL_Color ToSdl(engine::Color c, float alpha = 1);

}  // namespace frontend
