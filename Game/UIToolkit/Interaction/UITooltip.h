#pragma once
// The one tooltip window: `Show` puts a text in the tooltip that woke last, sized to the text
// (with its background), placed at the pointer and kept on screen; it fades and scales in, and
// starts fading out as soon as the pointer is over anything else (or on `Hide`, or an empty
// text). The fade eases in: widgets take alpha = fade squared, and with scaling transitions the
// window is 1.5 times its size and a quarter of its size left and up while hidden.
// Threads: main thread only; `instance` is an unprotected static.

#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UITooltip : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UITooltip, OlvexEngine::ScriptBehaviour)
public:
    using Vector3 = OlvexEngine::Vector3;

    rt::Ref<OlvexEngine::Camera> uiCamera;
    rt::Ref<UILabel> textLabel;
    rt::Ref<UIAtlasSprite> background;
    float appearSpeed;
    bool scalingTransitions;
    rt::Ref<OlvexEngine::GameObject> hoverObject;
    rt::Ref<OlvexEngine::Transform> cachedTransform;
    float targetAlpha;
    float currentAlpha;
    Vector3 restPosition;
    Vector3 tooltipSize;
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> childWidgets;

    static inline rt::Ref<UITooltip> instance;

    void ctor();
    static void Show(rt::Ref<rt::String> text);
    [[deprecated("Use UITooltip.Show instead")]] static void ShowText(rt::Ref<rt::String> text) { Show(text); }
    static void Hide();
    static bool get_isVisible();
    virtual void SetAlpha(float alpha);
    virtual void SetText(rt::Ref<rt::String> text);

    void Awake();
    void OnDestroy();
    void Start();
    void Update();
};
