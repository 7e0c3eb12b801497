/*
 * Collects script messages in one process-wide vector behind a mutex and turns them into script
 * calls in a single pass. Producers append copies; the delivery pass walks the vector by index,
 * looks up each target, converts the argument to a managed object and hands both to the current
 * ScriptReceivers. The vector is emptied once, after the last message, so entries stay in place
 * while scripts run.
 */
#include "Classes/Olvex/ScriptMessageQueue.h"

#include "Classes/Olvex/ScriptReceivers.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"

namespace
{
constexpr int kMaxNesting = 10;

struct Queue
{
    Mutex mutex;
    std::vector<ScriptMessage> messages;
};

// Made on first use by either side, never destroyed: producers on other threads may still
// queue while the process exits.
Queue& TheQueue()
{
    static Queue* queue = new Queue;
    return *queue;
}

// Depth of the conversion in progress. It is a plain int with no lock of its own, so conversions
// must stay on one thread.
int g_Nesting = 0;

struct NestingScope
{
    NestingScope() { ++g_Nesting; }
    ~NestingScope() { --g_Nesting; }
};
} // namespace

// A script called by the delivery pass can land here while that pass holds the mutex, which works
// because the lock is recursive. Producers on other threads wait until the pass ends.
void QueueScriptMessage(const ScriptMessage& message)
{
    Queue& queue = TheQueue();
    ScopedMutexLock lock(queue.mutex);
    queue.messages.push_back(message);
}

void AppShellQueueScriptMessage(const char* objectName, const char* methodName, const char* text)
{
    ScriptMessage message;
    message.objectName = objectName != nullptr ? objectName : "";
    message.methodName = methodName != nullptr ? methodName : "";
    message.argument.type = kScriptMessageText;
    message.argument.intValue = -1;
    message.argument.floatValue = -1.0f;
    message.argument.textValue = text != nullptr ? text : "";
    QueueScriptMessage(message);
}

// Delivered messages stay in the vector until the pass ends, so a script asking during the pass
// gets a count that includes them.
size_t QueuedScriptMessageCount()
{
    Queue& queue = TheQueue();
    ScopedMutexLock lock(queue.mutex);
    return queue.messages.size();
}

rt::Object* ScriptMessageValueToManaged(const ScriptMessageValue& value)
{
    // Counts this level before the test and uncounts it on every return. The outermost value is
    // level 1, so with eleven arrays nested in each other the eleventh sees 11 > 10 and becomes a
    // null element of the tenth.
    NestingScope scope;
    if (g_Nesting > kMaxNesting)
        return nullptr;
    switch (value.type)
    {
    case kScriptMessageInteger: return rt::BoxValue<int32_t>(value.intValue);
    case kScriptMessageFloat: return rt::BoxValue<float>(value.floatValue);
    case kScriptMessageText:
        return rt::NewStringUtf8Len(value.textValue.data(), static_cast<int32_t>(value.textValue.size()));
    case kScriptMessageArray:
    {
        const int32_t count = static_cast<int32_t>(value.arrayValue.size());
        rt::ArrayBase* array = rt::NewArray(rt::ClassOf<rt::Object>(), count);
        for (int32_t i = 0; i < count; ++i)
            array->SetReference(i, ScriptMessageValueToManaged(value.arrayValue[static_cast<size_t>(i)]));
        return array;
    }
    default: return nullptr;
    }
}

void AppShellDeliverScriptMessages()
{
    Queue& queue = TheQueue();
    ScopedMutexLock lock(queue.mutex);
    // Fetched once, so receivers replaced by a script take effect from the next pass.
    ScriptReceivers& receivers = CurrentScriptReceivers();
    // The bounds are read again every time: scripts may queue more during the pass, and
    // the array may move then, so each message is copied out before any script runs.
    for (size_t i = 0; i < queue.messages.size(); ++i)
    {
        const ScriptMessage message = queue.messages[i];
        GameObject* target = receivers.FindGameObject(message.objectName.c_str());
        if (target == nullptr)
        {
            ConsolePrintf("SendMessage: object %s not found!\n", message.objectName.c_str());
            continue;
        }
        // Converted after the lookup, so a message without a target creates no managed objects.
        rt::Object* argument = ScriptMessageValueToManaged(message.argument);
        if (!receivers.SendMessageToBehaviours(*target, message.methodName.c_str(), argument))
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n",
                          message.objectName.c_str(), message.methodName.c_str());
    }
    // Clearing here rather than erasing inside the loop keeps the indexes valid. With two messages
    // queued and the first script adding a third, the size becomes 3 and index 2 is still visited
    // before this line.
    queue.messages.clear();
}
