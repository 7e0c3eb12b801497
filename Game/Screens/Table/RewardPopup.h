#pragma once
// The popup that shows a granted reward: props (kinds 1001 to 1005) with their count, or a score
// reward (kinds 3000 and 6000) whose amount is the count times the kind. `RewardPopup` (the one
// that woke last is the instance) lights the kind's icon, writes the amount after a fixed prefix,
// may spin its glow, and closes itself through the panel manager 2.0 s after it starts.
// Failures: an unknown kind shows nothing; a missing icon or label raises NullReferenceException.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class RewardPopup : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RewardPopup, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kAmountPrefix = "x";
    static inline const char* kSpinSprite = UIAssetNames::kRewardGlow;
    static constexpr float kSpinDegreesPerSecond = 250.0f;
    static constexpr float kShownSeconds = 2.0f;
    // The icons' order: kinds 1001 to 1005, then 3000 and 6000.
    static constexpr int32_t kIconCount = 7;

    rt::Ref<OlvexEngine::GameObject> spinner;
    rt::Ref<UILabel> amountLabel;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> icons;
    bool spinning;

    static inline rt::Ref<RewardPopup> Instance;
    static rt::Ref<RewardPopup> get_Instance();

    void Awake() { Instance = this; }
    void OnDestroy();
    void Start();
    void Update();
    void Close();
    void Show(int32_t kind, int32_t amount, int32_t spin);
};
