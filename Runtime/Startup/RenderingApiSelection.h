#pragma once
// Which rendering APIs the shell tries, in order, from the build's preferred graphics APIs.
// Pure function; any thread.

// Rendering API values the shell works with.
enum OlvexRenderingApi : int
{
    kRenderingApiNone = 0,
    kRenderingApiOpenGLES2 = 2,
    kRenderingApiOpenGLES3 = 3,
    kRenderingApiMetal = 4,
};

// Graphics API values of the build settings.
enum BuildGraphicsApi : int
{
    kBuildGraphicsOpenGLES2 = 8,
    kBuildGraphicsOpenGLES3 = 11,
    kBuildGraphicsMetal = 16,
};

// Walks the first min(capacity, apiCount) build values in order and writes the rendering API of
// each known one (16 Metal, 11 ES 3, 8 ES 2), skipping the others; returns how many it wrote.
// When none was written the list is {ES 2} and the result 1. A capacity below 1 writes nothing.
int SelectRenderingApis(const int* buildApis, int apiCount, int capacity, int* out);
