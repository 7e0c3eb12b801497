#pragma once
// The top of a UI hierarchy: decides how many UI units the screen height spans (the active height)
// and scales its object by 2 / active height every frame, so the UI below is laid out in pixel-like
// units on any screen; a changed scale re-anchors the hierarchy once. Other parts ask it how many
// UI units one screen pixel is (`GetPixelSizeAdjustment`).
// Every enabled root is in `rootList`; `BroadcastToRoots` reaches each root's whole tree.
// Failures: a non-positive active height leaves the scale alone; a null broadcast parameter is
// logged and nothing is sent.
// Threads: main thread only.

#include "Game/UIToolkit/Core/FastList.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIRootScaler : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIRootScaler, OlvexEngine::ScriptBehaviour)
public:
    using RootList = FastList<rt::Ref<UIRootScaler>>;

    enum ScaleMode : int32_t
    {
        FollowScreen = 0,
        DesignSize = 1,
        DesignSizeOnMobile = 2,
    };
    enum FitRule : int32_t
    {
        Contain = 0,
        Cover = 1,
        MatchWidth = 2,
        MatchHeight = 3,
    };

    int32_t scaleMode;
    int32_t designWidth;
    int32_t designHeight;
    int32_t minHeight;
    int32_t maxHeight;
    bool widthMustFit;
    bool heightMustFit;
    bool scaleByDpi;
    bool shrinkPortrait;
    rt::Ref<OlvexEngine::Transform> cachedTransform;

    static inline rt::Ref<RootList> rootList;

    void ctor();
    static rt::Ref<RootList> GetRootList();

    int32_t GetFitRule() const;
    int32_t GetEffectiveMode() const { return scaleMode == DesignSizeOnMobile ? DesignSize : scaleMode; }
    int32_t GetActiveHeight();
    float GetPixelSizeAdjustment();
    float GetPixelSizeAdjustmentFor(int32_t height);
    static float GetPixelSizeAdjustmentOf(rt::Ref<OlvexEngine::GameObject> go);
    void ApplyScale(bool notify);

    static void BroadcastToRoots(rt::Ref<rt::String> message);
    static void BroadcastToRoots(rt::Ref<rt::String> message, rt::Ref<rt::Object> parameter);

    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update() { ApplyScale(true); }
};
