#pragma once
// Helpers the engine calls back by name: AttributeHelperEngine answers what a script class's
// attributes ask of the components around it, SetupCoroutine calls a script method by name
// through reflection (where a message's argument needs conversion the engine cannot do), and the
// three attribute classes they read.
// Threads: main thread. Failures: managed exceptions propagate to the engine's invocation.

#include "Platform/Corlib/System/Reflection.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Object.h"

namespace OlvexEngine
{
// Up to three component types a script needs on its game object.
class RequiredComponentAttribute : public sys::Attribute
{
    OLX_CLASS(RequiredComponentAttribute, sys::Attribute)
public:
    rt::Ref<rt::Type> firstType;
    rt::Ref<rt::Type> secondType;
    rt::Ref<rt::Type> thirdType;
    void ctor(rt::Ref<rt::Type> type) { firstType = type; }
};

// A class carrying it may exist only once per game object.
class SingleComponentAttribute : public sys::Attribute
{
    OLX_CLASS(SingleComponentAttribute, sys::Attribute)
};

// Marks a script that also runs in edit mode.
class EditModeExecutionAttribute : public sys::Attribute
{
    OLX_CLASS(EditModeExecutionAttribute, sys::Attribute)
};

class AttributeHelperEngine : public rt::Object
{
    OLX_CLASS(AttributeHelperEngine, rt::Object)
public:
    using TypeArray = rt::Array<rt::Ref<rt::Type>>;
    // Null when no class up to the script base declares the attribute. A class right under the
    // script base with exactly one attribute gets {first, second, third}, nulls included.
    static rt::Ref<TypeArray> GetRequiredComponents(rt::Ref<rt::Type> scriptClass);
    // The declaring class nearest to the script base, or null.
    static rt::Ref<rt::Type> GetParentTypeDisallowingMultipleInclusion(rt::Ref<rt::Type> scriptClass);
    static bool CheckIsEditorScript(rt::Ref<rt::Type> scriptClass);
};

class SetupCoroutine : public rt::Object
{
    OLX_CLASS(SetupCoroutine, rt::Object)
public:
    static rt::Ref<rt::Object> InvokeMember(rt::Ref<rt::Object> target, rt::Ref<rt::String> methodName,
                                            rt::Ref<rt::Object> argument);
    static rt::Ref<rt::Object> InvokeStatic(rt::Ref<rt::Type> type, rt::Ref<rt::String> methodName,
                                            rt::Ref<rt::Object> argument);
};
} // namespace OlvexEngine
