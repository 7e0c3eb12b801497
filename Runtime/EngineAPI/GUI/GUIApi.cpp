/*
 * Implements the managed side of immediate-mode GUI: thin wrappers whose state lives in native
 * records reached through the s_ call slots, plus the skin, content and layout logic built on
 * them. A pass runs from GUIUtility::BeginGUI, which picks the skin and layout cache, through GUI
 * and GUILayout controls, to EndGUI, which finishes layout and clears scratch contents. Controls
 * turn text into a shared scratch GUIContent, take a GUIStyle from the current skin and act on
 * Event's current event. Much of this state is static, so one pass must end before another starts,
 * and controls check the GUI depth first.
 */
#include "Runtime/EngineAPI/GUI/GUIApi.h"

#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/GUICalls.h"
#include "Runtime/EngineAPI/GUI/GUILayoutApi.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cctype>
#include <string>

namespace OlvexEngine
{
namespace
{
rt::Ref<rt::String> Text(const char* utf8) { return rt::Ref<rt::String>(rt::NewStringUtf8(utf8)); }
rt::Ref<rt::String> Empty() { return rt::NewString(u""); }

// The key names of KeyboardEvent, row = value.
const char* const kKeyNames[49] = {
    "[0]",   "[1]",   "[2]",   "[3]",   "[4]",   "[5]",    "[6]",    "[7]",      "[8]",    "[9]",
    "[.]",   "[/]",   "[-]",   "[+]",   "[=]",   "[equals]", "[enter]", "up",     "down",   "left",
    "right", "insert", "home", "end",   "page up", "page down", "pgdown", "pgup", "backspace", "delete",
    "tab",   "f1",    "f2",    "f3",    "f4",    "f5",     "f6",     "f7",       "f8",     "f9",
    "f10",   "f11",   "f12",   "f13",   "f14",   "f15",    "[esc]",  "return",   "space",
};

// KeyCode names the parser accepts beyond the table (lower case).
struct NamedKey
{
    const char* name;
    int32_t code;
};
// Consulted only after the 49-row table has missed, so a name in both, such as "tab", is handled
// by its table row. A match here sets the key code alone: "escape" gives 27 and leaves the
// character and the modifiers as they were.
const NamedKey kKeyCodeNames[] = {{"none", 0}, {"backspace", 8}, {"tab", 9}, {"return", 13}, {"escape", 27},
                                  {"space", 32}, {"delete", 127}, {"uparrow", 273}, {"downarrow", 274},
                                  {"rightarrow", 275}, {"leftarrow", 276}, {"home", 278}, {"end", 279}};
} // namespace

// ============================================================ [Event]

namespace
{
// Expands the GUI call table into the s_ slots that the wrappers below call through, kept local to
// this source file.
OLVEX_GUI_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

void Event::ctor()
{
    s_EventInit(this);
    // Set after the native call returns, so Finalize releases the record only if one was really
    // made.
    ownsRecord = true;
}

void Event::ctor(rt::Ref<Event> other)
{
    if (!other)
        rt::ThrowNew<sys::ArgumentException>("Event to copy from is null.");
    s_EventInitCopy(this, other.get());
    ownsRecord = true;
}

// Wraps a record that belongs to someone else: ownsRecord is not set, so Finalize will not clean
// the record up.
void Event::ctor(void* ptr) { s_EventInitPtr(this, ptr); }

void Event::Finalize()
{
    FinalizeReleasing(
        [this] {
            if (ownsRecord)
                s_EventCleanup(this);
        },
        [this] { rt::Object::Finalize(); });
}

int32_t Event::get_rawType() { return s_GetRawType(this); }
int32_t Event::get_type() { return s_GetType(this); }
void Event::set_type(int32_t value) { s_SetType(this, value); }
int32_t Event::GetTypeForControl(int32_t id) { return s_GetTypeForControl(this, id); }
Vector2 Event::get_mousePosition() { return CallByRefGetter<Vector2>(s_GetMousePosition, this); }
void Event::set_mousePosition(Vector2 value) { CallByRefSetter(s_SetMousePosition, this, value); }
Vector2 Event::get_delta() { return CallByRefGetter<Vector2>(s_GetMouseDelta, this); }
void Event::set_delta(Vector2 value) { CallByRefSetter(s_SetMouseDelta, this, value); }
int32_t Event::get_button() { return s_GetButton(this); }
void Event::set_button(int32_t value) { s_SetButton(this, value); }
int32_t Event::get_modifiers() { return s_GetModifiers(this); }
void Event::set_modifiers(int32_t value) { s_SetModifiers(this, value); }
float Event::get_pressure() { return s_GetPressure(this); }
void Event::set_pressure(float value) { s_SetPressure(this, value); }
int32_t Event::get_clickCount() { return s_GetClickCount(this); }
void Event::set_clickCount(int32_t value) { s_SetClickCount(this, value); }
char16_t Event::get_character() { return s_GetCharacter(this); }
void Event::set_character(char16_t value) { s_SetCharacter(this, value); }
int32_t Event::get_keyCode() { return s_GetKeyCode(this); }
void Event::set_keyCode(int32_t value) { s_SetKeyCode(this, value); }
rt::Ref<rt::String> Event::get_commandName() { return s_GetCommandName(this); }
void Event::set_commandName(rt::Ref<rt::String> value)
{
    s_SetCommandName(this, value.get());
}
void Event::Use() { s_Use(this); }

// A read-modify-write through two native calls. With modifiers 5, switching bit 4 off gives 5 & ~4
// = 1; switching it on leaves 5.
void Event::SetModifier(int32_t bit, bool on) { set_modifiers(on ? (get_modifiers() | bit) : (get_modifiers() & ~bit)); }

bool Event::get_isKey()
{
    // Read once so both comparisons see the same type. Type 4 is the one KeyboardEvent gives to
    // the events it builds.
    const int32_t type = get_type();
    return type == 4 || type == 5;
}

bool Event::get_isMouse() { return get_type() < 4; }

void Event::set_current(rt::Ref<Event> value)
{
    // Clearing falls back to the master event, made here if no event made it yet: the GUI state
    // is never left without an event for the next control to read.
    if (!value)
    {
        Internal_MakeMasterEventCurrent();
        return;
    }
    // The static reference and the native pointer must change together. s_Current also keeps the
    // managed event reachable; without it the collector could finalize the event and release the
    // record the native side still points to.
    s_Current = value;
    Internal_SetNativeEvent(value->nativePtr);
}

void Event::Internal_MakeMasterEventCurrent()
{
    // One master event is made on first need and reused afterwards, so repeated clearing does not
    // allocate.
    if (!s_MasterEvent)
        s_MasterEvent = rt::New<Event>();
    s_Current = s_MasterEvent;
    Internal_SetNativeEvent(s_MasterEvent->nativePtr);
}

void Event::Internal_SetNativeEvent(void* ptr) { s_SetNativeEvent(ptr); }
bool Event::PopEvent(rt::Ref<Event> outEvent) { return s_PopEvent(outEvent.get()); }
int32_t Event::GetEventCount() { return s_GetEventCount(); }

rt::Ref<Event> Event::KeyboardEvent(rt::Ref<rt::String> key)
{
    // Parses text of the form modifiers-then-key into a new event of type 4. The result is an
    // event in every case: null or empty text returns it with no key, and an unknown name returns
    // it after logging an error.
    rt::Ref<Event> event = rt::New<Event>();
    event->set_type(4);
    if (!key || key->Length() == 0)
        return event;
    std::string text = rt::StringToUtf8(key.get());
    size_t i = 0;
    int32_t modifiers = 0;
    // Only leading marks count; the first other character ends the prefix. "^&f1" gives modifiers
    // 2 | 4 = 6 and leaves "f1" as the name. Repeating a mark changes nothing, since the bits are
    // ORed.
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '#')
            modifiers |= 1;
        else if (c == '^')
            modifiers |= 2;
        else if (c == '&')
            modifiers |= 4;
        else if (c == '%')
            modifiers |= 8;
        else
            break;
    }
    // Must come before the key is resolved, because setKey reads the modifiers back in order to
    // add or remove bit 64.
    event->set_modifiers(modifiers);
    std::string name = text.substr(i);
    // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
    // of non-ASCII UTF-8 text would be where char is signed.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Built on first use and kept in a static. The stored value is the row number, and the range
    // tests below depend on it, so inserting or moving a name in kKeyNames means adjusting those
    // tests and the count 49.
    if (!s_KeyNames)
    {
        s_KeyNames = rt::New<sys::Dictionary<rt::Ref<rt::String>, int32_t>>(49);
        for (int32_t row = 0; row < 49; ++row)
            s_KeyNames->set_Item(Text(kKeyNames[row]), row);
    }
    int32_t row = -1;
    // functionKey is a three-way switch for modifier bit 64: positive sets it, negative clears it,
    // zero leaves it alone. Bits parsed from the prefix survive, so "^up" ends with 2 | 64 = 66.
    const auto setKey = [&](char16_t character, int32_t code, int functionKey) {
        event->set_character(character);
        event->set_keyCode(code);
        if (functionKey > 0)
            event->set_modifiers(event->get_modifiers() | 64);
        else if (functionKey < 0)
            event->set_modifiers(event->get_modifiers() & ~64);
    };
    if (s_KeyNames->TryGetValue(Text(name.c_str()), row))
    {
        // Row ranges replace a case per name. "[7]" is row 7, giving character '7' and code 256 +
        // 7 = 263; "left" is row 19, giving element 2 of the arrow codes, 276; "f5" is row 35,
        // giving 282 + (35 - 31) = 286 with bit 64 set.
        if (row <= 9)
            setKey(static_cast<char16_t>(u'0' + row), 256 + row, 0);
        else if (row <= 13)
        {
            const char16_t characters[] = {u'.', u'/', u'-', u'+'};
            // A list and not a sum, because the codes skip 268. "[-]" is row 12, so index 2 gives
            // '-' and 269.
            const int32_t codes[] = {266, 267, 269, 270};
            setKey(characters[row - 10], codes[row - 10], 0);
        }
        else if (row <= 15)
            setKey(u'=', 272, 0);
        else if (row == 16)
            setKey(10, 271, 0);
        else if (row <= 20)
            setKey(0, (const int32_t[]){273, 274, 276, 275}[row - 17], 1);
        else if (row <= 23)
            setKey(0, 277 + (row - 21), 1);
        else if (row <= 27)
            setKey(0, row == 24 || row == 27 ? 281 : 280, 1);
        else if (row <= 29)
            setKey(0, row == 28 ? 8 : 127, 1);
        else if (row == 30)
            setKey(0, 9, 0);
        else if (row <= 45)
            setKey(0, 282 + (row - 31), 1);
        else if (row == 46)
            setKey(0, 27, 0);
        else if (row == 47)
            setKey(10, 13, -1);
        else
            setKey(u' ', 32, -1);
        return event;
    }
    // The length is counted in UTF-8 bytes, so this covers single ASCII characters; a non-ASCII
    // letter takes two or more bytes and falls through to the name list.
    if (name.size() == 1)
    {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(name[0]));
        // With a modifier held the event carries no character, only a key code: "a" gives
        // character 97 and code 97, while "^a" gives character 0, code 97 and modifiers 2.
        event->set_character(modifiers != 0 ? 0 : c);
        event->set_keyCode(c);
        return event;
    }
    for (const NamedKey& known : kKeyCodeNames)
        if (name == known.name)
        {
            event->set_keyCode(known.code);
            return event;
        }
    // Reached also when the text holds nothing but marks, such as "#", since the remaining name is
    // then empty. The returned event keeps its type and the parsed modifiers.
    Debug::LogError(rt::Ref<rt::Object>(Text(("Unable to find key name that matches '" + name + "'").c_str()).get()));
    return event;
}

int32_t Event::GetHashCode()
{
    int32_t h = 1;
    if (get_isKey())
        h = get_keyCode();
    if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        h = static_cast<int32_t>(std::hash<float>()(p.x) ^ (std::hash<float>()(p.y) << 2));
    }
    // Multiplication binds tighter than the OR. A key event with code 13 and modifiers 2 gives 13
    // * 37 = 481, then 481 | 2 = 483. An event that is neither key nor mouse starts from 1, so it
    // gives 37 | modifiers.
    return h * 37 | get_modifiers();
}

bool Event::Equals(rt::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (other->klass_ != klass_)
        return false;
    Event* e = static_cast<Event*>(other);
    // XOR leaves the bits that differ, and masking out 32 ignores that one: modifiers 2 and 34
    // differ by 32 alone and count as equal.
    if (get_type() != e->get_type() || ((get_modifiers() ^ e->get_modifiers()) & ~32) != 0)
        return false;
    if (get_isKey())
        return get_keyCode() == e->get_keyCode();
    if (get_isMouse())
    {
        const Vector2 a = get_mousePosition(), b = e->get_mousePosition();
        const float dx = a.x - b.x, dy = a.y - b.y;
        // Compares the squared distance, which saves a square root; the limit corresponds to about
        // 0.00001 units. Positions are thus equal when practically identical, not merely close.
        return dx * dx + dy * dy < 9.9999994e-11f;
    }
    // Two distinct events that are neither key nor mouse are unequal even if their type and
    // modifiers agree; only the identity test above makes such an event equal to itself.
    return false;
}

rt::String* Event::ToString()
{
    const std::string type = std::to_string(get_type());
    std::string text;
    // Type, character and key code are printed as numbers. The int cast matters for the character,
    // which would otherwise not read as an explicit code.
    if (get_isKey())
        text = "Event:" + type + "   Character:" + std::to_string(int(get_character())) +
               "   Modifiers:" + std::to_string(get_modifiers()) + "   KeyCode:" + std::to_string(get_keyCode());
    else if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        text = "Event: " + type + "   Position: (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
               ") Modifiers: " + std::to_string(get_modifiers());
    }
    else if (get_type() == 13 || get_type() == 14)
        text = "Event: " + type + "  \"" + rt::StringToUtf8(get_commandName().get()) + "\"";
    else
        text = "Event: " + type;
    return rt::NewStringUtf8(text.c_str());
}

// ============================================================ [GUIContent]

void GUIContent::ctor()
{
    text = Empty();
    tooltip = Empty();
}

void GUIContent::ctor(rt::Ref<rt::String> value)
{
    // Runs first so that the tooltip is an empty string and not null; the text is then replaced by
    // the given value, which may itself be null.
    ctor();
    text = value;
}

void GUIContent::ctor(rt::Ref<GUIContent> other)
{
    // Copies references only: both contents share the same image object afterwards, but assigning
    // a new text to one does not affect the other.
    text = other->text;
    image = other->image;
    tooltip = other->tooltip;
}

rt::Ref<GUIContent> GUIContent::get_none()
{
    // One instance shared by all callers, so writing to it would show up wherever the blank
    // content is used.
    if (!s_None)
        s_None = rt::New<GUIContent>(Empty());
    return s_None;
}

// Returns the same object each time, which spares an allocation per control but limits its life:
// the next call overwrites the text. Use the content before making another, and copy it if it has
// to be kept. The tooltip is cleared so that an earlier one cannot carry over.
rt::Ref<GUIContent> GUIContent::ScratchText(rt::Ref<rt::String> value)
{
    if (!s_Text)
        s_Text = rt::New<GUIContent>();
    s_Text->text = value;
    s_Text->tooltip = Empty();
    return s_Text;
}

void GUIContent::ResetScratch()
{
    if (!s_Text)
        s_Text = rt::New<GUIContent>();
    if (!s_Image)
        s_Image = rt::New<GUIContent>();
    if (!s_TextImage)
        s_TextImage = rt::New<GUIContent>();
    // EndGUI calls this so that the static scratch objects do not hold the last text or texture of
    // a pass and keep them from being collected.
    s_Text->text = nullptr;
    s_Text->tooltip = Empty();
    s_Image->image = nullptr;
    s_Image->tooltip = Empty();
    s_TextImage->text = nullptr;
    s_TextImage->image = nullptr;
}

// ============================================================ [RectOffset, GUIStyleState]


void RectOffset::ctor() { s_OffsetInit(this); }

void RectOffset::ctor(rt::Ref<GUIStyle> source, void* address)
{
    // This form is a view into a record inside the style. The reference does two jobs: it keeps
    // the style, and with it the memory behind the address, reachable, and it tells Finalize that
    // the memory is not this object's to free.
    sourceStyle = source;
    nativePtr = address;
}

void RectOffset::Finalize()
{
    FinalizeReleasing(
        [this] {
            // No source style means the plain constructor made the record, so it is released here.
            // For a view the style's own cleanup is responsible; releasing here as well would free
            // memory inside a live style.
            if (!sourceStyle)
                s_OffsetCleanup(this);
        },
        [this] { rt::Object::Finalize(); });
}

int32_t RectOffset::get_left() { return s_OffsetGetLeft(this); }
void RectOffset::set_left(int32_t v) { s_OffsetSetLeft(this, v); }
int32_t RectOffset::get_right() { return s_OffsetGetRight(this); }
void RectOffset::set_right(int32_t v) { s_OffsetSetRight(this, v); }
int32_t RectOffset::get_top() { return s_OffsetGetTop(this); }
void RectOffset::set_top(int32_t v) { s_OffsetSetTop(this, v); }
int32_t RectOffset::get_bottom() { return s_OffsetGetBottom(this); }
void RectOffset::set_bottom(int32_t v) { s_OffsetSetBottom(this, v); }
int32_t RectOffset::get_horizontal() { return s_OffsetHorizontal(this); }
int32_t RectOffset::get_vertical() { return s_OffsetVertical(this); }

rt::String* RectOffset::ToString()
{
    const std::string text = "RectOffset (l:" + std::to_string(get_left()) + " r:" + std::to_string(get_right()) +
                             " t:" + std::to_string(get_top()) + " b:" + std::to_string(get_bottom()) + ")";
    return rt::NewStringUtf8(text.c_str());
}

void GUIStyleState::ctor() { s_StateInit(this); }

void GUIStyleState::ctor(rt::Ref<GUIStyle> source, void* address)
{
    sourceStyle = source;
    nativePtr = address;
    // Must follow the assignment of nativePtr, because the native receives only this object and
    // has to find the record through it. The texture is then held in a managed field.
    background = s_StateBackground(this);
}

void GUIStyleState::Finalize()
{
    FinalizeReleasing(
        [this] {
            if (!sourceStyle)
                s_StateCleanup(this);
        },
        [this] { rt::Object::Finalize(); });
}

void GUIStyleState::set_textColor(Color value) { CallByRefSetter(s_StateSetTextColor, this, value); }

Color GUIStyleState::get_textColor()
{
    // This getter reads the native struct directly and not through a call slot, so it has to check
    // the pointer itself. The leading :: in the cast below selects the native GUIStyleState, not
    // the managed class of the same name.
    if (nativePtr == nullptr)
        rt::ThrowNew<sys::NullReferenceException>("GetRef");
    const ColorRGBA c = static_cast<::GUIStyleState*>(nativePtr)->m_TextColor;
    return Color(c.r, c.g, c.b, c.a);
}

// ============================================================ [GUIStyle]

void GUIStyle::ctor() { s_StyleInit(this); }

void GUIStyle::Finalize()
{
    // No ownership test as in RectOffset or GUIStyleState: the one constructor defined here makes
    // its own record, so a style releases what it made.
    FinalizeReleasing([this] { s_StyleCleanup(this); }, [this] { rt::Object::Finalize(); });
}

rt::Ref<GUIStyle> GUIStyle::get_emptyStyle()
{
    // Shared and compared by identity: GUILayout::BeginHorizontal takes this very object to mean
    // that no style was asked for.
    if (!emptyStyle)
        emptyStyle = rt::New<GUIStyle>();
    return emptyStyle;
}

rt::Ref<GUIStyleState> GUIStyle::get_normal()
{
    // Made on first use and cached, so repeated reads return the same view of state 0 and edits
    // through it reach the style's own record. Margin and padding work the same way with offset
    // indexes 1 and 2.
    if (!normal)
        normal = rt::New<GUIStyleState>(rt::Ref<GUIStyle>(this), s_StyleStatePtr(this, 0));
    return normal;
}

rt::Ref<RectOffset> GUIStyle::get_margin()
{
    if (!margin)
        margin = rt::New<RectOffset>(rt::Ref<GUIStyle>(this), s_StyleOffsetPtr(this, 1));
    return margin;
}

rt::Ref<RectOffset> GUIStyle::get_padding()
{
    if (!padding)
        padding = rt::New<RectOffset>(rt::Ref<GUIStyle>(this), s_StyleOffsetPtr(this, 2));
    return padding;
}

rt::Ref<rt::String> GUIStyle::get_name() { return s_StyleGetName(this); }
void GUIStyle::set_name(rt::Ref<rt::String> value) { s_StyleSetName(this, value.get()); }
float GUIStyle::get_fixedWidth() { return s_StyleFixedWidth(this); }
float GUIStyle::get_fixedHeight() { return s_StyleFixedHeight(this); }
bool GUIStyle::get_wordWrap() { return s_StyleWordWrap(this); }
int32_t GUIStyle::get_imagePosition() { return s_StyleImagePosition(this); }
bool GUIStyle::get_stretchWidth() { return s_StyleGetStretchWidth(this); }
void GUIStyle::set_stretchWidth(bool value) { s_StyleSetStretchWidth(this, value); }
bool GUIStyle::get_stretchHeight() { return s_StyleGetStretchHeight(this); }
void GUIStyle::set_stretchHeight(bool value) { s_StyleSetStretchHeight(this, value); }

bool GUIStyle::get_HeightVariesWithWidth()
{
    // A fixed height rules out any dependence on width, as does text that does not wrap. Example:
    // fixedHeight 20 gives false whatever the other two say; fixedHeight 0 with wrapping gives
    // true unless the image position is 2.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
}

Vector2 GUIStyle::CalcSize(rt::Ref<GUIContent> content)
{
    Vector2 size(0, 0);
    s_StyleCalcSize(nativePtr, content.get(), &size);
    return size;
}

float GUIStyle::CalcHeight(rt::Ref<GUIContent> content, float width)
{
    return s_StyleCalcHeight(nativePtr, content.get(), width);
}

void GUIStyle::CalcMinMaxWidth(rt::Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    s_StyleCalcMinMax(nativePtr, content.get(), &minWidth, &maxWidth);
}

void GUIStyle::Draw(Rect position, rt::Ref<GUIContent> content, int32_t controlID, bool on)
{
    // Logged instead of thrown, so one bad control does not end the whole GUI pass.
    if (!content)
    {
        Debug::LogError(rt::Ref<rt::Object>(Text("GUIStyle.Draw: the content is null; nothing was drawn.").get()));
        return;
    }
    s_StyleDraw(nativePtr, &position, content.get(), controlID, on);
}

void GUIStyle::SetDefaultFont(rt::Ref<Font> font) { s_StyleSetDefaultFont(font.get()); }

rt::String* GUIStyle::ToString()
{
    return rt::NewStringUtf8(("GUIStyle '" + rt::StringToUtf8(get_name().get()) + "'").c_str());
}

// ============================================================ [GUISkin]

const char* const GUISkin::kBuiltinStyleNames[kBuiltinStyleCount] = {
    "box", "button", "toggle", "label", "textfield", "textarea", "window", "horizontalslider",
    "horizontalsliderthumb", "verticalslider", "verticalsliderthumb", "horizontalscrollbar",
    "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton",
    "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton", "verticalscrollbardownbutton",
    "scrollview"};

void GUISkinSettings::ctor()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color(1, 1, 1, 1);
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
}

void GUISkin::ctor()
{
    // RebuildStyleTable tolerates the fresh custom-style array made below, whose single entry is
    // null, by skipping null entries.
    settings = rt::New<GUISkinSettings>();
    ScriptableObject::ctor();
    m_CustomStyles = rt::NewArray<rt::Ref<GUIStyle>>(1);
}

// Slots count from 1, and the order of this list must match kBuiltinStyleNames: slot 4 is m_label
// here and "label" at index 3 there. 0 and 21 both throw. It returns a reference, so callers can
// assign through it.
rt::Ref<GUIStyle>& GUISkin::Slot(int slot)
{
    rt::Ref<GUIStyle>* slots[kBuiltinStyleCount] = {
        &m_box, &m_button, &m_toggle, &m_label, &m_textField, &m_textArea, &m_window, &m_horizontalSlider,
        &m_horizontalSliderThumb, &m_verticalSlider, &m_verticalSliderThumb, &m_horizontalScrollbar,
        &m_horizontalScrollbarThumb, &m_horizontalScrollbarLeftButton, &m_horizontalScrollbarRightButton,
        &m_verticalScrollbar, &m_verticalScrollbarThumb, &m_verticalScrollbarUpButton, &m_verticalScrollbarDownButton,
        &m_ScrollView};
    if (slot < 1 || slot > kBuiltinStyleCount)
        rt::ThrowNew<sys::IndexOutOfRangeException>("slot");
    return *slots[slot - 1];
}

void GUISkin::SetSlot(int slot, rt::Ref<GUIStyle> value)
{
    // Assigning null does not leave the slot empty: the rebuild started by Refresh puts a new
    // GUIStyle there.
    Slot(slot) = value;
    Refresh();
}

void GUISkin::set_font(rt::Ref<Font> value)
{
    // The default font is global to all styles, so it is changed only when this skin is the active
    // one. Other skins just store the font, and Activate hands it over later.
    if (activeSkin && OlvexEngine::Object::op_Equality(activeSkin.get(), this))
        GUIStyle::SetDefaultFont(value);
    font = value;
    Refresh();
}

void GUISkin::set_customStyles(rt::Ref<rt::Array<rt::Ref<GUIStyle>>> value)
{
    m_CustomStyles = value;
    Refresh();
}

void GUISkin::Refresh()
{
    // A null array is reported but does not stop the rebuild, which then registers the built-in
    // styles alone.
    if (!m_CustomStyles)
        Debug::Log(rt::Ref<rt::Object>(Text("The skin has no custom styles array.").get()));
    RebuildStyleTable();
}

namespace
{
rt::Ref<rt::String> TableKey(rt::Ref<rt::String> name)
{
    // Makes lookups ignore case for a to z, so "TextField" and "textfield" share the key
    // "TEXTFIELD". Other letters keep their case. A null name becomes the empty key instead of
    // failing.
    std::u16string units(name ? name->View() : std::u16string_view());
    for (char16_t& c : units)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return rt::NewString(units);
}
} // namespace

void GUISkin::RebuildStyleTable()
{
    // Fills empty slots first, since the loop below calls set_name on each slot and would fail on
    // a null one.
    for (int slot = 1; slot <= kBuiltinStyleCount; ++slot)
        if (!Slot(slot))
            Slot(slot) = rt::New<GUIStyle>();
    // Starts from a new table and not the old one, so custom styles that were removed or renamed
    // leave no stale keys.
    styleTable = rt::New<sys::Dictionary<rt::Ref<rt::String>, rt::Ref<GUIStyle>>>();
    // The order in which slots enter the table: window (7) comes right after label (4), before the
    // text field (5) and text area (6). It has to list each slot from 1 to 20 once, or a built-in
    // style would be missing from lookups.
    static const int kOrder[kBuiltinStyleCount] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (int slot : kOrder)
    {
        rt::Ref<rt::String> name = Text(kBuiltinStyleNames[slot - 1]);
        styleTable->set_Item(TableKey(name), Slot(slot));
        // Renames the style to its built-in name, overwriting whatever name an assigned style had.
        Slot(slot)->set_name(name);
    }
    // Custom styles go in last and set_Item replaces, so a custom style named "Button" wins over
    // the built-in one in lookups by name. Among customs with the same key, the later one wins.
    if (m_CustomStyles)
        for (int32_t i = 0; i < m_CustomStyles->Length(); ++i)
            if (rt::Ref<GUIStyle> custom = (*m_CustomStyles)[i])
                styleTable->set_Item(TableKey(custom->get_name()), custom);
    // The fallback is one static style for all skins. Its red text makes a control whose style was
    // not found stand out on screen.
    get_fallbackStyle()->set_stretchHeight(true);
    get_fallbackStyle()->get_normal()->set_textColor(Color(1, 0, 0, 1));
}

rt::Ref<GUIStyle> GUISkin::LookupStyle(rt::Ref<rt::String> name)
{
    // op_Equality also covers a skin whose engine object is destroyed while the managed one still
    // exists, which a plain pointer test would miss.
    if (OlvexEngine::Object::op_Equality(this, nullptr))
    {
        Debug::LogError(rt::Ref<rt::Object>(Text("GUISkin is null or destroyed: no style can be looked up.").get()));
        return nullptr;
    }
    if (!styleTable)
        RebuildStyleTable();
    rt::Ref<GUIStyle> style;
    // On a miss style stays null, and null is returned without a log; StyleByName adds the warning
    // and the fallback.
    styleTable->TryGetValue(TableKey(name), style);
    return style;
}

rt::Ref<GUIStyle> GUISkin::StyleByName(rt::Ref<rt::String> name)
{
    if (rt::Ref<GUIStyle> style = LookupStyle(name))
        return style;
    // The current event's type goes into the warning, because the same control code runs once per
    // event; "none" means that no event was current.
    const std::string type = Event::get_current() ? std::to_string(Event::get_current()->get_type()) : "none";
    const std::string text = "Unable to find style '" + rt::StringToUtf8(name.get()) + "' in skin '" +
                             rt::StringToUtf8(get_name().get()) + "' " + type;
    Debug::LogWarning(rt::Ref<rt::Object>(Text(text.c_str()).get()));
    return get_fallbackStyle();
}

rt::Ref<sys::List<rt::Ref<GUIStyle>>> GUISkin::Styles()
{
    if (!styleTable)
        RebuildStyleTable();
    return styleTable->get_Values();
}

void GUISkin::Activate()
{
    // Set before the callback runs, so listeners that read the active skin see the new one.
    activeSkin = this;
    GUIStyle::SetDefaultFont(font);
    if (onActivate)
        onActivate->Invoke();
}

rt::Ref<GUIStyle> GUISkin::get_fallbackStyle()
{
    if (!fallbackStyle)
        fallbackStyle = rt::New<GUIStyle>();
    return fallbackStyle;
}

// ============================================================ [GUIUtility]

void GUIUtility::BeginGUI(int32_t mode, int32_t instanceID, int32_t useGUILayout)
{
    // Has to be stored before DoSetSkin below, because GetDefaultSkin reads skinMode to choose the
    // skin.
    skinMode = mode;
    ownerID = instanceID;
    GUI::s_Skin = nullptr;
    // Null asks for the default skin. DoSetSkin is used and not set_skin, whose CheckOnGUI would
    // throw if the GUI depth were still zero.
    GUI::DoSetSkin(nullptr);
    if (useGUILayout != 0)
    {
        // The owner's cache is selected first, so StartLayout works on the entries of this
        // instance. Callers that pass 0 skip both steps.
        GUILayoutUtility::SelectCache(instanceID, false);
        GUILayoutUtility::StartLayout(instanceID);
    }
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        // Layout is finished only on event type 8, the same type on which CallWindowDelegate opens
        // and closes a window's layout. Types of layout other than 1 and 2 finish nothing.
        if (layoutType != 0 && Event::get_current() && Event::get_current()->get_type() == 8)
        {
            if (layoutType == 1)
                GUILayoutUtility::FinishLayout();
            else if (layoutType == 2)
                GUILayoutUtility::FinishFullScreenLayout();
        }
        // A window drawn during the pass may have selected its own cache, and CallWindowDelegate
        // does not switch back, so the owner's is selected again here.
        GUILayoutUtility::SelectCache(ownerID, false);
        GUIContent::ResetScratch();
    }
    catch (...)
    {
        // Stands in for a finally block: Internal_ExitGUI runs once on either path, and the
        // exception still reaches the caller.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool GUIUtility::EndGUIFromException(rt::Ref<sys::Exception> exception)
{
    if (!exception)
        return false;
    const rt::ClassRecord* exit = rt::ClassOf<ExitGUIException>();
    // Accepts the exit exception itself or one wrapped a single level deep, as happens when a call
    // through reflection wraps what it threw. Deeper nesting and derived classes do not match.
    // True tells the caller that the exception was just an early exit from the GUI; false leaves
    // it to be handled as an error.
    if (exception->klass_ != exit && !(exception->get_InnerException() && exception->get_InnerException()->klass_ == exit))
        return false;
    Internal_ExitGUI();
    return true;
}

void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        rt::ThrowNew<sys::ArgumentException>("You can only call GUI functions from inside OnGUI.");
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focusType)
{
    return s_UtilityControlID(hint, focusType);
}

rt::Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    return rt::Ref<GUISkin>(rt::CastObject<GUISkin>(s_DefaultSkin(skinMode)));
}
float GUIUtility::get_pixelsPerPoint() { return s_PixelsPerPoint(); }
int32_t GUIUtility::get_hotControl() { return s_GetHotControl(); }
void GUIUtility::set_hotControl(int32_t value) { s_SetHotControl(value); }
int32_t GUIUtility::get_keyboardControl() { return s_GetKeyboardControl(); }
void GUIUtility::set_keyboardControl(int32_t value) { s_SetKeyboardControl(value); }
rt::Ref<rt::String> GUIUtility::get_systemCopyBuffer() { return s_GetCopyBuffer(); }
void GUIUtility::set_systemCopyBuffer(rt::Ref<rt::String> value) { s_SetCopyBuffer(value.get()); }
int32_t GUIUtility::Internal_GetGUIDepth() { return s_GUIDepth(); }
void GUIUtility::Internal_ExitGUI() { s_ExitGUI(); }
// Does not return: the exception unwinds the script's GUI code, and EndGUIFromException later
// recognises it by its class.
void GUIUtility::ExitGUI() { rt::ThrowNew<ExitGUIException>("ExitGUI"); }

// ============================================================ [GUI]

void GUI::cctor()
{
    s_ScrollStepSize = 10.0f;
    s_HotTextField = -1;
    const auto hash = [](const char* name) { return Text(name)->GetHashCode(); };
    // Hashes of fixed names serve as hints for GetControlID, so each kind of control asks with a
    // hint of its own.
    s_BoxHash = hash("Box");
    s_RepeatButtonHash = hash("repeatButton");
    s_ToggleHash = hash("Toggle");
    s_ButtonGridHash = hash("ButtonGrid");
    s_SliderHash = hash("Slider");
    s_BeginGroupHash = hash("BeginGroup");
    s_ScrollviewHash = hash("scrollView");
}

rt::Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return s_Skin;
}

void GUI::set_skin(rt::Ref<GUISkin> value)
{
    GUIUtility::CheckOnGUI();
    DoSetSkin(value);
}

void GUI::DoSetSkin(rt::Ref<GUISkin> value)
{
    // Covers both a null reference and a destroyed skin. The default may be null too, in which
    // case s_Skin stays null and the text overloads of Label, Box and Button use the empty style.
    if (!value || OlvexEngine::Object::op_Equality(value.get(), nullptr))
        value = GUIUtility::GetDefaultSkin();
    s_Skin = value;
    if (value)
        value->Activate();
}

void GUI::set_changed(bool value) { s_GUISetChanged(value); }

bool GUI::get_changed() { return s_GetChanged(); }

void GUI::Label(Rect position, rt::Ref<rt::String> text)
{
    GUIUtility::CheckOnGUI();
    Label(position, GUIContent::ScratchText(text), s_Skin ? s_Skin->get_label() : GUIStyle::get_emptyStyle());
}

void GUI::Label(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    s_GUIDoLabel(&position, content.get(), style->nativePtr);
}

void GUI::Box(Rect position, rt::Ref<rt::String> text)
{
    GUIUtility::CheckOnGUI();
    Box(position, GUIContent::ScratchText(text), s_Skin ? s_Skin->get_box() : GUIStyle::get_emptyStyle());
}

void GUI::Box(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    rt::EnsureStaticConstructor(rt::ClassOf<GUI>()); // the box hash
    // The ID is taken on every event, not just when drawing. Control IDs depend on the sequence of
    // requests, so skipping one on some events would shift the IDs of the controls after it.
    const int32_t id = GUIUtility::GetControlID(s_BoxHash, 2);
    if (Event::get_current() && Event::get_current()->get_type() == 7)
        style->Draw(position, content, id, false);
}

bool GUI::Button(Rect position, rt::Ref<rt::String> text)
{
    GUIUtility::CheckOnGUI();
    return Button(position, GUIContent::ScratchText(text), s_Skin ? s_Skin->get_button() : GUIStyle::get_emptyStyle());
}

bool GUI::Button(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return s_GUIDoButton(&position, content.get(), style->nativePtr);
}

void GUI::CallWindowDelegate(rt::Ref<WindowFunction> func, int32_t id, rt::Ref<GUISkin> skin, int32_t forceRect,
                             float width, float height, rt::Ref<GUIStyle> style)
{
    GUILayoutUtility::SelectCache(id, true);
    rt::Ref<GUISkin> previous = s_Skin;
    // Decided once, before the window function runs. That code may use the event and so change its
    // type, and asking again afterwards could leave a layout open or close one that was not
    // started.
    const bool layout = Event::get_current() && Event::get_current()->get_type() == 8;
    if (layout)
    {
        LayoutOptions options;
        // Forcing turns the window's size into layout options: 200 by 100 becomes Width(200) and
        // Height(100). Otherwise options stays null and the layout is free to choose.
        if (forceRect != 0)
        {
            options = rt::NewArray<rt::Ref<LayoutOption>>(2);
            (*options)[0] = GUILayout::Width(width);
            (*options)[1] = GUILayout::Height(height);
        }
        GUILayoutUtility::StartWindowLayout(id, style, options);
    }
    DoSetSkin(skin);
    if (func)
        func->Invoke(id);
    if (layout)
        GUILayoutUtility::FinishLayout();
    // Puts back the skin of the surrounding GUI, since the window function may have changed it.
    // Going through DoSetSkin also restores the default font and notifies the skin listeners
    // again.
    DoSetSkin(previous);
}

// ============================================================ [GUILayout]

void GUILayout::Label(rt::Ref<rt::String> text, Options options)
{
    rt::Ref<GUIContent> content = GUIContent::ScratchText(text);
    rt::Ref<GUIStyle> style = GUI::get_skin()->get_label();
    // The same scratch content serves to measure and then to draw, so nothing between the two
    // steps may call ScratchText. RequestRect is evaluated first because its result is an argument
    // of the drawing call.
    GUI::Label(GUILayoutUtility::RequestRect(content, style, options), content, style);
}

bool GUILayout::Button(rt::Ref<rt::String> text, Options options)
{
    rt::Ref<GUIContent> content = GUIContent::ScratchText(text);
    rt::Ref<GUIStyle> style = GUI::get_skin()->get_button();
    return GUI::Button(GUILayoutUtility::RequestRect(content, style, options), content, style);
}

void GUILayout::BeginHorizontal(Options options)
{
    // The blank content is kept as a fixed object so that the overload below can recognise it by
    // identity.
    if (!GUIContent::emptyContent)
        GUIContent::emptyContent = rt::New<GUIContent>();
    BeginHorizontal(GUIContent::emptyContent, GUIStyle::get_emptyStyle(), options);
}

void GUILayout::BeginHorizontal(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, Options options)
{
    // Each group opened here must be closed by EndHorizontal, or later controls would land inside
    // it.
    rt::Ref<LayoutGroup> group = GUILayoutUtility::OpenGroup(style, options, rt::ClassOf<LayoutGroup>());
    group->isVertical = false;
    // Draws a background only if the caller supplied a style or a content. The test compares
    // pointers, so another content that merely happens to be blank still draws the box.
    if (style.get() != GUIStyle::get_emptyStyle().get() || content.get() != GUIContent::emptyContent.get())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndHorizontal() { GUILayoutUtility::CloseGroup(); }

rt::Ref<LayoutOption> GUILayout::Width(float width)
{
    // The value is boxed because LayoutOption takes any kind of value as an object; width and
    // height differ just in the option kind.
    return rt::New<LayoutOption>(int32_t(kOptionFixedWidth), rt::Ref<rt::Object>(rt::BoxValue(width)));
}

rt::Ref<LayoutOption> GUILayout::Height(float height)
{
    return rt::New<LayoutOption>(int32_t(kOptionFixedHeight), rt::Ref<rt::Object>(rt::BoxValue(height)));
}
} // namespace OlvexEngine

// ============================================================ [Registration]


OLX_REGISTER_NAMED(OlvexEngine::Event, "Event", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The strings are the names seen by lookups and often differ from the C++ members: nativePtr
    // is "m_Ptr" here and in the other wrappers. Renaming a member is harmless; renaming a string
    // is not.
    c.field("m_Ptr", &OlvexEngine::Event::nativePtr, rt::Internal);
    c.field("m_OwnsRecord", &OlvexEngine::Event::ownsRecord, rt::Private);
    c.ctor(rt::overload<void()>(&OlvexEngine::Event::ctor));
    c.static_field("s_Current", &OlvexEngine::Event::s_Current, rt::Private);
    c.static_field("s_MasterEvent", &OlvexEngine::Event::s_MasterEvent, rt::Private);
    c.method("Internal_MakeMasterEventCurrent", &OlvexEngine::Event::Internal_MakeMasterEventCurrent);
    c.method("KeyboardEvent", &OlvexEngine::Event::KeyboardEvent);
    c.method("Use", &OlvexEngine::Event::Use);
    c.property("type", &OlvexEngine::Event::get_type, &OlvexEngine::Event::set_type);
    c.property("rawType", &OlvexEngine::Event::get_rawType);
    c.property("mouseRay", &OlvexEngine::Event::get_mouseRay, &OlvexEngine::Event::set_mouseRay);
}

OLX_REGISTER_NAMED(OlvexEngine::GUIContent, "GUIContent", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Text", &OlvexEngine::GUIContent::text, rt::Private);
    c.field("m_Image", &OlvexEngine::GUIContent::image, rt::Private);
    c.field("m_Tooltip", &OlvexEngine::GUIContent::tooltip, rt::Private);
    c.ctor(rt::overload<void()>(&OlvexEngine::GUIContent::ctor));
    c.property("text", &OlvexEngine::GUIContent::get_text, &OlvexEngine::GUIContent::set_text);
    c.static_field("s_Text", &OlvexEngine::GUIContent::s_Text, rt::Private);
    c.static_field("s_Image", &OlvexEngine::GUIContent::s_Image, rt::Private);
    c.static_field("s_TextImage", &OlvexEngine::GUIContent::s_TextImage, rt::Private);
    c.static_field("none", &OlvexEngine::GUIContent::s_None);
}

OLX_REGISTER_NAMED(OlvexEngine::RectOffset, "RectOffset", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_Ptr", &OlvexEngine::RectOffset::nativePtr, rt::Internal);
    c.field("m_SourceStyle", &OlvexEngine::RectOffset::sourceStyle, rt::Private);
    c.ctor(rt::overload<void()>(&OlvexEngine::RectOffset::ctor));
    c.property("left", &OlvexEngine::RectOffset::get_left, &OlvexEngine::RectOffset::set_left);
    c.property("right", &OlvexEngine::RectOffset::get_right, &OlvexEngine::RectOffset::set_right);
    c.property("top", &OlvexEngine::RectOffset::get_top, &OlvexEngine::RectOffset::set_top);
    c.property("bottom", &OlvexEngine::RectOffset::get_bottom, &OlvexEngine::RectOffset::set_bottom);
}

OLX_REGISTER_NAMED(OlvexEngine::GUIStyleState, "GUIStyleState", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_Ptr", &OlvexEngine::GUIStyleState::nativePtr, rt::Internal);
    c.field("m_SourceStyle", &OlvexEngine::GUIStyleState::sourceStyle, rt::Private);
    c.field("m_Background", &OlvexEngine::GUIStyleState::background, rt::Private);
    // Only the parameterless constructor is published by name. The one that makes a view is called
    // from GUIStyle in C++.
    c.ctor(rt::overload<void()>(&OlvexEngine::GUIStyleState::ctor));
}

OLX_REGISTER_NAMED(OlvexEngine::GUIStyle, "GUIStyle", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_Ptr", &OlvexEngine::GUIStyle::nativePtr, rt::Internal);
    c.field("m_Normal", &OlvexEngine::GUIStyle::normal, rt::Private);
    c.field("m_Padding", &OlvexEngine::GUIStyle::padding, rt::Private);
    c.field("m_Margin", &OlvexEngine::GUIStyle::margin, rt::Private);
    c.ctor(&OlvexEngine::GUIStyle::ctor);
    c.static_field("s_None", &OlvexEngine::GUIStyle::emptyStyle, rt::Private);
    c.property("name", &OlvexEngine::GUIStyle::get_name, &OlvexEngine::GUIStyle::set_name);
}

OLX_REGISTER_NAMED(OlvexEngine::GUISkinSettings, "GUISkinSettings", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_DoubleClickSelectsWord", &OlvexEngine::GUISkinSettings::m_DoubleClickSelectsWord, rt::Private);
    c.field("m_TripleClickSelectsLine", &OlvexEngine::GUISkinSettings::m_TripleClickSelectsLine, rt::Private);
    c.field("m_CursorColor", &OlvexEngine::GUISkinSettings::m_CursorColor, rt::Private);
    c.field("m_CursorFlashSpeed", &OlvexEngine::GUISkinSettings::m_CursorFlashSpeed, rt::Private);
    c.field("m_SelectionColor", &OlvexEngine::GUISkinSettings::m_SelectionColor, rt::Private);
    c.ctor(&OlvexEngine::GUISkinSettings::ctor);
}

OLX_REGISTER_NAMED(OlvexEngine::GUISkin, "GUISkin", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The font, the built-in slots and the custom styles are what a stored skin keeps.
    c.field("m_Font", &OlvexEngine::GUISkin::font, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_box", &OlvexEngine::GUISkin::m_box, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_button", &OlvexEngine::GUISkin::m_button, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_toggle", &OlvexEngine::GUISkin::m_toggle, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_label", &OlvexEngine::GUISkin::m_label, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_textField", &OlvexEngine::GUISkin::m_textField, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_textArea", &OlvexEngine::GUISkin::m_textArea, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_window", &OlvexEngine::GUISkin::m_window, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_horizontalSlider", &OlvexEngine::GUISkin::m_horizontalSlider, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_horizontalSliderThumb", &OlvexEngine::GUISkin::m_horizontalSliderThumb, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_verticalSlider", &OlvexEngine::GUISkin::m_verticalSlider, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_verticalSliderThumb", &OlvexEngine::GUISkin::m_verticalSliderThumb, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_horizontalScrollbar", &OlvexEngine::GUISkin::m_horizontalScrollbar, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_horizontalScrollbarThumb", &OlvexEngine::GUISkin::m_horizontalScrollbarThumb, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_horizontalScrollbarLeftButton", &OlvexEngine::GUISkin::m_horizontalScrollbarLeftButton, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_horizontalScrollbarRightButton", &OlvexEngine::GUISkin::m_horizontalScrollbarRightButton, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_verticalScrollbar", &OlvexEngine::GUISkin::m_verticalScrollbar, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_verticalScrollbarThumb", &OlvexEngine::GUISkin::m_verticalScrollbarThumb, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_verticalScrollbarUpButton", &OlvexEngine::GUISkin::m_verticalScrollbarUpButton, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_verticalScrollbarDownButton", &OlvexEngine::GUISkin::m_verticalScrollbarDownButton, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    c.field("m_ScrollView", &OlvexEngine::GUISkin::m_ScrollView, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("m_CustomStyles", &OlvexEngine::GUISkin::m_CustomStyles, rt::Private)
        .field_attr<OlvexEngine::SerializeField>();
    // These two carry no SerializeField. The style table is derived data that RebuildStyleTable
    // can make again from the stored slots and custom styles.
    c.field("m_Settings", &OlvexEngine::GUISkin::settings, rt::Private);
    c.field("m_Styles", &OlvexEngine::GUISkin::styleTable, rt::Private);
    c.ctor(&OlvexEngine::GUISkin::ctor);
    c.method("OnEnable", &OlvexEngine::GUISkin::OnEnable);
    // The registered names differ widely from the members here: "ms_Error" is the fallback style,
    // "m_SkinChanged" the activation callback and "current" the active skin.
    c.static_field("ms_Error", &OlvexEngine::GUISkin::fallbackStyle, rt::Private);
    c.static_field("m_SkinChanged", &OlvexEngine::GUISkin::onActivate, rt::Private);
    c.static_field("current", &OlvexEngine::GUISkin::activeSkin, rt::Private);
}

OLX_REGISTER_NAMED(OlvexEngine::ExitGUIException, "ExitGUIException", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
}

OLX_REGISTER_NAMED(OlvexEngine::GUIUtility, "GUIUtility", "OlvexEngine", rt::kEngineImageName)
{
    // The entry points that frame a GUI pass, in their order of use; the third takes over when the
    // script's code has thrown.
    c.method("BeginGUI", &OlvexEngine::GUIUtility::BeginGUI);
    c.method("EndGUI", &OlvexEngine::GUIUtility::EndGUI);
    c.method("EndGUIFromException", &OlvexEngine::GUIUtility::EndGUIFromException);
    c.property("systemCopyBuffer", &OlvexEngine::GUIUtility::get_systemCopyBuffer, &OlvexEngine::GUIUtility::set_systemCopyBuffer);
}

OLX_REGISTER_NAMED(OlvexEngine::GUI, "GUI", "OlvexEngine", rt::kEngineImageName)
{
    // Ties the hash setup to the class record, which is how EnsureStaticConstructor in GUI::Box
    // finds and runs it.
    c.cctor(&OlvexEngine::GUI::cctor);
    c.static_field("s_Skin", &OlvexEngine::GUI::s_Skin, rt::Private);
    c.method("CallWindowDelegate", &OlvexEngine::GUI::CallWindowDelegate);
}

OLX_REGISTER_NAMED(OlvexEngine::GUILayout, "GUILayout", "OlvexEngine", rt::kEngineImageName) {}
