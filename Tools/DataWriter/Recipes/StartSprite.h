#pragma once
// The start-up scene's sprite: a die face drawn by an engine SpriteRenderer and flipped by the
// toolkit's sprite-asset animator through the four frames of an atlas the writer draws by code,
// so a capture early and one late in a run show two of its frames.
//
// The atlas "StartDice" is kStartSpriteCells cells of kStartSpriteCell pixels side by side; cell n
// is a white die face with a dark rim and n + 1 pips in kStartSpritePipColor on it, the rest of the
// atlas clear. Its sprites "StartDice_0".."StartDice_3" are the cells, rectangle-packed, at
// kStartSpritePixelsPerUnit, centred on their object, drawn with the sprite renderers' built-in
// material. The object "StartSprite" sits at (kStartSpriteX, kStartSpriteY) in the right margin
// beside the login frame, on kStartSpriteLayer, which only its own camera draws (orthographic,
// size kStartSpriteOrthographicSize, at the origin, 10 units back, after the UI camera, depth
// cleared). The animator plays the frames once, forwards, at kStartSpriteFramesPerSecond on the
// game's scaled clock, then rests on the last face.
//
// The sprite is a picture for the client's sprite tests alone: the writer adds it only when its
// command line carries kStartSpriteOption, so the data a player runs on, and the start scene's
// other captures, have none.
//
// Threads: main thread. Failures: false with `error` set when an object cannot be made or added.

#include <cstdint>
#include <string>

class ObjectFileBuilder;

inline constexpr const char* kStartSpriteOption = "--start-sprite";
inline constexpr int kStartSpriteLayer = 10;
inline constexpr int kStartSpriteCells = 4;
inline constexpr int kStartSpriteCell = 48;
inline constexpr float kStartSpritePixelsPerUnit = 160.0f;
inline constexpr uint8_t kStartSpritePipColor[4] = {196, 28, 44, 255};
inline constexpr float kStartSpriteOrthographicSize = 1.0f;
inline constexpr float kStartSpriteX = 1.55f;
inline constexpr float kStartSpriteY = 0.0f;
inline constexpr int kStartSpriteFramesPerSecond = 1;

bool AddStartSprite(ObjectFileBuilder& builder, std::string* error);
