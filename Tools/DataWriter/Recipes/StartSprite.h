#pragma once
// The start-up scene's sprite: a die face drawn by an engine SpriteRenderer and flipped by the
// toolkit's sprite-asset animator through the four frames of an atlas the writer draws by code,
// so a capture early and one late in a run show two of its frames.
//
// The atlas "StartDice" is kStartSpriteCells cells of kStartSpriteCell pixels side by side; cell n
// is a white die face with a dark rim and n + 1 pips in kStartSpritePipColor on it, the rest of the
// atlas clear. Its sprites "StartDice_0".."StartDice_3" are the cells, rectangle-packed, at
// kStartSpritePixelsPerUnit, centred on their object, drawn with the sprite renderers' built-in
// material. The object kStartSpriteObjectName sits at (kStartSpriteX, kStartSpriteY) on kStartSpriteLayer,
// which only its own camera draws (orthographic, size kStartSpriteOrthographicSize, at the origin,
// 10 units back, after the UI camera, depth cleared): in the bottom right corner under the login
// frame, its right edge on the frame's, clear of the frame, of the start-up bar beside it and of
// every form that stands over the login (the tallest reaches 260 units below the middle) on every
// landscape screen. There the UI fits its 960 x 640 design by height, so the design and this
// camera keep one scale (320 design units to the unit); a portrait screen is too narrow to show it.
//
// The animator plays its frames once, forwards, at kStartSpriteFramesPerSecond on the game's
// scaled clock, then rests on the last face. Its list holds the one-pip face
// kStartSpriteFirstFaceSteps times before the other three, so one pip shows for at least the
// first second of game time, which never runs ahead of the wall clock: a capture in a run's first
// second shows one pip. The other faces follow a quarter of a second apart (a little later when
// frames are slow: the animator steps at most once a frame), and from about one and a half
// seconds on every capture shows the four pips at rest.
//
// Threads: main thread. Failures: false with `error` set when an object cannot be made or added.

#include <cstdint>
#include <string>

class ObjectFileBuilder;

inline constexpr const char* kStartSpriteObjectName = "StartSprite";
inline constexpr int kStartSpriteLayer = 10;
inline constexpr int kStartSpriteCells = 4;
inline constexpr int kStartSpriteCell = 48;
// The 48-pixel cells 0.125 units (40 design units) wide.
inline constexpr float kStartSpritePixelsPerUnit = 384.0f;
inline constexpr uint8_t kStartSpritePipColor[4] = {196, 28, 44, 255};
inline constexpr float kStartSpriteOrthographicSize = 1.0f;
// In units of 320 design units: the centre 400 right of the middle (the login frame's right edge
// at 420, less half the die) and 290 down (the screen's edge at 320).
inline constexpr float kStartSpriteX = 400.0f / 320.0f;
inline constexpr float kStartSpriteY = -290.0f / 320.0f;
inline constexpr int kStartSpriteFramesPerSecond = 4;
inline constexpr int kStartSpriteFirstFaceSteps = 4;

bool AddStartSprite(ObjectFileBuilder& builder, std::string* error);
