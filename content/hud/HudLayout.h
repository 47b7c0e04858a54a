#pragma once
// Where the in-game HUD may sit. During play the small advertisement banners hold the top left
// and top right corners (320 x 50 canvas units each, on a canvas scaled like the HUD's), so the
// HUD's top row starts below them; the centre of the top edge stays free for the timer.
namespace content::hud {

// Canvas units from the top edge down to where the HUD's top row may begin.
inline constexpr float kTopBannerClearance = 62;
// Canvas units across each top corner the banners cover.
inline constexpr float kTopBannerWidth = 320;

// The centre height (canvas units below the top edge, negative as anchored positions are) of an
// element of `height` units in the HUD's top row.
inline constexpr float TopRowY(float height) {
    return -(kTopBannerClearance + height * 0.5f);
}

}  // namespace content::hud
