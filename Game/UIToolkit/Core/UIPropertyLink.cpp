// Property paths and the links that copy between them.
#include "Game/UIToolkit/Core/UIPropertyLink.h"

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Core/ToolkitReflection.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <cstdio>
#include <string>

using OlvexEngine::Component;
namespace T = UIToolkitTexts;
namespace R = ToolkitReflection;

OLX_REGISTER(UIPropertyPath, "", rt::kGameImageName)
{
    c.serializable();
    // Only the target and the name are registered for serialization. The looked-up field and
    // property are not, so they are found again from these two when first needed.
    c.field("target", &UIPropertyPath::target, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("name", &UIPropertyPath::name, rt::Private).field_attr<OlvexEngine::SerializeField>();
}

OLX_REGISTER(UIPropertyLink, "", rt::kGameImageName)
{
    c.field("source", &UIPropertyLink::source, rt::Public);
    c.field("destination", &UIPropertyLink::destination, rt::Public);
    c.field("direction", &UIPropertyLink::direction, rt::Public);
    c.field("updatePhase", &UIPropertyLink::updatePhase, rt::Public);
    c.field("editTimeFlag", &UIPropertyLink::editTimeFlag, rt::Public);
    c.ctor(&UIPropertyLink::ctor);
    c.method("Refresh", &UIPropertyLink::Refresh);
    c.method("Start", &UIPropertyLink::Start);
    c.method("Update", &UIPropertyLink::Update);
    c.method("LateUpdate", &UIPropertyLink::LateUpdate);
    c.method("FixedUpdate", &UIPropertyLink::FixedUpdate);
    c.method("OnValidate", &UIPropertyLink::OnValidate);
}

// ---- Paths ----

void UIPropertyPath::ctor(rt::Ref<Component> newTarget, rt::Ref<rt::String> newName)
{
    target = newTarget;
    name = newName;
}

void UIPropertyPath::set_target(rt::Ref<Component> value)
{
    target = value;
    // The cached member belongs to the class of the old target. Without the reset it would be used
    // on the new one, since a lookup runs only while both caches are empty.
    Reset();
}

void UIPropertyPath::set_name(rt::Ref<rt::String> value)
{
    name = value;
    Reset();
}

void UIPropertyPath::Bind(rt::Ref<Component> newTarget, rt::Ref<rt::String> newName)
{
    target = newTarget;
    name = newName;
    Reset();
}

void UIPropertyPath::Reset()
{
    field = nullptr;
    property = nullptr;
}

void UIPropertyPath::Clear()
{
    target = nullptr;
    name = nullptr;
    Reset();
}

// Says only that there is a target and a non-empty name. Whether the class has such a member is
// first known after Cache.
bool UIPropertyPath::IsValid()
{
    return OlvexEngine::Object::op_Implicit(target.get()) && name && name->Length() > 0;
}

bool UIPropertyPath::IsEnabled()
{
    if (!target)
        return false;
    auto* behaviour = rt::As<OlvexEngine::ScriptBehaviour>(target.get());
    // A component that is not a ScriptBehaviour has no switch to read here and counts as enabled.
    return behaviour == nullptr || behaviour->get_enabled();
}

bool UIPropertyPath::Cache()
{
    if (target && name && name->Length() > 0)
    {
        const std::string member = rt::StringToUtf8(name.get());
        // Searches the class of the actual object, not Component. If neither search finds
        // anything, both caches stay null and the next access searches again.
        field = R::FindPublicField(target->klass_, member.c_str());
        property = R::FindProperty(target->klass_, member.c_str());
        return field != nullptr || property != nullptr;
    }
    Reset();
    return false;
}

// Including validity here spares an incomplete path the search.
bool UIPropertyPath::NeedsLookup()
{
    return field == nullptr && property == nullptr && IsValid();
}

const rt::ClassRecord* UIPropertyPath::ValueType()
{
    if (NeedsLookup())
        Cache();
    if (property != nullptr)
        return R::PropertyClass(property);
    if (field != nullptr)
        return field->TypeClass();
    // A path that leads nowhere reports void and not null, so callers can compare or use the
    // result without a test.
    return rt::ClassOf<void>();
}

rt::Ref<rt::Object> UIPropertyPath::Get()
{
    if (NeedsLookup())
        Cache();
    // A property without a getter reads as null, the same result as an unresolved path.
    if (property != nullptr)
        return property->getter != nullptr ? R::ReadProperty(property, target.get()) : nullptr;
    if (field != nullptr)
        return R::ReadField(field, target.get());
    return nullptr;
}

// Looks the member up, converts the value to its type and writes it. The result tells whether a
// write took place; a property without a setter gives false.
bool UIPropertyPath::Set(rt::Ref<rt::Object> value)
{
    if (NeedsLookup())
        Cache();
    if (field == nullptr && property == nullptr)
        return false;
    const rt::ClassRecord* memberType = ValueType();
    // Null for a class-typed member is written directly, without conversion. A managed exception
    // from this write becomes false, while one from the converted write further down is not caught
    // here.
    if (!value && !memberType->isValueType)
    {
        try
        {
            if (property == nullptr)
            {
                R::WriteField(field, target.get(), nullptr);
                return true;
            }
            if (property->setter != nullptr)
            {
                R::WriteProperty(property, target.get(), nullptr);
                return true;
            }
        }
        catch (const rt::ManagedThrow&)
        {
            return false;
        }
    }
    // Conversion may replace this reference with a new box or string, while the original value is
    // still needed to name its type in the error message.
    rt::Ref<rt::Object> converted = value;
    // A null value converts only into a class-typed member; a value-type member refuses it.
    const bool convertible =
        value ? ConvertValue(converted, value->klass_, memberType)
              : !memberType->isValueType && ConvertValue(converted, memberType, memberType);
    if (convertible)
    {
        if (field != nullptr)
        {
            R::WriteField(field, target.get(), converted.get());
            return true;
        }
        // The property cannot be null here: there is no field, and the case without either has
        // already returned.
        if (property->setter != nullptr)
        {
            R::WriteProperty(property, target.get(), converted.get());
            return true;
        }
        return false;
    }
    // A failed conversion is reported only during play; at other times the false result is the
    // only sign.
    if (OlvexEngine::Application::get_isPlaying())
    {
        const std::string from = value ? value->klass_->FullName() : T::kNullTypeName;
        const std::string to = memberType->FullName();
        OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(T::Fill(T::kCannotConvert, from, to))));
    }
    return false;
}

// Replaces the value in place when it has to change. A value whose class already fits passes
// untouched, and any value can become a string. Beyond that, int32_t accepts strings and floats,
// and float accepts strings; an int32_t for a float member is refused.
bool UIPropertyPath::ConvertValue(rt::Ref<rt::Object>& value, const rt::ClassRecord* from, const rt::ClassRecord* to)
{
    if (from != nullptr && from->IsSubclassOf(to))
        return true;
    if (to == rt::ClassOf<rt::String>())
    {
        value = value ? rt::Ref<rt::Object>(rt::NewString(corlib::TextOf(value.get()))) : rt::Ref<rt::Object>(rt::NewStringUtf8(T::kNullText));
        return true;
    }
    // Comes after the string case because null still has a text form, while the conversions below
    // read the object itself.
    if (!value)
        return false;
    if (to == rt::ClassOf<int32_t>())
    {
        if (from == rt::ClassOf<rt::String>())
        {
            int32_t parsed = 0;
            if (!sys::Int32::TryParse(rt::Ref<rt::String>(static_cast<rt::String*>(value.get())), parsed))
                return false;
            value = rt::BoxValue(parsed);
            return true;
        }
        if (from == rt::ClassOf<float>())
        {
            // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. Reading the box
            // as a float relies on from being the value's real class.
            value = rt::BoxValue(UIMathUtil::RoundEven(*static_cast<float*>(rt::UnboxAddress(value.get()))));
            return true;
        }
        return false;
    }
    if (to == rt::ClassOf<float>() && from == rt::ClassOf<rt::String>())
    {
        float parsed = 0.0f;
        if (!sys::Single::TryParse(rt::Ref<rt::String>(static_cast<rt::String*>(value.get())), parsed))
            return false;
        value = rt::BoxValue(parsed);
        return true;
    }
    return false;
}

bool UIPropertyPath::CanConvert(rt::Object* value, const rt::ClassRecord* to)
{
    // The conversion works on a separate reference, so the caller keeps the original object. A
    // null value is judged as if it already had the wanted type.
    rt::Ref<rt::Object> copy = value;
    return ConvertValue(copy, value != nullptr ? value->klass_ : to, to);
}

bool UIPropertyPath::CanConvert(const rt::ClassRecord* from, const rt::ClassRecord* to)
{
    // With no value to parse, this form accepts only fitting classes and string targets. A string
    // for an int32_t is refused here, though the form above accepts one such as "12".
    rt::Ref<rt::Object> none;
    return ConvertValue(none, from, to);
}

bool UIPropertyPath::Equals(rt::Object* other)
{
    // An invalid path counts as equal to null, so an empty path and a missing one compare alike.
    if (other == nullptr)
        return !IsValid();
    if (auto* path = rt::As<UIPropertyPath>(other))
        return OlvexEngine::Object::op_Equality(target.get(), path->target.get()) &&
               rt::StringEquals(name.get(), path->name.get());
    return false;
}

int32_t UIPropertyPath::GetHashCode()
{
    // All paths share one hash. Equal paths therefore have equal hashes even after their target or
    // name changes, at the price of hash tables having to compare every path they hold.
    static const int32_t hash = rt::NewStringUtf8("UIPropertyPath")->GetHashCode();
    return hash;
}

rt::String* UIPropertyPath::ToString()
{
    return Describe(target.get(), name.get()).get();
}

// Gives the short class name followed by the member name, or by a marker when the name is missing
// or empty. Without a component there is no text at all, so the result is null.
rt::Ref<rt::String> UIPropertyPath::Describe(Component* component, rt::String* name)
{
    if (component == nullptr)
        return nullptr;
    std::string text = R::ShortName(component->klass_);
    if (name != nullptr && name->Length() > 0)
        text += T::kMemberSeparator + rt::StringToUtf8(name);
    else
        text += T::kHandlerMarker;
    return rt::NewStringUtf8(text);
}

// ---- Links ----

void UIPropertyLink::ctor()
{
    updatePhase = OnUpdate;
    editTimeFlag = true;
}

// The two one-way modes copy on every call without comparing. Any other direction works both ways
// and uses lastValue to tell which side has changed.
void UIPropertyLink::Refresh()
{
    if (!source || !destination || !source->IsValid() || !destination->IsValid())
        return;
    if (direction == SourceUpdatesDestination)
    {
        destination->Set(source->Get());
        return;
    }
    if (direction == DestinationUpdatesSource)
    {
        source->Set(destination->Get());
        return;
    }
    // One remembered value is compared with both sides, so both must have the same type.
    if (source->ValueType() != destination->ValueType())
        return;
    rt::Ref<rt::Object> current = source->Get();
    // If lastValue and the source are 5 and the destination is 7, the 7 is remembered and written
    // to the source; the next call finds all three equal and stops. On the first call nothing is
    // remembered, so the source is copied. If both sides have changed, the source wins.
    if (lastValue && lastValue->Equals(current.get()))
    {
        // The source has not moved since the last copy: a changed destination flows back.
        rt::Ref<rt::Object> other = destination->Get();
        if (lastValue->Equals(other.get()))
            return;
        lastValue = other;
        source->Set(other);
        return;
    }
    lastValue = current;
    destination->Set(current);
}

void UIPropertyLink::Start()
{
    Refresh();
    // This phase needs a single copy, so the link then switches itself off. In the other phases
    // the copy above is just an early first one.
    if (updatePhase == OnStart)
        set_enabled(false);
}

void UIPropertyLink::Update()
{
    // The three frame callbacks each test for their own phase, so a link copies in at most one of
    // them.
    if (updatePhase == OnUpdate)
        Refresh();
}

void UIPropertyLink::LateUpdate()
{
    if (updatePhase == OnLateUpdate)
        Refresh();
}

void UIPropertyLink::FixedUpdate()
{
    if (updatePhase == OnFixedUpdate)
        Refresh();
}

void UIPropertyLink::OnValidate()
{
    // The serialized target and name can change without passing through the setters. Dropping the
    // cached members makes the next access look them up from the current values.
    if (source)
        source->Reset();
    if (destination)
        destination->Reset();
}
