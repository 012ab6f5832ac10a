// The demo pack's look: one small palette and one type scale, in reference pixels (1080x1920).
// Every screen takes its colours and sizes from here so the app reads as one product.
#pragma once

#include "engine/math.h"

namespace scene::style {

// Palette: a calm dark-green theme with one warm accent.
inline constexpr engine::Color background{0.075f, 0.11f, 0.10f, 1};  // page backdrop
inline constexpr engine::Color surface{0.13f, 0.18f, 0.165f, 1};     // cards, list entries
inline constexpr engine::Color surfaceRaised{0.18f, 0.245f, 0.225f, 1};
inline constexpr engine::Color primary{0.30f, 0.69f, 0.42f, 1};  // main buttons
inline constexpr engine::Color primaryPressed{0.22f, 0.55f, 0.33f, 1};
inline constexpr engine::Color secondary{0.25f, 0.32f, 0.30f, 1};  // second-rank buttons
inline constexpr engine::Color accent{0.98f, 0.73f, 0.25f, 1};     // highlights, toggles on
inline constexpr engine::Color danger{0.86f, 0.33f, 0.30f, 1};
inline constexpr engine::Color text{0.95f, 0.97f, 0.96f, 1};
inline constexpr engine::Color textMuted{0.66f, 0.74f, 0.71f, 1};
inline constexpr engine::Color textOnPrimary{0.04f, 0.09f, 0.06f, 1};
inline constexpr engine::Color scrim{0, 0, 0, 0.6f};  // behind popups
inline constexpr engine::Color clear{1, 1, 1, 0};

// Type scale.
inline constexpr float titleSize = 72;
inline constexpr float headingSize = 54;
inline constexpr float bodySize = 40;
inline constexpr float buttonTextSize = 44;
inline constexpr float captionSize = 32;

// Spacing and shapes.
inline constexpr float margin = 48;
inline constexpr float gap = 24;
inline constexpr float buttonHeight = 140;
inline constexpr float iconButtonSize = 120;
inline constexpr float headerHeight = 180;
inline constexpr float cornerRadius = 28;
inline constexpr float pillPadding = 20;  // a pill badge's text from its ends
inline constexpr float toggleHeight = 120;

}  // namespace scene::style
