#pragma once
// Attribute classes of the managed API. They carry data for the serializer, the engine and
// editing tools, and do nothing at run time: `DefaultValueTextAttribute` (the default-value text of
// an API parameter, with value equality), `FormerlySerializedAsAttribute` (a stored field's former
// name; the engine looks it up by name), `TypeRuleAttribute` (a rule kept as its text; the form taking an enumeration value is not here),
// `DocsExcludedAttribute` and the `HideInInspector` marker. Also `GuiObjectStack`, the stack the
// immediate-mode GUI keeps its objects on.
// Threads: any attached thread (the records are read-only once made).

#include "Platform/Corlib/System/ObjectCollections.h"
#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"

namespace OlvexEngine
{
class DefaultValueTextAttribute : public sys::Attribute
{
    OLX_CLASS(DefaultValueTextAttribute, sys::Attribute)
public:
    rt::Ref<rt::Object> value;

    void ctor(rt::Ref<rt::String> text) { value = text; }
    rt::Ref<rt::Object> get_Value() { return value; }
    // Equal to another of this class only: two null values are equal, otherwise the value's own
    // equality decides.
    bool Equals(rt::Object* other) override;
    int32_t GetHashCode() override;
};

class FormerlySerializedAsAttribute : public sys::Attribute
{
    OLX_CLASS(FormerlySerializedAsAttribute, sys::Attribute)
public:
    rt::Ref<rt::String> oldName;

    void ctor(rt::Ref<rt::String> name) { oldName = name; }
    rt::Ref<rt::String> get_oldName() { return oldName; }
};

class TypeRuleAttribute : public sys::Attribute
{
    OLX_CLASS(TypeRuleAttribute, sys::Attribute)
public:
    rt::Ref<rt::String> rule;

    void ctor(rt::Ref<rt::String> text) { rule = text; }
    rt::String* ToString() override { return rule.get(); }
};

class DocsExcludedAttribute : public sys::Attribute
{
    OLX_CLASS(DocsExcludedAttribute, sys::Attribute)
};

class HideInInspector : public sys::Attribute
{
    OLX_CLASS(HideInInspector, sys::Attribute)
};

class GuiObjectStack : public sys::Collections::Stack
{
    OLX_CLASS(GuiObjectStack, sys::Collections::Stack)
};
} // namespace OlvexEngine
