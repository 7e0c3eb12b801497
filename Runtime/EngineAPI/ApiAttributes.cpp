/*
 * Gives the default-value attribute its equality and hash, and registers the attribute classes and
 * the GUI stack with the managed runtime. Each registration block names the class, its namespace
 * and its image, then describes the members through `c`. The quoted strings are the managed names,
 * independent of the C++ ones, so renaming a C++ member leaves the managed name as it was.
 */
#include "Runtime/EngineAPI/ApiAttributes.h"

#include "Platform/Ravlet/Register.h"

namespace OlvexEngine
{
bool DefaultValueTextAttribute::Equals(rt::Object* other)
{
    auto* text = rt::As<DefaultValueTextAttribute>(other);
    if (text == nullptr)
        return false;
    // With no value here the other must have none either. Past this test the other's value may
    // still be null, and it is left to the held value's Equals to answer for that.
    if (!value)
        return !text->value;
    return value->Equals(text->value.get());
}

// Hashes the same value that Equals compares, so attributes holding equal texts also hash alike.
int32_t DefaultValueTextAttribute::GetHashCode() { return value ? value->GetHashCode() : sys::Attribute::GetHashCode(); }

OLX_REGISTER_NAMED(DefaultValueTextAttribute, "DefaultValueTextAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.field("value", &DefaultValueTextAttribute::value, rt::Private);
    c.ctor(&DefaultValueTextAttribute::ctor);
    c.property("Value", &DefaultValueTextAttribute::get_Value);
    c.method("Equals", &DefaultValueTextAttribute::Equals);
    c.method("GetHashCode", &DefaultValueTextAttribute::GetHashCode);
}

OLX_REGISTER_NAMED(FormerlySerializedAsAttribute, "FormerlySerializedAsAttribute", "OlvexEngine",
                   rt::kEngineImageName)
{
    // The private field and the property below share the name "oldName"; they are separate
    // entries, and the engine's lookup by name depends on the spelling.
    c.field("oldName", &FormerlySerializedAsAttribute::oldName, rt::Private);
    c.ctor(&FormerlySerializedAsAttribute::ctor);
    c.property("oldName", &FormerlySerializedAsAttribute::get_oldName);
}

OLX_REGISTER_NAMED(TypeRuleAttribute, "TypeRuleAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.field("rule", &TypeRuleAttribute::rule, rt::Private);
    c.ctor(&TypeRuleAttribute::ctor);
    c.method("ToString", &TypeRuleAttribute::ToString);
}

// An empty body registers the bare type: the presence of the attribute is all it has to tell.
OLX_REGISTER_NAMED(DocsExcludedAttribute, "DocsExcludedAttribute", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(HideInInspector, "HideInInspector", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(ComponentMenuAttribute, "ComponentMenuAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("m_MenuPath", &ComponentMenuAttribute::m_MenuPath, rt::Private);
    c.field("m_Order", &ComponentMenuAttribute::m_Order, rt::Private);
    // The constructor is overloaded, so rt::overload picks each form by its signature. The form
    // with a path alone stores order 0.
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&ComponentMenuAttribute::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>, int32_t)>(&ComponentMenuAttribute::ctor));
    c.property("menuPath", &ComponentMenuAttribute::get_menuPath);
    c.property("order", &ComponentMenuAttribute::get_order);
}

OLX_REGISTER_NAMED(ContextActionAttribute, "ContextActionAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Registered without rt::Private, unlike the fields above, and with no property: the field
    // itself is how the text is read.
    c.field("menuItem", &ContextActionAttribute::menuItem);
    c.ctor(&ContextActionAttribute::ctor);
}

OLX_REGISTER_NAMED(ValueRangeAttribute, "ValueRangeAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("min", &ValueRangeAttribute::min).field("max", &ValueRangeAttribute::max);
    c.ctor(&ValueRangeAttribute::ctor);
}

OLX_REGISTER_NAMED(IntegerHintAttribute, "IntegerHintAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("value", &IntegerHintAttribute::value);
    c.ctor(&IntegerHintAttribute::ctor);
}

OLX_REGISTER_NAMED(SingleLineAttribute, "SingleLineAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The constructor takes no argument and sets this to 1.
    c.field("lines", &SingleLineAttribute::lines);
    c.ctor(&SingleLineAttribute::ctor);
}

OLX_REGISTER_NAMED(TypeHintAttribute, "TypeHintAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The constructor is registered with its type parameter although it stores nothing, so there
    // is no field to list.
    c.ctor(&TypeHintAttribute::ctor);
}

// Not an attribute: it adds no members to the Stack it derives from and exists as a type of its
// own name.
OLX_REGISTER_NAMED(GuiObjectStack, "GuiObjectStack", "OlvexEngine", rt::kEngineImageName) {}
} // namespace OlvexEngine
