// Member lookup and access by name over the runtime's class records.
#include "Game/UIToolkit/Core/ToolkitReflection.h"

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Invoke.h"
#include "Platform/Ravlet/Register.h"

#include <cstring>
#include <string>

namespace
{
// Finds methods, fields and properties by name in the runtime's class records, and reads, writes
// or calls them on a target object. Access to an instance member first checks that the target is
// present and of a suitable class, because fields are reached by raw offset. Property writes go
// through `InvokeConverting`, which checks the arguments before the call. Exceptions from called
// members come back wrapped by this function, except those from bound handlers, which pass through
// as they are.
[[noreturn]] void RethrowWrapped(sys::Exception* raised)
{
    rt::Ref<sys::Exception> inner = raised;
    rt::Throw(rt::New<sys::TargetInvocationException>(
        rt::NewStringUtf8("Exception has been thrown by the target of an invocation."), inner));
}

void CheckTarget(const rt::ClassRecord* owner, rt::Object* target)
{
    if (target == nullptr)
        rt::ThrowNew<sys::TargetException>("Non-static member requires a target.");
    if (!target->klass_->IsSubclassOf(owner))
        rt::ThrowNew<sys::ArgumentException>("Member is not defined on the target object's type.");
}

// Serves as the trampoline of the handlers made by `BindByRecord`: `callable_` holds the bytes of
// a method record pointer, copied out here. The override of the target's own class is the one that
// runs.
void CallRecord(rt::DelegateBase* entry)
{
    const rt::MethodRecord* method = nullptr;
    std::memcpy(&method, entry->callable_, sizeof method);
    rt::Object* target = entry->target_.get();
    sys::Exception* raised = nullptr;
    rt::InvokeMethod(rt::VirtualMethodFor(target, method), target, nullptr, &raised, rt::kInvokePlain);
    if (raised != nullptr)
        rt::Throw(raised);
}
} // namespace

const rt::MethodRecord* ToolkitReflection::FindInstanceMethod(const rt::ClassRecord* klass, const char* name)
{
    for (const rt::ClassRecord* k = klass; k != nullptr; k = k->parent)
    {
        const rt::MethodRecord* found = nullptr;
        int matches = 0;
        for (const rt::MethodRecord* m : k->methods)
        {
            // Static and generic methods are left out before counting, so one static and one
            // instance method of the same name still make a single match.
            if (m->isStatic || m->isGenericDefinition || std::strcmp(m->name, name) != 0)
                continue;
            found = m;
            ++matches;
        }
        // With two overloads in a derived class and one method of that name in its base, the count
        // is 2, then 1, and the base's method is returned.
        if (matches == 1)
            return found;
    }
    return nullptr;
}

// A field that isn't public doesn't end the search: a private one in a derived class is passed
// over, and a public one of the same name in a base is still found.
const rt::FieldRecord* ToolkitReflection::FindPublicField(const rt::ClassRecord* klass, const char* name)
{
    for (const rt::ClassRecord* k = klass; k != nullptr; k = k->parent)
        for (const rt::FieldRecord* f : k->fields)
            if (!f->IsStatic() && (f->attributes & rt::kFieldAccessMask) == rt::Public && std::strcmp(f->name, name) == 0)
                return f;
    return nullptr;
}

const rt::PropertyRecord* ToolkitReflection::FindProperty(const rt::ClassRecord* klass, const char* name)
{
    const rt::PropertyRecord* p = klass != nullptr ? klass->FindProperty(name) : nullptr;
    // Static properties are not members of an instance.
    if (p != nullptr && ((p->getter != nullptr && p->getter->isStatic) || (p->setter != nullptr && p->setter->isStatic)))
        return nullptr;
    return p;
}

rt::Object* ToolkitReflection::ReadField(const rt::FieldRecord* field, rt::Object* target)
{
    CheckTarget(field->parent, target);
    void* address = reinterpret_cast<unsigned char*>(target) + field->offset;
    const rt::ClassRecord* type = field->TypeClass();
    // A value type is boxed from the field's address, while a reference field gives the stored
    // object itself.
    return type->isValueType ? rt::Box(type, address) : *static_cast<rt::Object**>(address);
}

void ToolkitReflection::WriteField(const rt::FieldRecord* field, rt::Object* target, rt::Object* value)
{
    CheckTarget(field->parent, target);
    void* address = reinterpret_cast<unsigned char*>(target) + field->offset;
    const rt::ClassRecord* type = field->TypeClass();
    if (type->isValueType)
    {
        if (value == nullptr)
            std::memset(address, 0, size_t(type->valueSize));
        else
        {
            // The check must come before the copy, which takes `valueSize` bytes from the box
            // whatever it holds.
            rt::CheckConvertingArgument(value, type, true);
            std::memcpy(address, rt::UnboxAddress(value), size_t(type->valueSize));
        }
        return;
    }
    rt::CheckConvertingArgument(value, type, false);
    *static_cast<rt::Object**>(address) = value;
}

const rt::ClassRecord* ToolkitReflection::PropertyClass(const rt::PropertyRecord* property)
{
    if (property->getter != nullptr)
        return property->getter->ReturnClass();
    // The assigned value is a setter's last parameter, after any index parameters: with two
    // parameters, the class of parameter 1 is returned.
    if (property->setter != nullptr && property->setter->ParameterCount() > 0)
        return property->setter->ParameterClass(property->setter->ParameterCount() - 1);
    return rt::ClassOf<void>();
}

rt::Object* ToolkitReflection::ReadProperty(const rt::PropertyRecord* property, rt::Object* target)
{
    if (property->getter == nullptr)
        rt::ThrowNew<sys::ArgumentException>("Property has no getter.");
    CheckTarget(property->getter->klass, target);
    sys::Exception* raised = nullptr;
    rt::Object* value = rt::InvokeMethod(rt::VirtualMethodFor(target, property->getter), target, nullptr, &raised,
                                         rt::kInvokeConverting);
    if (raised != nullptr)
        RethrowWrapped(raised);
    return value;
}

void ToolkitReflection::WriteProperty(const rt::PropertyRecord* property, rt::Object* target, rt::Object* value)
{
    if (property->setter == nullptr)
        rt::ThrowNew<sys::ArgumentException>("Property has no setter.");
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> args = rt::NewArray<rt::Ref<rt::Object>>(1);
    (*args)[0] = value;
    // Just one argument is passed, so a setter that also takes an index raises the count mismatch.
    InvokeConverting(property->setter, target, args.get());
}

rt::Object* ToolkitReflection::InvokeConverting(const rt::MethodRecord* method, rt::Object* target,
                                                rt::Array<rt::Ref<rt::Object>>* args)
{
    const int32_t count = args != nullptr ? args->Length() : 0;
    if (count != method->ParameterCount())
        rt::ThrowNew<sys::ArgumentException>("Parameter count mismatch.");
    if (!method->isStatic)
    {
        CheckTarget(method->klass, target);
        // Resolved only after the target check, since the lookup needs a non-null target of a
        // fitting class. The argument checks below then use the resolved method's parameters.
        method = rt::VirtualMethodFor(target, method);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const rt::ClassRecord* parameter = method->ParameterClass(i);
        rt::CheckConvertingArgument((*args)[i].get(), parameter, parameter->isValueType);
    }
    sys::Exception* raised = nullptr;
    // The array's own storage is handed over rather than a copy, which is how by-reference results
    // reach the caller. The cast relies on each `rt::Ref` element being laid out as a single
    // pointer.
    rt::Object* result = rt::InvokeMethod(method, target, count == 0 ? nullptr : reinterpret_cast<void**>(args->Items()),
                                          &raised, rt::kInvokeConverting);
    if (raised != nullptr)
        RethrowWrapped(raised);
    return result;
}

rt::Delegate<void()>* ToolkitReflection::BindByRecord(rt::Object* target, const rt::MethodRecord* method)
{
    if (target == nullptr)
        rt::ThrowNew<sys::ArgumentException>("Delegate to an instance method cannot have null 'this'.");
    auto* handler = rt::NewDelegateObject<rt::Delegate<void()>>();
    handler->target_ = target;
    handler->method_ = method;
    // `CallRecord` reads back the same number of bytes from `callable_`, so the two must change
    // together.
    std::memcpy(handler->callable_, &method, sizeof method);
    handler->trampoline_ = reinterpret_cast<void*>(&CallRecord);
    return handler;
}

std::string ToolkitReflection::ShortName(const rt::ClassRecord* klass)
{
    std::string name = klass->FullName();
    const size_t dot = name.rfind('.');
    // `A.B.C` becomes `C`. A name without a dot, or with its only dot at the start, such as
    // `.Name`, stays whole.
    if (dot != std::string::npos && dot > 0)
        name = name.substr(dot + 1);
    return name;
}
