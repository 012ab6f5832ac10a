#include "frontend/sdl/painter.h"

#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <system_error>

#include "engine/log.h"

namespace frontend {

namespace fs = std::filesystem;
using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr int kDiscSize = 128;
// A rendered text or a scaled copy not drawn for this many drawn frames is dropped and made again
// when it returns. Both caches hold what the frames draw, not what the window may show later: a
// resize leaves every scaled size behind, and only drawn frames count, so a window at rest keeps
// what it shows.
constexpr long long kKeepUnusedFrames = 180;
// Upper limit for rendered glyphs, so a strongly enlarged label cannot ask for a huge text
// surface.
constexpr int kMaxFontPixels = 400;

// Clamping comes first, so out-of-range colours saturate and do not wrap around: 1.2 gives 255,
// 0.5 gives 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

}  // namespace

// The window's y runs downwards, so the rectangle's upper edge supplies y0. Rounding goes outwards
// to keep partly covered pixels: edges at 10.2 and 20.1 become 10 and 21, a width of 11.
SDL_Rect ViewTransform::ToWindow(engine::Rect r) const {
    const SDL_FPoint a = ToWindow(Vec2{r.x, r.y + r.height});
    const SDL_FPoint b = ToWindow(Vec2{r.x + r.width, r.y});
    const int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    const int x1 = static_cast<int>(std::ceil(b.x)), y1 = static_cast<int>(std::ceil(b.y));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Fits the whole screen into the output at one scale and centres it. A 1080 by 1920 screen in a
// 1080 by 1080 output gets scale 0.5625, is 607.5 pixels wide and starts at x = 236, with the
// offsets rounded to whole pixels.
ViewTransform ViewTransform::Fit(int screenWidth, int screenHeight, int outputWidth,
                                 int outputHeight) {
    ViewTransform v;
    v.screenWidth = static_cast<float>(std::max(1, screenWidth));
    v.screenHeight = static_cast<float>(std::max(1, screenHeight));
    v.scale = std::min(static_cast<float>(outputWidth) / v.screenWidth,
                       static_cast<float>(outputHeight) / v.screenHeight);
    // An output of zero size would give scale 0; the negated test also catches a NaN.
    if (!(v.scale > 0)) v.scale = 1;
    v.offsetX = std::round((static_cast<float>(outputWidth) - v.screenWidth * v.scale) / 2);
    v.offsetY = std::round((static_cast<float>(outputHeight) - v.screenHeight * v.scale) / 2);
    return v;
}

// The extra alpha multiplies the colour's own, so it can fade a colour without changing its hue.
SDL_Color ToSdl(Color c, float alpha) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)};
}

namespace {

// The window rectangle of a quad (lower-left, upper-left, upper-right, lower-right) when it is
// upright and unmirrored: such quads take SDL's rectangle fill and blit paths, many times cheaper
// in the software renderer than triangles.
bool Upright(const SDL_FPoint (&q)[4], SDL_FRect& out) {
    // Allows for float error in the transforms: a side may lean by a hundredth of a pixel and
    // still count as straight.
    constexpr float e = 0.01f;
    if (std::abs(q[0].x - q[1].x) > e || std::abs(q[2].x - q[3].x) > e ||
        std::abs(q[1].y - q[2].y) > e || std::abs(q[0].y - q[3].y) > e)
        return false;
    // Window y grows downwards, so an unmirrored quad has its lower-left corner at the larger y.
    // Mirrored and empty quads are refused here and drawn as triangles, which can flip the
    // picture.
    if (q[2].x <= q[1].x || q[0].y <= q[1].y) return false;
    out = {q[1].x, q[1].y, q[2].x - q[1].x, q[0].y - q[1].y};
    return true;
}

// The corner order, counted from the lower left by way of the upper left, is what Upright's index
// tests rely on.
void Corners(const Rect& local, const ToScreenFn& toScreen, const ViewTransform& view,
             SDL_FPoint (&q)[4]) {
    q[0] = view.ToWindow(toScreen({local.x, local.y}));
    q[1] = view.ToWindow(toScreen({local.x, local.y + local.height}));
    q[2] = view.ToWindow(toScreen({local.x + local.width, local.y + local.height}));
    q[3] = view.ToWindow(toScreen({local.x + local.width, local.y}));
}

}  // namespace

// metrics_ is built from the member fonts_, not from the parameter, which has been moved from by
// then; the class therefore has to declare fonts_ before metrics_.
Painter::Painter(SDL_Renderer* renderer, FontFiles fonts, fs::path assets)
    : renderer_(renderer), fonts_(std::move(fonts)), assets_(std::move(assets)), metrics_(fonts_) {
    // The quick paths also need target textures, because ScaledCopy renders into one. If the query
    // fails, software_ is not set here.
    if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
                    (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    // Builds a white antialiased disc whose quarters serve as the corners of every rounded fill;
    // the texture's colour modulation or the vertex colours tint it. If the disc cannot be made,
    // Fill draws square corners.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, kDiscSize, kDiscSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        SDL_LockSurface(s);
        const float r = kDiscSize / 2.0f;
        for (int y = 0; y < kDiscSize; ++y) {
            auto* row = reinterpret_cast<Uint8*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < kDiscSize; ++x) {
                // Distance from the pixel's centre to the disc's centre.
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - r, static_cast<float>(y) + 0.5f - r);
                row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
                // The edge fades over one pixel: alpha is full up to a distance of 63.5, half at
                // 64 and zero from 64.5 on.
                row[x * 4 + 3] = Byte(r - d + 0.5f);
            }
        }
        SDL_UnlockSurface(s);
        disc_ = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
        if (disc_) {
            SDL_SetTextureBlendMode(disc_, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(disc_, SDL_ScaleModeLinear);
        }
    }
    // The resting state of the renderer. FillRects leaves it for opaque fills and puts it back.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Painter::~Painter() {
    for (auto& [key, entry] : scaled_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture);
    for (auto& [texture, pixels] : textPixels_) SDL_FreeSurface(pixels.surface);
    for (auto& [path, picture] : pictures_)
        if (picture.texture) SDL_DestroyTexture(picture.texture);
    if (disc_) SDL_DestroyTexture(disc_);
}

void Painter::SetAssets(fs::path assets) {
    if (assets == assets_) return;
    assets_ = std::move(assets);
    ForgetBackdrop();  // drawn with pictures whose addresses new ones may take
    for (auto& [path, picture] : pictures_) DestroyTexture(picture.texture);
    pictures_.clear();
}

SDL_Vertex Painter::Vertex(Vec2 screen, SDL_Color color, float u, float v) const {
    return {view_.ToWindow(screen), color, {u, v}};
}

// Every three indices form one triangle. A null texture draws in the plain vertex colours.
void Painter::Emit(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices,
                   const std::vector<int>& indices) {
    if (vertices.empty()) return;
    SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

void Painter::Fill(const Rect& local, const ToScreenFn& toScreen, Color color, float radius) {
    if (fingerprinting_) {
        // Below a quarter pixel of rounding, an opaque fill over the whole screen hides all
        // that came before it (a page over the loading screen's moving dots); a translucent one
        // is a popup's shade.
        const bool square = radius * view_.scale < 0.25f;
        const Uint8 a = ToSdl(color).a;
        const bool over = MixShape(1, local, toScreen, color, a == 255 && square);
        Mix(radius);
        if (over && square && a > 0 && a < 255) {
            shadeCall_ = calls_ - 1;
            shadePrint_ = whole_;
        }
        return;
    }
    if (Replayed()) return;
    const int call = calls_ - 1;
    DrawFill(local, toScreen, color, radius);
    if (keep_ && call == shadeCall_) KeepBackdrop();
}

void Painter::DrawFill(const Rect& local, const ToScreenFn& toScreen, Color color, float radius) {
    const SDL_Color c = ToSdl(color);
    if (c.a == 0 || local.width <= 0 || local.height <= 0) return;
    radius = std::min({radius, local.width / 2, local.height / 2});
    // Below a quarter of a window pixel the corner would not show: a plain quad is cheaper.
    if (radius * view_.scale < 0.25f || !disc_) {
        DrawPicture(nullptr, local, toScreen, color, {0, 0, 1, 1});
        return;
    }
    SDL_FPoint q[4];
    Corners(local, toScreen, view_, q);
    if (SDL_FRect box; Upright(q, box)) {
        // Whole pixels, so the five bands and four corners meet without seams or overlaps.
        const float x0 = std::round(box.x), y0 = std::round(box.y);
        const float x1 = std::round(box.x + box.w), y1 = std::round(box.y + box.h);
        const float r = std::min({std::round(radius * box.w / local.width),
                                  std::floor((x1 - x0) / 2), std::floor((y1 - y0) / 2)});
        const SDL_FRect bands[3] = {{x0 + r, y0, x1 - x0 - 2 * r, y1 - y0},
                                    {x0, y0 + r, r, y1 - y0 - 2 * r},
                                    {x1 - r, y0 + r, r, y1 - y0 - 2 * r}};
        FillRects(bands, r > 0 ? 3 : 1, c);
        if (r > 0) {
            const int h = kDiscSize / 2;
            const SDL_Rect src[4] = {{0, 0, h, h}, {h, 0, h, h}, {0, h, h, h}, {h, h, h, h}};
            const SDL_FRect dst[4] = {
                {x0, y0, r, r}, {x1 - r, y0, r, r}, {x0, y1 - r, r, r}, {x1 - r, y1 - r, r, r}};
            for (int i = 0; i < 4; ++i) Copy(disc_, src[i], dst[i], c);
        }
        return;
    }
    // A 4x4 grid: the outer cells take the disc's quarters, the rest its opaque centre.
    const float xs[4] = {local.x, local.x + radius, local.x + local.width - radius,
                         local.x + local.width};
    const float ys[4] = {local.y, local.y + radius, local.y + local.height - radius,
                         local.y + local.height};
    const float us[4] = {0, 0.5f, 0.5f, 1};
    const float vs[4] = {1, 0.5f, 0.5f, 0};
    std::vector<SDL_Vertex> v;
    v.reserve(16);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) v.push_back(Vertex(toScreen({xs[i], ys[j]}), c, us[i], vs[j]));
    std::vector<int> idx;
    idx.reserve(54);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int a = j * 4 + i, b = a + 1, d = a + 4, e = d + 1;
            idx.insert(idx.end(), {a, b, e, a, e, d});
        }
    Emit(disc_, v, idx);
}

void Painter::Picture(SDL_Texture* texture, const Rect& local, const ToScreenFn& toScreen,
                      Color tint, SDL_FRect uv) {
    if (fingerprinting_) {
        MixShape(2, local, toScreen, tint);
        Mix(reinterpret_cast<std::uintptr_t>(texture));
        for (float f : {uv.x, uv.y, uv.w, uv.h}) Mix(f);
        return;
    }
    if (!Replayed()) DrawPicture(texture, local, toScreen, tint, uv);
}

void Painter::DrawPicture(SDL_Texture* texture, const Rect& local, const ToScreenFn& toScreen,
                          Color tint, SDL_FRect uv) {
    const SDL_Color c = ToSdl(tint);
    if (c.a == 0 || local.width <= 0 || local.height <= 0) return;
    SDL_FPoint q[4];
    Corners(local, toScreen, view_, q);
    if (SDL_FRect box; Upright(q, box)) {
        if (!texture) {
            FillRects(&box, 1, c);
            return;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        const SDL_Rect src{
            static_cast<int>(std::lround(uv.x * static_cast<float>(tw))),
            static_cast<int>(std::lround(uv.y * static_cast<float>(th))),
            std::max(1, static_cast<int>(std::lround(uv.w * static_cast<float>(tw)))),
            std::max(1, static_cast<int>(std::lround(uv.h * static_cast<float>(th))))};
        Copy(texture, src, box, c);
        return;
    }
    const float u0 = uv.x, u1 = uv.x + uv.w, v0 = uv.y, v1 = uv.y + uv.h;
    std::vector<SDL_Vertex> v = {
        Vertex(toScreen({local.x, local.y}), c, u0, v1),
        Vertex(toScreen({local.x, local.y + local.height}), c, u0, v0),
        Vertex(toScreen({local.x + local.width, local.y + local.height}), c, u1, v0),
        Vertex(toScreen({local.x + local.width, local.y}), c, u1, v1),
    };
    Emit(texture, v, {0, 1, 2, 0, 2, 3});
}

void Painter::FillRects(const SDL_FRect* rects, int count, SDL_Color color) {
    if (software_ && quickPaths_ && BlendIntoWindow(rects, count, color)) return;
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    // Blending an opaque colour gives the colour itself, but the software renderer would blend
    // pixel by pixel; a plain fill is several times quicker (a full-window one is the dearest call).
    const bool opaque = color.a == 255 && quickPaths_;
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectsF(renderer_, rects, count);
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SDL_Surface* Painter::FlushedWindowSurface() {
    SDL_Surface* surface = WindowSurface();
    // What is queued is drawn first, so the order of the frame stays.
    if (!surface || SDL_RenderFlush(renderer_) != 0 || SDL_LockSurface(surface) != 0)
        return nullptr;
    return surface;
}

SDL_Surface* Painter::WindowSurface() const {
    if (SDL_GetRenderTarget(renderer_)) return nullptr;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || !surface->format) return nullptr;
    const Uint32 format = surface->format->format;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return nullptr;
    SDL_Rect viewport;
    float sx = 1, sy = 1;
    SDL_RenderGetViewport(renderer_, &viewport);
    SDL_RenderGetScale(renderer_, &sx, &sy);
    if (viewport.x != 0 || viewport.y != 0 || sx != 1 || sy != 1) return nullptr;
    return surface;
}

namespace {
// v / 255 truncated, for every v up to 255 * 255.
inline Uint32 Div255(Uint32 v) { return (v + 1 + (v >> 8)) >> 8; }
}  // namespace

void Painter::TintText(TextPixels& text, SDL_Color tint) {
    // SDL's blitter for a colour- and alpha-modulated blend (SDL_blit_auto.c) modulates the
    // source and premultiplies it by its alpha, each division truncated; that part depends on the
    // text and the tint alone, so it is done once while the tint stays.
    const SDL_Surface* s = text.surface;
    text.tinted.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    text.rows.assign(static_cast<std::size_t>(s->h), {0, 0});
    const Uint32 mr = tint.r, mg = tint.g, mb = tint.b, ma = tint.a;
    for (int y = 0; y < s->h; ++y) {
        const auto* from =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        Uint32* to = text.tinted.data() + static_cast<std::size_t>(y) * s->w;
        int first = s->w, last = 0;
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = from[x];
            const Uint32 sa = Div255((p >> 24) * ma);
            const Uint32 sr = Div255(Div255((p >> 16 & 0xff) * mr) * sa);
            const Uint32 sg = Div255(Div255((p >> 8 & 0xff) * mg) * sa);
            const Uint32 sb = Div255(Div255((p & 0xff) * mb) * sa);
            to[x] = sa << 24 | sr << 16 | sg << 8 | sb;
            if (sa != 0) first = std::min(first, x), last = x + 1;
        }
        text.rows[static_cast<std::size_t>(y)] = {first, std::max(first, last)};
    }
    text.tint = tint;
    text.tintReady = true;
}

bool Painter::BlendTextIntoWindow(TextPixels& text, const SDL_Rect& src, const SDL_FRect& box,
                                  SDL_Color tint) {
    SDL_Surface* surface = FlushedWindowSurface();
    if (!surface) return false;
    const bool alpha = surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    // SDL_BlitSurface's clipping of a one-to-one copy: the truncated box, cut by the clip and
    // the surface, the source moved along.
    const SDL_Rect want{static_cast<int>(box.x), static_cast<int>(box.y), src.w, src.h};
    SDL_Rect bounds{0, 0, surface->w, surface->h}, hit;
    if (!clips_.empty() && !SDL_IntersectRect(&bounds, &clips_.back(), &bounds))
        bounds = {0, 0, 0, 0};
    const SDL_Surface* own = text.surface;
    if (src.x < 0 || src.y < 0 || src.x + src.w > own->w || src.y + src.h > own->h) {
        SDL_UnlockSurface(surface);
        return false;
    }
    if (!text.tintReady || text.tint.r != tint.r || text.tint.g != tint.g ||
        text.tint.b != tint.b || text.tint.a != tint.a)
        TintText(text, tint);
    if (SDL_IntersectRect(&want, &bounds, &hit)) {
        // dst = src + dst * (255 - srcA) / 255 over the premultiplied source. A pixel the text
        // does not cover (alpha 0) leaves the window's pixel as it is, so only each row's span
        // from its first to its last covered pixel is blended.
        const int pitch = surface->pitch;
        const int sx0 = src.x + hit.x - want.x, sy0 = src.y + hit.y - want.y;
        for (int y = 0; y < hit.h; ++y) {
            const auto [first, last] = text.rows[static_cast<std::size_t>(sy0 + y)];
            const int begin = std::max(first, sx0), end = std::min(last, sx0 + hit.w);
            const Uint32* from = text.tinted.data() + static_cast<std::size_t>(sy0 + y) * own->w;
            auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                                 (hit.y + y) * pitch) +
                       (hit.x - sx0);
            for (int x = begin; x < end; ++x) {
                const Uint32 s = from[x], d = to[x];
                const Uint32 keep = 255 - (s >> 24);
                const Uint32 dr = (s >> 16 & 0xff) + Div255(keep * (d >> 16 & 0xff)),
                             dg = (s >> 8 & 0xff) + Div255(keep * (d >> 8 & 0xff)),
                             db = (s & 0xff) + Div255(keep * (d & 0xff));
                const Uint32 da = alpha ? ((s >> 24) + Div255(keep * (d >> 24))) << 24 : 0;
                to[x] = da | dr << 16 | dg << 8 | db;
            }
        }
    }
    SDL_UnlockSurface(surface);
    return true;
}

bool Painter::BlendIntoWindow(const SDL_FRect* rects, int count, SDL_Color color) {
    SDL_Surface* surface = FlushedWindowSurface();
    if (!surface) return false;
    const bool alpha = surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    SDL_Rect hit;
    SDL_Rect bounds{0, 0, surface->w, surface->h};
    if (!clips_.empty() && !SDL_IntersectRect(&bounds, &clips_.back(), &bounds))
        bounds = {0, 0, 0, 0};
    // SDL_BlendFillRect's arithmetic for SDL_BLENDMODE_BLEND: the colour premultiplied, then
    // dst = dst * (255 - a) / 255 + colour, each division truncated.
    const unsigned a = color.a, inva = 255 - a;
    const unsigned r = color.r * a / 255, g = color.g * a / 255, b = color.b * a / 255;
    for (int i = 0; i < count; ++i) {
        // The software renderer's own rounding of a float rectangle.
        const SDL_Rect want{static_cast<int>(rects[i].x), static_cast<int>(rects[i].y),
                            std::max(static_cast<int>(rects[i].w), 1),
                            std::max(static_cast<int>(rects[i].h), 1)};
        if (!SDL_IntersectRect(&want, &bounds, &hit)) continue;
        // Each byte scaled alike, then the colour added to whole pixels: two plain passes over the
        // row that the compiler turns into wide instructions. (v + 1 + (v >> 8)) >> 8 is v / 255
        // for every v up to 255 * 255. The unused byte of a format without alpha is written 0, as
        // SDL does.
        const Uint32 add = (alpha ? a << 24 : 0) | r << 16 | g << 8 | b;
        const Uint32 keep = alpha ? 0xffffffffu : 0x00ffffffu;
        const Uint16 scale = static_cast<Uint16>(inva);
        // Locals, so that the byte stores cannot be taken to change the bounds.
        const int width = hit.w, top = hit.y, bottom = hit.y + hit.h, pitch = surface->pitch;
        Uint8* const first = static_cast<Uint8*>(surface->pixels) + hit.x * 4;
        if (a == 255) {
            // The colour itself. SDL fills with stores that bypass the cache, so what is drawn
            // over the fill next (the texts on a page, a popup's shade) reads it back from memory.
            for (int y = top; y < bottom; ++y)
                std::fill_n(reinterpret_cast<Uint32*>(first + y * pitch), width, add);
            continue;
        }
        for (int y = top; y < bottom; ++y) {
            Uint8* const bytes = first + y * pitch;
            for (int k = 0; k < width * 4; ++k) {
                const Uint16 v = static_cast<Uint16>(bytes[k] * scale);
                bytes[k] = static_cast<Uint8>((v + 1 + (v >> 8)) >> 8);
            }
            auto* const pixels = reinterpret_cast<Uint32*>(bytes);
            for (int x = 0; x < width; ++x) pixels[x] = (pixels[x] & keep) + add;
        }
    }
    SDL_UnlockSurface(surface);
    return true;
}

// Draws an upright piece of a texture, trying the cheaper ways first and ending in SDL's own copy.
// The quick ways apply to the software renderer while quickPaths_ is on.
void Painter::Copy(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& box,
                   SDL_Color tint) {
    SDL_Rect from = src;
    SDL_FRect to = box;
    if (software_ && quickPaths_) {
        // The whole pixels the software renderer draws to (it truncates); at another size than the
        // source the copy already scaled to them is drawn instead, one to one. Not when the clip
        // cuts the picture: SDL then scales only the part that shows, which samples the source a
        // little differently.
        const int x = static_cast<int>(box.x), y = static_cast<int>(box.y);
        const int w = static_cast<int>(box.w), h = static_cast<int>(box.h);
        // Truncation can leave nothing: a picture 0.6 pixels wide has no whole column and is not
        // drawn.
        if (w <= 0 || h <= 0) return;
        if ((w != src.w || h != src.h) && Unclipped({x, y, w, h})) {
            // Without a scaled copy the source stays in place and SDL does the stretching.
            if (SDL_Texture* scaled = ScaledCopy(texture, src, w, h)) {
                texture = scaled;
                from = {0, 0, w, h};
                to = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                      static_cast<float>(h)};
            }
        }
    }
    // Unscaled text whose pixels were kept is blended directly. The three channels combined by &
    // give 255 only when each is 255, so white text goes on to SDL's copy. A ready-scaled text is
    // a different texture with no kept pixels, and goes on as well.
    if (software_ && quickPaths_ && (tint.r & tint.g & tint.b) != 255 &&
        from.w == static_cast<int>(to.w) && from.h == static_cast<int>(to.h))
        if (auto it = textPixels_.find(texture);
            it != textPixels_.end() && BlendTextIntoWindow(it->second, from, to, tint))
            return;
    // An opaque picture copied one to one, untinted, covers what is under it: blending it gives
    // its own pixels, which the software renderer would otherwise work out one by one.
    const bool cover = software_ && quickPaths_ && (tint.r & tint.g & tint.b & tint.a) == 255 &&
                       from.w == static_cast<int>(to.w) && from.h == static_cast<int>(to.h) &&
                       opaque_.contains(texture);
    // The mode belongs to the texture, not to this call, so it must be put back below; otherwise a
    // later faded draw of the same picture would come out solid.
    if (cover) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    SDL_RenderCopyF(renderer_, texture, &from, &to);
    SDL_SetTextureColorMod(texture, 255, 255,
                           255);  // triangles take their colour from the vertices
    SDL_SetTextureAlphaMod(texture, 255);
    if (cover) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

// Tells whether Copy may skip blending for a picture. Any failure answers false, which costs speed
// but does not change the image.
bool Painter::AllOpaque(SDL_Surface* surface) {
    if (!surface || !surface->format) return false;
    // Without an alpha mask there is no transparency to look for. Indexed formats have no mask
    // either, but their palette or colour key can hold transparent entries, so their pixels are
    // examined.
    if (surface->format->Amask == 0 && !SDL_ISPIXELFORMAT_INDEXED(surface->format->format))
        return true;
    // Converting puts alpha in the top byte whatever the source's layout was.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    bool opaque = SDL_LockSurface(argb) == 0;
    for (int y = 0; opaque && y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) opaque = opaque && (row[x] >> 24) == 0xff;
    }
    if (opaque) SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return opaque;
}

// Touching the edge is allowed: a rectangle exactly as large as the bounds counts as unclipped.
bool Painter::Unclipped(const SDL_Rect& r) const {
    SDL_Rect bounds{0, 0, 0, 0};
    if (!clips_.empty())
        bounds = clips_.back();
    else
        SDL_GetRendererOutputSize(renderer_, &bounds.w, &bounds.h);
    return r.x >= bounds.x && r.y >= bounds.y && r.x + r.w <= bounds.x + bounds.w &&
           r.y + r.h <= bounds.y + bounds.h;
}

// Returns a copy of the source part stretched to the given size, made on first use, or null when
// the caller should draw the original. The cache owns the copy.
SDL_Texture* Painter::ScaledCopy(SDL_Texture* texture, const SDL_Rect& src, int width, int height) {
    constexpr int kMaxScaledSide =
        4096;  // larger ones are off the window and rare: not worth the memory
    if (width > kMaxScaledSide || height > kMaxScaledSide) return nullptr;
    // The source's address is part of the key, so a texture must go through DestroyTexture, or a
    // later one at the same address would find the old one's copies.
    const ScaledKey key{
        reinterpret_cast<std::uintptr_t>(texture), src.x, src.y, src.w, src.h, width, height};
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
        ScaledEntry entry;
        Uint32 format = 0;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr);
        SDL_GetTextureBlendMode(texture, &blend);
        // Target access is needed because the renderer itself draws the copy.
        entry.texture =
            SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width, height);
        // Remembered so that drawing returns to where it was once the copy is made.
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        if (entry.texture && SDL_SetRenderTarget(renderer_, entry.texture) == 0) {
            // A plain copy, untinted: the same stretch SDL makes before it blends a scaled picture.
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
            const SDL_Rect all{0, 0, width, height};
            SDL_RenderCopy(renderer_, texture, &src, &all);
            // The source gets its own mode back, and the copy takes the same one, so either can be
            // drawn in place of the other.
            SDL_SetTextureBlendMode(texture, blend);
            SDL_SetRenderTarget(renderer_, target);
            SDL_SetTextureBlendMode(entry.texture, blend);
            // Stretching an opaque picture leaves it opaque, so the copy qualifies for the
            // unblended path in Copy too.
            if (opaque_.contains(texture)) opaque_.insert(entry.texture);
        } else if (entry.texture) {
            SDL_DestroyTexture(entry.texture);
            entry.texture = nullptr;
        }
        // A failure is stored as well, as a null texture. It is then not attempted again each
        // frame while the size stays in use.
        it = scaled_.emplace(key, entry).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void Painter::DestroyTexture(SDL_Texture* texture) {
    if (!texture) return;
    // Keys are ordered by source first: its scaled copies are one run.
    const auto source = reinterpret_cast<std::uintptr_t>(texture);
    for (auto it = scaled_.lower_bound(
             ScaledKey{source, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN});
         it != scaled_.end() && it->first.source == source;) {
        if (it->second.texture) {
            opaque_.erase(it->second.texture);
            SDL_DestroyTexture(it->second.texture);
        }
        it = scaled_.erase(it);
    }
    opaque_.erase(texture);
    if (auto it = textPixels_.find(texture); it != textPixels_.end()) {
        SDL_FreeSurface(it->second.surface);
        textPixels_.erase(it);
    }
    SDL_DestroyTexture(texture);
}

void Painter::RadialFill(SDL_Texture* texture, const Rect& local, const ToScreenFn& toScreen,
                         Color tint, float amount) {
    if (fingerprinting_) {
        MixShape(3, local, toScreen, tint);
        Mix(reinterpret_cast<std::uintptr_t>(texture));
        Mix(amount);
        return;
    }
    if (Replayed()) return;
    const SDL_Color c = ToSdl(tint);
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (c.a == 0 || amount <= 0 || local.width <= 0 || local.height <= 0) return;
    const Vec2 centre{local.x + local.width / 2, local.y + local.height / 2};
    auto at = [&](Vec2 p) {
        const float u = (p.x - local.x) / local.width, v = 1 - (p.y - local.y) / local.height;
        return Vertex(toScreen(p), c, u, v);
    };
    // Points on the rectangle's edge along rays from the centre, clockwise from straight up.
    auto edge = [&](float angle) {
        const float dx = std::sin(angle), dy = std::cos(angle);
        const float hx = local.width / 2, hy = local.height / 2;
        const float t = std::min(std::abs(dx) > 1e-6f ? hx / std::abs(dx) : 1e9f,
                                 std::abs(dy) > 1e-6f ? hy / std::abs(dy) : 1e9f);
        return Vec2{centre.x + dx * t, centre.y + dy * t};
    };
    std::vector<SDL_Vertex> v{at(centre)};
    const float total = amount * 2 * std::numbers::pi_v<float>;
    const int steps = std::max(2, static_cast<int>(std::ceil(amount * 64)));
    for (int i = 0; i <= steps; ++i)
        v.push_back(at(edge(total * static_cast<float>(i) / static_cast<float>(steps))));
    std::vector<int> idx;
    for (int i = 1; i <= steps; ++i) idx.insert(idx.end(), {0, i, i + 1});
    Emit(texture, v, idx);
}

// Fonts come from the same metrics that fit the text, so measuring and rendering use one set.
TTF_Font* Painter::Font(int pixelSize, bool bold) { return metrics_.Font(pixelSize, bold); }

const Painter::TextEntry& Painter::RenderText(const TextKey& key) {
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextEntry entry;
        if (TTF_Font* font = Font(key.pixelSize, key.bold)) {
            TTF_SetFontWrappedAlign(font, key.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                          : key.align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                           : TTF_WRAPPED_ALIGN_RIGHT);
            SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(),
                                                            SDL_Color{255, 255, 255, 255},
                                                            static_cast<Uint32>(key.wrapWidth));
            if (s) {
                entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
                entry.width = s->w;
                entry.height = s->h;
                Uint32 format = 0;
                if (entry.texture && software_ && s->format->format == SDL_PIXELFORMAT_ARGB8888 &&
                    SDL_QueryTexture(entry.texture, &format, nullptr, nullptr, nullptr) == 0 &&
                    format == SDL_PIXELFORMAT_ARGB8888)
                    textPixels_[entry.texture].surface = s;  // the same pixels as the texture's
                else
                    SDL_FreeSurface(s);
                if (entry.texture) SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
            }
        }
        it = texts_.emplace(key, entry).first;
    }
    it->second.lastUsed = frame_;
    return it->second;
}

void Painter::Text(const std::string& text, const Rect& local, const ToScreenFn& toScreen,
                   float localToPixels, const TextStyle& style) {
    if (fingerprinting_) {
        MixShape(4, local, toScreen, style.color);
        Mix(text.size());
        Mix(text.data(), text.size());
        for (float f : {localToPixels, style.size, style.minSize}) Mix(f);
        for (int i : {static_cast<int>(style.align), static_cast<int>(style.overflow),
                      style.bold ? 1 : 0, style.wrap ? 1 : 0})
            Mix(i);
        return;
    }
    if (Replayed()) return;
    if (text.empty() || style.color.a <= 0 || localToPixels <= 0) return;
    const int pixels =
        std::min(kMaxFontPixels, static_cast<int>(std::lround(style.size * localToPixels)));
    if (pixels < 2) return;
    using A = engine::TextLabel::Align;
    const int column =
        (style.align == A::TopLeft || style.align == A::Left || style.align == A::BottomLeft) ? 0
        : (style.align == A::TopRight || style.align == A::Right || style.align == A::BottomRight)
            ? 2
            : 1;
    const int row =
        (style.align == A::TopLeft || style.align == A::Top || style.align == A::TopRight) ? 0
        : (style.align == A::BottomLeft || style.align == A::Bottom ||
           style.align == A::BottomRight)
            ? 2
            : 1;
    const int wrapWidth =
        style.wrap ? std::max(1, static_cast<int>(std::floor(local.width * localToPixels))) : 0;
    // Too big for the rectangle: smaller or cut, as the label says (the same fit the label tests check).
    engine::TextLabel rule;
    rule.fontSize = style.size;
    rule.minFontSize = style.minSize;
    rule.bold = style.bold;
    rule.wrap = style.wrap;
    rule.overflow = style.overflow;
    TextBox box = BoxOf(rule, local.width, local.height, localToPixels);
    box.pixelSize = pixels;
    box.minPixelSize = std::min(box.minPixelSize, pixels);
    const FittedText& fitted = metrics_.Fit(text, box);
    if (fitted.text.empty() || fitted.pixelSize < 2) return;
    const TextEntry& entry =
        RenderText({fitted.text, fitted.pixelSize, style.bold, wrapWidth, column});
    if (!entry.texture) return;
    const float w = static_cast<float>(entry.width) / localToPixels,
                h = static_cast<float>(entry.height) / localToPixels;
    const float x = column == 0   ? local.x
                    : column == 2 ? local.x + local.width - w
                                  : local.x + (local.width - w) / 2;
    const float y = row == 0   ? local.y + local.height - h
                    : row == 2 ? local.y
                               : local.y + (local.height - h) / 2;
    DrawPicture(entry.texture, {x, y, w, h}, toScreen, style.color, {0, 0, 1, 1});
}

void Painter::FillScreen(const Rect& screenRect, Color color, float radius) {
    Fill(
        screenRect, [](Vec2 p) { return p; }, color, radius);
}

// Here one local unit is one screen unit, so the view's scale is the pixel density of the text.
void Painter::TextScreen(const std::string& text, const Rect& screenRect, const TextStyle& style) {
    Text(
        text, screenRect, [](Vec2 p) { return p; }, view_.scale, style);
}

// Makes the test ads' artwork in memory: a square for the icon name, a 16:9 picture for any other.
// The caller caches the result and owns it.
SDL_Texture* Painter::Generated(const std::string& name) {
    const bool icon = name == "test-ad/icon";
    const int w = icon ? 128 : 640, h = icon ? 128 : 360;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            // Runs from 0 in the upper left corner to nearly 1 in the lower right, so the colour
            // changes along the diagonal.
            const float t = (static_cast<float>(x) / static_cast<float>(w) +
                             static_cast<float>(y) / static_cast<float>(h)) /
                            2;
            // A blue-to-violet sweep: plainly an advertisement, not part of the app's green look.
            row[x * 4 + 0] = Byte(0.20f + 0.45f * t);
            row[x * 4 + 1] = Byte(0.45f - 0.20f * t);
            row[x * 4 + 2] = Byte(0.85f);
            row[x * 4 + 3] = 255;
        }
    }
    SDL_UnlockSurface(s);
    // Without a font the plain sweep is still returned.
    if (TTF_Font* font = Font(icon ? 56 : 64, true)) {
        if (SDL_Surface* label = TTF_RenderUTF8_Blended(font, icon ? "Ad" : "Test ad",
                                                        SDL_Color{255, 255, 255, 255})) {
            SDL_Rect at{(w - label->w) / 2, (h - label->h) / 2, label->w, label->h};
            SDL_BlitSurface(label, nullptr, s, &at);
            SDL_FreeSurface(label);
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (t && AllOpaque(s)) opaque_.insert(t);
    SDL_FreeSurface(s);
    return t;
}

SDL_Texture* Painter::Texture(const std::string& path) {
    if (path.empty()) return nullptr;
    auto it = pictures_.find(path);
    if (it != pictures_.end()) return it->second.texture;
    LoadedPicture picture;
    if (path.starts_with("test-ad/")) {
        picture.texture = Generated(path);
    } else if (path.starts_with("installed:")) {
        // An installed pack's own icon (the My add-ons page): only the icons' file names, nothing
        // else outside the assets folder.
        const fs::path icon = path.substr(std::string_view("installed:").size());
        const std::string file = icon.filename().string();
        const bool iconName =
            file == "pack_icon.png" || file == "world_icon.jpeg" || file == "world_icon.png";
        if (!icon.is_absolute() || !iconName) {
            engine::LogWarning("Picture is not an installed pack's icon, not drawn -> " + path);
        } else if (SDL_Surface* s = IMG_Load(icon.c_str())) {
            picture.texture = SDL_CreateTextureFromSurface(renderer_, s);
            SDL_FreeSurface(s);
        }
    } else {
        const fs::path relative(path);
        bool inside = !relative.is_absolute();
        for (const auto& part : relative)
            if (part == "..") inside = false;
        if (!inside) {
            engine::LogWarning("Picture path leaves the assets folder, not drawn -> " + path);
        } else if (SDL_Surface* s = IMG_Load((assets_ / relative).c_str())) {
            picture.texture = SDL_CreateTextureFromSurface(renderer_, s);
            if (picture.texture && AllOpaque(s)) opaque_.insert(picture.texture);
            SDL_FreeSurface(s);
        } else {
            engine::LogWarning("Picture could not be loaded -> " + (assets_ / relative).string() +
                               ": " + IMG_GetError());
        }
    }
    if (picture.texture) {
        SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(picture.texture, SDL_ScaleModeLinear);
        SDL_QueryTexture(picture.texture, nullptr, nullptr, &picture.width, &picture.height);
    }
    pictures_[path] = picture;
    return picture.texture;
}

// Texture runs first, so the lookup below finds a loaded entry and does not add an empty one. The
// size is that of the picture itself, in its own pixels.
std::optional<Vec2> Painter::TextureSize(const std::string& path) {
    if (!Texture(path)) return std::nullopt;
    const auto& p = pictures_[path];
    return Vec2{static_cast<float>(p.width), static_cast<float>(p.height)};
}

void Painter::PushClip(const Rect& screenRect) {
    if (fingerprinting_) {
        MixShape(5, screenRect, [](Vec2 p) { return p; }, {});
        ++fingerprintClips_;
        return;
    }
    ++calls_;  // counted as fingerprinted, drawn even under a kept backdrop: it draws nothing
    SDL_Rect r = view_.ToWindow(screenRect);
    if (!clips_.empty()) {
        SDL_Rect both;
        if (!SDL_IntersectRect(&r, &clips_.back(), &both)) both = {r.x, r.y, 0, 0};
        r = both;
    }
    clips_.push_back(r);
    // An empty clip rectangle means "no clip" to SDL: a 1x1 clip off the output hides everything.
    SDL_Rect applied = r.w > 0 && r.h > 0 ? r : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &applied);
}

void Painter::PopClip() {
    if (fingerprinting_) {
        Mix(6);
        ++calls_;
        if (fingerprintClips_ > 0) --fingerprintClips_;
        return;
    }
    ++calls_;
    if (!clips_.empty()) clips_.pop_back();
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
    } else {
        SDL_Rect r = clips_.back();
        SDL_Rect applied = r.w > 0 && r.h > 0 ? r : SDL_Rect{-2, -2, 1, 1};
        SDL_RenderSetClipRect(renderer_, &applied);
    }
}

void Painter::EndFrame() {
    // What the kept backdrop was drawn with is not drawn while it stands in, but still in use.
    const long long kept = backdrop_.pixels.empty() ? -1 : backdrop_.frame;
    auto unused = [&](long long lastUsed) {
        return frame_ - lastUsed > kKeepUnusedFrames && lastUsed != kept;
    };
    ++frame_;
    calls_ = 0;
    replay_ = keep_ = false;
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (unused(it->second.lastUsed)) {  // a size left behind, e.g. by a resize
            if (it->second.texture) {
                opaque_.erase(it->second.texture);
                SDL_DestroyTexture(it->second.texture);
            }
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (unused(it->second.lastUsed)) {
            DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void Painter::BeginFingerprint() {
    fingerprinting_ = true;
    fingerprintClips_ = 0;
    coversOutput_ = false;
    calls_ = 0;
    shadeCall_ = -1;
    whole_ = 14695981039346656037ull;
    ResetFingerprint();
}

void Painter::ResetFingerprint() {
    fingerprint_ = 14695981039346656037ull;
    for (float f :
         {view_.scale, view_.offsetX, view_.offsetY, view_.screenWidth, view_.screenHeight})
        Mix(f);
}

std::uint64_t Painter::EndFingerprint() {
    fingerprinting_ = false;
    calls_ = 0;  // the drawing counts its calls again
    replay_ = keep_ = false;
    if (shadeCall_ < 0 || !software_ || !quickPaths_) {
        ForgetBackdrop();  // no popup's shade: nothing worth the memory
        lastKey_ = 0;
        return fingerprint_;
    }
    const std::uint64_t key = BackdropKey();
    const SDL_Surface* surface = WindowSurface();
    replay_ = !backdrop_.pixels.empty() && backdrop_.key == key && backdrop_.call == shadeCall_ &&
              surface && surface == backdrop_.surface && surface->w == backdrop_.width &&
              surface->h == backdrop_.height && surface->pitch == backdrop_.pitch;
    // Kept only once the same twice running: a shade or a page still moving would pay a copy
    // of the window in every frame.
    keep_ = !replay_ && surface && key == lastKey_;
    lastKey_ = key;
    return fingerprint_;
}

std::uint64_t Painter::BackdropKey() const {
    // The calls up to the shade, and what decides the pixels around them: the output's size
    // (the bars) and whether the frame is cleared first.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    std::uint64_t key = shadePrint_;
    for (const std::uint64_t v :
         {static_cast<std::uint64_t>(ow), static_cast<std::uint64_t>(oh),
          static_cast<std::uint64_t>(coversOutput_), static_cast<std::uint64_t>(shadeCall_)})
        key = (key ^ v) * 1099511628211ull;
    return key;
}

bool Painter::Replayed() {
    const int call = calls_++;
    if (!replay_ || call > backdrop_.call) return false;
    if (call == backdrop_.call) RestoreBackdrop();
    return true;
}

void Painter::KeepBackdrop() {
    SDL_Surface* surface = FlushedWindowSurface();
    if (!surface) return;
    const auto row = static_cast<std::size_t>(surface->w) * 4;
    backdrop_.pixels.resize(row * static_cast<std::size_t>(surface->h));
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(backdrop_.pixels.data() + row * static_cast<std::size_t>(y),
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch, row);
    SDL_UnlockSurface(surface);
    backdrop_.key = lastKey_;
    backdrop_.call = shadeCall_;
    backdrop_.surface = surface;
    backdrop_.width = surface->w;
    backdrop_.height = surface->h;
    backdrop_.pitch = surface->pitch;
    backdrop_.frame = frame_;
}

void Painter::RestoreBackdrop() {
    // EndFingerprint found the same window surface, drawn into directly: this cannot fail but
    // for SDL's own errors, which leave the frame without its page.
    SDL_Surface* surface = FlushedWindowSurface();
    if (!surface) {
        engine::LogWarning(std::string("The page under a popup could not be drawn: ") +
                           SDL_GetError());
        ForgetBackdrop();
        return;
    }
    const auto row = static_cast<std::size_t>(surface->w) * 4;
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch,
                    backdrop_.pixels.data() + row * static_cast<std::size_t>(y), row);
    SDL_UnlockSurface(surface);
    ++backdropReplays_;
}

void Painter::ForgetBackdrop() {
    backdrop_ = Backdrop{};
    replay_ = keep_ = false;
}

bool Painter::CoversOutput(const Vec2 (&corners)[4]) const {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return false;
    // The fill's window box reaching every edge covers every pixel, also where the software
    // renderer truncates its corner and its size to whole pixels.
    const SDL_FPoint a = view_.ToWindow(corners[0]), b = view_.ToWindow(corners[3]);
    return std::min(a.x, b.x) <= 0 && std::min(a.y, b.y) <= 0 &&
           std::max(a.x, b.x) >= static_cast<float>(ow) &&
           std::max(a.y, b.y) >= static_cast<float>(oh);
}

void Painter::Mix(const void* data, std::size_t size) {
    // FNV-1a: a few nanoseconds a shape, against the microseconds drawing it takes.
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        fingerprint_ = (fingerprint_ ^ bytes[i]) * 1099511628211ull;
        whole_ = (whole_ ^ bytes[i]) * 1099511628211ull;
    }
}

bool Painter::MixShape(int kind, const Rect& local, const ToScreenFn& toScreen, Color color,
                       bool solid) {
    ++calls_;
    Vec2 p[4];
    const Vec2 corners[4] = {{local.x, local.y},
                             {local.x + local.width, local.y},
                             {local.x, local.y + local.height},
                             {local.x + local.width, local.y + local.height}};
    for (int i = 0; i < 4; ++i) p[i] = toScreen(corners[i]);
    // Upright (x shared along each side) and over the whole screen, with nothing clipping it.
    const bool over = fingerprintClips_ == 0 && p[0].x == p[2].x && p[1].x == p[3].x &&
                      p[0].y == p[1].y && p[2].y == p[3].y && std::min(p[0].x, p[1].x) <= 0 &&
                      std::max(p[0].x, p[1].x) >= view_.screenWidth &&
                      std::min(p[0].y, p[2].y) <= 0 &&
                      std::max(p[0].y, p[2].y) >= view_.screenHeight;
    if (solid && over) {
        ResetFingerprint();  // what came before cannot show
        coversOutput_ = CoversOutput(p);
    }
    Mix(kind);
    for (const Vec2& q : p) {
        Mix(q.x);
        Mix(q.y);
    }
    for (float f : {color.r, color.g, color.b, color.a}) Mix(f);
    return over;
}

}  // namespace frontend
