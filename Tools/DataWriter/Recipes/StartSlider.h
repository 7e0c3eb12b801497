#pragma once
// The start-up scene's slider: a small square that plays the stored clip "StartSlide" on its own,
// seen through its own camera over the UI, so a capture of the first seconds shows the clip at
// work in the client.
//
// The slider lives on kStartSliderLayer, which only its camera draws (the scenes' UI cameras leave
// it out). That camera is orthographic (size kStartSceneOrthographicSize, at the origin, 10 units
// back, looking down +z), draws after the UI camera and clears depth only. The slider is a square
// kStartSceneSliderHalfSize units each way in kStartSceneSliderColor (the toolkit's default shader
// over a white texture, so its vertex colour shows) at height kStartSceneSliderY, in the margin
// above the login frame so that it covers none of it: it rests at
// x = kStartSceneSliderFrom until kStartSceneSlideStart seconds, moves to kStartSceneSliderTo by
// kStartSceneSlideEnd and rests there until kStartSceneSliderGone, when its scale drops to nothing:
// the square is the first seconds' show, not a lasting mark over the login.
//
// Beside it, in the left margin, a square in kStartScenePulserColor at (kStartScenePulserX,
// kStartScenePulserY) is animated by an Animator: its stored controller "StartPulser" rests in the
// state "Idle" (the square whole) and, on the trigger kStartScenePulseTrigger, plays "Pulse" (the
// square kStartScenePulseScale times as large) for a second, then rests again. A timer on the
// object sets the trigger kStartScenePulseAt seconds into the game and every
// kStartScenePulsePeriod seconds after, so the states cycle beside the slider.
//
// The squares are a picture for the client's clip tests alone: the writer adds it only when its
// command line carries kStartSliderOption, so the data a player runs on has none over the login.
//
// Threads: main thread. Failures: false with `error` set when an object cannot be made or added.

#include <cstdint>
#include <string>

class ObjectFileBuilder;
class ScriptMapper;
class WriterKit;

inline constexpr const char* kStartSliderOption = "--start-slider";
inline constexpr int kStartSliderLayer = 9;
inline constexpr float kStartSceneOrthographicSize = 1.0f;
inline constexpr uint8_t kStartSceneSliderColor[4] = {40, 200, 60, 255};
inline constexpr float kStartSceneSliderHalfSize = 0.1f;
inline constexpr float kStartSceneSliderY = 0.88f;
inline constexpr float kStartSceneSliderFrom = -0.4f;
inline constexpr float kStartSceneSliderTo = 0.4f;
inline constexpr float kStartSceneSlideStart = 1.0f;
inline constexpr float kStartSceneSlideEnd = 1.25f;
inline constexpr float kStartSceneSliderGone = kStartSceneSlideEnd + 1.5f;
inline constexpr uint8_t kStartScenePulserColor[4] = {40, 90, 220, 255};
inline constexpr float kStartScenePulserX = -1.55f;
inline constexpr float kStartScenePulserY = 0.0f;
inline constexpr float kStartScenePulseScale = 1.5f;
inline constexpr const char* kStartScenePulseTrigger = "Beat";
inline constexpr float kStartScenePulseAt = 1.5f;
inline constexpr float kStartScenePulsePeriod = 3.0f;

// A camera of the start scene's own pictures over the UI: orthographic of `orthographicSize` at the
// origin, 10 units back, looking down +z, drawing after the UI camera with depth cleared only, and
// nothing but `layer`. False when it cannot be made.
bool AddStartOverlayCamera(WriterKit& kit, const char* name, int layer, float orthographicSize);

// The toolkit's default shader must already be named in `mapper` (AddShippedShadersToMainData).
bool AddStartSlider(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error);
