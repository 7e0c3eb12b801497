#pragma once
// GlobalShaderState: the process-wide shader state every pass application reads: a state word,
// the global keyword set and the global property sheet (which grab passes and
// SetGlobalShaderTexture write, and which lookups fall back to after a pass's own sheet).
// Made by a start-up hook of order -1 and destroyed by its shutdown hook; null outside them.
// Threads: main thread; the sheet is shared with the render thread through its reference count.

#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>

class Texture;
namespace Tintlore
{
class PropertySheet;
}

struct GlobalShaderState
{
    uint32_t word = 0;
    ShaderKeywordSet keywords;
    Tintlore::PropertySheet* sheet = nullptr;
};

GlobalShaderState* GetGlobalShaderState();
// Writes a texture into the global sheet under a name (nothing without the global state).
void SetGlobalShaderTexture(const Texture* texture, int32_t name);
