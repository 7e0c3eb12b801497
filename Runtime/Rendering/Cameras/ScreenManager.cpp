/*
 * Supplies the base behaviour of the screen state: a resolution request is four fields in which -1
 * means not asked for, and applying it fills the gaps from the virtual getters before calling the
 * virtual SetResolutionImmediate. A subclass thus changes the outcome through those overrides and
 * can leave the request logic alone. Pointer and focus changes are passed on through the virtual
 * cursor setters. The cursor callbacks reach the manager through s_Instance and do nothing while
 * none is published.
 */
#include "Runtime/Rendering/Cameras/ScreenManager.h"

#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/LowerResBlitTexture.h"

namespace
{
ScreenManager* s_Instance = nullptr;
void (*s_AllowedOrientationsChanged)() = nullptr;
} // namespace

void ScreenManager::SetRequestedResolution(int width, int height, int fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::HasPendingRequest() const
{
    // One set field is enough to make a request, so 1280, -1, -1, -1 counts as pending.
    return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullScreen != -1 ||
           m_RequestedRefreshRate != -1;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (!HasPendingRequest())
        return false;
    // Example: a request of 1280, -1, 0, -1 on a 1920 by 1080 screen becomes 1280 by 1080,
    // windowed, at the current refresh rate.
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : Width();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : Height();
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : IsFullScreen();
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : CurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    // Cleared whatever SetResolutionImmediate answered, so a refused request is not tried again on
    // the next call.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int) { return false; }

ScreenResolution ScreenManager::CurrentResolution() const { return ScreenResolution{Width(), Height(), 0}; }

void ScreenManager::SetPointerInside(bool inside)
{
    m_PointerInside = inside;
    // Writing the current visibility back lets an override of SetCursorVisible act on the new
    // pointer state, so the flag has to be stored first.
    SetCursorVisible(CursorVisible());
}

void ScreenManager::SetAllowedOrientation(uint32_t bit, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= bit;
    else
        m_AllowedOrientations &= ~bit;
    // Runs on every call, even when the bit did not change. InitAllowedOrientations therefore
    // triggers it up to four times, and the earlier runs see a partly updated set.
    if (s_AllowedOrientationsChanged != nullptr)
        s_AllowedOrientationsChanged();
}

void ScreenManager::InitAllowedOrientations()
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    if (settings == nullptr)
        return;
    SetAllowedOrientation(kAllowPortrait, settings->allowedAutorotateToPortrait);
    SetAllowedOrientation(kAllowPortraitUpsideDown, settings->allowedAutorotateToPortraitUpsideDown);
    SetAllowedOrientation(kAllowLandscapeRight, settings->allowedAutorotateToLandscapeRight);
    SetAllowedOrientation(kAllowLandscapeLeft, settings->allowedAutorotateToLandscapeLeft);
}

void ScreenManager::RequestOrientationFromSetting(int value)
{
    static const int kOrientationOfSetting[4] = {1, 2, 4, 3};
    if (value >= 0 && value < 4)
        RequestOrientation(kOrientationOfSetting[value]);
}

void ScreenManager::SetFocus(bool focus)
{
    m_Focus = focus;
    if (!focus)
        SetCursorLocked(false);
}

void SetAllowedOrientationsChangedHook(void (*hook)()) { s_AllowedOrientationsChanged = hook; }

void PublishScreenManager(ScreenManager* manager) { s_Instance = manager; }

void DestroyScreenManager()
{
    ScreenManager* manager = s_Instance;
    if (manager == nullptr)
        return;
    // The slot is emptied before the delete, so code that runs during destruction finds no manager
    // instead of a half-destroyed one.
    s_Instance = nullptr;
    delete manager;
}

ScreenManager* ScreenManagerInstance() { return s_Instance; }
ScreenManager* ScreenManagerInstanceOrNull() { return s_Instance; }

class LowerResBlitTexture* ScreenManager::LowerResBlitTexture()
{
    // Only the instance id is kept, so a texture that has been destroyed meanwhile is no longer
    // found and a new one is made.
    if (auto* existing = DynamicObjectCast<class LowerResBlitTexture>(FindLoadedObject(m_LowerResBlitTexture)))
        return existing;
    auto* texture = NewEngineObject<class LowerResBlitTexture>(4, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->ApplyHideFlags(61);
    m_LowerResBlitTexture = texture->GetInstanceID();
    return texture;
}

namespace
{
void UpdateCursorInsideWindow()
{
    ScreenManager* screen = ScreenManagerInstanceOrNull();
    const InputManager* input = InputManagerInstance();
    if (screen == nullptr || input == nullptr)
        return;
    const float x = input->GetMousePositionX();
    const float y = input->GetMousePositionY();
    screen->SetPointerInside(x >= 0.0f && y >= 0.0f && x <= static_cast<float>(screen->Width()) &&
                             y <= static_cast<float>(screen->Height()));
}

void ResetCursor()
{
    if (ScreenManager* screen = ScreenManagerInstanceOrNull())
    {
        screen->SetCursorLocked(false);
        screen->SetCursorVisible(true);
    }
}

void CursorLeftWindow()
{
    if (ScreenManager* screen = ScreenManagerInstanceOrNull())
        screen->SetPointerInside(false);
    ResetCursor();
}
} // namespace

void InstallScreenCursorServices()
{
    PlayerLoopServices& frame = GetPlayerLoopServices();
    frame.updateCursorInsideWindow = &UpdateCursorInsideWindow;
    frame.cursorLeftWindow = &CursorLeftWindow;
    GetEngineServices().resetCursor = &ResetCursor;
}
