#pragma once
// The kit's drop-down list. On a clickable object, a click (or right click, double click, or only
// `Show`, per `openOn`) opens a list of `items` next to it: a child object holding a background
// sprite, a highlight bar and one label per item, built at run time and kept on screen by the
// panel. Hovering an item moves the highlight to it, pressing one selects it, clicking closes the
// list, as do Escape, losing the selection and disabling. Every selection runs `onChange` with
// `current` set to the list (setting `value` to the same text again runs it again; a callback
// that sets the value of its own list runs nothing more). Lists announce their first selection on
// `Start`. Up and down arrows move the selection while it is open; an open list switches its
// object's key navigation off (`handlesOwnKeys`) and back on when it closes. A selection plays the
// click sounds of the list's object, each at its own volume.
// Threads: main thread only; `current` is an unprotected static.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Platform/Ravlet/Enumerator.h"

class UIPanel;

class UIPopupList : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIPopupList, OlvexEngine::ScriptBehaviour)
public:
    using Color = OlvexEngine::Color;
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using GameObject = OlvexEngine::GameObject;
    using SelectionHandler = rt::Delegate<void(rt::Ref<rt::String>)>;
    using TextList = FastList<rt::Ref<rt::String>>;
    using DataList = FastList<rt::Ref<rt::Object>>;
    using LabelList = FastList<rt::Ref<UILabel>>;

    enum Placement : int32_t
    {
        Auto = 0,
        Above = 1,
        Below = 2,
    };
    enum OpenTrigger : int32_t
    {
        Click = 0,
        RightClick = 1,
        DoubleClick = 2,
        Manual = 3,
    };
    static constexpr int32_t kKeyEscape = 27;
    static constexpr int32_t kKeyUp = 273;
    static constexpr int32_t kKeyDown = 274;
    static constexpr float kAnimationTime = 0.15f;
    static constexpr float kHighlightTime = 0.1f;

    rt::Ref<UISpriteAtlas> atlas;
    rt::Ref<UIFont> bitmapFont;
    rt::Ref<OlvexEngine::Font> engineFont;
    int32_t fontSize;
    int32_t fontStyle;
    rt::Ref<rt::String> backgroundSprite;
    rt::Ref<rt::String> highlightSprite;
    int32_t placement;
    int32_t alignment;
    rt::Ref<TextList> items;
    rt::Ref<DataList> itemData;
    Vector2 margin;
    Color textColor;
    Color backgroundColor;
    Color highlightColor;
    bool isAnimated;
    bool isLocalized;
    int32_t openOn;
    rt::Ref<EventDelegate::List> onChange;
    rt::Ref<rt::String> selectedItem;
    rt::Ref<UIPanel> panel;
    rt::Ref<GameObject> dropDown;
    rt::Ref<UIAtlasSprite> background;
    rt::Ref<UIAtlasSprite> highlight;
    rt::Ref<UILabel> highlightedLabel;
    rt::Ref<LabelList> itemLabels;
    float backgroundBorder;
    rt::Ref<GameObject> selectionObject;
    rt::Ref<GameObject> legacyReceiver;
    rt::Ref<rt::String> legacyFunctionName;
    float legacyTextScale;
    rt::Ref<UIFont> legacyFont;
    rt::Ref<UILabel> legacyTextLabel;
    rt::Ref<SelectionHandler> legacySelectionHandler;
    bool usesEngineFont;
    bool highlightTweening;

    static inline rt::Ref<UIPopupList> current;

    void ctor();

    // ---- Properties ----
    rt::Ref<rt::Object> get_anyFont();
    void set_anyFont(rt::Ref<rt::Object> value);
    bool get_isOpen() { return OlvexEngine::Object::op_Implicit(dropDown.get()); }
    rt::Ref<rt::String> get_value() { return selectedItem; }
    void set_value(rt::Ref<rt::String> value);
    rt::Ref<rt::Object> get_selectedData();
    [[deprecated("Use 'value' instead")]] rt::Ref<rt::String> get_legacySelection() { return get_value(); }
    [[deprecated("Use 'value' instead")]] void set_legacySelection(rt::Ref<rt::String> v) { set_value(v); }
    // True unless the object navigates by keys through an enabled UIKeyFocusNav; setting it true
    // switches that navigation off (while the list is open), false on again.
    bool get_handlesOwnKeys();
    void set_handlesOwnKeys(bool value);
    bool get_hasFont();
    int32_t get_activeFontSize();
    float get_activeFontScale();

    // ---- Items ----
    void Clear();
    void AddItem(rt::Ref<rt::String> text) { AddItem(text, nullptr); }
    void AddItem(rt::Ref<rt::String> text, rt::Ref<rt::Object> data);
    void RemoveItem(rt::Ref<rt::String> text);
    void RemoveItemByData(rt::Ref<rt::Object> data);

    // ---- Open and close ----
    void Show();
    void Close();
    void TriggerCallbacks();
    void Highlight(rt::Ref<UILabel> label, bool instant);
    void Select(rt::Ref<UILabel> label, bool instant);
    Vector3 GetHighlightPosition();
    void AnimateColor(rt::Ref<UIWidgetBase> widget);
    void AnimatePosition(rt::Ref<UIWidgetBase> widget, bool placeAbove, float bottom);
    void AnimateScale(rt::Ref<UIWidgetBase> widget, bool placeAbove);
    void Animate(rt::Ref<UIWidgetBase> widget, bool placeAbove, float bottom);

    // ---- Messages ----
    void OnEnable();
    void OnValidate();
    void Start();
    void OnDisable() { Close(); }
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void OnKey(int32_t key);
    void OnLanguageChanged();
    void OnItemHover(rt::Ref<GameObject> go, bool isOver);
    void OnItemPress(rt::Ref<GameObject> go, bool isPressed);
    void OnItemClick(rt::Ref<GameObject> go);
    rt::Enumerator UpdateHighlightTween();
    rt::Enumerator CloseWhenDeselected();
};
