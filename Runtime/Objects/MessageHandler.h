#pragma once
// Messages: the static identifiers of the named notifications engine subsystems send to the
// components of a game object, their registry (numbering, per-class handler tables merged
// with the ancestors' handlers, the bit matrix of (message, class) pairs that have a receiver)
// and delivery to one component.
//
// Owns: the process's message identifier list (order-0 start-up hook) and the registry
// (created by CreateMessageRegistry, destroyed by GameObject's cleanup callback).
// Threads: main thread only, no locks.
// Failures: conflicting definitions of one message are reported and the first is kept; a
// handler whose declared parameter type differs from the message's is reported and its bit
// stays clear, so it is never called. Messages not entered in the registry have id -1 and are
// never delivered.

#include "Runtime/Objects/DynamicBitset.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>
#include <map>
#include <vector>

class Object;
class Component;

// Data types of messages. A class id (1, 2, 43, 53, 56, 226) means an object pointer.
enum MessageDataType : int32_t
{
    kMessageDataNone = 0,
    kMessageDataInt = 100000,
    kMessageDataBool = 100001,
    kMessageDataFloat = 100002,
    kMessageDataManagedObject = 100003,
    kMessageDataCollision = 100004,
    kMessageDataVelocityChange = 100005,
    kMessageDataAnimatorMoveBuiltin = 100006,
    kMessageDataCollision2D = 100007,
    kMessageDataAudioMixerFloat = 100008,
    kMessageDataAudioMixerChange = 100009,
};

enum MessageOptions : int32_t
{
    kSendToScripts = 1,
    kDontSendToScripts = 0,
    kNotRegistered = 2,
    kSkipDisabledScripts = 4,
};

struct MessageData
{
    int32_t type = kMessageDataNone;
    union
    {
        int64_t raw = 0;
        int32_t intValue;
        bool boolValue;
        float floatValue;
        Object* objectValue;
        void* recordValue;
    };
    void* scriptObject = nullptr; // with kMessageDataManagedObject

    MessageData() = default;
    static MessageData Of(int32_t type, Object* object)
    {
        MessageData data;
        data.type = type;
        data.objectValue = object;
        return data;
    }
};

// The record of "OnAnimatorMoveBuiltin", owned by the Animator that sends it: the root's step and
// the rotation to reach; a receiver that moved the object itself sets `handled`, and the Animator
// then leaves the transform alone.
struct AnimatorMoveRecord
{
    float deltaPosition[3];
    float rotation[4]; // x, y, z, w
    float gravityWeight;
    int32_t handled;
};

struct MessageIdentifier
{
    const char* name;
    const char* scriptParameterClass; // a managed type for int data, else null
    int32_t messageID;                // -1 until numbered
    int32_t parameterType;
    int32_t options;
};

typedef void (*MessageHandlerFunction)(Object* receiver, int32_t messageID, MessageData& data);
typedef bool (*MessageReceiverQuery)(Object* receiver, int32_t messageID, MessageData& data);

// X(name, parameter type, options, script parameter class), in registration order.
#define OLVEX_MESSAGE_TABLE(X)                                              \
    X(OnTriggerEnter, 56, 1, nullptr)                                       \
    X(OnTriggerExit, 56, 1, nullptr)                                        \
    X(OnTriggerStay, 56, 1, nullptr)                                        \
    X(OnCollisionEnter, 100004, 1, nullptr)                                 \
    X(OnCollisionExit, 100004, 1, nullptr)                                  \
    X(OnCollisionStay, 100004, 1, nullptr)                                  \
    X(OnCollisionEnter2D, 100007, 1, nullptr)                               \
    X(OnCollisionExit2D, 100007, 1, nullptr)                                \
    X(OnCollisionStay2D, 100007, 1, nullptr)                                \
    X(OnTriggerEnter2D, 53, 1, nullptr)                                     \
    X(OnTriggerExit2D, 53, 1, nullptr)                                      \
    X(OnTriggerStay2D, 53, 1, nullptr)                                      \
    X(OnJointBreak, 100002, 1, nullptr)                                     \
    X(OnTransformChanged, 100000, 0, nullptr)                               \
    X(OnBeforeTransformParentChanged, 0, 1, nullptr)                        \
    X(OnTransformParentChanged, 0, 1, nullptr)                              \
    X(OnTransformChildrenChanged, 0, 1, nullptr)                            \
    X(OnParticleCollision, 1, 1, nullptr)                                   \
    X(OnDidModifyMeshValidity, 0, 0, nullptr)                               \
    X(OnDidModifyMeshDelete, 43, 0, nullptr)                                \
    X(OnDidModifyMeshBounds, 0, 0, nullptr)                                 \
    X(OnDidModifyMesh, 0, 0, nullptr)                                       \
    X(OnLayersChanged, 0, 0, nullptr)                                       \
    X(OnDestroyedComponent, 0, 2, nullptr)                                  \
    X(OnDidAddComponent, 2, 0, nullptr)                                     \
    X(OnDidRemoveComponent, 2, 0, nullptr)                                  \
    X(OnBecameVisible, 0, 1, nullptr)                                       \
    X(OnBecameInvisible, 0, 1, nullptr)                                     \
    X(OnWillRenderObject, 0, 5, nullptr)                                    \
    X(OnPreCull, 0, 5, nullptr)                                             \
    X(OnPostRender, 0, 5, nullptr)                                          \
    X(OnPreRender, 0, 5, nullptr)                                           \
    X(OnControllerColliderHit, 100003, 1, nullptr)                          \
    X(OnAnimatorMove, 0, 5, nullptr)                                        \
    X(OnAnimatorMoveBuiltin, 100006, 0, nullptr)                            \
    X(OnAnimatorIK, 100000, 5, nullptr)                                     \
    X(ForceRecreateCollider, 0, 0, nullptr)                                 \
    X(OnServerInitialized, 100000, 1, "NetworkPlayer")                      \
    X(OnPlayerConnected, 100000, 1, "NetworkPlayer")                        \
    X(OnConnectedToServer, 0, 1, nullptr)                                   \
    X(OnPlayerDisconnected, 100000, 1, "NetworkPlayer")                     \
    X(OnDisconnectedFromServer, 100000, 1, "NetworkDisconnection")          \
    X(OnFailedToConnect, 100000, 1, "NetworkConnectionError")               \
    X(OnFailedToConnectToMasterServer, 100000, 1, "NetworkConnectionError") \
    X(OnDisconnectedFromMasterServer, 100000, 1, "NetworkDisconnection")    \
    X(OnMasterServerEvent, 100000, 1, "MasterServerEvent")                  \
    X(OnLevelWasLoaded, 100000, 1, nullptr)                                 \
    X(OnApplicationPause, 100001, 1, nullptr)                               \
    X(OnApplicationFocus, 100001, 1, nullptr)                               \
    X(OnApplicationQuit, 0, 1, nullptr)                                     \
    X(OnTerrainChanged, 100000, 1, "TerrainChangedFlags")                   \
    X(OnDidModifyAnimatorController, 0, 0, nullptr)                         \
    X(OnDidModifyMotion, 0, 0, nullptr)                                     \
    X(OnDidDeleteMotion, 0, 0, nullptr)                                     \
    X(OnDidVelocityChange, 100005, 4, nullptr)                              \
    X(OnDidModifyAvatar, 0, 0, nullptr)                                     \
    X(OnRectTransformRemoved, 0, 1, nullptr)                                \
    X(OnDidModifyAudioMixer, 0, 0, nullptr)                                 \
    X(OnChangeAudioMixerFloat, 100008, 0, nullptr)                          \
    X(OnChangeAudioMixerMute, 100009, 0, nullptr)                           \
    X(OnChangeAudioMixerSolo, 100009, 0, nullptr)                           \
    X(OnChangeAudioMixerBypassGroupEffects, 100009, 0, nullptr)             \
    X(OnChangeAudioMixerBypassSingleEffect, 100009, 0, nullptr)             \
    X(OnRectTransformDimensionsChange, 0, 1, nullptr)                       \
    X(OnMovieEvent, 100000, 1, nullptr)                                     \
    X(OnCanvasGroupChanged, 0, 1, nullptr)                                  \
    X(OnCanvasHierarchyChanged, 0, 1, nullptr)                              \
    X(OnDidDeleteBillboard, 226, 0, nullptr)                                \
    X(OnDidModifyBillboardBounds, 226, 0, nullptr)

#define OLVEX_MESSAGE_DECLARE_(name, type, options, scriptClass) extern MessageIdentifier k##name;
OLVEX_MESSAGE_TABLE(OLVEX_MESSAGE_DECLARE_)
#undef OLVEX_MESSAGE_DECLARE_

// The identifiers in registration order (built by the start-up hook).
const dynamic_array<MessageIdentifier*>& GetMessageIdentifierList();

struct ClassMessageHandlers
{
    std::vector<MessageHandlerFunction> handlers;
    std::vector<int32_t> parameterTypes;
    MessageHandlerFunction fallback = nullptr;
    MessageReceiverQuery fallbackQuery = nullptr;
};

class MessageHandlerTable
{
public:
    MessageHandlerTable();

    // Numbers the identifiers of the list whose options bit 1 is clear, in byte-wise order of
    // their names; conflicting definitions are reported and the first one kept.
    void NumberMessages(const dynamic_array<MessageIdentifier*>& identifiers);
    void RegisterHandler(int classID, MessageIdentifier& message, MessageHandlerFunction handler,
                         int parameterType);
    void RegisterFallback(int classID, MessageHandlerFunction fallback, MessageReceiverQuery query);
    // Merges each class's handlers with its ancestors' and builds the receiver bits.
    void Build();

    int MessageCount() const { return m_MessageCount; }
    int ClassCount() const { return m_ClassCount; }
    const char* GetMessageName(int messageID) const { return m_Messages[messageID].name; }
    int GetMessageParameterType(int messageID) const { return m_Messages[messageID].parameterType; }
    const MessageIdentifier& GetMessageIdentifier(int messageID) const { return m_Messages[messageID]; }
    int FindMessageID(const char* name) const;

    bool HasReceiver(int classID, int messageID) const
    {
        return messageID >= 0 && classID >= 0 && classID < m_ClassCount &&
               m_Supported.test(static_cast<size_t>(messageID) * m_ClassCount + classID);
    }
    void SetSupported(int classID, int messageID, bool supported);
    // The class's own or inherited handler, else its fallback; null when none.
    MessageHandlerFunction HandlerFor(int classID, int messageID) const;
    bool HasHandler(int classID, int messageID) const;
    MessageReceiverQuery FallbackQueryFor(int classID) const;

private:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const;
    };
    void GrowRegistrations(int classID);

    DynamicBitset m_Supported;
    std::vector<ClassMessageHandlers> m_Classes;
    std::vector<ClassMessageHandlers> m_Registrations; // until Build
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    int m_LargestComponentClassID = -1;
    std::vector<MessageIdentifier> m_Messages;
    std::map<const char*, int, NameLess> m_Names;
};

void RegisterMessageHandler(int classID, MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterType);
void RegisterMessageFallback(int classID, MessageHandlerFunction fallback, MessageReceiverQuery query);
void CreateMessageRegistry();
void BuildMessageHandlerTable();
void DestroyMessageRegistry();
// Valid between CreateMessageRegistry and DestroyMessageRegistry.
MessageHandlerTable& GetMessageHandlerTable();
bool HasMessageRegistry();

void DispatchMessageToComponent(Component* component, const MessageIdentifier& message, MessageData& data);
