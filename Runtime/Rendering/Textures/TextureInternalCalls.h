#pragma once
// The natives of the managed texture API (Texture, Texture2D, RenderTexture, and WWW's texture),
// registered by RegisterTextureInternalCalls from one table.
//
// Booleans arrive as 32-bit integers (non-zero is true); colours and rectangles by pointer.
// Threads: main thread. Failures: a null or destroyed `this` raises NullReferenceException; pixel
// access on a texture that is not readable raises OlvexException naming it; screen reads after a
// download the cross-domain policy refused raise SecurityException.

#include <cstdint>

namespace rt
{
class Object;
}

void RegisterTextureInternalCalls();

// Reading the screen into textures stays allowed until a texture is made from a download that
// its cross-domain policy did not allow; from then on, for the rest of the process, it is not.
void ForbidScreenReading();
bool IsScreenReadingAllowed();
// Tests only: allowed again.
void ResetScreenReading();
