#pragma once
// Laid-out text kept as ready meshes: a string and its text settings become a Mesh once, and the
// same request in later frames returns the same entry. Entries not returned for more than 5
// frames are destroyed by EvictUnusedTextMeshes (once per frame); FlushTextMeshCache destroys
// them all (scene loads, device resets, any change of a font's atlas). A mesh destroyed by someone
// else is neither destroyed again nor handed out: the next request makes it anew.
//
// Threads: main thread only. An entry stays valid until the cache evicts or flushes it: callers
// use it within the frame and never keep it.

#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cstdint>
#include <vector>

class Mesh;

struct TextMeshCacheEntry
{
    // The mesh for this frame's draws; the cache itself goes by `meshID`, because the engine's
    // shut-down destroys every object made at run time (these meshes too) before it drops the
    // font caches.
    Mesh* mesh = nullptr;
    InstanceID meshID = 0;
    InstanceID font = 0;
    TextRect rect;
    int32_t anchor = 0;
    bool pixelCorrect = false;
    float widthLimit = 0.0f;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = false;
    int32_t fontSize = 0;
    float sizeScale = 1.0f;
    int32_t fontStyle = 0;
    PackedColor32 color{255, 255, 255, 255};
    std::vector<uint16_t> text;
    std::vector<Vector2f> cursorPositions;
    int32_t lastUsedFrame = 0;

    // Where the text origin goes inside the screen rectangle (x, y, width, height).
    static Vector2f GetOffset(const TextMeshCacheEntry& entry, const TextRect& rect);
    static Vector2f GetCursorPosition(const TextMeshCacheEntry& entry, const TextRect& rect, int index);
    static int GetCursorIndexAtPosition(const TextMeshCacheEntry& entry, const TextRect& rect, Vector2f point);
};

// Anchor 9 matches an entry of any anchor and alignment; alignment 3 takes the anchor's column.
// A null font means the built-in "Arial.ttf"; without one the answer is null.
TextMeshCacheEntry* GetTextMesh(const uint16_t* text, int length, Font* font, int anchor, int alignment,
                                bool richText, bool pixelCorrect, PackedColor32 color, int fontSize,
                                float widthLimit, float tabSize, float lineSpacing, float sizeScale, int fontStyle);
// The built-in "Arial.ttf", or null when the built-in resources do not hold it.
Font* BuiltinDefaultFont();
void EvictUnusedTextMeshes();
void FlushTextMeshCache();
int TextMeshCacheSize();

// The text-rendering module: published as the text-rendering interface, its frame hook evicts,
// scene loads and device callbacks flush the cache and reset the dynamic fonts.
// The player loop's slot the frame hook fills: called once a frame, before input.
inline constexpr int kTextMeshEvictionHookSlot = 19;
void EvictUnusedTextMeshesHook();
void CreateTextRenderingModule();
void DestroyTextRenderingModule();
// Gives the engine's module list the module's create and destroy work.
void PublishTextRenderingModule();
