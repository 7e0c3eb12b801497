/*
 * Collects call arguments in a fixed in-place list, runs the method through the script API and
 * turns a caught managed exception into a stored, logged one with a null result. The execute
 * functions all end in Finish, which is the single place where a result and an exception are told
 * apart. Logging goes through a replaceable writer shared by the whole process.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Invoke.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <atomic>
#include <cstring>


ScriptArgumentList::ScriptArgumentList()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // The offsets follow from ten 8-byte values (80), ten 8-byte pointers (160) and ten 4-byte
    // kinds (200), so they hold for 64-bit pointers only.
    static_assert(offsetof(ScriptArgumentList, m_Values) == 0);
    static_assert(offsetof(ScriptArgumentList, m_Pointers) == 80);
    static_assert(offsetof(ScriptArgumentList, m_Kinds) == 160);
    static_assert(offsetof(ScriptArgumentList, m_Count) == 200);
#pragma GCC diagnostic pop
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

int ScriptArgumentList::Next(int32_t kind, void* pointer)
{
    const int index = m_Count;
    OLVEX_ASSERT_MSG(index < kMaxArguments, "A script call takes at most %d arguments", kMaxArguments);
    // The check stays beside the assertion so that an eleventh argument writes nothing even where
    // assertions do nothing.
    if (index >= kMaxArguments)
        return -1;
    m_Kinds[index] = kind;
    m_Pointers[index] = pointer;
    ++m_Count;
    return index;
}

// Copies the bytes into the slot at the current position and records that slot's address as the
// argument. The pointers therefore lead into the list itself: a copied list would still point at
// the values of the original, so a list is filled and used in place.
void ScriptArgumentList::AddValue(int32_t kind, const void* bytes, size_t size)
{
    const int index = m_Count;
    if (index < kMaxArguments)
        std::memcpy(&m_Values[index], bytes, size);
    Next(kind, index < kMaxArguments ? &m_Values[index] : nullptr);
}

void ScriptArgumentList::AddBoolean(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    AddValue(kArgBoolean, &byte, 1);
}

void ScriptArgumentList::AddInt32(int32_t value)
{
    AddValue(kArgInt32, &value, sizeof value);
}

void ScriptArgumentList::AddFloat(float value)
{
    AddValue(kArgFloat, &value, sizeof value);
}

void ScriptArgumentList::AddEnum(int32_t value)
{
    AddValue(kArgEnum, &value, sizeof value);
}

void ScriptArgumentList::AddInt64(int64_t value)
{
    AddValue(kArgInt64, &value, sizeof value);
}

void ScriptArgumentList::AddIntPtr(void* value)
{
    // Stores the pointer's own value in a slot, so the callee is handed the slot's address;
    // AddStructReference passes the given address on directly.
    AddValue(kArgIntPtr, &value, sizeof value);
}

rt::String* ScriptArgumentList::AddString(const char* utf8)
{
    rt::String* text = ScriptApi::NewStringUtf8(utf8);
    Next(kArgString, text);
    return text;
}

void ScriptArgumentList::AddObject(rt::Object* object)
{
    Next(kArgObject, object);
}

void ScriptArgumentList::AddStructReference(void* address)
{
    Next(kArgStructReference, address);
}

void ScriptArgumentList::AddArray(rt::ArrayBase* array)
{
    Next(kArgArray, array);
}

void ScriptArgumentList::TrimToMethod(ScriptMethod method)
{
    // Only ever shortens: three arguments for a one-parameter method leave one, while one argument
    // for a three-parameter method stays one and ArgumentsMatch then fails.
    m_Count = std::min(m_Count, static_cast<int32_t>(ScriptApi::MethodParameterCount(method)));
}

// --- Records ------------------------------------------------------------------------------------------

rt::Object* ScriptingInvocationNoArgs::Finish(rt::Object* result, ScriptException* caught)
{
    if (caught == nullptr)
        return result;
    // The record keeps its last caught exception even after a later successful call; the out slot,
    // cleared per call, is what describes the current one.
    exception = caught;
    if (logException)
        LogManagedException(caught, contextInstanceId, std::string());
    return nullptr;
}

rt::Object* ScriptingInvocationNoArgs::Execute(ScriptException** out)
{
    *out = nullptr;
    // No argument list at all: building an empty one per call was most of a phase call's cost,
    // and a method that does take parameters is refused at the boundary either way.
    rt::Object* result = ScriptApi::InvokeWithoutArguments(method, target, nullptr, out);
    return Finish(result, *out);
}

rt::Object* ScriptingInvocationNoArgs::Invoke()
{
    ScriptException* dropped = nullptr;
    // Execute is virtual, so on a ScriptingInvocation this passes the collected arguments. Only
    // the local slot is dropped: Finish has already kept and logged the exception.
    return Execute(&dropped);
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* namespaze, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(ScriptApi::FindMethodInNamedClass(assemblyName, namespaze, className, methodName))
{
}

ScriptingInvocation::ScriptingInvocation(ScriptClass klass, const char* methodName)
    : ScriptingInvocationNoArgs(klass != nullptr ? ScriptApi::FindMethod(klass, methodName, -1) : ScriptMethod{})
{
}

rt::Object* ScriptingInvocation::ExecuteEx(ScriptException** out, int mode)
{
    *out = nullptr;
    rt::Object* result = ScriptApi::InvokeMethod(method, target, &arguments, out, mode);
    return Finish(result, *out);
}

rt::Object* ScriptingInvocation::Execute(ScriptException** out)
{
    return ExecuteEx(out, rt::kInvokePlain);
}

bool ScriptingInvocation::ArgumentsMatch()
{
    return ScriptingInvocationNoArgs::ArgumentsMatch() &&
           arguments.Count() == ScriptApi::MethodParameterCount(method);
}

bool ScriptingInvocation::ExecuteBool(ScriptException** out, int mode)
{
    rt::Object* result = ExecuteEx(out, mode);
    // A caught exception, a null result and a boxed false all answer false; callers that must tell
    // them apart look at the out slot.
    if (*out != nullptr || result == nullptr)
        return false;
    return *static_cast<const uint8_t*>(rt::UnboxAddress(result)) != 0;
}

rt::Object* ScriptingInvocation::InvokeIfArgumentsMatch()
{
    // Null can mean a mismatch, an exception or a null result, and the caller cannot distinguish
    // them from the return value.
    if (!ArgumentsMatch())
        return nullptr;
    ScriptException* dropped = nullptr;
    return Execute(&dropped);
}

// --- Logging ------------------------------------------------------------------------------------------

namespace
{
std::atomic<ManagedExceptionLogWriter> s_LogWriter{nullptr};
}

void SetManagedExceptionLogWriter(ManagedExceptionLogWriter writer)
{
    s_LogWriter.store(writer);
}

void LogManagedException(ScriptException* exception, int instanceId, const std::string& extraText)
{
    ExceptionText text;
    ExceptionToString(exception, &text);
    if (!extraText.empty())
        text.message = extraText + text.message;
    // Loaded once into a local, so the null test and the call use the same writer even if another
    // thread swaps it in between.
    ManagedExceptionLogWriter writer = s_LogWriter.load();
    if (writer == nullptr)
        writer = &WriteLogEntry;
    writer(text.message.c_str(), text.processedStackTrace.c_str(), text.rawStackTrace.c_str(), text.errorNumber,
           text.file.c_str(), text.line, kManagedExceptionLogMode, instanceId, 0, nullptr);
}
