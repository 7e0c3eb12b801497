#pragma once
// PlayerSettings: the project's player options: identity texts, default screen size and
// orientation, the orientations the device may turn to, rendering path and colour space, the
// default cursor, the iOS shell's options (background behaviour, accelerometer rate, depth
// buffers, autorotation) and the options of other platforms that the same data carries.
//
// Written only while the global managers load at start-up; read-only afterwards, so readers on
// any thread read the fields directly without a lock.
// Failures: an orientation index outside 0..3 is reported as an error and answers false;
// out-of-range rendering path and colour space are clamped by CheckConsistency without a message.
//
// Serialized form: class version 7, root "Base" typed "PlayerSettings"; the fields of
// PlayerSettingsFields in declaration order with the alignments of Transfer. Older data may
// name five fields differently (see PostInitializeClass); a stored target resolution of 1 or 2
// is renumbered by every serialization.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// The cursor and splash textures are only referred to here; the texture class lives with the
// renderers.
struct Texture2DReference
{
    static constexpr int kClassID = kClassID_Texture2D;
};

// Aspect ratios the player supports; stored "4:3", "5:4", "16:10", "16:9", "Others".
struct AspectRatios
{
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

// The stored fields with their defaults, in stream order. "stored" marks fields that belong to
// the data format and that nothing in the player reads.
struct PlayerSettingsFields
{
    bool AndroidProfiler = false; // stored
    int32_t defaultScreenOrientation = 4; // 0 portrait, 1 upside down, 2 landscape right, 3 left, 4 auto
    int32_t targetDevice = 2;             // stored
    int32_t targetResolution = 0;
    bool useOnDemandResources = false; // stored
    int32_t accelerometerFrequency = 60; // updates per second; 0 or less: accelerometer off
    std::string companyName;             // stored
    std::string productName;             // stored
    PPtr<Texture2DReference> defaultCursor;
    Vector2f cursorHotspot;
    int32_t defaultScreenWidth = 1024;     // stored
    int32_t defaultScreenHeight = 768;     // stored
    int32_t defaultScreenWidthWeb = 960;   // stored
    int32_t defaultScreenHeightWeb = 600;  // stored
    int32_t m_RenderingPath = 1;           // stored; 0..3
    int32_t m_MobileRenderingPath = 1;
    int32_t m_ActiveColorSpace = 0;        // 0 gamma, 1 linear
    bool m_MTRendering = true;             // stored
    bool m_MobileMTRendering = false;      // stored
    bool m_Stereoscopic3D = false;         // stored
    int32_t iosShowActivityIndicatorOnLoading = -1;     // stored
    int32_t androidShowActivityIndicatorOnLoading = -1; // stored
    int32_t iosAppInBackgroundBehavior = 0;
    int32_t displayResolutionDialog = 1; // stored
    bool iosAllowHTTPDownload = true;    // stored
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true; // stored
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;       // stored
    bool defaultIsNativeResolution = true; // stored
    bool runInBackground = false;          // stored
    bool captureSingleScreen = false;      // stored
    bool overrideIPodMusic = false;        // "Override IPod Music"
    bool prepareIOSForRecording = false;   // "Prepare IOS For Recording"
    bool submitAnalytics = true;
    bool usePlayerLog = true;          // stored
    bool bakeCollisionMeshes = false;  // stored
    bool forceSingleInstance = false;  // stored
    bool resizableWindow = false;      // stored
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;        // stored
    bool xboxEnableAvatar = false;             // stored
    bool xboxEnableKinect = false;             // stored
    bool xboxEnableKinectAutoTracking = false; // stored
    bool xboxEnableFitness = false;            // stored
    bool visibleInBackground = false;          // stored
    int32_t macFullscreenMode = 2;   // stored
    int32_t d3d9FullscreenMode = 1;  // stored
    int32_t d3d11FullscreenMode = 1; // stored
    uint32_t xboxSpeechDB = 0;             // stored
    bool xboxEnableHeadOrientation = false; // stored
    bool xboxEnableGuest = false;           // stored
    bool n3dsDisableStereoscopicView = false; // stored
    bool n3dsEnableSharedListOpt = true;      // stored
    bool n3dsEnableVSync = false;             // stored
    int32_t xboxOneResolution = 0;            // stored
    PPtr<Texture2DReference> ps3SplashScreen; // stored
    int32_t videoMemoryForVertexBuffers = 0;  // stored
    int32_t psp2PowerMode = 0;                // stored
    bool psp2AcquireBGM = true;               // stored
    int32_t wiiUTVResolution = 0;             // stored
    int32_t wiiUGamePadMSAA = 1;              // stored
    bool wiiUSupportsNunchuk = false;         // stored
    bool wiiUSupportsClassicController = false; // stored
    bool wiiUSupportsBalanceBoard = false;    // stored
    bool wiiUSupportsMotionPlus = false;      // stored
    bool wiiUSupportsProController = false;   // stored
    bool wiiUAllowScreenCapture = true;       // stored
    int32_t wiiUControllerCount = 0;          // stored
    AspectRatios m_SupportedAspectRatios;     // stored
    std::string bundleIdentifier = "com.Company.ProductName";
    std::string bundleVersion = "1.0"; // stored
    std::vector<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource = false;    // stored
    bool metroEnableLowLatencyPresentationAPI = false; // stored
    bool xboxOneDisableKinectGpuReservation = false;   // stored
    bool virtualRealitySupported = false;
    std::string cloudProjectId;
    std::string projectName;    // stored
    std::string organizationId; // stored
    bool cloudEnabled = false;  // stored
};

// What the audio system asks for its session when it starts.
struct AudioSessionOptions
{
    int32_t mode;           // 4 prepared for recording, 2 overriding other music, 1 otherwise
    bool otherMusicAllowed; // the negation of "Override IPod Music"
};

// The cursor the player shows: the default (the player settings' texture and hotspot) and the
// current one, with a flag for whoever draws the cursor. Made by the first SetDefaultCursor with a
// texture, freed by the engine shutdown; null before.
struct CursorRecord
{
    InstanceID defaultTexture = 0;
    Vector2f defaultHotspot;
    InstanceID currentTexture = 0;
    Vector2f currentHotspot;
    bool changed = false;
};
// A texture (its instance id) and hotspot become the default and the current cursor; 0 changes
// nothing.
void SetDefaultCursor(InstanceID texture, float hotspotX, float hotspotY);
const CursorRecord* GetCursorRecord();
void FreeCursorRecord();

// Whether the graphics device renders to sRGB targets; the device installs the answer.
typedef bool (*SRGBSupportQuery)();
void SetSRGBSupportQuery(SRGBSupportQuery query);

class PlayerSettings : public GlobalGameManager, public PlayerSettingsFields
{
public:
    static constexpr int kClassID = kClassID_PlayerSettings;

    PlayerSettings(int memoryLabel, ObjectCreationMode mode);

    // Bounds what was read (nothing else checks stored settings).
    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    // Every field back to its default, except the identity texts, the supported aspect ratios,
    // the splash screen and the preloaded assets, which keep their values.
    void ResetToDefaults() override;
    void ResetWithScriptCallback() override {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "PlayerSettings"; }
    OLVEX_DECLARE_SERIALIZE

    // The old stored names of five fields, for the converting read (class post-initialize), and the
    // default cursor applied once the engine's graphics start.
    static void PostInitializeClass();
    // The stored default cursor and hotspot through SetDefaultCursor (nothing without a texture).
    void ApplyDefaultCursor() const;

    // Orientation 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left.
    bool IsOrientationAllowed(int orientation) const;
    // The colour space in use: the stored one when the device supports sRGB, else 0 (gamma).
    int GetSupportedColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    AudioSessionOptions GetAudioSessionOptions() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Older data used 1 and 2 for what are now 6 and 0; applied wherever the field passes.
    void RemapTargetResolution()
    {
        if (targetResolution == 2)
            targetResolution = 0;
        else if (targetResolution == 1)
            targetResolution = 6;
    }
};

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetResolution, "targetResolution");
    RemapTargetResolution();
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot", 0x200000);
    transfer.Align();
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Align();
    transfer.Transfer(ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(virtualRealitySupported, "virtualRealitySupported");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

// The manager in its slot of the manager table; null before the global managers load.
PlayerSettings* PlayerSettingsInstance();
// The same slot, for callers that only ask whether the player settings exist.
inline PlayerSettings* PlayerSettingsInstancePtr() { return PlayerSettingsInstance(); }
