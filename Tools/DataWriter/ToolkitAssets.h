#pragma once
// The game's toolkit assets for the data writer (library `DataWriterToolkit`): the card, action
// and common sprites named in Game/UIToolkit/Widgets/UIAssetNames.h, drawn here as simple shapes, packed
// into atlas textures and stored as toolkit atlases (script objects with their sprite records and
// a material on the toolkit's default shader), and toolkit fonts over dynamic engine fonts.
// Atlases and fonts are script objects outside any game object, found by their object names.
//
// Threads: main thread; the managed runtime must be started (a scripting manager is installed
// when none is). Failures: false with `error` set; what was added stays owned by the builder.

#include <cstdint>
#include <string>
#include <vector>

class ObjectFileBuilder;
class ScriptMapper;
namespace TextRenderingPrivate
{
class Font;
}

// One sprite before packing: its size and the sliced borders of its record.
struct ToolkitSpriteDrawing
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t border = 0; // the same on all four sides; 0 for sprites that are never sliced
};

// The sprites of one atlas, by the atlas's name (one of UIAssetNames' atlases); empty for others.
std::vector<ToolkitSpriteDrawing> ToolkitAtlasSprites(const std::string& atlasName);

// The colour a drawn sprite of that name is filled with (its outline is a third of it).
void ToolkitSpriteFill(const std::string& name, uint8_t out[4]);

// A sprite's place in a packed sheet, y counted downward from the top.
struct PackedSprite
{
    int32_t x = 0;
    int32_t y = 0;
};

// A picture drawn by code: width x height RGBA pixels (top row first) of the background colour
// with the lines of text centred in the box (x, y, width, height; y downward) in DejaVu Sans Bold,
// at the largest size up to `pixels` at which every line fits. Empty when the font cannot be read.
std::vector<uint8_t> DrawTextPicture(int32_t width, int32_t height, const uint8_t background[4],
                                     const std::vector<std::string>& lines, int32_t pixels, const int32_t box[4],
                                     const uint8_t colour[4]);

// Shelf packing with `gap` pixels between sprites and around the edge, into the smallest square
// power-of-two sheet (up to 4096) that holds them all. False when they do not fit.
bool PackToolkitSprites(const std::vector<ToolkitSpriteDrawing>& sprites, int32_t gap, std::vector<PackedSprite>* places,
                        int32_t* sheetSize);

// The digit font's glyphs: cells of `kDigitGlyphWidth` x the font size, side by side with
// `kDigitGlyphGap` pixels between them, in UIAssetNames::kDigitFontCharacters order.
inline constexpr int32_t kDigitGlyphWidth = 12;
inline constexpr int32_t kDigitGlyphGap = 2;
inline constexpr int32_t kDigitGlyphAdvance = kDigitGlyphWidth + 2;
// Pairs of "1" are set closer by this many pixels.
inline constexpr int32_t kDigitOneOneKerning = -3;

// Installs the scripting manager over the engine's and the toolkit's script images when none is
// installed (every recipe with script objects calls it first, so they share one manager).
bool EnsureToolkitScripting(std::string* error);

// The three atlases, each with its texture and material, and the digit font living in the common
// atlas, added to a file whose script mapper already names the toolkit's default shader (mainData).
bool AddToolkitAtlases(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error);

// A toolkit font per engine font, named `name`, over `font` (already added to the same file).
struct ToolkitFontSource
{
    const char* name;
    TextRenderingPrivate::Font* font;
};
bool AddToolkitFonts(ObjectFileBuilder& builder, const std::vector<ToolkitFontSource>& fonts, std::string* error);
