#pragma once
// ScriptApi: the one door through which engine code reaches the managed runtime (Platform/Ravlet).
// Strings, arrays, classes, methods and fields by name, objects, boxes and handles, invocation
// with exception capture, exception raising and the exception and stack-trace texts.
//
// Owns: nothing but the once-per-process "project folder sent" flag of PostprocessStackTrace.
// Runtime references (class, method, field, type, image, domain, thread) belong to the runtime and
// are never freed; null means "none" everywhere.
// Threads: any thread attached to the runtime (ScriptApi::AttachThread). ExtractStackTraceForLog
// does nothing off the main thread.
// Failures: lookups answer null ({null, 0} for methods) and report nothing, except
// ScriptApi::EngineClassByName when not quiet. Invocations never let a managed exception escape;
// the raisers never return. Unless a line says otherwise a null class, method or object argument
// is a caller error.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Liveness.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/Objects/BaseObject.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace sys
{
class Exception;
}

using ScriptClass = const rt::ClassRecord*;
using ScriptField = const rt::FieldRecord*;
using ScriptType = const rt::TypeRecord*;
using ScriptImage = rt::Image*;
using ScriptException = sys::Exception;

// A method handle: the method record and a flag byte that travels into every invocation.
// {null, 0} means "not found".
struct ScriptMethod
{
    const rt::MethodRecord* method = nullptr;
    uint8_t flags = 0;

    bool IsNull() const { return method == nullptr; }
    bool operator==(const ScriptMethod& other) const = default;
};

// FindMethodWithFlags flags.
enum ScriptMethodSearchFlags : int
{
    kMethodInstanceOnly = 1,
    kMethodStaticOnly = 2,
    kMethodParameterless = 4,
    kMethodThisClassOnly = 8,
};

class ScriptArgumentList;

// What ExceptionToString fills, in this order.
struct ExceptionText
{
    std::string message;
    std::string processedStackTrace;
    std::string rawStackTrace;
    int errorNumber = 0;
    std::string file;
    int line = 0;
};

// The file text of every exception entry.
inline constexpr const char* kManagedExceptionFileText = "currently not available on ravlet";

namespace ScriptApi
{
// --- Strings ------------------------------------------------------------------------------------
std::string StringToUtf8(const rt::String* text); // null gives ""
rt::String* NewStringUtf8(const char* text);
rt::String* NewStringUtf8Len(const char* bytes, int byteCount);

// --- Arrays -------------------------------------------------------------------------------------
int ArrayLength(const rt::ArrayBase* array); // 0 for null
uint32_t ArrayLength32(const rt::ArrayBase* array);
void* ArrayElementAddress(rt::ArrayBase* array, int index, int elementSize); // no bounds check
void* ArrayReferenceSlot(rt::ArrayBase* array, int index);
rt::Object* ArrayGetReference(rt::ArrayBase* array, int index);
void ArraySetReference(rt::ArrayBase* array, int index, rt::Object* object); // no checks at all
rt::ArrayBase* NewArray(ScriptClass elementClass, int elementSize, int length);
ScriptClass ArrayClassOf(ScriptClass elementClass, int rank);
int ArrayElementSize(ScriptClass arrayClass);

// --- Classes ------------------------------------------------------------------------------------
ScriptClass ClassByName(const rt::Image* image, const char* namespaze, const char* name);
// The core library first, then the scripting manager's loaded images in the order of its
// assembly names; the assembly name does not narrow the search. Before a scripting manager
// exists, the core library and then the image of that name.
ScriptClass ClassByAssemblyName(const char* assemblyName, const char* namespaze, const char* name);
// In "OlvexEngine" of the engine image (position 0); reports a missing class unless quiet.
ScriptClass EngineClassByName(const char* name, bool quiet);
ScriptImage CorlibImage();
ScriptImage ClassImage(ScriptClass klass);
const char* ImageName(const rt::Image* image);
const char* ClassName(ScriptClass klass);
const char* ClassNamespace(ScriptClass klass);
ScriptClass ParentClass(ScriptClass klass);
ScriptClass DeclaringClass(ScriptClass klass);
bool IsSubclassOf(ScriptClass klass, ScriptClass base);
bool ClassIsValueType(ScriptClass klass);
bool ClassIsEnum(ScriptClass klass);
bool ClassIsGeneric(ScriptClass klass);
bool ClassIsAbstract(ScriptClass klass);
bool ClassIsInterface(ScriptClass klass);
uint32_t ClassFlags(ScriptClass klass);
int ClassInstanceSize(ScriptClass klass);
int ClassValueSize(ScriptClass klass);
ScriptType ClassType(ScriptClass klass);
ScriptClass ClassFromType(ScriptType type);
rt::Type* ClassTypeObject(ScriptClass klass);        // null for null
ScriptClass ClassFromSystemType(const rt::Type* type); // null for null
ScriptClass ElementClassOfType(ScriptType type);
ScriptType ClassElementType(ScriptClass klass);
int TypeCode(ScriptType type); // rt::TypeCode values
// A new C string; free it with free().
char* TypeName(ScriptType type);
bool ClassHasAttribute(ScriptClass klass, ScriptClass attributeClass);
bool MethodHasAttribute(ScriptMethod method, ScriptClass attributeClass);
bool FieldHasAttribute(ScriptField field, ScriptClass attributeClass);
bool IsGenericList(ScriptClass klass);
ScriptField ListItemsField(ScriptClass klass);

// --- Methods ------------------------------------------------------------------------------------
ScriptMethod FindMethod(ScriptClass klass, const char* name, int parameterCount);
ScriptMethod FindMethodWithFlags(ScriptClass klass, const char* name, int parameterCount, int flags);
ScriptMethod FindMethodInNamedClass(const char* assemblyName, const char* namespaze, const char* className,
                                    const char* methodName);
ScriptMethod FindMethodUpChain(ScriptClass klass, const char* name, int flags);
ScriptMethod FindMethodBelow(const char* name, ScriptClass klass, ScriptClass stopClass);
ScriptClass FirstNonGenericAncestor(ScriptClass klass, ScriptClass stopClass);
void ClassMethods(ScriptClass klass, std::vector<ScriptMethod>& out);
void ClassFields(ScriptClass klass, std::vector<ScriptField>& out);
const char* MethodName(ScriptMethod method);
ScriptClass MethodClass(ScriptMethod method);
ScriptType MethodReturnType(ScriptMethod method);
int MethodParameterCount(ScriptMethod method);
ScriptType MethodParameterType(ScriptMethod method, int index); // null past the count
bool MethodIsInstance(ScriptMethod method);
ScriptMethod MethodHandleOf(const rt::MethodRecord* method);

// --- Fields -------------------------------------------------------------------------------------
ScriptField FieldByName(ScriptClass klass, const char* name); // the class, then its bases
const char* FieldName(ScriptField field);
ScriptType FieldType(ScriptField field);
int FieldOffset(ScriptField field); // header included
ScriptClass FieldParentClass(ScriptField field);
uint16_t FieldAttributes(ScriptField field);
inline bool FieldIsPublic(uint16_t attributes) { return (attributes & 0x0F) == 6; }
std::string UnsupportedEnumFieldMessage(ScriptField field);

// --- Objects and handles ------------------------------------------------------------------------
// Zero-filled, no constructor; null when allocation or the static constructor raised.
rt::Object* NewObject(ScriptClass klass);
void RunDefaultConstructor(rt::Object* object); // raises what the constructor raises
void RunDefaultConstructorEx(rt::Object* object, ScriptException** exception);
void RunDefaultConstructorLogged(rt::Object* object);
ScriptClass ObjectClass(const rt::Object* object);
rt::Object* Box(ScriptClass klass, const void* value);
void* UnboxAddress(rt::Object* box);
ScriptMethod VirtualMethodFor(const rt::Object* object, ScriptMethod method);
// The two fields every engine wrapper holds (Platform/Ravlet/Object.h pins their places), read
// inline: every native of an engine object starts with one, many times a frame.
inline int ManagedInstanceId(const rt::Object* wrapper) // 0 for null
{
    return wrapper != nullptr ? static_cast<const OlvexEngine::Object*>(wrapper)->m_InstanceID : 0;
}
inline void* GetCachedPtr(const rt::Object* wrapper) // null for null
{
    return wrapper != nullptr ? static_cast<const OlvexEngine::Object*>(wrapper)->m_CachedPtr : nullptr;
}
void SetManagedInstanceId(rt::Object* wrapper, int instanceId);
void SetCachedPtr(rt::Object* wrapper, void* native);
inline rt::Object* NullObject() { return nullptr; }
inline rt::Object* ObjectFromResult(rt::Object* result) { return result; }
ScriptObjectHandle NewHandle(rt::Object* object); // strong
rt::Object* HandleTarget(ScriptObjectHandle handle);
void FreeHandle(ScriptObjectHandle handle);
void CollectGarbage();
rt::LivenessState* LivenessBegin(ScriptClass filter, int maxCount, rt::LivenessCallback callback, void* userData,
                                 rt::WorldCallback stopWorld, rt::WorldCallback startWorld);
void LivenessFromRoot(rt::Object* root, rt::LivenessState* state);
void LivenessFromStatics(rt::LivenessState* state);
void LivenessEnd(rt::LivenessState* state);

// --- Invocation ---------------------------------------------------------------------------------
// Mode bit 0: converting. A managed exception comes back through the out parameter; the result
// is then null.
rt::Object* InvokeMethod(ScriptMethod method, rt::Object* target, ScriptArgumentList* arguments,
                         ScriptException** exception, int mode);
rt::Object* InvokeWithoutArguments(ScriptMethod method, rt::Object* target, ScriptArgumentList* arguments,
                                   ScriptException** exception);

// --- Threads and domain -------------------------------------------------------------------------
rt::Domain* CurrentDomain();
rt::ManagedThread* CurrentThread(); // null when not attached
rt::ManagedThread* AttachThread(rt::Domain* domain);
void DetachThread(rt::ManagedThread* thread);

// --- Null checks --------------------------------------------------------------------------------
[[noreturn]] void RaiseNullCheckFailure();
// Raises System.NullReferenceException "(null)" for a null pointer or a zero integer.
template <class T>
T CheckNotNull(T value)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
    {
        if (value == nullptr)
            RaiseNullCheckFailure();
    }
    else
    {
        if (value == T{})
            RaiseNullCheckFailure();
    }
    return value;
}
} // namespace ScriptApi

// Internal-call string parameters arrive as a pointer to the reference.
namespace ManagedStringArg
{
inline bool IsNull(rt::String* const* reference) { return reference == nullptr || *reference == nullptr; }
inline std::string ToStdString(rt::String* const* reference)
{
    return ScriptApi::StringToUtf8(reference != nullptr ? *reference : nullptr);
}
inline std::string ToUtf8(rt::String* const* reference) { return ToStdString(reference); }
} // namespace ManagedStringArg

// --- Exceptions -------------------------------------------------------------------------------------
// The message is formatted into 5,120 bytes (longer ones are cut to 5,119) and raised as an
// exception of namespace.name from the core library; it unwinds to managed code or to the nearest
// invoke boundary.
[[noreturn]] void RaiseManagedException(const char* namespaze, const char* name, const char* format, va_list args);
// OlvexEngine.OlvexException of the engine image.
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Empty message; the argument is not used.
[[noreturn]] void RaiseNullReferenceForObject(const rt::Object* object);

// Message and traces of an exception, through StackTraceUtility when the engine image has it and
// from the exception itself otherwise. File is kManagedExceptionFileText, line -1.
void ExceptionToString(ScriptException* exception, ExceptionText* out);
// Through StackTraceUtility.PostprocessStacktrace; without it the raw text is kept as it is.
void PostprocessStackTrace(const char* rawTrace, std::string* out);
// The log preprocess hook the scripting manager installs once assemblies are loaded.
void ExtractStackTraceForLog(std::string* message, std::string* processedTrace, std::string* fullTrace, int errorNum,
                             std::string* file, int* line, int modeFlags, int instanceId);
