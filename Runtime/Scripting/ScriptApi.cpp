/*
 * Puts one plain interface over the managed runtime: most functions forward a single rt call or
 * read one member of a class, method or field record. Class lookups ask the script assembly
 * manager once it exists and search the runtime's own images before that. Managed exceptions come
 * back through an out-parameter where a function takes one; the raising functions throw instead
 * and do not return normally. The text functions at the end call managed helpers from the builtin
 * type table when these are present and otherwise use what the runtime can say itself. Exception
 * texts and log traces both finish in PostprocessStackTrace, so its handling of failure shapes
 * both.
 */
#include "Runtime/Scripting/ScriptApi.h"

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Invoke.h"
#include "Platform/Ravlet/StackTrace.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ScriptApi
{
// --- Strings ------------------------------------------------------------------------------------

std::string StringToUtf8(const rt::String* text)
{
    return rt::StringToUtf8(text);
}

rt::String* NewStringUtf8(const char* text)
{
    return rt::NewStringUtf8(text);
}

// The length counts UTF-8 bytes, not characters: a text holding just an e with an acute accent has
// length 2.
rt::String* NewStringUtf8Len(const char* bytes, int byteCount)
{
    return rt::NewStringUtf8Len(bytes, byteCount);
}

// --- Arrays -------------------------------------------------------------------------------------

int ArrayLength(const rt::ArrayBase* array)
{
    return array != nullptr ? array->Length() : 0;
}

// Unlike ArrayLength this has no null case, so the caller must already know that the array exists.
uint32_t ArrayLength32(const rt::ArrayBase* array)
{
    return static_cast<uint32_t>(array->Length());
}

// The caller supplies the stride, which must be the element size the array was made with.
// ArrayReferenceSlot below fixes it at pointer size and therefore suits only arrays of references,
// not arrays of structs or primitives.
void* ArrayElementAddress(rt::ArrayBase* array, int index, int elementSize)
{
    return array->ElementAddress(index, elementSize);
}

void* ArrayReferenceSlot(rt::ArrayBase* array, int index)
{
    return array->ElementAddress(index, sizeof(void*));
}

rt::Object* ArrayGetReference(rt::ArrayBase* array, int index)
{
    return *static_cast<rt::Object**>(ArrayReferenceSlot(array, index));
}

// A plain pointer store: nothing here compares the object's class with the element class, so the
// caller has to pass a fitting object or null.
void ArraySetReference(rt::ArrayBase* array, int index, rt::Object* object)
{
    *static_cast<rt::Object**>(ArrayReferenceSlot(array, index)) = object;
}

// The unnamed second parameter is ignored; only the element class and the length reach the
// runtime.
rt::ArrayBase* NewArray(ScriptClass elementClass, int, int length)
{
    return rt::NewArray(elementClass, length);
}

ScriptClass ArrayClassOf(ScriptClass elementClass, int rank)
{
    // The runtime has one-dimensional arrays only.
    return rank == 1 ? rt::ArrayClassOf(elementClass) : nullptr;
}

int ArrayElementSize(ScriptClass arrayClass)
{
    // Expects the array class, not its element class. For the size of a single value of some class
    // use ClassValueSize.
    return arrayClass->elementSize;
}

// --- Classes ------------------------------------------------------------------------------------

ScriptClass ClassByName(const rt::Image* image, const char* namespaze, const char* name)
{
    return rt::ClassByName(image, namespaze, name);
}

// When a manager exists its answer is final, even if it is null. Without one the core image is
// searched first whatever assembly was named, so a core class wins over a class of the same name
// in the named assembly. A null assembly name then means the core image alone.
ScriptClass ClassByAssemblyName(const char* assemblyName, const char* namespaze, const char* name)
{
    if (const ScriptAssemblyManager* manager = ScriptAssemblyManagerInstancePtr())
        return manager->FindClass(assemblyName, namespaze, name);
    if (ScriptClass found = rt::ClassByName(rt::CoreImage(), namespaze, name))
        return found;
    return assemblyName != nullptr ? rt::ClassByName(rt::FindImage(assemblyName), namespaze, name) : nullptr;
}

namespace
{
// Position 0 of the manager's images, or the engine image by name before a manager exists.
const rt::Image* EngineImage()
{
    if (const ScriptAssemblyManager* manager = ScriptAssemblyManagerInstancePtr())
        return manager->ImageAt(0);
    return rt::FindImage(rt::kEngineImageName);
}
} // namespace

// quiet silences only the error message. The result is null for a missing class either way, so
// callers have to test it; RaiseEngineException passes true because it has its own fallback.
ScriptClass EngineClassByName(const char* name, bool quiet)
{
    ScriptClass klass = rt::ClassByName(EngineImage(), "OlvexEngine", name);
    if (klass == nullptr && !quiet)
        OLVEX_ERROR("Script Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}

ScriptImage CorlibImage()
{
    return rt::CoreImage();
}

ScriptImage ClassImage(ScriptClass klass)
{
    return klass->image;
}

const char* ImageName(const rt::Image* image)
{
    return image->name.c_str();
}

const char* ClassName(ScriptClass klass)
{
    return klass->name;
}

const char* ClassNamespace(ScriptClass klass)
{
    return klass->namespaze;
}

ScriptClass ParentClass(ScriptClass klass)
{
    return klass->parent;
}

ScriptClass DeclaringClass(ScriptClass klass)
{
    return klass->declaring;
}

bool IsSubclassOf(ScriptClass klass, ScriptClass base)
{
    return klass->IsSubclassOf(base);
}

bool ClassIsValueType(ScriptClass klass)
{
    return klass->isValueType;
}

bool ClassIsEnum(ScriptClass klass)
{
    return klass->isEnum;
}

bool ClassIsGeneric(ScriptClass klass)
{
    return klass->isGeneric;
}

bool ClassIsAbstract(ScriptClass klass)
{
    return (klass->flags & rt::kTypeAbstract) != 0;
}

// Generic parameters, of a type or of a method, count as interfaces here too, so a true result
// does not prove that the class was declared as one.
bool ClassIsInterface(ScriptClass klass)
{
    return (klass->flags & rt::kTypeInterface) != 0 || klass->isInterface || klass->typeCode == rt::kTypeVar ||
           klass->typeCode == rt::kTypeMVar;
}

uint32_t ClassFlags(ScriptClass klass)
{
    return klass->flags;
}

int ClassInstanceSize(ScriptClass klass)
{
    return klass->instanceSize;
}

// The bytes one value takes inside a field or an array element, without any object header.
// Reference types count as one 8-byte pointer. A result of -1 marks type codes that have no size
// here, so callers must check for it before using the result in offset arithmetic.
int ClassValueSize(ScriptClass klass)
{
    switch (klass->typeCode)
    {
    case rt::kTypeVoid:
        return 0;
    case rt::kTypeBoolean:
    case rt::kTypeI1:
    case rt::kTypeU1:
        return 1;
    case rt::kTypeChar:
    case rt::kTypeI2:
    case rt::kTypeU2:
        return 2;
    case rt::kTypeI4:
    case rt::kTypeU4:
    case rt::kTypeR4:
        return 4;
    case rt::kTypeValueType:
        // An enum is as wide as its underlying type, held in element: an enum over Byte recurses
        // with kTypeU1 and gives 1, one over Int32 gives 4.
        if (klass->isEnum && klass->element != nullptr)
            return ClassValueSize(klass->element);
        // instanceSize counts the header that a boxed value carries. A struct of three floats has
        // an instanceSize of the header plus 12, so 12 remains.
        return klass->instanceSize - static_cast<int>(rt::kObjectHeaderSize);
    // This one type code covers both generic classes and generic structs, so the size is read from
    // the record and not derived from the code.
    case rt::kTypeGenericInst:
        return klass->valueSize;
    case rt::kTypeEnd:
    case rt::kTypeByRef:
    case rt::kTypeTypedByRef:
    case 23:
    case 26:
    case rt::kTypeFnPtr:
        return -1;
    default:
        // What is left below 31 is 8 bytes wide: the 64-bit numbers, and pointers and references.
        // A new type code of another width needs its own case above, or it is silently taken as 8.
        return klass->typeCode >= 31 ? -1 : 8;
    }
}

ScriptType ClassType(ScriptClass klass)
{
    // The type is a member of the class record, so the pointer lives exactly as long as the record
    // and must not be freed. ClassFromType goes the other way.
    return &klass->type;
}

ScriptClass ClassFromType(ScriptType type)
{
    return type->klass;
}

rt::Type* ClassTypeObject(ScriptClass klass)
{
    return klass != nullptr ? rt::TypeObjectOf(klass) : nullptr;
}

ScriptClass ClassFromSystemType(const rt::Type* type)
{
    return rt::ClassFromTypeObject(type);
}

// An array type gives its element class and any other type gives its own class: int[] and int both
// yield int. Callers that must tell the two apart should use ClassElementType, which returns null
// for a class without elements.
ScriptClass ElementClassOfType(ScriptType type)
{
    const rt::ClassRecord* klass = type->klass;
    if ((klass->typeCode == rt::kTypeSzArray || klass->typeCode == rt::kTypeArray) && klass->element != nullptr)
        return klass->element;
    return klass;
}

ScriptType ClassElementType(ScriptClass klass)
{
    // Enums are excluded because their element is the underlying integer type, not something they
    // contain. A class that names itself as its element has none either.
    if (klass->element == nullptr || klass->element == klass || klass->isEnum)
        return nullptr;
    return &klass->element->type;
}

int TypeCode(ScriptType type)
{
    return type->klass->typeCode;
}

char* TypeName(ScriptType type)
{
    // The full name is copied with strdup, so the caller owns the result and must release it with
    // free.
    return strdup(type->klass->FullName().c_str());
}

bool ClassHasAttribute(ScriptClass klass, ScriptClass attributeClass)
{
    return klass->HasAttribute(attributeClass);
}

bool MethodHasAttribute(ScriptMethod method, ScriptClass attributeClass)
{
    return method.method->HasAttribute(attributeClass);
}

bool FieldHasAttribute(ScriptField field, ScriptClass attributeClass)
{
    return field->HasAttribute(attributeClass);
}

bool IsGenericList(ScriptClass klass)
{
    // Both tests matter: the name alone would also match a List class of one type argument that a
    // script assembly defines, whose fields may be laid out differently.
    return klass != nullptr && std::strcmp(klass->name, "List`1") == 0 && klass->image == rt::CoreImage();
}

ScriptField ListItemsField(ScriptClass klass)
{
    if (!IsGenericList(klass) || klass->fields.size() < 2)
        return nullptr;
    // The field is picked by position, not by name, so this depends on the declaration order in
    // the core library's list class. Adding or moving a field ahead of it there changes what is
    // returned.
    return klass->fields[1];
}

// --- Methods ------------------------------------------------------------------------------------

ScriptMethod FindMethodWithFlags(ScriptClass klass, const char* name, int parameterCount, int flags)
{
    // Classes are searched from klass upwards and methods in the order of the record, and the
    // first match wins. A derived method therefore hides a base one of the same name, and with a
    // parameterCount of -1 the first overload listed is taken. A null klass skips the loop and
    // gives the null handle.
    for (const rt::ClassRecord* k = klass; k != nullptr; k = k->parent)
    {
        for (const rt::MethodRecord* m : k->methods)
        {
            // Generic method definitions are passed over, so a non-generic overload of the same
            // name is still found.
            if (std::strcmp(m->name, name) != 0 || m->isGenericDefinition)
                continue;
            if (parameterCount != -1 && m->ParameterCount() != parameterCount)
                continue;
            // The instance and static flags exclude each other: with both set each method fails
            // one of the two tests and nothing is found.
            if ((flags & kMethodInstanceOnly) != 0 && m->isStatic)
                continue;
            if ((flags & kMethodStaticOnly) != 0 && !m->isStatic)
                continue;
            if ((flags & kMethodParameterless) != 0 && m->ParameterCount() != 0)
                continue;
            return ScriptMethod{m, 0};
        }
        // The test comes after the class's own methods have been searched, so the flag still
        // allows one full pass over klass.
        if ((flags & kMethodThisClassOnly) != 0)
            break;
    }
    return ScriptMethod{};
}

ScriptMethod FindMethod(ScriptClass klass, const char* name, int parameterCount)
{
    return FindMethodWithFlags(klass, name, parameterCount, 0);
}

ScriptMethod FindMethodInNamedClass(const char* assemblyName, const char* namespaze, const char* className,
                                    const char* methodName)
{
    ScriptClass klass = ClassByAssemblyName(assemblyName, namespaze, className);
    return klass != nullptr ? FindMethod(klass, methodName, -1) : ScriptMethod{};
}

ScriptMethod FindMethodUpChain(ScriptClass klass, const char* name, int flags)
{
    if (klass == nullptr)
        return ScriptMethod{};
    // The search itself already climbs unless flag 8 keeps it in this class.
    return FindMethodWithFlags(klass, name, -1, flags);
}

// Searches klass and its ancestors up to, but not including, stopClass. With C deriving from B and
// B from A, a stop at A looks in C and then in B. If klass is stopClass nothing is searched, and a
// stopClass outside the chain lets the search run to the root.
ScriptMethod FindMethodBelow(const char* name, ScriptClass klass, ScriptClass stopClass)
{
    for (const rt::ClassRecord* k = klass; k != nullptr && k != stopClass; k = k->parent)
    {
        // Each step is held to one class, because a search that climbs by itself would go past
        // stopClass.
        ScriptMethod found = FindMethodWithFlags(k, name, -1, kMethodThisClassOnly);
        if (!found.IsNull())
            return found;
    }
    return ScriptMethod{};
}

ScriptClass FirstNonGenericAncestor(ScriptClass klass, ScriptClass stopClass)
{
    // Reaching stopClass ends the walk even when that class is generic, so the result can still be
    // a generic class. It is null when the chain runs out first.
    while (klass != nullptr && klass->isGeneric && klass != stopClass)
        klass = klass->parent;
    return klass;
}

// Appends to out without clearing it and lists only the class's own methods. A caller that wants
// inherited ones walks ParentClass and calls again; ClassFields works the same way.
void ClassMethods(ScriptClass klass, std::vector<ScriptMethod>& out)
{
    for (const rt::MethodRecord* m : klass->methods)
        out.push_back(ScriptMethod{m, 0});
}

void ClassFields(ScriptClass klass, std::vector<ScriptField>& out)
{
    out.insert(out.end(), klass->fields.begin(), klass->fields.end());
}

const char* MethodName(ScriptMethod method)
{
    return method.method->name;
}

ScriptClass MethodClass(ScriptMethod method)
{
    return method.method->klass;
}

ScriptType MethodReturnType(ScriptMethod method)
{
    const rt::ClassRecord* klass = method.method->ReturnClass();
    // A method whose record has no return class gives a null type, so test the result before
    // passing it to TypeCode or ClassFromType, which dereference it.
    return klass != nullptr ? &klass->type : nullptr;
}

int MethodParameterCount(ScriptMethod method)
{
    return method.method->ParameterCount();
}

ScriptType MethodParameterType(ScriptMethod method, int index)
{
    // An index outside the parameter list gives null, so a caller may probe a position without
    // asking for the count first.
    if (index < 0 || index >= method.method->ParameterCount())
        return nullptr;
    return &method.method->ParameterClass(index)->type;
}

bool MethodIsInstance(ScriptMethod method)
{
    return !method.method->isStatic;
}

ScriptMethod MethodHandleOf(const rt::MethodRecord* method)
{
    return ScriptMethod{method, 0};
}

// --- Fields -------------------------------------------------------------------------------------

ScriptField FieldByName(ScriptClass klass, const char* name)
{
    return klass->FindField(name);
}

const char* FieldName(ScriptField field)
{
    return field->name;
}

ScriptType FieldType(ScriptField field)
{
    return field->Type();
}

int FieldOffset(ScriptField field)
{
    return field->offset;
}

ScriptClass FieldParentClass(ScriptField field)
{
    return field->parent;
}

uint16_t FieldAttributes(ScriptField field)
{
    return field->attributes;
}

std::string UnsupportedEnumFieldMessage(ScriptField field)
{
    const rt::ClassRecord* type = field->TypeClass();
    return FormatToString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                          type != nullptr ? type->FullName().c_str() : "", field->name, field->parent->name);
}

// --- Objects and handles ------------------------------------------------------------------------

rt::Object* NewObject(ScriptClass klass)
{
    // A managed exception during allocation is turned into null and its details are dropped. No
    // constructor is called here; that is a separate step through one of the RunDefaultConstructor
    // functions.
    try
    {
        return rt::AllocObject(klass);
    }
    catch (const rt::ManagedThrow&)
    {
        return nullptr;
    }
}

void RunDefaultConstructor(rt::Object* object)
{
    rt::RunDefaultConstructor(object);
}

void RunDefaultConstructorEx(rt::Object* object, ScriptException** exception)
{
    *exception = nullptr;
    // The out-parameter was cleared first, so null after the call means success. Only managed
    // exceptions are caught; any other C++ exception passes through. RunDefaultConstructor has no
    // such guard and lets the managed one travel too.
    try
    {
        rt::RunDefaultConstructor(object);
    }
    catch (const rt::ManagedThrow& thrown)
    {
        *exception = thrown.get();
    }
}

void RunDefaultConstructorLogged(rt::Object* object)
{
    // Lets the result of NewObject be passed straight in, since that is null when allocation
    // failed.
    if (object == nullptr)
        return;
    ScriptException* exception = nullptr;
    RunDefaultConstructorEx(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, std::string());
}

ScriptClass ObjectClass(const rt::Object* object)
{
    return object->klass_;
}

rt::Object* Box(ScriptClass klass, const void* value)
{
    return rt::Box(klass, value);
}

void* UnboxAddress(rt::Object* box)
{
    return rt::UnboxAddress(box);
}

ScriptMethod VirtualMethodFor(const rt::Object* object, ScriptMethod method)
{
    // Only the method record is replaced by the object's own override; the flags of the handle
    // that was passed in are kept.
    return ScriptMethod{rt::VirtualMethodFor(object, method.method), method.flags};
}

// The wrapper layout is pinned by the runtime (Object.h); these write the two fields by offset so
// any managed engine object works, whatever its C++ type.
void SetManagedInstanceId(rt::Object* wrapper, int instanceId)
{
    // The cast is unchecked: the wrapper must be an instance of an engine object class, or the
    // store overwrites whatever lies at that offset. SetCachedPtr has the same condition.
    static_cast<OlvexEngine::Object*>(wrapper)->m_InstanceID = instanceId;
}

void SetCachedPtr(rt::Object* wrapper, void* native)
{
    static_cast<OlvexEngine::Object*>(wrapper)->m_CachedPtr = native;
}

ScriptObjectHandle NewHandle(rt::Object* object)
{
    // A strong handle keeps its object alive through collections, so each one needs a matching
    // FreeHandle or the object is never reclaimed.
    return rt::NewHandle(object, rt::kHandleStrong);
}

rt::Object* HandleTarget(ScriptObjectHandle handle)
{
    return rt::HandleTarget(handle);
}

void FreeHandle(ScriptObjectHandle handle)
{
    rt::FreeHandle(handle);
}

void CollectGarbage()
{
    rt::CollectGarbage();
}

rt::LivenessState* LivenessBegin(ScriptClass filter, int maxCount, rt::LivenessCallback callback, void* userData,
                                 rt::WorldCallback stopWorld, rt::WorldCallback startWorld)
{
    // The state returned here is what the two traversal functions take, from a given root or from
    // statics, and LivenessEnd takes it last. It must not be used after that.
    return rt::LivenessBegin(filter, maxCount, callback, userData, stopWorld, startWorld);
}

void LivenessFromRoot(rt::Object* root, rt::LivenessState* state)
{
    rt::LivenessFromRoot(root, state);
}

void LivenessFromStatics(rt::LivenessState* state)
{
    rt::LivenessFromStatics(state);
}

void LivenessEnd(rt::LivenessState* state)
{
    rt::LivenessEnd(state);
}

// --- Invocation ---------------------------------------------------------------------------------

rt::Object* InvokeMethod(ScriptMethod method, rt::Object* target, ScriptArgumentList* arguments,
                         ScriptException** exception, int mode)
{
    // A null argument list is allowed and becomes a null pointer array, which suits methods
    // without parameters.
    return rt::InvokeMethod(method.method, target, arguments != nullptr ? arguments->Pointers() : nullptr, exception,
                            mode);
}

rt::Object* InvokeWithoutArguments(ScriptMethod method, rt::Object* target, ScriptArgumentList* arguments,
                                   ScriptException** exception)
{
    // Arguments are still passed on if a list is given, despite the function's name. The
    // difference from InvokeMethod is that the mode is fixed to the plain one.
    return rt::InvokeMethod(method.method, target, arguments != nullptr ? arguments->Pointers() : nullptr, exception,
                            rt::kInvokePlain);
}

// --- Threads ------------------------------------------------------------------------------------

rt::Domain* CurrentDomain()
{
    return rt::CurrentDomain();
}

rt::ManagedThread* CurrentThread()
{
    return rt::CurrentThread();
}

rt::ManagedThread* AttachThread(rt::Domain* domain)
{
    return rt::AttachThread(domain);
}

void DetachThread(rt::ManagedThread* thread)
{
    rt::DetachThread(thread);
}

void RaiseNullCheckFailure()
{
    RaiseNullReferenceException("(null)");
}
} // namespace ScriptApi

// --- Raising ----------------------------------------------------------------------------------------

void RaiseManagedException(const char* namespaze, const char* name, const char* format, va_list args)
{
    const rt::ClassRecord* klass = rt::ClassByName(rt::CoreImage(), namespaze, name);
    // Only exception classes may be thrown, so a name that is not found, or that names some other
    // kind of class, falls back to the base exception. The formatted message is kept; just the
    // type becomes less specific.
    if (klass == nullptr || !klass->IsSubclassOf(rt::ClassOf<sys::Exception>()))
        klass = rt::ClassOf<sys::Exception>();
    rt::ThrowFormatV(klass, format, args);
}


// The class's own constructor taking one string, or null.
static const rt::MethodRecord* MessageConstructor(const rt::ClassRecord* klass)
{
    // Only this class's list is searched because constructors are not inherited: a base
    // constructor would not run what klass itself sets.
    for (const rt::MethodRecord* m : klass->methods)
        if (std::strcmp(m->name, ".ctor") == 0 && m->ParameterCount() == 1 &&
            m->ParameterClass(0) == rt::ClassOf<rt::String>())
            return m;
    return nullptr;
}

// The engine exception is made through its message constructor, so what that constructor sets
// besides the message (the engine's result code) holds for natively raised ones too.
void RaiseEngineException(const char* format, ...)
{
    const rt::ClassRecord* klass = ScriptApi::EngineClassByName("OlvexException", true);
    if (klass == nullptr)
        klass = rt::ClassOf<sys::Exception>();
    char buffer[rt::kExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    // A longer message is cut to fit the buffer, with its terminator, and not rejected.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    sys::Exception* exception = rt::NewException(klass, buffer);
    if (const rt::MethodRecord* ctor = MessageConstructor(klass))
    {
        // The exception already holds its message as a managed string, so that same string serves
        // as the constructor's argument. A reference argument goes into the array as the object
        // pointer itself, not as the address of a variable.
        void* ctorArgs[] = {exception->message_.get()};
        sys::Exception* failed = nullptr;
        rt::InvokeMethod(ctor, exception, ctorArgs, &failed);
        // If the constructor itself throws, its exception is raised in place of the half-built
        // one.
        if (failed != nullptr)
            rt::Throw(failed);
    }
    rt::Throw(exception);
}

void RaiseNullReferenceException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedException("System", "NullReferenceException", format, args);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedException("System", "ArgumentException", format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedException("System.Security", "SecurityException", format, args);
}

void RaiseNullReferenceForObject(const rt::Object*)
{
    rt::ThrowNew<sys::NullReferenceException>("");
}

// --- Exception and stack-trace texts ----------------------------------------------------------------

void ExceptionToString(ScriptException* exception, ExceptionText* out)
{
    // There are two sources for the texts: the managed helper, which also works out the trace, or
    // the exception's own properties when the helper is absent. With neither a helper nor an
    // exception, the message and raw trace in out stay as the caller left them and only the steps
    // at the end run.
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    if (builtins != nullptr && !builtins->extractStringFromExceptionInternal.IsNull())
    {
        rt::String* message = nullptr;
        rt::String* trace = nullptr;
        ScriptArgumentList arguments;
        arguments.AddObject(exception);
        // The helper returns its two strings through the addresses of these locals. Either may
        // stay null, and then the matching text in out is not touched.
        arguments.AddStructReference(&message);
        arguments.AddStructReference(&trace);
        ScriptException* other = nullptr;
        ScriptApi::InvokeMethod(builtins->extractStringFromExceptionInternal, nullptr, &arguments, &other,
                                rt::kInvokePlain);
        if (other != nullptr)
        {
            OLVEX_ERROR("%s",
                        ("Couldn't extract exception string from exception (another exception of class '" +
                         std::string(other->klass_->name) + "' was thrown while processing the stack trace)")
                            .c_str());
            // Returns before the common ending, so nothing in out has been written, neither the
            // texts nor the file and line.
            return;
        }
        if (message != nullptr)
            out->message = ScriptApi::StringToUtf8(message);
        if (trace != nullptr)
            out->rawStackTrace = ScriptApi::StringToUtf8(trace);
    }
    else if (exception != nullptr)
    {
        // Without the managed helper the exception describes itself: "Class: message" and the
        // trace captured where it was raised.
        const std::string text = rt::StringToUtf8(exception->get_Message().get());
        // A System.Exception with the message "bad" reads "System.Exception: bad"; with an empty
        // message the class name stands alone, without the colon.
        out->message = exception->klass_->FullName() + (text.empty() ? std::string() : ": " + text);
        out->rawStackTrace = rt::StringToUtf8(exception->get_StackTrace().get());
    }
    // Cleared beforehand because PostprocessStackTrace leaves its output alone when the managed
    // call fails; otherwise a stale trace would remain.
    out->processedStackTrace.clear();
    PostprocessStackTrace(out->rawStackTrace.c_str(), &out->processedStackTrace);
    out->errorNumber = 0;
    out->file = kManagedExceptionFileText;
    out->line = -1;
}

void PostprocessStackTrace(const char* rawTrace, std::string* out)
{
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    static std::atomic<bool> s_ProjectFolderSent{false};
    // The order of the tests matters. The flag is set only once the builtin types exist, so calls
    // made earlier do not use up the single attempt. The atomic exchange lets just one thread
    // through, and since it happens before the call, a nested entry from the logging below does
    // not send the folder again.
    if (builtins != nullptr && !s_ProjectFolderSent.exchange(true) && !builtins->setProjectFolder.IsNull())
    {
        ScriptingInvocation call(builtins->setProjectFolder);
        call.logException = 0;
        call.arguments.AddString("RAVLETTOBEIMPLEMENTED");
        ScriptException* exception = nullptr;
        call.Execute(&exception);
        if (exception != nullptr)
            LogManagedException(exception, 0, std::string());
    }
    // Without the helper the raw trace is handed back unchanged, with null becoming an empty
    // string.
    if (builtins == nullptr || builtins->postprocessStacktrace.IsNull())
    {
        *out = rawTrace != nullptr ? rawTrace : "";
        return;
    }
    ScriptArgumentList arguments;
    arguments.AddString(rawTrace != nullptr ? rawTrace : "");
    arguments.AddBoolean(true);
    ScriptException* exception = nullptr;
    rt::Object* result =
        ScriptApi::InvokeMethod(builtins->postprocessStacktrace, nullptr, &arguments, &exception, rt::kInvokePlain);
    if (exception != nullptr)
    {
        // The failure goes to the console and out keeps its earlier content, which is why both
        // callers in this code clear it first.
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    *out = ScriptApi::StringToUtf8(static_cast<rt::String*>(result));
}

void ExtractStackTraceForLog(std::string*, std::string* processedTrace, std::string* fullTrace, int,
                             std::string* file, int* line, int modeFlags, int)
{
    // Log traces are taken only on the main thread, with a managed thread attached and no flag
    // against it. Otherwise both trace strings keep what the caller put in them, so callers should
    // start them empty.
    if (!IsMainThread() || ScriptApi::CurrentThread() == nullptr || (modeFlags & kLogModeNoStackTrace) != 0)
        return;
    ScriptClass utility = ScriptApi::ClassByAssemblyName(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StackTraceUtility");
    ScriptMethod extract = utility != nullptr
                               ? ScriptApi::FindMethodWithFlags(utility, "ExtractStackTrace", 0, 0)
                               : ScriptMethod{};
    std::string trace;
    if (!extract.IsNull())
    {
        ScriptException* exception = nullptr;
        rt::Object* result = ScriptApi::InvokeMethod(extract, nullptr, nullptr, &exception, rt::kInvokePlain);
        if (exception != nullptr)
        {
            ConsolePrintf("Failed to extract ravlet stacktrace from Log message\n");
            return;
        }
        trace = ScriptApi::StringToUtf8(static_cast<rt::String*>(result));
    }
    else
    {
        // Without the managed helper, the managed frames on this thread's stack.
        trace = rt::CaptureStackTraceText(1);
    }
    // An empty trace also leaves the outputs untouched, so no bare file and line suffix is ever
    // produced.
    if (trace.empty())
        return;
    if ((modeFlags & kLogModeDontAppendFileLine) == 0)
        trace = FormatToString("%s\n[%s line %d]", trace.c_str(), file->c_str(), *line);
    *fullTrace = trace;
    processedTrace->clear();
    PostprocessStackTrace(fullTrace->c_str(), processedTrace);
}
