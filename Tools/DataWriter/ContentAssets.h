#pragma once
// The game's drawn and generated assets for the data writer: the sounds every screen and table
// plays, as tone patterns (16-bit mono WAV at 22,050 Hz: the pitch and the number of tones come
// from the sound's name, so no two neighbouring names sound alike and none is silent), and the
// built-in faces and the default avatar as small drawn pictures.
//
// Clips keep their samples outside the serialized file, in one resource file beside it
// (`kSoundResourceFile`): each clip names its offset and size there.
//
// Threads: main thread. Failures: null with `error` set.

#include <cstdint>
#include <string>
#include <vector>

class AudioClip;
class Texture2D;

inline constexpr int32_t kSoundFrequency = 22050;
inline constexpr const char* kSoundResourceFile = "resources.assets.resS";

// One sound of the game: its name below the sound folder and its WAV bytes.
struct GameSound
{
    std::string name;
    std::vector<uint8_t> wav;
    float seconds = 0.0f;
};

// Every sound the game names (ContentNames), in a fixed order: effects first, then the music.
std::vector<GameSound> GameSounds();

// The WAV file of a tone pattern for `name`: `count` tones (1 to 4, from the name) of one pitch
// (from the name), each 90 ms with 40 ms between them; music names give a longer tune of eight
// notes instead.
std::vector<uint8_t> ToneWav(const std::string& name, bool music, float* seconds);

// The samples of a 16-bit mono WAV file (after its "data" chunk); empty when it is not one.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav);

// A clip over `size` bytes at `offset` of the sound resource file.
AudioClip* MakeSoundClip(const GameSound& sound, uint64_t offset, std::string* error);

// A face of set 0 or 1 (by gender) and number 0..6, or the default avatar (set -1): a round face
// on a colour of its set, with its number as dots, 64 x 64.
Texture2D* MakeFaceTexture(const std::string& name, int32_t set, int32_t number, std::string* error);

// The localisation table's resource text from Game/Content/TextTable.h: a header row ("key" and
// the language names), then one row per key, every cell quoted (a quote doubled, a line break
// written as the reader's escape), so commas and quotes in a text stay in their cell.
std::string TextTableCsv();
