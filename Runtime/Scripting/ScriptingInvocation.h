#pragma once
// Script invocation records: every engine call into a managed method is a short-lived record on
// the caller's stack. It says which method runs on which target with which (at most ten)
// arguments; a managed exception is caught at the invoke boundary, kept in the record, logged
// with the instance id of the engine object the call was made for, and the call answers null.
//
// Threads: the caller's thread, attached to the runtime. Records live on the stack only: the
// collector finds their managed references (target, strings, exception) by scanning it.
// Failures: a record whose method is null must not be executed; constructors that look the method
// up leave it null when it is absent and callers test it. An eleventh argument is a caller error.

#include "Runtime/Scripting/ScriptApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum ScriptArgumentKind : int32_t
{
    kArgBoolean = 0,
    kArgInt32 = 1,
    kArgFloat = 2,
    kArgString = 3,
    kArgObject = 4,
    kArgStructReference = 5,
    kArgArray = 6,
    kArgEnum = 7,
    kArgInt64 = 8,
    kArgIntPtr = 9,
};

// Layout: values (10 x 8 bytes), pointers (10), kinds (10 x int32), count.
class ScriptArgumentList
{
public:
    static constexpr int kMaxArguments = 10;

    ScriptArgumentList();

    void AddBoolean(bool value);
    void AddInt32(int32_t value);
    void AddFloat(float value);
    rt::String* AddString(const char* utf8);
    void AddObject(rt::Object* object);
    void AddStructReference(void* address); // must outlive the call
    void AddArray(rt::ArrayBase* array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    // count := min(count, the method's parameter count).
    void TrimToMethod(ScriptMethod method);

    int Count() const { return m_Count; }
    int32_t KindAt(int index) const { return m_Kinds[index]; }
    void* PointerAt(int index) const { return m_Pointers[index]; }
    void** Pointers() { return m_Pointers; }

private:
    // Writes position count and increments it; a full list is a caller error and is ignored.
    int Next(int32_t kind, void* pointer);
    void AddValue(int32_t kind, const void* bytes, size_t size);

    uint64_t m_Values[kMaxArguments];
    void* m_Pointers[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptMethod method) : method(method) {}

    // Slot 0: invokes without argument conversion.
    virtual rt::Object* Execute(ScriptException** exception);
    // Slot 1: always true here.
    virtual bool ArgumentsMatch() { return true; }
    // Execute with a local exception slot that is then dropped.
    rt::Object* Invoke();

    ScriptMethod method;
    rt::Object* target = nullptr;
    int32_t contextInstanceId = 0;
    ScriptClass scriptClass = nullptr; // filled by callers that know it; not read here
    uint8_t reservedFlag = 1;
    uint8_t logException = 1;
    ScriptException* exception = nullptr;

protected:
    // Keeps, logs and answers null for a caught exception; the result otherwise.
    rt::Object* Finish(rt::Object* result, ScriptException* caught);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptMethod method) : ScriptingInvocationNoArgs(method) {}
    // Lookups with any parameter count; the method stays null when absent.
    ScriptingInvocation(const char* assemblyName, const char* namespaze, const char* className,
                        const char* methodName);
    ScriptingInvocation(ScriptClass klass, const char* methodName);

    rt::Object* Execute(ScriptException** exception) override;
    // The argument count equals the method's parameter count.
    bool ArgumentsMatch() override;

    // Mode bit 0: converting invoke.
    rt::Object* ExecuteEx(ScriptException** exception, int mode);
    rt::Object* ExecuteObject(ScriptException** exception, int mode) { return ExecuteEx(exception, mode); }
    // True when nothing was caught and the boxed result is true.
    bool ExecuteBool(ScriptException** exception, int mode);
    // Null without invoking when the arguments do not match.
    rt::Object* InvokeIfArgumentsMatch();

    ScriptArgumentList arguments;
};

// Message, traces, mode flags 0x20104 and the instance id, straight to the log core (the log
// preprocess hook is bypassed). A non-empty extra text goes in front of the message.
void LogManagedException(ScriptException* exception, int instanceId, const std::string& extraText);

// The log core entry LogManagedException writes to; tests read the entries through it.
using ManagedExceptionLogWriter = void (*)(const char* message, const char* processedTrace, const char* rawTrace,
                                           int errorNum, const char* file, int line, int modeFlags, int instanceId,
                                           int identifier, void* reserved);
// Null restores WriteLogEntry.
void SetManagedExceptionLogWriter(ManagedExceptionLogWriter writer);

inline constexpr int kManagedExceptionLogMode = 0x20104;
