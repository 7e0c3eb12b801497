#pragma once
// The measures the screens' recipes lay out with, in UI units of the scenes' design height
// (kSceneDesignHeight, 640 units over the screen's 320 points: two units a point). The landscape
// phone screen is 1136 units wide; a 480 x 320 point screen only 960, so everything a screen
// places stands within kSafeHalfWidth of the centre (what spans the screen stretches to it).
//
// A tap target spans at least kTapSide each way (44 points, the platform's guideline for a finger);
// texts are kTextSize (14 points), kSmallTextSize and kTitleSize; a button's caption kCaptionSize.

#include <cstdint>

inline constexpr float kSafeHalfWidth = 470.0f;
inline constexpr float kHalfHeight = 320.0f;
inline constexpr int32_t kTapSide = 88;
inline constexpr int32_t kButtonHeight = 88;
inline constexpr int32_t kCaptionSize = 32;
inline constexpr int32_t kTitleSize = 38;
inline constexpr int32_t kTextSize = 28;
inline constexpr int32_t kSmallTextSize = 24;
inline constexpr int32_t kInputHeight = 72;
// A list's row that takes a tap, and the step from one row to the next.
inline constexpr int32_t kRowHeight = 88;
inline constexpr float kRowStep = 96.0f;

// The lobby's main views (the panel manager's views 0 to 4): a frame left of the lobby's entry
// buttons, between its top bar and its rows of buttons.
inline constexpr float kMainViewX = -150.0f;
inline constexpr float kMainViewY = 40.0f;
inline constexpr int32_t kMainViewWidth = 640;
inline constexpr int32_t kMainViewHeight = 300;
inline constexpr const char* kMainViewFrameName = "ViewFrame";
