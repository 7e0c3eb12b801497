/*
 * Answers questions about a script class by walking its class records from the class itself up to,
 * but not including, ScriptBehaviour, and reading the attributes each record declares. The three
 * AttributeHelperEngine queries share that walk and differ in what they collect: component types,
 * the topmost declaring class, or a plain yes. SetupCoroutine is separate: it packs an optional
 * argument into an array and hands the call to reflection. Nothing is cached, so each query
 * repeats the walk.
 */
#include "Runtime/EngineAPI/EngineHelpers.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"

#include <vector>

namespace OlvexEngine
{
namespace
{
// By name, so the answers do not depend on the scripting manager having woken.
const rt::ClassRecord* ScriptBase()
{
    return ScriptApi::ClassByAssemblyName(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptBehaviour");
}

// The class's own attribute records of that attribute class (inherited ones are its bases').
template <class Visit>
void ForOwnAttributes(const rt::ClassRecord* klass, const rt::ClassRecord* attribute, Visit visit)
{
    // Attribute records hold functions, not pointers, for their class, so the class is obtained by
    // calling record.klass(). An entry without one is skipped. Classes derived from the wanted
    // attribute match too.
    for (const rt::AttributeRecord& record : klass->customAttributes)
        if (record.klass != nullptr && record.klass()->IsSubclassOf(attribute))
            visit(record);
}

bool HasOwnAttribute(const rt::ClassRecord* klass, const rt::ClassRecord* attribute)
{
    bool found = false;
    ForOwnAttributes(klass, attribute, [&](const rt::AttributeRecord&) { found = true; });
    return found;
}

rt::Ref<rt::Type> TypeOf(const rt::AttributeRecord& record)
{
    // An attribute written without a type gives a null reference. The general path of
    // GetRequiredComponents drops such nulls, while its three-slot path stores them.
    return record.typeArgument != nullptr ? rt::Ref<rt::Type>(ScriptApi::ClassTypeObject(record.typeArgument()))
                                          : rt::Ref<rt::Type>();
}

rt::Ref<sys::ObjectArray> ArgumentList(rt::Ref<rt::Object> argument)
{
    // A null argument means a call without parameters, not a call that passes null, so a method
    // expecting one parameter is not matched by an explicit null here.
    if (!argument)
        return rt::Ref<sys::ObjectArray>();
    rt::Ref<sys::ObjectArray> list(rt::NewArray<rt::Ref<rt::Object>>(1));
    list->Items()[0] = argument;
    return list;
}
} // namespace

rt::Ref<AttributeHelperEngine::TypeArray> AttributeHelperEngine::GetRequiredComponents(rt::Ref<rt::Type> scriptClass)
{
    const rt::ClassRecord* base = ScriptBase();
    const rt::ClassRecord* attribute = RequiredComponentAttribute::StaticClass();
    // Types gather on the stack in a managed array grown by doubling.
    rt::Ref<TypeArray> found;
    int32_t count = 0;
    auto add = [&](rt::Ref<rt::Type> type)
    {
        if (!type)
            return;
        // Capacity goes 4, 8, 16: the fifth type finds count == 4 == Length, moves to an array of
        // 8 and lands at index 4. The spare slots are trimmed when the result is built.
        if (!found || count == found->Length())
        {
            rt::Ref<TypeArray> grown(rt::NewArray<rt::Ref<rt::Type>>(found ? found->Length() * 2 : 4));
            for (int32_t i = 0; i < count; ++i)
                grown->Items()[i] = found->Items()[i];
            found = grown;
        }
        found->Items()[count++] = type;
    };
    bool any = false;
    for (const rt::ClassRecord* k = rt::ClassFromTypeObject(scriptClass.get()); k != nullptr && k != base;
         k = k->parent)
    {
        int own = 0;
        ForOwnAttributes(k, attribute, [&](const rt::AttributeRecord&) { ++own; });
        if (own == 0)
            continue;
        // Example: a script directly under ScriptBehaviour with one attribute naming type A
        // returns {A, null, null}. With two attributes naming A and B, or with a further script
        // class in between, it takes the general path and returns an array of the exact length.
        if (!any && own == 1 && k->parent == base)
        {
            // The single-attribute shape answers all three slots; only the first is ever set here.
            rt::Ref<TypeArray> three(rt::NewArray<rt::Ref<rt::Type>>(3));
            ForOwnAttributes(k, attribute, [&](const rt::AttributeRecord& record) { three->Items()[0] = TypeOf(record); });
            return three;
        }
        // Set apart from count so that attributes naming no type still give an empty array instead
        // of null. Types follow the walk, derived class first, and duplicates are kept.
        any = true;
        ForOwnAttributes(k, attribute, [&](const rt::AttributeRecord& record) { add(TypeOf(record)); });
    }
    if (!any)
        return rt::Ref<TypeArray>();
    rt::Ref<TypeArray> result(rt::NewArray<rt::Ref<rt::Type>>(count));
    for (int32_t i = 0; i < count; ++i)
        result->Items()[i] = found->Items()[i];
    return result;
}

rt::Ref<rt::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(rt::Ref<rt::Type> scriptClass)
{
    const rt::ClassRecord* base = ScriptBase();
    std::vector<const rt::ClassRecord*> chain; // class records are not collected objects
    for (const rt::ClassRecord* k = rt::ClassFromTypeObject(scriptClass.get()); k != nullptr && k != base;
         k = k->parent)
        chain.push_back(k);
    // The chain was gathered from the derived class upwards, so reading it backwards starts
    // nearest the script base. For C : B : A : ScriptBehaviour with the attribute on both C and A,
    // the answer is A.
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        if (HasOwnAttribute(*at, SingleComponentAttribute::StaticClass()))
            return rt::Ref<rt::Type>(ScriptApi::ClassTypeObject(*at));
    return rt::Ref<rt::Type>();
}

bool AttributeHelperEngine::CheckIsEditorScript(rt::Ref<rt::Type> scriptClass)
{
    const rt::ClassRecord* base = ScriptBase();
    for (const rt::ClassRecord* k = rt::ClassFromTypeObject(scriptClass.get()); k != nullptr && k != base;
         k = k->parent)
        if (HasOwnAttribute(k, EditModeExecutionAttribute::StaticClass()))
            return true;
    return false;
}

rt::Ref<rt::Object> SetupCoroutine::InvokeMember(rt::Ref<rt::Object> target, rt::Ref<rt::String> methodName,
                                                 rt::Ref<rt::Object> argument)
{
    rt::Ref<rt::Type> type = sys::TypeMembers::GetType(target);
    return sys::TypeMembers::InvokeMember(type, methodName, 0x134, rt::Ref<rt::Object>(), target,
                                          ArgumentList(argument));
}

rt::Ref<rt::Object> SetupCoroutine::InvokeStatic(rt::Ref<rt::Type> type, rt::Ref<rt::String> methodName,
                                                 rt::Ref<rt::Object> argument)
{
    // The flag words 0x134 and 0x138 differ only in bits 0x4 and 0x8. The first goes with a call
    // on a target, the second with this one, where the target is null and the type comes from the
    // caller.
    return sys::TypeMembers::InvokeMember(type, methodName, 0x138, rt::Ref<rt::Object>(), rt::Ref<rt::Object>(),
                                          ArgumentList(argument));
}
} // namespace OlvexEngine

using namespace OlvexEngine;
OLX_REGISTER_NAMED(RequiredComponentAttribute, "RequiredComponentAttribute", "OlvexEngine", rt::kEngineImageName)
{
    c.field("firstType", &RequiredComponentAttribute::firstType);
    c.field("secondType", &RequiredComponentAttribute::secondType);
    c.field("thirdType", &RequiredComponentAttribute::thirdType);
    c.ctor(&RequiredComponentAttribute::ctor);
}
// Empty bodies suffice for these two, because the queries only test whether the attribute is
// present and read no fields from it.
OLX_REGISTER_NAMED(SingleComponentAttribute, "SingleComponentAttribute", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(EditModeExecutionAttribute, "EditModeExecutionAttribute", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(AttributeHelperEngine, "AttributeHelperEngine", "OlvexEngine", rt::kEngineImageName)
{
    c.method("GetRequiredComponents", &AttributeHelperEngine::GetRequiredComponents);
    c.method("GetParentTypeDisallowingMultipleInclusion",
             &AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion);
    c.method("CheckIsEditorScript", &AttributeHelperEngine::CheckIsEditorScript);
}
OLX_REGISTER_NAMED(SetupCoroutine, "SetupCoroutine", "OlvexEngine", rt::kEngineImageName)
{
    c.method("InvokeMember", &SetupCoroutine::InvokeMember);
    c.method("InvokeStatic", &SetupCoroutine::InvokeStatic);
}
