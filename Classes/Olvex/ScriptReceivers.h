#pragma once
// ScriptReceivers: how the shell reaches the game's scripts: the active game object with a
// name or path, the script behaviours on it that have a method, the broadcast to every
// active game object, and static methods of managed classes.
//
// Main thread only. The default answers through the object model (the scene's active game
// objects and their transforms) and the scripting bridge's message core (the script behaviours'
// methods by name, converted arguments, coroutines started, exceptions logged; a receiver that
// destroys its game object ends the pass). A managed exception thrown by a receiver is reported
// and the call counts as received.

namespace rt
{
class Object;
}
class GameObject;

class ScriptReceivers
{
public:
    virtual ~ScriptReceivers() = default;

    // The active game object named by the text ("a/b/c" walks children; a leading "/"
    // requires a root object), or null.
    virtual GameObject* FindGameObject(const char* nameOrPath) = 0;
    // Calls the method on every script behaviour of the game object that has it, with the
    // argument when the method takes one. False when none received it.
    virtual bool SendMessageToBehaviours(GameObject& gameObject, const char* methodName, rt::Object* argument) = 0;
    // The message to the script behaviours of every active game object.
    virtual void BroadcastToActiveGameObjects(const char* methodName, rt::Object* argument) = 0;
    // Invokes the parameterless static method of the class (any loaded image); false when
    // the class or the method is missing.
    virtual bool InvokeStaticMethod(const char* namespaze, const char* className, const char* methodName) = 0;
};

ScriptReceivers& CurrentScriptReceivers();
// Replaces the receivers (tests, or the scripting bridge once it answers these itself);
// null restores the default.
void SetScriptReceivers(ScriptReceivers* receivers);
