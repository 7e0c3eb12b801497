/*
 * Forwards to the platform's GL ES context calls, and provides GLContextScope, which switches the
 * calling thread's context for a block and puts the previous one back.
 */
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"

#include "Classes/Olvex/GlesHelper/DisplaySurface.h"

#include <cstdio>
#include <cstdlib>

bool ShellAttachRenderbufferStorage(ShellGlesContext context, const GlesLayer* layer)
{
    return GlesPlatformRenderbufferStorage(context, layer);
}

// A null layer is what asks the platform to release the storage.
bool ShellDetachRenderbufferStorage(ShellGlesContext context) { return GlesPlatformRenderbufferStorage(context, nullptr); }

ShellGlesContext ShellCreateSharedContext(ShellGlesContext templateContext, int api)
{
    return GlesPlatformCreateSharedContext(templateContext, api >= kRenderingApiOpenGLES3 ? 3 : 2);
}

void ShellSetCurrentContext(ShellGlesContext context) { GlesPlatformSetCurrentContext(context); }
ShellGlesContext ShellGetCurrentContext() { return GlesPlatformCurrentContext(); }

GLContextScope::GLContextScope(ShellGlesContext context) { Begin(context); }

GLContextScope::GLContextScope(const OlvexDisplaySurfaceBase* surface)
{
    // Returning early leaves m_Old and m_New both null, so the destructor sees them equal and
    // restores nothing.
    if (surface == nullptr || surface->api == kRenderingApiMetal)
        return;
    Begin(static_cast<const OlvexDisplaySurfaceGLES*>(surface)->eaglContext);
}

void GLContextScope::Begin(ShellGlesContext context)
{
    m_Old = ShellGetCurrentContext();
    m_New = context;
    // Nested scopes on the same context cost no switch, on entry or on exit.
    if (m_Old != m_New)
        ShellSetCurrentContext(m_New);
}

GLContextScope::~GLContextScope()
{
    if (m_Old == m_New)
        return;
    // Code after the scope assumes its own context again; going on without it draws elsewhere.
    if (!GlesPlatformSetCurrentContext(m_Old))
    {
        std::fprintf(stderr, "GLContextScope: the previous context cannot be made current again\n");
        std::abort();
    }
}
