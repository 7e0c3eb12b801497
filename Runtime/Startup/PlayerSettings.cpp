/*
 * Holds the behaviour of the player settings object: defaults, range checks after loading, and the
 * values derived from its fields. It also owns a process-wide cursor record, which is filled from
 * the settings either when the graphics start or, if they already run, when settings are loaded.
 * Both ways go through ApplyDefaultCursor and SetDefaultCursor.
 */
#include "Runtime/Startup/PlayerSettings.h"

#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/EngineStartup.h"

#include <algorithm>

namespace
{
SRGBSupportQuery s_SRGBSupport = nullptr;
}

void SetSRGBSupportQuery(SRGBSupportQuery query) { s_SRGBSupport = query; }

PlayerSettings* PlayerSettingsInstance() { return static_cast<PlayerSettings*>(GetGameManagerAt(kPlayerSettingsSlot)); }

PlayerSettings::PlayerSettings(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}

namespace
{
CursorRecord* s_Cursor = nullptr;

// The engine's graphics start applies the default cursor of the player settings in their slot.
void ApplyDefaultCursorAtGraphicsStart()
{
    // Looks the settings up when the event fires, so no pointer to a particular object is kept in
    // the event list.
    if (const PlayerSettings* player = PlayerSettingsInstance())
        player->ApplyDefaultCursor();
}
} // namespace

// Texture 0 means no cursor is set and leaves an existing record untouched. The record is created
// on first use, so GetCursorRecord returns null until then.
void SetDefaultCursor(InstanceID texture, float hotspotX, float hotspotY)
{
    if (texture == 0)
        return;
    if (s_Cursor == nullptr)
        s_Cursor = new CursorRecord();
    s_Cursor->defaultTexture = s_Cursor->currentTexture = texture;
    s_Cursor->defaultHotspot = s_Cursor->currentHotspot = Vector2f(hotspotX, hotspotY);
    s_Cursor->changed = true;
}

const CursorRecord* GetCursorRecord() { return s_Cursor; }

void FreeCursorRecord()
{
    delete s_Cursor;
    // Nulling the pointer makes a second call harmless and lets SetDefaultCursor create a new
    // record later.
    s_Cursor = nullptr;
}

void PlayerSettings::ApplyDefaultCursor() const
{
    SetDefaultCursor(defaultCursor.GetInstanceID(), cursorHotspot.x, cursorHotspot.y);
}

void PlayerSettings::PostInitializeClass()
{
    EngineEventList& graphicsStarted = EngineEventHooks::Instance().didInitializeEngineGraphics;
    // Unregistering first keeps a single entry in the list when more than one settings object is
    // initialised.
    graphicsStarted.Unregister(&ApplyDefaultCursorAtGraphicsStart);
    graphicsStarted.Register(&ApplyDefaultCursorAtGraphicsStart);
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
}

// Resets the whole field block, then puts back the listed fields. A new field falls back to its
// default here unless it is added to that list.
void PlayerSettings::ResetToDefaults()
{
    PlayerSettingsFields kept = std::move(static_cast<PlayerSettingsFields&>(*this));
    static_cast<PlayerSettingsFields&>(*this) = PlayerSettingsFields();
    companyName = std::move(kept.companyName);
    productName = std::move(kept.productName);
    cloudProjectId = std::move(kept.cloudProjectId);
    projectName = std::move(kept.projectName);
    organizationId = std::move(kept.organizationId);
    m_SupportedAspectRatios = kept.m_SupportedAspectRatios;
    ps3SplashScreen = kept.ps3SplashScreen;
    preloadedAssets = std::move(kept.preloadedAssets);
}

void PlayerSettings::AwakeAfterLoad(int awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    CheckConsistency();
    // Settings loaded once the graphics run (a load from file) bring their cursor at once.
    if ((awakeMode == 1 || awakeMode == 2) && IsEngineGraphicsInitialized())
        ApplyDefaultCursor();
}

// Pulls loaded values into range: a rendering path of 7 becomes 3 and -1 becomes 0, and a color
// space of 2 becomes 1.
void PlayerSettings::CheckConsistency()
{
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

// Note the order: 2 is landscape right and 3 is landscape left. Any other value, such as 4, logs
// an error and counts as not allowed.
bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        OLVEX_ERROR("orientation out of range");
        return false;
    }
}

int PlayerSettings::GetSupportedColorSpace() const
{
    // Falls back to 0 when no query is installed or it reports no support; the stored setting is
    // not changed.
    return s_SRGBSupport != nullptr && s_SRGBSupport() ? m_ActiveColorSpace : 0;
}

AudioSessionOptions PlayerSettings::GetAudioSessionOptions() const
{
    // Recording takes precedence: with both flags set the result is mode 4 with false as the
    // second value, and with neither it is mode 1 with true.
    const int32_t mode = prepareIOSForRecording ? 4 : overrideIPodMusic ? 2 : 1;
    return AudioSessionOptions{mode, !overrideIPodMusic};
}

OLVEX_IMPLEMENT_SERIALIZE(PlayerSettings)
