/*
 * Declares the types that the field tests write, read, convert, remap and describe. Most are
 * script behaviours whose members form one test case each; plain classes and a value type serve as
 * their nested data. The members are public so that tests can set and check them directly, while
 * the access the runtime sees is set where the types are registered. OldLayout and NewLayout
 * belong together: bytes written from the first are meant to be read into the second, so a change
 * to one has to be weighed against the other.
 */
#pragma once
// The script classes the field tests serialize, registered in the game assembly.

#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

namespace FieldFixtures
{
using OlvexEngine::Bounds;
using OlvexEngine::Color;
using OlvexEngine::Color32;
using OlvexEngine::LayerMask;
using OlvexEngine::Matrix4x4;
using OlvexEngine::Quaternion;
using OlvexEngine::Rect;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;
// Short forms for the runtime's reference and array, which keep the one-line fixtures below
// readable.
template <class T>
using Ref = rt::Ref<T>;
template <class T>
using Array = rt::Array<T>;
using String = rt::String;

// The three enums differ in their underlying type, two, four and one bytes wide, so each takes a
// different width in a field.
enum class ShortEnum : int16_t { A, B };
OLX_DECLARE_ENUM(ShortEnum);
enum class IntEnum : int32_t { A, B, C };
OLX_DECLARE_ENUM(IntEnum);
enum class ByteEnum : uint8_t { A, B };
OLX_DECLARE_ENUM(ByteEnum);

// A serializable class of the game assembly; its constructor leaves a mark.
class Inner : public rt::Object
{
    OLX_CLASS(Inner, rt::Object)
public:
    int32_t value;
    Ref<String> label;
    // The 42 tells an Inner whose constructor has run from one that is merely zeroed. The label is
    // not touched here.
    void ctor() { value = 42; }
};

// One class per direct-write case.
#define FIELD_FIXTURE(Name, Body)                                                                                      \
    class Name : public OlvexEngine::ScriptBehaviour                                                                    \
    {                                                                                                                  \
        OLX_CLASS(Name, OlvexEngine::ScriptBehaviour)                                                                   \
    public:                                                                                                            \
        Body                                                                                                           \
    };
// The body is a single macro argument, so it may not contain a comma outside parentheses: "int32_t
// a, b;" would be split into two arguments. Each member therefore gets its own declaration.
FIELD_FIXTURE(ByteArrayScript, Ref<Array<uint8_t>> bytes;)
FIELD_FIXTURE(BoolIntScript, bool flag; int32_t number;)
FIELD_FIXTURE(CharScript, char16_t letter;)
FIELD_FIXTURE(StringArrayScript, Ref<Array<Ref<String>>> texts;)
FIELD_FIXTURE(ReferenceScript, Ref<OlvexEngine::Object> target;)
FIELD_FIXTURE(MatrixScript, Matrix4x4 matrix;)
FIELD_FIXTURE(NestedScript, Ref<Inner> inner;)
FIELD_FIXTURE(ShortListScript, Ref<sys::List<int16_t>> shorts;)

// Every row of the type switch, for round trips and type trees.
class AllKinds : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AllKinds, OlvexEngine::ScriptBehaviour)
public:
    bool flag;
    char16_t letter;
    int8_t tiny;
    uint8_t small;
    int16_t shortValue;
    uint16_t ushortValue;
    int32_t number;
    uint32_t unsignedNumber;
    int64_t bigNumber;
    uint64_t unsignedBig;
    float single;
    double precise;
    Ref<String> text;
    Vector3 position;
    Vector2 offset;
    Vector4 tangent;
    Rect area;
    Quaternion rotation;
    Matrix4x4 matrix;
    Bounds box;
    Color tint;
    Color32 packed;
    LayerMask layers;
    // A four-byte enum, followed by a one-byte one.
    IntEnum mode;
    ByteEnum smallMode;
    // A reference to an engine object, which is stored as a reference; inner below is a plain
    // serializable class, whose own fields are stored in its place.
    Ref<OlvexEngine::Object> target;
    Ref<Inner> inner;
    Ref<Array<uint8_t>> bytes;
    Ref<Array<Ref<String>>> texts;
    // Three levels that can each be null or empty: the array, its elements, and the label inside
    // an element.
    Ref<Array<Ref<Inner>>> inners;
    Ref<sys::List<Vector3>> path;
    Ref<sys::List<int32_t>> numbers;
    Ref<Array<Ref<OlvexEngine::Object>>> targets;
};

// Selection rules: what is left out, and base fields first.
class SelectionBase : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SelectionBase, OlvexEngine::ScriptBehaviour)
public:
    // Declared in the base, so it has to come ahead of every field that Selection adds.
    int32_t baseField;
};
// All members are C++ public and most are plain integers; what sets them apart is the flags,
// attributes and names given at registration.
class Selection : public SelectionBase
{
    OLX_CLASS(Selection, SelectionBase)
public:
    int32_t hidden;
    int32_t marked;
    int32_t readOnly;
    int32_t notSerialized;
    Ref<rt::Object> anything;
    Ref<rt::DelegateBase> callback;
    int32_t dotted;
    ShortEnum shortEnum;
    int32_t visible;
    // One variable for the whole process: a value that one test leaves here is still there for the
    // next.
    static inline int32_t shared = 0;
};
class PrivateVariables : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PrivateVariables, OlvexEngine::ScriptBehaviour)
public:
    int32_t secret;
};

// A composition cycle through two serializable classes.
class CycleB;
// CycleB is only declared at this point, which is enough because next is a reference and not a
// CycleB held by value.
class CycleA : public rt::Object
{
    OLX_CLASS(CycleA, rt::Object)
public:
    int32_t a;
    Ref<CycleB> next;
};
class CycleB : public rt::Object
{
    OLX_CLASS(CycleB, rt::Object)
public:
    int32_t b;
    // Closes the loop back to CycleA.
    Ref<CycleA> next;
};
FIELD_FIXTURE(CycleScript, Ref<CycleA> start;)

// Counts its serialization callbacks.
class Callbacks : public OlvexEngine::ScriptBehaviour, public OlvexEngine::ISerializationCallbackReceiver
{
    OLX_CLASS(Callbacks, OlvexEngine::ScriptBehaviour)
public:
    int32_t value;
    int32_t before;
    int32_t after;
    // Counting, rather than setting a flag, also shows a callback that ran twice.
    void OnBeforeSerialize() override { ++before; }
    void OnAfterDeserialize() override { ++after; }
};

// Converting read: the layout written long ago and the class as it is now.
class OldLayout : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(OldLayout, OlvexEngine::ScriptBehaviour)
public:
    // The names tell the type on the other side: this int32 is a float in NewLayout, and asBool,
    // asByte and the rest follow the same scheme.
    int32_t asFloat;
    int32_t asBool;
    // Eight bytes here and one in NewLayout, so a stored value above 255 does not fit its new
    // field.
    int64_t asByte;
    int32_t asString;
    // A single integer here, an array of integers in NewLayout.
    int32_t asArray;
    // Two components here and three in NewLayout, so nothing is stored for z.
    Vector2 asVector;
    int32_t oldName;
    Ref<Array<int32_t>> asFloats;
};
class NewLayout : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(NewLayout, OlvexEngine::ScriptBehaviour)
public:
    float asFloat;
    bool asBool;
    uint8_t asByte;
    Ref<String> asString;
    Ref<Array<int32_t>> asArray;
    Vector3 asVector;
    int32_t newName;
    // The array stays an array and only its element type changes, from int32 to float.
    Ref<Array<float>> asFloats;
    // OldLayout has no field of this name, so old bytes hold nothing for it.
    int32_t missing;
};

// Reference remap: references at the top, in a nested class and in a list.
class Holder : public rt::Object
{
    OLX_CLASS(Holder, rt::Object)
public:
    // Reached only through RemapScript's holder, one level below the script's own fields.
    Ref<OlvexEngine::Object> held;
};
class RemapScript : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RemapScript, OlvexEngine::ScriptBehaviour)
public:
    int32_t number;
    Ref<OlvexEngine::Object> first;
    Ref<Holder> holder;
    Ref<sys::List<Ref<OlvexEngine::Object>>> list;
    Ref<Array<Ref<OlvexEngine::Object>>> array;
};
// No engine object is referenced here. The string is held through a Ref as well, but it is text
// and has no instance id to remap.
FIELD_FIXTURE(NumbersOnly, int32_t a; float b; Ref<String> c; Vector3 d;)

// The swapped-read fixture: every width and the colour rows.
class SwapScript : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SwapScript, OlvexEngine::ScriptBehaviour)
public:
    // A swap reverses the bytes within one value: an int16 of 0x0102 is stored as 01 02 in one
    // order and 02 01 in the other. A one-byte bool reads the same either way.
    bool flag;
    int32_t number;
    int16_t shortValue;
    int64_t big;
    double precise;
    Color tint;
    Color32 packed;
    Matrix4x4 matrix;
    Ref<String> text;
    // The count in front is four bytes wide and the elements are two, so each part has to be
    // swapped by its own width.
    Ref<Array<int16_t>> shorts;
    Ref<Array<Vector3>> points;
    Ref<Inner> inner;
};
// A serializable value type of the game assembly, inline and in an array.
struct Waypoint
{
    // A value type lives inside its owner: Route's start is part of the Route object and cannot be
    // null, and the stops array holds whole waypoints, not references. Only the array itself can
    // be null.
    OLX_VALUE_TYPE(Waypoint)
    int32_t id;
    float weight;
    Vector2 at;
};
FIELD_FIXTURE(Route, Waypoint start; Ref<Array<Waypoint>> stops;)

// Engine-backed values: a native value behind a managed wrapper.
class EngineBacked : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(EngineBacked, OlvexEngine::ScriptBehaviour)
public:
    // Each field is a reference to a wrapper and stays null until one is assigned; the value that
    // gets stored is the one behind Native().
    Ref<OlvexEngine::AnimationCurve> curve;
    Ref<OlvexEngine::Gradient> gradient;
    Ref<OlvexEngine::RectOffset> offset;
    Ref<OlvexEngine::GUIStyle> style;
    // The elements are wrappers too, so an array or list that exists can still hold null elements.
    Ref<Array<Ref<OlvexEngine::RectOffset>>> offsets;
    Ref<sys::List<Ref<OlvexEngine::GUIStyle>>> styles;
};
// Its only value is four integers, which makes it the case of an engine-backed field without
// references.
FIELD_FIXTURE(OffsetOnly, Ref<OlvexEngine::RectOffset> offset;)
} // namespace FieldFixtures
