#pragma once
// The immediate-mode GUI's managed API: `Event` (the current GUI event over a native record),
// `GUIContent`, `RectOffset`, `GUIStyleState` and `GUIStyle` (handles on native style records),
// `GUIUtility` (the frame entry points the native dispatcher invokes around every OnGUI, control
// ids, the default skin, the copy buffer), `GUI` (skin, changed flag, label, box, button, the window
// delegate), `GUILayout` (label, button and rows placed by automatic layout), `GUISkin` and the
// exit-GUI exception. Automatic layout itself is GUILayoutApi.h.
//
// Every native call goes through its internal call by name (Runtime/ImmediateGUI holds the
// natives). Handles into a style's record (`normal`, `margin`, `padding`) keep the style alive and
// never free; objects that own a record free it in their finalizer.
// Threads: main thread (finalizers run there too).
// Failures: an accessor of a handle without its record raises NullReferenceException "GetRef";
// GUI calls outside OnGUI raise ArgumentException.

#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Scripting/SerializedGUIStyle.h"

#include <cstdint>

namespace OlvexEngine
{
class Font;
class Texture;
class GUISkin;
class GUIStyle;

// ---- [Event] ----
class Event : public rt::Object
{
    OLX_CLASS(Event, rt::Object)
public:
    void* nativePtr;
    // False for an event made over a record it borrows (the GUI's own current event).
    bool ownsRecord;

    void ctor();
    void ctor(rt::Ref<Event> other);
    void ctor(void* ptr);
    void Finalize() override;

    int32_t get_rawType();
    int32_t get_type();
    void set_type(int32_t value);
    int32_t GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    void set_mousePosition(Vector2 value);
    // A fixed ray, origin and direction (0, 1, 0): the GUI's events carry none; the setter keeps
    // nothing.
    Ray get_mouseRay() { return Ray(Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)); }
    void set_mouseRay(Ray) {}
    Vector2 get_delta();
    void set_delta(Vector2 value);
    int32_t get_button();
    void set_button(int32_t value);
    int32_t get_modifiers();
    void set_modifiers(int32_t value);
    float get_pressure();
    void set_pressure(float value);
    int32_t get_clickCount();
    void set_clickCount(int32_t value);
    char16_t get_character();
    void set_character(char16_t value);
    int32_t get_keyCode();
    void set_keyCode(int32_t value);
    rt::Ref<rt::String> get_commandName();
    void set_commandName(rt::Ref<rt::String> value);
    void Use();

    bool get_shift() { return (get_modifiers() & 1) != 0; }
    void set_shift(bool value) { SetModifier(1, value); }
    bool get_control() { return (get_modifiers() & 2) != 0; }
    void set_control(bool value) { SetModifier(2, value); }
    bool get_alt() { return (get_modifiers() & 4) != 0; }
    void set_alt(bool value) { SetModifier(4, value); }
    bool get_command() { return (get_modifiers() & 8) != 0; }
    void set_command(bool value) { SetModifier(8, value); }
    bool get_numeric() { return (get_modifiers() & 16) != 0; }
    void set_numeric(bool value) { SetModifier(16, value); }
    bool get_capsLock() { return (get_modifiers() & 32) != 0; }
    void set_capsLock(bool value) { SetModifier(32, value); }
    bool get_functionKey() { return (get_modifiers() & 64) != 0; }
    bool get_isKey();
    bool get_isMouse();

    static rt::Ref<Event> get_current() { return s_Current; }
    static void set_current(rt::Ref<Event> value);
    static void Internal_MakeMasterEventCurrent();
    static void Internal_SetNativeEvent(void* ptr);
    static bool PopEvent(rt::Ref<Event> outEvent);
    static int32_t GetEventCount();
    // A key-down event from a key-combination text: leading '#' Shift, '^' Control, '&' Alt,
    // '%' Command, then a key name (case-insensitive) or one character.
    static rt::Ref<Event> KeyboardEvent(rt::Ref<rt::String> key);

    int32_t GetHashCode() override;
    bool Equals(rt::Object* other) override;
    rt::String* ToString() override;

    static inline rt::Ref<Event> s_Current;
    static inline rt::Ref<Event> s_MasterEvent;
    static inline rt::Ref<sys::Dictionary<rt::Ref<rt::String>, int32_t>> s_KeyNames;

private:
    void SetModifier(int32_t bit, bool on);
};

// ---- [GUIContent] ----
class GUIContent : public rt::Object
{
    OLX_CLASS(GUIContent, rt::Object)
public:
    rt::Ref<rt::String> text;
    rt::Ref<Texture> image;
    rt::Ref<rt::String> tooltip;

    void ctor();
    void ctor(rt::Ref<rt::String> text);
    void ctor(rt::Ref<GUIContent> other);
    rt::Ref<rt::String> get_text() { return text; }
    void set_text(rt::Ref<rt::String> value) { text = value; }
    rt::Ref<Texture> get_image() { return image; }
    void set_image(rt::Ref<Texture> value) { image = value; }
    rt::Ref<rt::String> get_tooltip() { return tooltip; }
    void set_tooltip(rt::Ref<rt::String> value) { tooltip = value; }

    static rt::Ref<GUIContent> get_none();
    static rt::Ref<GUIContent> ScratchText(rt::Ref<rt::String> value);
    static void ResetScratch();

    static inline rt::Ref<GUIContent> s_Text;
    static inline rt::Ref<GUIContent> s_Image;
    static inline rt::Ref<GUIContent> s_TextImage;
    static inline rt::Ref<GUIContent> s_None;
    static inline rt::Ref<GUIContent> emptyContent;
};

// ---- [RectOffset] ----
class RectOffset : public rt::Object
{
    OLX_CLASS(RectOffset, rt::Object)
public:
    void* nativePtr;
    rt::Ref<GUIStyle> sourceStyle;

    ::RectOffset* Native() const { return static_cast<::RectOffset*>(nativePtr); }
    void ctor();
    void ctor(rt::Ref<GUIStyle> source, void* address);
    void Finalize() override;
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    rt::String* ToString() override;
};

// ---- [GUIStyleState] ----
class GUIStyleState : public rt::Object
{
    OLX_CLASS(GUIStyleState, rt::Object)
public:
    void* nativePtr;
    rt::Ref<GUIStyle> sourceStyle;
    rt::Ref<OlvexEngine::Object> background;

    void ctor();
    void ctor(rt::Ref<GUIStyle> source, void* address);
    void Finalize() override;
    rt::Ref<OlvexEngine::Object> get_background() { return background; }
    void set_textColor(Color value);
    Color get_textColor();
};

// ---- [GUIStyle] ----
class GUIStyle : public rt::Object
{
    OLX_CLASS(GUIStyle, rt::Object)
public:
    void* nativePtr;
    rt::Ref<GUIStyleState> normal;
    rt::Ref<RectOffset> padding;
    rt::Ref<RectOffset> margin;

    ::GUIStyle* Native() const { return static_cast<::GUIStyle*>(nativePtr); }
    void ctor();
    void Finalize() override;

    static rt::Ref<GUIStyle> get_none() { return get_emptyStyle(); }
    static rt::Ref<GUIStyle> get_emptyStyle();
    rt::Ref<GUIStyleState> get_normal();
    rt::Ref<RectOffset> get_margin();
    rt::Ref<RectOffset> get_padding();
    rt::Ref<rt::String> get_name();
    void set_name(rt::Ref<rt::String> value);
    float get_fixedWidth();
    float get_fixedHeight();
    bool get_wordWrap();
    int32_t get_imagePosition();
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    bool get_HeightVariesWithWidth();

    Vector2 CalcSize(rt::Ref<GUIContent> content);
    float CalcHeight(rt::Ref<GUIContent> content, float width);
    void CalcMinMaxWidth(rt::Ref<GUIContent> content, float& minWidth, float& maxWidth);
    void Draw(Rect position, rt::Ref<GUIContent> content, int32_t controlID, bool on);
    void Draw(Rect position, rt::Ref<GUIContent> content, int32_t controlID) { Draw(position, content, controlID, false); }
    static void SetDefaultFont(rt::Ref<Font> font);
    rt::String* ToString() override;

    static inline rt::Ref<GUIStyle> emptyStyle;
};

// ---- [Skin] ----
class GUISkinSettings : public rt::Object
{
    OLX_CLASS(GUISkinSettings, rt::Object)
public:
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;
    void ctor();
};

using SkinActivated = rt::Delegate<void()>;

class GUISkin : public ScriptableObject
{
    OLX_CLASS(GUISkin, ScriptableObject)
public:
    static constexpr int kBuiltinStyleCount = 20;
    // The built-in slots' names, slot 1 first; the skin asset stores its styles under them.
    static const char* const kBuiltinStyleNames[kBuiltinStyleCount];

    rt::Ref<Font> font;
    // Built-in slots 1..20 (2 the button style, 4 the label style).
    rt::Ref<GUIStyle> m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window, m_horizontalSlider,
        m_horizontalSliderThumb, m_verticalSlider, m_verticalSliderThumb, m_horizontalScrollbar,
        m_horizontalScrollbarThumb, m_horizontalScrollbarLeftButton, m_horizontalScrollbarRightButton,
        m_verticalScrollbar, m_verticalScrollbarThumb, m_verticalScrollbarUpButton, m_verticalScrollbarDownButton,
        m_ScrollView;
    rt::Ref<rt::Array<rt::Ref<GUIStyle>>> m_CustomStyles;
    rt::Ref<GUISkinSettings> settings;
    // Keys are the names upper-cased: lookups ignore case.
    rt::Ref<sys::Dictionary<rt::Ref<rt::String>, rt::Ref<GUIStyle>>> styleTable;

    void ctor();
    rt::Ref<Font> get_font() { return font; }
    void set_font(rt::Ref<Font> value);
    rt::Ref<GUIStyle>& Slot(int slot);
    rt::Ref<GUIStyle> GetSlot(int slot) { return Slot(slot); }
    void SetSlot(int slot, rt::Ref<GUIStyle> value);
    rt::Ref<GUIStyle> get_box() { return m_box; }
    rt::Ref<GUIStyle> get_button() { return m_button; }
    rt::Ref<GUIStyle> get_label() { return m_label; }
    rt::Ref<GUIStyle> get_window() { return m_window; }
    rt::Ref<rt::Array<rt::Ref<GUIStyle>>> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(rt::Ref<rt::Array<rt::Ref<GUIStyle>>> value);
    rt::Ref<GUISkinSettings> get_settings() { return settings; }

    // The message the engine sends when the skin is enabled or loaded.
    void OnEnable() { Refresh(); }
    void Refresh();
    void RebuildStyleTable();
    rt::Ref<GUIStyle> LookupStyle(rt::Ref<rt::String> name);
    rt::Ref<GUIStyle> StyleByName(rt::Ref<rt::String> name);
    // Every style of the table (built first when missing).
    rt::Ref<sys::List<rt::Ref<GUIStyle>>> Styles();
    void Activate();

    static rt::Ref<GUIStyle> get_fallbackStyle();
    static inline rt::Ref<GUIStyle> fallbackStyle;
    static inline rt::Ref<SkinActivated> onActivate;
    static inline rt::Ref<GUISkin> activeSkin;
};

// ---- [GUIUtility, GUI, GUILayout] ----
class ExitGUIException : public sys::Exception
{
    OLX_CLASS(ExitGUIException, sys::Exception)
};

class GUIUtility : public rt::Object
{
    OLX_CLASS(GUIUtility, rt::Object)
public:
    static inline int32_t skinMode;
    static inline int32_t ownerID;

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(rt::Ref<sys::Exception> exception);
    static void CheckOnGUI();
    static int32_t GetControlID(int32_t hint, int32_t focusType);
    static rt::Ref<GUISkin> GetDefaultSkin();
    static float get_pixelsPerPoint();
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);
    static rt::Ref<rt::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(rt::Ref<rt::String> value);
    static int32_t Internal_GetGUIDepth();
    static void Internal_ExitGUI();
    // Raises the exit-GUI exception: the frame ends without a log line.
    [[noreturn]] static void ExitGUI();
};

using WindowFunction = rt::Delegate<void(int32_t)>;

class GUI : public rt::Object
{
    OLX_CLASS(GUI, rt::Object)
public:
    static inline float s_ScrollStepSize;
    static inline int32_t s_HotTextField;
    static inline int32_t s_BoxHash, s_RepeatButtonHash, s_ToggleHash, s_ButtonGridHash, s_SliderHash, s_BeginGroupHash,
        s_ScrollviewHash;
    static inline rt::Ref<GUISkin> s_Skin;
    static void cctor();

    static rt::Ref<GUISkin> get_skin();
    static void set_skin(rt::Ref<GUISkin> value);
    static void DoSetSkin(rt::Ref<GUISkin> value);
    static bool get_changed();
    static void set_changed(bool value);
    static void Label(Rect position, rt::Ref<rt::String> text);
    static void Label(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static void Box(Rect position, rt::Ref<rt::String> text);
    static void Box(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static bool Button(Rect position, rt::Ref<rt::String> text);
    static bool Button(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static void CallWindowDelegate(rt::Ref<WindowFunction> func, int32_t id, rt::Ref<GUISkin> skin, int32_t forceRect,
                                   float width, float height, rt::Ref<GUIStyle> style);
};

class LayoutOption;

class GUILayout : public rt::Object
{
    OLX_CLASS(GUILayout, rt::Object)
public:
    using Options = rt::Ref<rt::Array<rt::Ref<LayoutOption>>>;
    static void Label(rt::Ref<rt::String> text, Options options);
    static bool Button(rt::Ref<rt::String> text, Options options);
    static void BeginHorizontal(Options options);
    static void BeginHorizontal(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, Options options);
    static void EndHorizontal();
    static rt::Ref<LayoutOption> Width(float width);
    static rt::Ref<LayoutOption> Height(float height);
};
} // namespace OlvexEngine

// The native record behind a GUI wrapper's first field (Event, GUIStyle, GUIStyleState, RectOffset);
// NullReferenceException "GetRef" for a null wrapper or record.
template <class T>
T& GUIRecordOf(rt::Object* self)
{
    void* record = self != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(self) + sizeof(void*) * 2) : nullptr;
    if (record == nullptr)
        rt::ThrowNew<sys::NullReferenceException>("GetRef");
    return *static_cast<T*>(record);
}

// The natives of the style, style-state and offset records (GUIStyleRecordCalls.cpp); the GUI's own
// natives (measuring, drawing, events, controls) are Runtime/ImmediateGUI's.
void RegisterGUIStyleRecordInternalCalls();
