/*
 * Turns script values into a remote call's bit stream, and such a stream back into method
 * parameters. Both directions classify classes through KindOfClass: packing looks at the
 * arguments' own classes, invoking at the types the method declares. The stream names no types, so
 * the two lists have to agree in order and kind. Single values go through a StatePacker without
 * delta, strings through the string compressor, arrays as a count and raw element bytes. All
 * parameters are decoded before the method is called, so a mismatch runs no script code; the
 * overload for behaviours then passes the result on as a possible coroutine.
 */
#include "Runtime/PeerNetworking/RemoteCallInvoke.h"

#include "Platform/Ravlet/Invoke.h"
#include "Runtime/EngineAPI/Web/NetworkApi.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstring>

namespace
{

// One slot is kept per declared parameter, so a method with more than 16 is reported as a
// mismatch.
constexpr int kMaxParameters = 16;
// Bytes per slot. Each struct copied into a slot has to fit: a Quaternion's four floats take 16 of
// the 32, but a struct above 32 would run into the next parameter.
constexpr int kSlotSize = 32;

enum class WireKind
{
    kNone,
    kBool,
    kByte,
    kInt,
    kFloat,
    kString,
    kVector3,
    kQuaternion,
    kPlayer,
    kViewID,
    kMessageInfo,
};

// Bytes of one element inside an array, where values lie unpacked: a bool takes a whole byte here
// but one bit as a single value. Strings, message infos and unknown kinds give 0, which both
// callers take as a refusal of the array.
int WireSize(WireKind kind)
{
    switch (kind)
    {
    case WireKind::kBool:
    case WireKind::kByte:
        return 1;
    case WireKind::kInt:
    case WireKind::kFloat:
    case WireKind::kPlayer:
        return 4;
    case WireKind::kViewID:
        return 12;
    case WireKind::kVector3:
        return 12;
    case WireKind::kQuaternion:
        return 16;
    default:
        return 0;
    }
}

// Primitive types are told by type code, the network structs by class identity, and Vector3 and
// Quaternion by name. The namespace is compared too, so a script's own class called Vector3 is not
// taken for the engine's.
WireKind KindOfClass(ScriptClass klass)
{
    if (klass == nullptr)
        return WireKind::kNone;
    switch (klass->typeCode)
    {
    case rt::kTypeBoolean:
        return WireKind::kBool;
    case rt::kTypeU1:
        return WireKind::kByte;
    case rt::kTypeI4:
        return WireKind::kInt;
    case rt::kTypeR4:
        return WireKind::kFloat;
    case rt::kTypeString:
        return WireKind::kString;
    default:
        break;
    }
    if (klass == rt::ClassOf<OlvexEngine::NetworkPlayer>())
        return WireKind::kPlayer;
    if (klass == rt::ClassOf<OlvexEngine::NetworkViewID>())
        return WireKind::kViewID;
    if (klass == rt::ClassOf<OlvexEngine::NetworkMessageInfo>())
        return WireKind::kMessageInfo;
    const char* name = ScriptApi::ClassName(klass);
    const char* space = ScriptApi::ClassNamespace(klass);
    if (space != nullptr && std::strcmp(space, "OlvexEngine") == 0 && name != nullptr)
    {
        if (std::strcmp(name, "Vector3") == 0)
            return WireKind::kVector3;
        if (std::strcmp(name, "Quaternion") == 0)
            return WireKind::kQuaternion;
    }
    return WireKind::kNone;
}

} // namespace

namespace
{
// The value is taken by copy because Serialize wants a reference it may write to, and unboxed or
// converted temporaries cannot bind to one.
template <class T>
void PackValue(StatePacker& packer, T value)
{
    packer.Serialize(value);
}
} // namespace

// Writes the arguments in order and stops at the first one refused. A null list counts as no
// arguments and succeeds with nothing written. Positions in *refused count from zero, so a null
// second argument gives "1 (null)".
bool PackRemoteCallArguments(const rt::Array<rt::Ref<rt::Object>>* arguments, RakNet::BitStream& out,
                             std::string* refused)
{
    StatePacker packer(out, false);
    const int32_t count = arguments != nullptr ? arguments->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Object* argument = (*arguments)[i].get();
        if (argument != nullptr && argument->klass_->typeCode == rt::kTypeSzArray)
        {
            // The arriving side makes the array from its count and copies the elements' bytes.
            const int size = WireSize(KindOfClass(argument->klass_->element));
            if (size == 0)
            {
                if (refused != nullptr)
                    *refused = std::to_string(i) + " (" + ScriptApi::ClassName(argument->klass_) + ")";
                return false;
            }
            auto* array = static_cast<rt::ArrayBase*>(argument);
            const auto length = static_cast<uint32_t>(ScriptApi::ArrayLength(array));
            out.WriteU32(length);
            // Three ints travel as the count 3 and 12 bytes. An empty array has no element 0 to
            // take the address of, so its count is all that is written.
            if (length != 0)
                out.WriteBytes(ScriptApi::ArrayElementAddress(array, 0, size), static_cast<size_t>(length) * size);
            continue;
        }
        const WireKind kind = argument != nullptr ? KindOfClass(argument->klass_) : WireKind::kNone;
        switch (kind)
        {
        case WireKind::kBool:
            PackValue(packer, rt::Unbox<bool>(argument));
            break;
        case WireKind::kByte:
            PackValue(packer, rt::Unbox<uint8_t>(argument));
            break;
        case WireKind::kInt:
            PackValue(packer, rt::Unbox<int32_t>(argument));
            break;
        case WireKind::kFloat:
            PackValue(packer, rt::Unbox<float>(argument));
            break;
        case WireKind::kVector3:
            PackValue(packer, rt::Unbox<OlvexEngine::Vector3>(argument).ToNative());
            break;
        case WireKind::kQuaternion:
            PackValue(packer, rt::Unbox<OlvexEngine::Quaternion>(argument).ToNative());
            break;
        case WireKind::kPlayer:
            PackValue(packer, rt::Unbox<OlvexEngine::NetworkPlayer>(argument).index);
            break;
        case WireKind::kViewID:
        {
            const OlvexEngine::NetworkViewID managed = rt::Unbox<OlvexEngine::NetworkViewID>(argument);
            NetworkViewID value;
            // The casts keep the bit pattern: -1 becomes 4294967295, and the casts in
            // ManagedNetworkViewID turn that back into -1.
            value.levelPrefix = static_cast<uint32_t>(managed.levelPrefix);
            value.number = static_cast<uint32_t>(managed.number);
            value.kind = managed.kind;
            packer.Serialize(value);
            break;
        }
        case WireKind::kString:
        {
            // Strings go straight to the stream, past the packer, so its IsOk says nothing about
            // them.
            const std::string text = rt::StringToUtf8(static_cast<rt::String*>(argument));
            RakNet::StringCompressor::Instance().EncodeString(text.c_str(), text.size(), out);
            break;
        }
        default:
            if (refused != nullptr)
                *refused = std::to_string(i) + " (" +
                           (argument != nullptr ? std::string(ScriptApi::ClassName(argument->klass_)) : "null") + ")";
            return false;
        }
        // Among the writes above, only a view identifier that could not be written clears the
        // packer's flag.
        if (!packer.IsOk())
        {
            if (refused != nullptr)
                *refused = std::to_string(i);
            return false;
        }
    }
    return true;
}

OlvexEngine::NetworkViewID ManagedNetworkViewID(const NetworkViewID& id)
{
    OlvexEngine::NetworkViewID out;
    out.levelPrefix = static_cast<int32_t>(id.levelPrefix);
    out.number = static_cast<int32_t>(id.number);
    out.kind = id.kind;
    return out;
}

// Fills one pointer per declared parameter, then makes the call. Reading starts at the stream's
// current position and moves it, so a caller that runs one call on several scripts has to rewind
// before each, as RunScriptRPC does. When this returns false, *result is left as it was.
bool InvokeRemoteCall(NetworkManager& manager, rt::Object* target, ScriptMethod method, RakNet::BitStream& arguments,
                      int contextInstanceID, const RemoteCallInfo& info, rt::Object** result)
{
    const int count = ScriptApi::MethodParameterCount(method);
    // On the stack, so that the collector sees the strings and arrays made for the call.
    alignas(16) uint8_t storage[kMaxParameters][kSlotSize];
    // Value types are passed as the address of their slot, strings and arrays as the object
    // itself.
    void* pointers[kMaxParameters] = {};
    std::memset(storage, 0, sizeof storage);
    StatePacker packer(arguments, true);
    // A count out of range skips the loop and ends in the mismatch report. With no parameters
    // nothing is read and the call goes ahead.
    bool matched = count >= 0 && count <= kMaxParameters;
    for (int i = 0; matched && i < count; ++i)
    {
        ScriptType type = ScriptApi::MethodParameterType(method, i);
        ScriptClass klass = type != nullptr ? ScriptApi::ClassFromType(type) : nullptr;
        pointers[i] = storage[i];
        const bool isArray = klass != nullptr && klass->typeCode == rt::kTypeSzArray;
        const WireKind kind = isArray ? KindOfClass(ScriptApi::ElementClassOfType(type)) : KindOfClass(klass);
        if (isArray)
        {
            // ReadU32 has to run before the unread bits are asked for, so that the count's own 32
            // bits are not included. For an int array with a count of 3 the elements need 3 * 4 *
            // 8 = 96 bits. The product is made in 64 bits because a 32-bit count times 16 bytes
            // times 8 can reach nearly 2^39.
            const int size = WireSize(kind);
            uint32_t length = 0;
            // The count is checked against the unread bits before the array is made.
            if (size == 0 || !arguments.ReadU32(length) ||
                static_cast<uint64_t>(length) * static_cast<uint64_t>(size) * 8 > arguments.GetNumberOfUnreadBits())
            {
                matched = false;
                break;
            }
            ScriptClass element = ScriptApi::ElementClassOfType(type);
            rt::ArrayBase* array = ScriptApi::NewArray(element, size, static_cast<int>(length));
            if (array == nullptr || (length != 0 && !arguments.ReadBytes(ScriptApi::ArrayElementAddress(array, 0, size),
                                                                         static_cast<size_t>(length) * size)))
            {
                matched = false;
                break;
            }
            pointers[i] = array;
            continue;
        }
        switch (kind)
        {
        case WireKind::kBool:
        {
            bool value = false;
            packer.Serialize(value);
            storage[i][0] = value ? 1 : 0;
            break;
        }
        case WireKind::kInt:
        {
            int32_t value = 0;
            packer.Serialize(value);
            std::memcpy(storage[i], &value, sizeof value);
            break;
        }
        case WireKind::kFloat:
        {
            float value = 0;
            packer.Serialize(value);
            std::memcpy(storage[i], &value, sizeof value);
            break;
        }
        case WireKind::kVector3:
        {
            Vector3f value;
            packer.Serialize(value);
            std::memcpy(storage[i], &value, sizeof value);
            break;
        }
        case WireKind::kQuaternion:
        {
            Quaternionf value;
            packer.Serialize(value);
            std::memcpy(storage[i], &value, sizeof value);
            break;
        }
        case WireKind::kPlayer:
        {
            int32_t value = 0;
            packer.Serialize(value);
            const OlvexEngine::NetworkPlayer player{value};
            std::memcpy(storage[i], &player, sizeof player);
            break;
        }
        case WireKind::kViewID:
        {
            NetworkViewID value;
            packer.Serialize(value);
            const OlvexEngine::NetworkViewID managed = ManagedNetworkViewID(value);
            std::memcpy(storage[i], &managed, sizeof managed);
            break;
        }
        case WireKind::kMessageInfo:
        {
            // Packing refuses this kind, so the sender leaves it out: a method taking an int and a
            // NetworkMessageInfo is called with the int alone.
            OlvexEngine::NetworkMessageInfo message;
            message.timestamp = info.timestamp;
            message.sender.index = info.sender;
            message.viewID = ManagedNetworkViewID(info.view);
            std::memcpy(storage[i], &message, sizeof message);
            break;
        }
        case WireKind::kString:
        {
            std::vector<char> text;
            if (!RakNet::StringCompressor::Instance().DecodeString(text, arguments))
            {
                matched = false;
                // This break leaves only the switch. The check after the switch keeps matched
                // false, and the loop condition then ends the decoding.
                break;
            }
            pointers[i] = ScriptApi::NewStringUtf8Len(text.data(), static_cast<int>(text.size()));
            break;
        }
        default:
            matched = false;
            break;
        }
        // The packer reports a short stream only through IsOk, so it is asked after each single
        // value. Stopping at the first failure keeps later parameters from being read at a wrong
        // position.
        matched = matched && packer.IsOk();
    }
    if (!matched)
    {
        manager.LogError("Failed to invoke arriving RPC method because the parameters didn't match the function "
                         "declaration. '%s' of '%s'.",
                         ScriptApi::MethodName(method), ScriptApi::ClassName(ScriptApi::MethodClass(method)));
        return false;
    }
    ScriptException* exception = nullptr;
    rt::Object* returned = rt::InvokeMethod(method.method, target, pointers, &exception);
    // The exception is looked at before the result is handed out, so a call that threw gives its
    // caller no value.
    if (exception != nullptr)
    {
        LogManagedException(exception, contextInstanceID, "");
        return false;
    }
    if (result != nullptr)
        *result = returned;
    return true;
}

bool InvokeRemoteCall(NetworkManager& manager, ScriptBehaviour& behaviour, ScriptMethod method,
                      RakNet::BitStream& arguments, const RemoteCallInfo& info)
{
    // Starts as null and is filled only by a call that ran to its end, so a mismatch or an
    // exception starts no coroutine.
    rt::Object* result = nullptr;
    if (!InvokeRemoteCall(manager, behaviour.Instance(), method, arguments, behaviour.GetInstanceID(), info, &result))
        return false;
    behaviour.StartCoroutineIfEnumerator(method, result);
    return true;
}
