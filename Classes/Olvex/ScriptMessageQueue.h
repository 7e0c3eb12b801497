#pragma once
// ScriptMessageQueue: messages from native code to the game's scripts. Native events (opened
// URLs, logins, purchases, the photo picker) arrive at any time and on any thread, where no
// script may run; each message names a game object, a script method and one argument, is
// copied into a process-wide queue, and the player loop delivers every queued message once
// per frame on the main thread, in the order they were queued.
//
// Threads: AppShellQueueScriptMessage from any thread; AppShellDeliverScriptMessages on the
// main thread only. One recursive lock, held for the whole delivery pass, so a message queued
// from a script during the pass is delivered in that same pass, after the earlier ones.
// Failures are console lines: "SendMessage: object %s not found!\n" when no active game object
// has the name, "SendMessage: object %s does not have receiver for function %s!\n" when no
// script behaviour of it has the method. Either way the message is dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt
{
class Object;
}

enum ScriptMessageValueType : int32_t
{
    kScriptMessageNone = 0,
    kScriptMessageInteger = 2,
    kScriptMessageFloat = 3,
    kScriptMessageText = 4,
    kScriptMessageArray = 5,
};

// One argument; arrays hold further values. Copies are deep.
struct ScriptMessageValue
{
    int32_t type = kScriptMessageNone; // any value other than 2 to 5 means no argument
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string textValue;                     // UTF-8
    std::vector<ScriptMessageValue> arrayValue;
};

struct ScriptMessage
{
    std::string objectName; // name or path of the receiving game object
    std::string methodName;
    ScriptMessageValue argument;
};

// Queues a message with a text argument (all three NUL-terminated UTF-8; a null pointer
// counts as empty text).
void AppShellQueueScriptMessage(const char* objectName, const char* methodName, const char* text);
// Queues a message with any argument (copied).
void QueueScriptMessage(const ScriptMessage& message);
// Delivers and removes every queued message (the player loop, once per frame).
void AppShellDeliverScriptMessages();
size_t QueuedScriptMessageCount();

// The argument as a managed value: a boxed Int32 or Single, a string, an object array with
// each element converted, or null. Values nested deeper than 10 (this one included) are null.
rt::Object* ScriptMessageValueToManaged(const ScriptMessageValue& value);
