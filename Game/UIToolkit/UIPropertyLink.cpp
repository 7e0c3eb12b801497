// Property paths and the links that copy between them.
#include "Game/UIToolkit/UIPropertyLink.h"

#include "Game/UIToolkit/FastList.h"
#include "Game/UIToolkit/ToolkitReflection.h"
#include "Game/UIToolkit/UIMathUtil.h"
#include "Game/UIToolkit/UIToolkitTexts.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Application.h"

#include <cstdio>
#include <string>

using OlvexEngine::Component;
namespace T = UIToolkitTexts;
namespace R = ToolkitReflection;

// Only the target and the name are registered. The resolved member is a cache that Cache()
// rebuilds from those two.
OLX_REGISTER(UIPropertyPath, "", kToolkitImage)
{
    c.serializable();
    c.field("mTarget", &UIPropertyPath::mTarget, rt::Private);
    c.field("mName", &UIPropertyPath::mName, rt::Private);
}

OLX_REGISTER(UIPropertyLink, "", kToolkitImage)
{
    c.field("source", &UIPropertyLink::source, rt::Public);
    c.field("destination", &UIPropertyLink::destination, rt::Public);
    c.field("direction", &UIPropertyLink::direction, rt::Public);
    c.field("update", &UIPropertyLink::update, rt::Public);
    c.field("editor", &UIPropertyLink::editor, rt::Public);
    c.ctor(&UIPropertyLink::ctor);
    c.method("Refresh", &UIPropertyLink::Refresh);
    c.method("Start", &UIPropertyLink::Start);
    c.method("Update", &UIPropertyLink::Update);
    c.method("LateUpdate", &UIPropertyLink::LateUpdate);
    c.method("FixedUpdate", &UIPropertyLink::FixedUpdate);
    c.method("OnValidate", &UIPropertyLink::OnValidate);
}

// ---- Paths ----

void UIPropertyPath::ctor(rt::Ref<Component> target, rt::Ref<rt::String> name)
{
    mTarget = target;
    mName = name;
}

void UIPropertyPath::set_target(rt::Ref<Component> value)
{
    mTarget = value;
    // The cached member belongs to the old target's class; keeping it would read the new target
    // through the wrong record.
    Reset();
}

void UIPropertyPath::set_name(rt::Ref<rt::String> value)
{
    mName = value;
    Reset();
}

void UIPropertyPath::Bind(rt::Ref<Component> target, rt::Ref<rt::String> name)
{
    mTarget = target;
    mName = name;
    Reset();
}

// Both pointers null is the state NeedsLookup takes as not resolved yet, so the next access
// searches again.
void UIPropertyPath::Reset()
{
    mField = nullptr;
    mProperty = nullptr;
}

void UIPropertyPath::Clear()
{
    mTarget = nullptr;
    mName = nullptr;
    Reset();
}

// Tests only that there is a target and a non-empty name. Whether the class has such a member is
// known after Cache().
bool UIPropertyPath::IsValid()
{
    return OlvexEngine::Object::op_Implicit(mTarget.get()) && mName && mName->Length() > 0;
}

bool UIPropertyPath::IsEnabled()
{
    if (!mTarget)
        return false;
    auto* behaviour = rt::As<OlvexEngine::ScriptBehaviour>(mTarget.get());
    // A component that is not a script behaviour counts as enabled.
    return behaviour == nullptr || behaviour->get_enabled();
}

// Searches the target's runtime class for a field and a property of that name. When neither is
// found both pointers stay null, so each later access repeats the search while the path is valid.
bool UIPropertyPath::Cache()
{
    if (mTarget && mName && mName->Length() > 0)
    {
        const std::string name = rt::StringToUtf8(mName.get());
        mField = R::FindPublicField(mTarget->klass_, name.c_str());
        mProperty = R::FindProperty(mTarget->klass_, name.c_str());
        return mField != nullptr || mProperty != nullptr;
    }
    Reset();
    return false;
}

bool UIPropertyPath::NeedsLookup()
{
    return mField == nullptr && mProperty == nullptr && IsValid();
}

const rt::ClassRecord* UIPropertyPath::ValueType()
{
    if (NeedsLookup())
        Cache();
    if (mProperty != nullptr)
        return R::PropertyClass(mProperty);
    if (mField != nullptr)
        return mField->TypeClass();
    // An unresolved path answers the void class, never null, so callers can compare or dereference
    // the result.
    return rt::ClassOf<void>();
}

rt::Ref<rt::Object> UIPropertyPath::Get()
{
    if (NeedsLookup())
        Cache();
    // A property without a getter reads as null, the same answer as an unresolved path.
    if (mProperty != nullptr)
        return mProperty->getter != nullptr ? R::ReadProperty(mProperty, mTarget.get()) : nullptr;
    if (mField != nullptr)
        return R::ReadField(mField, mTarget.get());
    return nullptr;
}

// Resolves the member, converts the value to its type and writes it; true means the write was
// made. For an int field the text "42" is stored as a boxed 42, while "abc" is refused and the
// field keeps its value.
bool UIPropertyPath::Set(rt::Ref<rt::Object> value)
{
    if (NeedsLookup())
        Cache();
    if (mField == nullptr && mProperty == nullptr)
        return false;
    const rt::ClassRecord* memberType = ValueType();
    // Null goes straight into a class-typed member. ConvertValue has a string case that makes text
    // out of null, which would store the word instead of no string.
    if (!value && !memberType->isValueType)
    {
        try
        {
            if (mProperty == nullptr)
            {
                R::WriteField(mField, mTarget.get(), nullptr);
                return true;
            }
            if (mProperty->setter != nullptr)
            {
                R::WriteProperty(mProperty, mTarget.get(), nullptr);
                return true;
            }
        }
        catch (const rt::ManagedThrow&)
        {
            // A throw raised by the member while taking null counts as a refusal.
            return false;
        }
    }
    // ConvertValue may replace this handle with a new box or string; value keeps the original,
    // whose type the error message names.
    rt::Ref<rt::Object> converted = value;
    // A null value converts only into a class-typed member; a value-type member refuses it.
    const bool convertible =
        value ? ConvertValue(converted, value->klass_, memberType)
              : !memberType->isValueType && ConvertValue(converted, memberType, memberType);
    if (convertible)
    {
        if (mField != nullptr)
        {
            R::WriteField(mField, mTarget.get(), converted.get());
            return true;
        }
        if (mProperty->setter != nullptr)
        {
            R::WriteProperty(mProperty, mTarget.get(), converted.get());
            return true;
        }
        return false;
    }
    // Outside play mode the refusal is silent and only the false result tells of it.
    if (OlvexEngine::Application::get_isPlaying())
    {
        const std::string from = value ? value->klass_->FullName() : T::kNullTypeName;
        const std::string to = memberType->FullName();
        OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(T::Fill(T::kCannotConvert, from, to))));
    }
    return false;
}

// On success value holds something the target type accepts, possibly a new object; on failure it
// is left as it was. The order matters: an assignable value passes unchanged before any text or
// number conversion is tried.
bool UIPropertyPath::ConvertValue(rt::Ref<rt::Object>& value, const rt::ClassRecord* from, const rt::ClassRecord* to)
{
    if (from != nullptr && from->IsSubclassOf(to))
        return true;
    // Any value has a text form, so a string target never refuses.
    if (to == rt::ClassOf<rt::String>())
    {
        value = value ? rt::Ref<rt::Object>(rt::NewString(corlib::TextOf(value.get()))) : rt::Ref<rt::Object>(rt::NewStringUtf8(T::kNullText));
        return true;
    }
    // The cases below unbox or parse the value, so null has to stop here.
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
            value = rt::BoxValue(UIMathUtil::RoundEven(*static_cast<float*>(rt::UnboxAddress(value.get()))));
            return true;
        }
        return false;
    }
    // Text is the only source converted to float; a boxed int is refused.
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
    // Conversion works on a local handle, so the caller's reference is not replaced. A null value
    // is tested as if it had the target type.
    rt::Ref<rt::Object> copy = value;
    return ConvertValue(copy, value != nullptr ? value->klass_ : to, to);
}

bool UIPropertyPath::CanConvert(const rt::ClassRecord* from, const rt::ClassRecord* to)
{
    // With no value to parse, only an assignable type or a string target can answer true; string
    // to int answers false.
    rt::Ref<rt::Object> none;
    return ConvertValue(none, from, to);
}

bool UIPropertyPath::Equals(rt::Object* other)
{
    // Null equals a path that has no usable target or name.
    if (other == nullptr)
        return !IsValid();
    if (auto* path = rt::As<UIPropertyPath>(other))
        return OlvexEngine::Object::op_Equality(mTarget.get(), path->mTarget.get()) &&
               rt::StringEquals(mName.get(), path->mName.get());
    return false;
}

// All paths share one hash. Equal paths therefore hash alike, and the hash does not move when a
// path's target or name changes.
int32_t UIPropertyPath::GetHashCode()
{
    static const int32_t hash = rt::NewStringUtf8("UIPropertyPath")->GetHashCode();
    return hash;
}

rt::String* UIPropertyPath::ToString()
{
    return Describe(mTarget.get(), mName.get()).get();
}

// A component with the short name Label and the member text gives "Label/text"; without a member
// name it gives "Label[delegate]". A null component gives null.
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
    update = OnUpdate;
    editor = true;
}

// Copies once in the chosen direction. The two-way case remembers the last copied value to tell
// which side moved, and the source wins when both did.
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
    // Either side may be written from the other and both are compared with mLastValue, so their
    // types must be identical.
    if (source->ValueType() != destination->ValueType())
        return;
    rt::Ref<rt::Object> current = source->Get();
    // With 5 as last value, source 5 and destination 7 sends 7 to the source; source 6 and
    // destination 7 skips this branch and sends 6 to the destination. On the first pass there is
    // no last value, so the source is copied.
    if (mLastValue && mLastValue->Equals(current.get()))
    {
        // The source has not moved since the last copy: a changed destination flows back.
        rt::Ref<rt::Object> other = destination->Get();
        if (mLastValue->Equals(other.get()))
            return;
        // Stores what was sent, not what the source kept. If 12 is sent and the source holds it to
        // 10, the next pass sees a moved source and copies 10 to the destination.
        mLastValue = other;
        source->Set(other);
        return;
    }
    mLastValue = current;
    destination->Set(current);
}

// Copies once in every update mode; a link set to OnStart then disables itself, having nothing
// more to do.
void UIPropertyLink::Start()
{
    Refresh();
    if (update == OnStart)
        set_enabled(false);
}

void UIPropertyLink::Update()
{
    if (update == OnUpdate)
        Refresh();
}

void UIPropertyLink::LateUpdate()
{
    if (update == OnLateUpdate)
        Refresh();
}

void UIPropertyLink::FixedUpdate()
{
    if (update == OnFixedUpdate)
        Refresh();
}

// Both paths resolve their members again from their present target and name at the next access.
void UIPropertyLink::OnValidate()
{
    if (source)
        source->Reset();
    if (destination)
        destination->Reset();
}
