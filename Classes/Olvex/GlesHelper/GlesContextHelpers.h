#pragma once
// Helpers around the platform's OpenGL ES context: layer storage for a renderbuffer, contexts
// sharing one group, the thread's current context, and GLContextScope, which makes a context
// current for a block and restores the one before it.
// Threads: the current context is per thread; these act on the calling thread only.

#include "Platform/GLES/GlesPlatform.h"

struct OlvexDisplaySurfaceBase;

typedef void* ShellGlesContext;

// Storage of the renderbuffer bound to GL_RENDERBUFFER from the layer; the platform's answer.
bool ShellAttachRenderbufferStorage(ShellGlesContext context, const GlesLayer* layer);
// Releases that storage.
bool ShellDetachRenderbufferStorage(ShellGlesContext context);
// With a template: its ES value and share group; without one: the given ES value (the platform
// has one share group, so every context made here shares the master's objects).
ShellGlesContext ShellCreateSharedContext(ShellGlesContext templateContext, int api);
void ShellSetCurrentContext(ShellGlesContext context);
ShellGlesContext ShellGetCurrentContext();

class GLContextScope
{
public:
    explicit GLContextScope(ShellGlesContext context);
    // A Metal surface leaves the current context alone.
    explicit GLContextScope(const OlvexDisplaySurfaceBase* surface);
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

private:
    void Begin(ShellGlesContext context);

    ShellGlesContext m_Old = nullptr;
    ShellGlesContext m_New = nullptr;
};
