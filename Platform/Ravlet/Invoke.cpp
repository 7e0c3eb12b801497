// The invoke boundary.

#include "Platform/Ravlet/Invoke.h"

#include <exception>
#include <new>

#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

namespace rt {

Object* CatchAtBoundary(sys::Exception** exception)
{
    try
    {
        try
        {
            throw;
        }
        catch (const std::bad_alloc&)
        {
            ThrowNew<sys::OutOfMemoryException>("Out of memory");
        }
        catch (const ManagedThrow&)
        {
            throw;
        }
        catch (const std::exception& e)
        {
            // A native fault below managed code: hand it back as the runtime's own exception
            // rather than unwinding engine frames.
            ThrowNew<sys::ExecutionEngineException>(e.what());
        }
    }
    catch (const ManagedThrow& thrown)
    {
        if (exception != nullptr)
            *exception = thrown.get();
    }
    return nullptr;
}

Object* InvokeMethod(const MethodRecord* method, Object* target, void** args, sys::Exception** exception, int mode)
{
    if (exception != nullptr)
        *exception = nullptr;
    try
    {
        if (!method->isStatic && target == nullptr)
            ThrowNullReference();
        if (!method->isStatic && target->klass_ != method->klass && !target->klass_->IsSubclassOf(method->klass))
            ThrowNew<sys::ArgumentException>("Object does not match target type.");
        if (args == nullptr && method->ParameterCount() > 0)
            ThrowNew<sys::ArgumentException>("Parameter count mismatch.");
        return method->invoke(method, method->isStatic ? nullptr : target, args, mode);
    }
    catch (...)
    {
        return CatchAtBoundary(exception);
    }
}

void CheckConvertingArgument(const Object* argument, const ClassRecord* parameter, bool valueParameter)
{
    if (argument == nullptr)
        return;
    const ClassRecord* have = argument->klass_;
    bool fits = valueParameter ? have == parameter || (have->isEnum && have->element == parameter) ||
                                     (parameter->isEnum && parameter->element == have)
                               : have->IsSubclassOf(parameter);
    if (!fits)
        ThrowFormat(ClassOf<sys::ArgumentException>(), "Object of type '%s' cannot be converted to type '%s'.",
                    have->FullName().c_str(), parameter->FullName().c_str());
}

const MethodRecord* VirtualMethodFor(const Object* object, const MethodRecord* method)
{
    if (object == nullptr || method == nullptr || method->isStatic)
        return method;
    for (const ClassRecord* k = object->klass_; k != nullptr; k = k->parent)
    {
        if (k == method->klass)
            return method;
        for (const MethodRecord* m : k->methods)
            if (m->SameSignature(*method))
                return m;
    }
    return method;
}

}  // namespace rt
