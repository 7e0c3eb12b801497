#pragma once
// Attribute classes of the managed API. They carry data for the serializer, the engine and
// editing tools, and do nothing at run time: `DefaultValueTextAttribute` (the default-value text of
// an API parameter, with value equality), `FormerlySerializedAsAttribute` (a stored field's former
// name; the engine looks it up by name), `TypeRuleAttribute` (a rule kept as its text; the form taking an enumeration value is not here),
// `DocsExcludedAttribute`, the `HideInInspector` marker, and the attribute data scripts declare
// for editing tools: `ComponentMenuAttribute` (menu path and order), `ContextActionAttribute` (a
// menu item), `ValueRangeAttribute` (two floats), `IntegerHintAttribute` (one int32),
// `SingleLineAttribute` (its line count 1) and `TypeHintAttribute` (made from a type it does not
// keep). Also `GuiObjectStack`, the stack the immediate-mode GUI keeps its objects on.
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

class ComponentMenuAttribute : public sys::Attribute
{
    OLX_CLASS(ComponentMenuAttribute, sys::Attribute)
public:
    rt::Ref<rt::String> m_MenuPath;
    int32_t m_Order;

    void ctor(rt::Ref<rt::String> menuPath) { ctor(menuPath, 0); }
    void ctor(rt::Ref<rt::String> menuPath, int32_t order)
    {
        m_MenuPath = menuPath;
        m_Order = order;
    }
    rt::Ref<rt::String> get_menuPath() { return m_MenuPath; }
    int32_t get_order() { return m_Order; }
};

class ContextActionAttribute : public sys::Attribute
{
    OLX_CLASS(ContextActionAttribute, sys::Attribute)
public:
    rt::Ref<rt::String> menuItem;

    void ctor(rt::Ref<rt::String> item) { menuItem = item; }
};

class ValueRangeAttribute : public sys::Attribute
{
    OLX_CLASS(ValueRangeAttribute, sys::Attribute)
public:
    float min;
    float max;

    void ctor(float minValue, float maxValue)
    {
        min = minValue;
        max = maxValue;
    }
};

class IntegerHintAttribute : public sys::Attribute
{
    OLX_CLASS(IntegerHintAttribute, sys::Attribute)
public:
    int32_t value;

    void ctor(int32_t hint) { value = hint; }
};

class SingleLineAttribute : public sys::Attribute
{
    OLX_CLASS(SingleLineAttribute, sys::Attribute)
public:
    int32_t lines;

    void ctor() { lines = 1; }
};

class TypeHintAttribute : public sys::Attribute
{
    OLX_CLASS(TypeHintAttribute, sys::Attribute)
public:
    void ctor(rt::Ref<rt::Type>) {}
};

class GuiObjectStack : public sys::Collections::Stack
{
    OLX_CLASS(GuiObjectStack, sys::Collections::Stack)
};
} // namespace OlvexEngine
