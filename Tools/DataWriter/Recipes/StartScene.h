#pragma once
// The objects of scene 0 that mainData carries after its managers: a camera and a coloured quad
// it shows, so a client with no other drawing presents a known frame.
//
// The camera is orthographic (size kStartSceneOrthographicSize, at the origin, 10 units back,
// looking down +z) and clears to kStartSceneBackground; the quad is centred on the view's axis,
// kStartSceneQuadHalfSize units each way, in kStartSceneQuadColor, drawn with the toolkit's
// default shader over a white texture. Above it a smaller slider quad (kStartSceneSliderColor,
// kStartSceneSliderHalfSize each way, at height kStartSceneSliderY) plays the clip "StartSlide"
// automatically: it rests at x = kStartSceneSliderFrom until kStartSceneSlideStart seconds, moves
// to kStartSceneSliderTo by kStartSceneSlideEnd and rests there.
//
// Threads: main thread. Failures: false with `error` set when an object cannot be made or added.

#include <cstdint>
#include <string>

class ObjectFileBuilder;
class ScriptMapper;

inline constexpr uint8_t kStartSceneBackground[4] = {51, 102, 153, 255};
inline constexpr uint8_t kStartSceneQuadColor[4] = {230, 40, 30, 255};
inline constexpr float kStartSceneOrthographicSize = 1.0f;
inline constexpr float kStartSceneQuadHalfSize = 0.25f;
inline constexpr uint8_t kStartSceneSliderColor[4] = {40, 200, 60, 255};
inline constexpr float kStartSceneSliderHalfSize = 0.1f;
inline constexpr float kStartSceneSliderY = 0.7f;
inline constexpr float kStartSceneSliderFrom = -0.4f;
inline constexpr float kStartSceneSliderTo = 0.4f;
inline constexpr float kStartSceneSlideStart = 1.0f;
inline constexpr float kStartSceneSlideEnd = 1.25f;

// The toolkit's default shader must already be named in `mapper` (AddShippedShadersToMainData).
bool AddStartScene(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error);
