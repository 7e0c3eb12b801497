// The tween component's registration, its argument tables and launch.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenColor.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenTable.h"
#include "Platform/Corlib/System/EnumText.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Platform/Ravlet/Collector.h"

#include <string>
#include <unordered_map>

using namespace OlvexEngine;
using namespace TweenTable;

namespace
{
// The member fields of an enumeration, laid out as the class library reads them (public static
// fields of the enum type), so that members parse by name.
template <class E, size_t N>
void AddEnumMembers(const char* const (&names)[N], const E (&values)[N])
{
    // The class record comes back const, and the cast lets fields be appended to the one record
    // shared by all users of the enum.
    auto* record = const_cast<rt::ClassRecord*>(rt::ClassOf<E>());
    // A record that already has fields is left as it is, so a repeated call adds no duplicate
    // members.
    if (!record->fields.empty())
        return;
    for (size_t i = 0; i < N; ++i)
    {
        // The class record keeps this raw pointer and nothing here frees it, so the field record
        // must stay on the heap.
        auto* f = new rt::FieldRecord{};
        f->name = names[i];
        f->parent = record;
        f->typeGetter = &rt::ClassOf<E>;
        f->attributes = rt::Public | rt::kFieldStatic;
        // The field points into the caller's array instead of holding a copy, so the value arrays
        // need static storage. They are constants: the address may only be read through, despite
        // the cast.
        f->staticAddress = const_cast<E*>(&values[i]);
        record->fields.push_back(f);
    }
}

// Names and values pair up by index, so the order must follow EaseCurve. Index 16, for instance,
// is "ExpoOut" here and EaseCurve(16) below.
const char* const kEaseNames[] = {
    "QuadIn",    "QuadOut",   "QuadInOut",   "CubicIn",    "CubicOut",   "CubicInOut",   "QuartIn",
    "QuartOut",  "QuartInOut", "QuintIn",    "QuintOut",   "QuintInOut", "SineIn",       "SineOut",
    "SineInOut", "ExpoIn",    "ExpoOut",     "ExpoInOut",  "CircIn",     "CircOut",      "CircInOut",
    "Linear",    "Spring",    "BounceIn",    "BounceOut",  "BounceInOut", "BackIn",      "BackOut",
    "BackInOut", "ElasticIn", "ElasticOut",  "ElasticInOut", "Jolt",
};
constexpr EaseCurve kEaseValues[] = {
    EaseCurve(0),  EaseCurve(1),  EaseCurve(2),  EaseCurve(3),  EaseCurve(4),  EaseCurve(5),  EaseCurve(6),
    EaseCurve(7),  EaseCurve(8),  EaseCurve(9),  EaseCurve(10), EaseCurve(11), EaseCurve(12), EaseCurve(13),
    EaseCurve(14), EaseCurve(15), EaseCurve(16), EaseCurve(17), EaseCurve(18), EaseCurve(19), EaseCurve(20),
    EaseCurve(21), EaseCurve(22), EaseCurve(23), EaseCurve(24), EaseCurve(25), EaseCurve(26), EaseCurve(27),
    EaseCurve(28), EaseCurve(29), EaseCurve(30), EaseCurve(31), EaseCurve(32),
};
// This checks only the counts. Two swapped names would still compile and then parse to each
// other's curve.
static_assert(std::size(kEaseNames) == std::size(kEaseValues) && std::size(kEaseValues) == 33);
const char* const kRepeatNames[] = {"None", "Restart", "BackAndForth"};
constexpr RepeatMode kRepeatValues[] = {RepeatMode::None, RepeatMode::Restart, RepeatMode::BackAndForth};
// PropertyName also indexes this list by the enum's code, so the order has to stay that of
// ColorPropertyName, 0 to 3.
const char* const kColorPropertyNames[] = {"_Color", "_SpecColor", "_Emission", "_ReflectColor"};
constexpr ColorPropertyName kColorPropertyValues[] = {ColorPropertyName::_Color, ColorPropertyName::_SpecColor,
                                                      ColorPropertyName::_Emission, ColorPropertyName::_ReflectColor};
const char* const kSpaceNames[] = {"World", "Self"};
constexpr Space kSpaceValues[] = {Space::World, Space::Self};

void AddAllEnumMembers()
{
    AddEnumMembers(kEaseNames, kEaseValues);
    AddEnumMembers(kRepeatNames, kRepeatValues);
    AddEnumMembers(kColorPropertyNames, kColorPropertyValues);
    AddEnumMembers(kSpaceNames, kSpaceValues);
}

// An enumeration key: its own box gives the code, a text is parsed as a member name in any letter
// case; anything else (an Int32 included) falls back to the default with a warning.
template <class E>
int32_t ReadEnum(Hashtable* table, const char* key, int32_t fallback, const char* warning)
{
    const rt::Ref<rt::Object> k = Key(key);
    // A missing key gives the default silently; the warning is kept for a value that is present
    // but unusable.
    if (!table->ContainsKey(k))
        return fallback;
    rt::Object* value = table->get_Item(k).get();
    // The box is read as a 32-bit integer, so E needs a 32-bit underlying type. The code is not
    // range-checked: a box holding EaseCurve(40) returns 40.
    if (IsExactly(value, rt::ClassOf<E>()))
        return *static_cast<int32_t*>(rt::UnboxAddress(value));
    // The cast and the parse share one handler, so a value that is no string and a string that
    // names no member both end in the default. The text "expoout" matches "ExpoOut" and returns
    // 16.
    try
    {
        rt::String* text = rt::Cast<rt::String>(value);
        return int32_t(sys::EnumText::Parse<E>(text, true));
    }
    catch (const rt::ManagedThrow&)
    {
        Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(warning)));
        return fallback;
    }
}
} // namespace

const char* TweenColor::PropertyName(int32_t code)
{
    // Codes outside the list, such as -1 or 4, give "_Color"; code 2 gives "_Emission".
    return code >= 0 && code < int32_t(std::size(kColorPropertyNames)) ? kColorPropertyNames[code] : kColorPropertyNames[0];
}

// Returns one shared managed string per key text, so repeated table lookups do not create a new
// managed string each time. The cache has no lock and relies on main-thread use.
rt::Ref<rt::Object> TweenTable::Key(const char* text)
{
    // The texts live in a rooted managed array; the map only holds their indexes.
    static rt::Static<rt::Ref<rt::Array<rt::Ref<rt::String>>>> texts;
    static std::unordered_map<std::string, int32_t> index;
    constexpr int32_t kCapacity = 256;
    if (!texts.get())
        texts.get() = rt::NewArray<rt::Ref<rt::String>>(kCapacity);
    // The map compares contents, so equal texts at different addresses share one entry.
    auto found = index.find(text);
    if (found != index.end())
        return rt::Ref<rt::Object>((*texts.get())[found->second].get());
    rt::String* made = rt::NewStringUtf8(text);
    // Key texts are the library's own and a few callback keys; anything beyond stays unkept.
    if (int32_t(index.size()) < kCapacity)
    {
        // The slot is the map's size before the insertion, so slots fill without gaps: the first
        // text gets 0, the 256th gets 255. Reading the size after emplace would shift every index
        // by one.
        const int32_t slot = int32_t(index.size());
        (*texts.get())[slot] = made;
        index.emplace(text, slot);
    }
    // Once the cache is full, a new text gets a fresh string on every call. It still finds its
    // entry, because a Hashtable compares string keys by content.
    return rt::Ref<rt::Object>(made);
}

OLX_REGISTER_ENUM(EaseCurve, "EaseCurve", "", rt::kGameImageName);
OLX_REGISTER_ENUM(RepeatMode, "RepeatMode", "", rt::kGameImageName);
OLX_REGISTER_ENUM(ColorPropertyName, "ColorPropertyName", "", rt::kGameImageName);

OLX_REGISTER(HashTweenDefaults, "", rt::kGameImageName)
{
}

OLX_REGISTER(HashTween, "", rt::kGameImageName)
{
    AddAllEnumMembers();
    // The engine calls these by name.
    c.method("Awake", &HashTween::Awake);
    // The quoted text is the name that gets looked up, so renaming the C++ method must not change
    // it.
    c.method("Start", &HashTween::Start);
    c.method("OnEnable", &HashTween::OnEnable);
    c.method("Update", &HashTween::Update);
    c.method("FixedUpdate", &HashTween::FixedUpdate);
    c.method("LateUpdate", &HashTween::LateUpdate);
    c.method("WaitStartDelay", &HashTween::WaitStartDelay);
    c.method("RestartAfterDelay", &HashTween::RestartAfterDelay);
}

HashTween::TweenList* HashTween::Registry()
{
    // The list is created on first use. Callers get a raw pointer, while `registry` holds the
    // reference that keeps the list alive.
    if (!registry)
        registry = rt::New<TweenList>();
    return registry.get();
}

rt::Ref<Hashtable> HashTween::BuildArgs(rt::Ref<rt::Array<rt::Ref<rt::Object>>> pairs)
{
    rt::Ref<Hashtable> table = rt::New<Hashtable>();
    const int32_t length = pairs->Length();
    if (length % 2 != 0)
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8("Tween arguments must come in key/value pairs.")));
        return nullptr;
    }
    // With four elements i takes 0 and 2; an empty array yields an empty table. Add raises on a
    // null or repeated key, so a duplicate does not overwrite the earlier value.
    for (int32_t i = 0; i < length - 1; i += 2)
        table->Add((*pairs)[i], (*pairs)[i + 1]);
    return table;
}

rt::Ref<Hashtable> HashTween::NormalizeArgs(rt::Ref<Hashtable> args)
{
    // The walk runs over a copy because the caller's table is written during it.
    rt::Ref<Hashtable> copy = rt::New<Hashtable>();
    for (sys::Collections::DictionaryEntry entry : *args)
        copy->Add(entry.Key, entry.Value);
    for (sys::Collections::DictionaryEntry entry : *copy)
    {
        rt::Object* value = entry.Value.get();
        // A null value raises here, and entries converted before it stay converted in the caller's
        // table.
        if (value == nullptr)
            rt::ThrowNullReference(); // the type test needs the value
        // Float holds whole numbers exactly only up to 16777216, so 16777217 becomes 16777216.
        if (IsExactly(value, rt::ClassOf<int32_t>()))
            args->set_Item(entry.Key, rt::BoxValue(float(*static_cast<int32_t*>(rt::UnboxAddress(value)))));
        else if (IsExactly(value, rt::ClassOf<double>()))
            args->set_Item(entry.Key, rt::BoxValue(float(*static_cast<double*>(rt::UnboxAddress(value)))));
    }
    rt::Ref<Hashtable> result = rt::New<Hashtable>();
    // This walk reads the caller's table after the conversion, so the result carries the Single
    // values.
    for (sys::Collections::DictionaryEntry entry : *args)
    {
        if (!entry.Key)
            rt::ThrowNullReference();
        // Keys that differ only in letter case collide here: "Time" and "time" both become "time",
        // and the second Add raises.
        result->Add(rt::Ref<rt::Object>(sys::Str::ToLower(entry.Key->ToString()).get()), entry.Value);
    }
    return result;
}

rt::Ref<rt::String> HashTween::NewTweenId()
{
    return sys::Guid::NewGuid().ToString();
}

// The table is stored in the registry itself, not as a copy, so later changes to it by the caller
// reach the tween's record.
void HashTween::AttachTween(rt::Ref<GameObject> target, rt::Ref<Hashtable> args)
{
    if (!args->ContainsKey(Key(TweenKeys::kTweenId)))
        args->set_Item(Key(TweenKeys::kTweenId), rt::Ref<rt::Object>(NewTweenId().get()));
    // ReadArguments finds its record by this entry, so it has to be present before the component
    // is added.
    if (!args->ContainsKey(Key(TweenKeys::kTarget)))
        args->set_Item(Key(TweenKeys::kTarget), rt::Ref<rt::Object>(target.get()));
    // Inserting at the front lets the newest launch win the search in ReadArguments. If the object
    // already has a tween, the older record moves to index 1 or later and is not picked up by the
    // new component.
    Registry()->Insert(0, args);
    // The engine wakes the new component inside this call, while its table is still the first
    // record of this object.
    target->AddComponent<HashTween>();
}

void HashTween::ReadArguments()
{
    rt::Ref<GameObject> self = get_gameObject();
    TweenList* list = Registry();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        rt::Ref<Hashtable> record = list->get_Item(i);
        rt::Object* owner = record->get_Item(Key(TweenKeys::kTarget)).get();
        if (OlvexEngine::Object::op_Equality(rt::Cast<OlvexEngine::Object>(owner), self.get()))
        {
            arguments = record;
            // Stopping at the first match matters: going on would replace the record with that of
            // an older tween on the same object.
            break;
        }
    }
    // A component added without a matching record stops here, before any setting is read.
    if (!arguments)
        rt::ThrowNullReference();
    Hashtable* table = arguments.get();
    tweenId = ReadText(table, TweenKeys::kTweenId);
    kind = ReadText(table, TweenKeys::kKind);
    tweenName = ReadText(table, TweenKeys::kTweenName);
    mode = ReadText(table, TweenKeys::kMode);
    // The number must already be a boxed Single, as NormalizeArgs leaves it; a boxed Int32 2 would
    // raise instead of giving 2.0.
    duration = Read<float>(table, TweenKeys::kDuration, HashTweenDefaults::duration);
    // This comes from the object, not the table: it is true when the target has a Rigidbody as the
    // component wakes.
    usesPhysics = OlvexEngine::Object::op_Implicit(self->GetComponent<Rigidbody>().get());
    startDelay = Read<float>(table, TweenKeys::kStartDelay, HashTweenDefaults::startDelay);
    // The warning texts here and below spell out the fallback in words, so a change in
    // HashTweenDefaults needs the matching text changed too.
    colorProperty = ReadEnum<ColorPropertyName>(table, TweenKeys::kColorProperty, HashTweenDefaults::colorProperty,
                                                "Tween colour property not recognised; using the default.");
    repeatMode = ReadEnum<RepeatMode>(table, TweenKeys::kRepeatMode, HashTweenDefaults::repeatMode,
                                      "Tween repeat mode not recognised; not repeating.");
    easeCode = ReadEnum<EaseCurve>(table, TweenKeys::kEasing, HashTweenDefaults::easing,
                                   "Tween easing not recognised; using ExpoOut.");
    space = ReadEnum<Space>(table, TweenKeys::kSpace, HashTweenDefaults::space,
                            "Tween space not recognised; using Self.");
    localSpace = Read<bool>(table, TweenKeys::kLocalSpace, HashTweenDefaults::localSpace);
    realClock = Read<bool>(table, TweenKeys::kRealClock, HashTweenDefaults::realClock);
    // SelectEasing takes no arguments and can only go by the fields, so it has to follow the read
    // of easeCode.
    SelectEasing();
}
