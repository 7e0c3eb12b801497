/*
 * Owns the process-wide shader state: a start-up hook allocates it together with its property
 * sheet, the shutdown hook gives both up, and global textures written between the two go into that
 * sheet.
 */
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"

#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Services/Utility/StartupShutdown.h"

namespace
{
GlobalShaderState* g_State = nullptr;

void CreateGlobalShaderState(void*)
{
    if (g_State != nullptr)
        return;
    g_State = OLVEX_NEW(GlobalShaderState, kMemShader)();
    g_State->sheet = OLVEX_NEW(Tintlore::PropertySheet, kMemShader)(kMemShader);
}

void DestroyGlobalShaderState(void*)
{
    if (g_State == nullptr)
        return;
    // Drops only this state's reference, so a render thread still holding the sheet keeps it
    // alive.
    g_State->sheet->Release(kMemShader);
    OLVEX_DELETE(g_State, kMemShader);
    g_State = nullptr;
}

StartupShutdownHook g_GlobalShaderStateHooks(&CreateGlobalShaderState, &DestroyGlobalShaderState, -1);
} // namespace

GlobalShaderState* GetGlobalShaderState() { return g_State; }

void SetGlobalShaderTexture(const Texture* texture, int32_t name)
{
    if (g_State != nullptr)
        g_State->sheet->SetTexture(name, texture);
}
