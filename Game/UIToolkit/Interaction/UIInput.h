#pragma once
// The kit's editable text field. Placed on an object with a collider, it is selected by the event
// system (`OnSelect`), edits the text of its `label` and, while selected, draws a blinking caret
// and a selection highlight as two texture widgets under the label. On handheld platforms it types
// through the engine's on-screen keyboard (opened in the frame after the selection, never in it);
// elsewhere through the typed characters, IME composition and keys (Backspace, Delete, the
// arrows, Home, End and, with Control, select all, copy, cut and paste). Every character passes
// `onValidate` or the `characterFilter`; `characterLimit` caps the length. A placeholder
// (`defaultText`, the label's text at initialisation) shows while the value is empty. Changes run
// `onChange`, Return submits (`onSubmit`) or inserts a line break, and the value can be kept in
// the preferences under `savePrefKey`.
//
// Indices (caret, selection, limit) count UTF-16 units. A lone surrogate is dropped wherever text
// enters (the value, inserts, pastes) and the limit never cuts a surrogate pair. A `Password`
// field shows a mask, never returns it as its value, never copies, and never persists its value,
// whatever `savePrefKey` says (one warning names the field). Copy and paste go through the
// engine's copy buffer (`TextEditingState`).
// Threads: main thread only; `selection`, `current`, `keyboard` and the rest are unprotected
// statics (one selected field owns the keyboard at a time).

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/GUI/TextEditing.h"
#include "Classes/Keyboard/TouchScreenKeyboard.h"

class UIInput : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIInput, OlvexEngine::ScriptBehaviour)
public:
    using Color = OlvexEngine::Color;
    using ValidateCharacter = rt::Delegate<char16_t(rt::Ref<rt::String>, int32_t, char16_t)>;
    using TextQuery = rt::Delegate<rt::Ref<rt::String>()>;
    using PlatformQuery = rt::Delegate<int32_t()>;

    enum EntryKind : int32_t
    {
        Plain = 0,
        AutoCorrect = 1,
        Password = 2,
    };
    enum class ReturnKeyAction : int32_t
    {
        Default = 0,
        Submit = 1,
        NewLine = 2,
    };
    enum CharacterFilter : int32_t
    {
        None = 0,
        Integer = 1,
        Decimal = 2,
        Alphanumeric = 3,
        LowercaseAlphanumeric = 4,
        PersonName = 5,
    };
    // Engine key codes the field reads.
    static constexpr int32_t kKeyBackspace = 8;
    static constexpr int32_t kKeyReturn = 13;
    static constexpr int32_t kKeyDelete = 127;
    static constexpr int32_t kKeyRight = 275;
    static constexpr int32_t kKeyLeft = 276;
    static constexpr int32_t kKeyHome = 278;
    static constexpr int32_t kKeyEnd = 279;
    static constexpr int32_t kKeyEnter = 271;
    static constexpr int32_t kKeyRightShift = 303;
    static constexpr int32_t kKeyLeftShift = 304;
    static constexpr int32_t kKeyRightControl = 305;
    static constexpr int32_t kKeyLeftControl = 306;

    // ---- Stored ----
    rt::Ref<UILabel> label;
    int32_t entryKind;
    int32_t returnKeyAction;
    int32_t keyboardKind;
    bool hideInput;
    bool selectAllOnFocus;
    int32_t characterFilter;
    int32_t characterLimit;
    rt::Ref<rt::String> savePrefKey;
    rt::Ref<OlvexEngine::GameObject> legacyTabTarget;
    Color activeTextColor;
    Color caretColor;
    Color selectionColor;
    rt::Ref<EventDelegate::List> onSubmit;
    rt::Ref<EventDelegate::List> onChange;
    rt::Ref<ValidateCharacter> onValidate;
    rt::Ref<rt::String> storedValue;

    // ---- Run time ----
    rt::Ref<rt::String> placeholder;
    Color defaultColor;
    bool needsInit;
    int32_t labelPivot;
    bool loadSavedValue;
    int32_t selectionStartIndex;
    int32_t selectionEndIndex;
    rt::Ref<UITextureWidget> highlightWidget;
    rt::Ref<UITextureWidget> caret;
    rt::Ref<OlvexEngine::Texture2D> blankTexture;
    float nextBlinkTime;
    float lastAlpha;
    rt::Ref<rt::String> cachedKeyboardText;
    int32_t selectFrame;
    bool passwordKeyWarned;

    // ---- Statics ----
    static inline rt::Ref<UIInput> current;
    static inline rt::Ref<UIInput> selection;
    static inline int32_t drawStart = 0;
    static inline rt::Ref<rt::String> lastComposition;
    static inline rt::Ref<OlvexEngine::TouchScreenKeyboard> keyboard;
    static inline bool waitingForKeyboard = false;
    // Text editing through the engine's copy buffer, one state for every field.
    static inline rt::Ref<OlvexEngine::TextEditingState> editing;
    // The engine's typed text, composition text and platform code, replaceable as the event
    // system's input queries are (null: the engine's own).
    static inline rt::Ref<TextQuery> typedTextQuery;
    static inline rt::Ref<TextQuery> compositionQuery;
    static inline rt::Ref<PlatformQuery> platformQuery;

    void ctor();
    // Every static back to its start value (tests, restarts).
    static void ResetStatics();

    // ---- Properties ----
    rt::Ref<rt::String> get_defaultText();
    void set_defaultText(rt::Ref<rt::String> value);
    rt::Ref<rt::String> get_value();
    void set_value(rt::Ref<rt::String> value);
    bool get_isSelected();
    void set_isSelected(bool value);
    bool get_inputHidden();
    int32_t get_cursorPosition();
    void set_cursorPosition(int32_t value);
    int32_t get_selectionStart();
    void set_selectionStart(int32_t value);
    int32_t get_selectionEnd() { return get_cursorPosition(); }
    void set_selectionEnd(int32_t value) { set_cursorPosition(value); }
    rt::Ref<UITextureWidget> get_caretWidget() { return caret; }
    [[deprecated("Use UIInput.value instead")]] rt::Ref<rt::String> get_text() { return get_value(); }
    [[deprecated("Use UIInput.value instead")]] void set_text(rt::Ref<rt::String> v) { set_value(v); }
    [[deprecated("Use UIInput.isSelected instead")]] bool get_selected() { return get_isSelected(); }
    [[deprecated("Use UIInput.isSelected instead")]] void set_selected(bool v) { set_isSelected(v); }

    // ---- Operations ----
    rt::Ref<rt::String> ValidateText(rt::Ref<rt::String> text);
    char16_t FilterCharacter(rt::Ref<rt::String> text, int32_t position, char16_t ch);
    virtual void Insert(rt::Ref<rt::String> text);
    void Backspace();
    // The character after the caret, or the selection.
    void DeleteForward();
    rt::Ref<rt::String> TextBeforeSelection();
    rt::Ref<rt::String> TextAfterSelection();
    rt::Ref<rt::String> SelectedText();
    void SelectAll();
    // The selection into the engine's copy buffer (never from a password field); Cut also deletes.
    void Copy();
    void Cut();
    // The copy buffer replaces the selection, filtered and limited as typing is; a single-line
    // label takes its lines joined by spaces.
    void Paste();
    void Submit();
    void RefreshLabel();
    void RemoveFocus() { set_isSelected(false); }
    void SaveValue() { SaveToPrefs(storedValue); }
    void LoadValue();
    virtual void Cleanup();

    // ---- Messages ----
    void Start();
    void Update();
    void OnDisable();
    void OnSelect(bool isSelected);
    void OnPress(bool isPressed);
    void OnDrag(OlvexEngine::Vector2 delta);

private:
    void Initialize();
    void EnsureInitialized()
    {
        if (needsInit)
            Initialize();
    }
    void SaveToPrefs(rt::Ref<rt::String> text);
    bool MayPersist();
    void RaiseChange();
    void PivotLeft();
    void PivotRight();
    void RestoreLabelPivot();
    void BeginEditing();
    void ProcessKeyboard();
    void ProcessTypedInput();
    bool ProcessEditingKeys();
    void ProcessReturnKey();
    int32_t CharacterUnderPointer();
    rt::Ref<UITextureWidget> ReadyWidget(rt::Ref<UITextureWidget> widget, const char* name);
    static rt::Ref<OlvexEngine::TextEditingState> EditingState();
    static rt::Ref<rt::String> TypedText();
    static rt::Ref<rt::String> CompositionText();
    static bool OnHandheld();
};

// A field of no behaviour on this target: it exists so that objects carrying it load.
class UIInputGuiRelay : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIInputGuiRelay, OlvexEngine::ScriptBehaviour)
};
