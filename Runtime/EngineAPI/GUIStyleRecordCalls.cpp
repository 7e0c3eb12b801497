/*
 * Implements the natives through which managed styles, style states and rect offsets reach their
 * engine records. Init allocates a record and stores it in the wrapper's nativePtr, the accessors
 * reach it through RecordOf, and Cleanup deletes it and clears the pointer. A style's states and
 * offsets live inside the style's own record and are handed out as plain addresses. The
 * registration function at the end ties each native to its managed name.
 */
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/GUIApi.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"

// The natives that only read and write the records behind styles, style states and offsets: they
// need nothing of the GUI itself, so programs that store styles in script fields have them without
// the GUI module.
namespace
{
using OlvexEngine::Color;

[[noreturn]] void ThrowGetRef() { rt::ThrowNew<sys::NullReferenceException>("GetRef"); }

// The one route from a managed wrapper to its record in this code. T has to be the engine type
// that the wrapper's Init allocated, since the caller alone chooses it.
template <class T>
T& RecordOf(rt::Object* self)
{
    return GUIRecordOf<T>(self);
}

// ---- GUIStyleState, RectOffset ----
void StateInit(OlvexEngine::GUIStyleState* self) { self->nativePtr = new ::GUIStyleState(); }
// Accepts a null wrapper and one without a record, and clears the pointer after the delete, so a
// second call does nothing.
void StateCleanup(OlvexEngine::GUIStyleState* self)
{
    if (self == nullptr || self->nativePtr == nullptr)
        return;
    // nativePtr is untyped, so the cast back to the type made by StateInit is what lets delete run
    // the right destructor.
    delete static_cast<::GUIStyleState*>(self->nativePtr);
    self->nativePtr = nullptr;
}
// The record stores the background as an instance ID, not a pointer, so each read resolves it
// anew: first to a managed wrapper that already exists, then through the persistent manager. The
// result is null for ID 0, without a manager, or when the manager yields no object.
OlvexEngine::Object* StateBackground(OlvexEngine::GUIStyleState* self)
{
    const InstanceID id = RecordOf<::GUIStyleState>(self).m_Background;
    if (id == 0)
        return nullptr;
    // Trying the existing wrapper first avoids asking the persistent manager for an object that
    // managed code already holds.
    if (rt::Object* wrapper = ManagedWrapperOfInstanceID(id))
        return static_cast<OlvexEngine::Object*>(wrapper);
    // The manager may find the object or create it, so reading this property can cause a load.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        if (::Object* object = manager->FindOrCreateForThreadedLoad(id))
            return static_cast<OlvexEngine::Object*>(ManagedWrapperOf(object));
    return nullptr;
}
void StateSetTextColor(OlvexEngine::GUIStyleState* self, Color* c)
{
    // The colour arrives by address and is copied component by component, so the record keeps no
    // link to the caller's value.
    RecordOf<::GUIStyleState>(self).m_TextColor = ColorRGBA(c->r, c->g, c->b, c->a);
}

// Overwrites nativePtr without looking at it, so it belongs to a wrapper that has no record yet;
// the same holds for the other two Init natives.
void OffsetInit(OlvexEngine::RectOffset* self) { self->nativePtr = new ::RectOffset(); }
void OffsetCleanup(OlvexEngine::RectOffset* self)
{
    if (self == nullptr || self->nativePtr == nullptr)
        return;
    delete static_cast<::RectOffset*>(self->nativePtr);
    self->nativePtr = nullptr;
}
::RectOffset& OffsetOf(OlvexEngine::RectOffset* self) { return RecordOf<::RectOffset>(self); }
int32_t OffsetGetLeft(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Left; }
void OffsetSetLeft(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Left = v; }
int32_t OffsetGetRight(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Right; }
void OffsetSetRight(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Right = v; }
int32_t OffsetGetTop(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Top; }
void OffsetSetTop(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Top = v; }
int32_t OffsetGetBottom(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Bottom; }
void OffsetSetBottom(OlvexEngine::RectOffset* s, int32_t v) { OffsetOf(s).m_Bottom = v; }
// Computed from the two sides on each call and not stored, so it follows every set_left and
// set_right: left 4 and right 6 give 10.
int32_t OffsetHorizontal(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Left + OffsetOf(s).m_Right; }
int32_t OffsetVertical(OlvexEngine::RectOffset* s) { return OffsetOf(s).m_Top + OffsetOf(s).m_Bottom; }

// ---- GUIStyle ----
::GUIStyle& StyleOf(OlvexEngine::GUIStyle* self) { return RecordOf<::GUIStyle>(self); }
void StyleInit(OlvexEngine::GUIStyle* self) { self->nativePtr = new ::GUIStyle(); }
// Deleting the style also ends the states and offsets inside it, so addresses from StyleStatePtr
// and StyleOffsetPtr must not be used after this.
void StyleCleanup(OlvexEngine::GUIStyle* self)
{
    if (self == nullptr || self->nativePtr == nullptr)
        return;
    delete static_cast<::GUIStyle*>(self->nativePtr);
    self->nativePtr = nullptr;
}
// The name is kept as UTF-8 and converted in both directions. Reading goes through c_str(), so the
// managed string ends at the first zero byte.
rt::String* StyleGetName(OlvexEngine::GUIStyle* self) { return ScriptApi::NewStringUtf8(StyleOf(self).m_Name.c_str()); }
void StyleSetName(OlvexEngine::GUIStyle* self, rt::String* name) { StyleOf(self).m_Name = ScriptApi::StringToUtf8(name); }
// Returns the address of a state inside the style's record, not a copy: writes through it change
// the style, and the style keeps ownership.
void* StyleStatePtr(OlvexEngine::GUIStyle* self, int32_t i) { return &StyleOf(self).m_States[i]; }
void* StyleOffsetPtr(OlvexEngine::GUIStyle* self, int32_t i)
{
    ::GUIStyle& style = StyleOf(self);
    ::RectOffset* offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    // The index order is border 0, margin 1, padding 2, overflow 3, and managed callers depend on
    // it. The mask keeps the low two bits, so any int stays within the array: 5 selects margin and
    // -1 selects overflow.
    return offsets[i & 3];
}
int32_t StyleImagePosition(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_ImagePosition; }
bool StyleWordWrap(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_WordWrap; }
float StyleFixedWidth(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_FixedWidth; }
float StyleFixedHeight(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_FixedHeight; }
bool StyleGetStretchWidth(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_StretchWidth; }
void StyleSetStretchWidth(OlvexEngine::GUIStyle* s, bool v) { StyleOf(s).m_StretchWidth = v; }
bool StyleGetStretchHeight(OlvexEngine::GUIStyle* s) { return StyleOf(s).m_StretchHeight; }
void StyleSetStretchHeight(OlvexEngine::GUIStyle* s, bool v) { StyleOf(s).m_StretchHeight = v; }
} // namespace

// Each string is the full managed type name, two colons and the method name. A native renamed here
// keeps working, but a changed string no longer names the managed method. The C++ parameter list
// has to agree with the managed declaration, with the wrapper first because these are instance
// methods.
void RegisterGUIStyleRecordInternalCalls()
{
    RegisterNative("OlvexEngine.GUIStyleState::Init", &StateInit);
    RegisterNative("OlvexEngine.GUIStyleState::Cleanup", &StateCleanup);
    RegisterNative("OlvexEngine.GUIStyleState::GetBackgroundInternal", &StateBackground);
    RegisterNative("OlvexEngine.GUIStyleState::INTERNAL_set_textColor", &StateSetTextColor);
    RegisterNative("OlvexEngine.RectOffset::Init", &OffsetInit);
    RegisterNative("OlvexEngine.RectOffset::Cleanup", &OffsetCleanup);
    RegisterNative("OlvexEngine.RectOffset::get_left", &OffsetGetLeft);
    RegisterNative("OlvexEngine.RectOffset::set_left", &OffsetSetLeft);
    RegisterNative("OlvexEngine.RectOffset::get_right", &OffsetGetRight);
    RegisterNative("OlvexEngine.RectOffset::set_right", &OffsetSetRight);
    RegisterNative("OlvexEngine.RectOffset::get_top", &OffsetGetTop);
    RegisterNative("OlvexEngine.RectOffset::set_top", &OffsetSetTop);
    RegisterNative("OlvexEngine.RectOffset::get_bottom", &OffsetGetBottom);
    RegisterNative("OlvexEngine.RectOffset::set_bottom", &OffsetSetBottom);
    RegisterNative("OlvexEngine.RectOffset::get_horizontal", &OffsetHorizontal);
    RegisterNative("OlvexEngine.RectOffset::get_vertical", &OffsetVertical);
    RegisterNative("OlvexEngine.GUIStyle::Init", &StyleInit);
    RegisterNative("OlvexEngine.GUIStyle::Cleanup", &StyleCleanup);
    RegisterNative("OlvexEngine.GUIStyle::get_name", &StyleGetName);
    RegisterNative("OlvexEngine.GUIStyle::set_name", &StyleSetName);
    RegisterNative("OlvexEngine.GUIStyle::GetStyleStatePtr", &StyleStatePtr);
    RegisterNative("OlvexEngine.GUIStyle::GetRectOffsetPtr", &StyleOffsetPtr);
    RegisterNative("OlvexEngine.GUIStyle::get_imagePosition", &StyleImagePosition);
    RegisterNative("OlvexEngine.GUIStyle::get_wordWrap", &StyleWordWrap);
    RegisterNative("OlvexEngine.GUIStyle::get_fixedWidth", &StyleFixedWidth);
    RegisterNative("OlvexEngine.GUIStyle::get_fixedHeight", &StyleFixedHeight);
    RegisterNative("OlvexEngine.GUIStyle::get_stretchWidth", &StyleGetStretchWidth);
    RegisterNative("OlvexEngine.GUIStyle::set_stretchWidth", &StyleSetStretchWidth);
    RegisterNative("OlvexEngine.GUIStyle::get_stretchHeight", &StyleGetStretchHeight);
    RegisterNative("OlvexEngine.GUIStyle::set_stretchHeight", &StyleSetStretchHeight);
}
