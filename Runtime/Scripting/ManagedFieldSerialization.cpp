// Managed field serialization.
//
// [SECTION] Command records, targets, cursors
// [SECTION] Value rows: native forms of the field types
// [SECTION] Managed <-> native copies, references
// [SECTION] Per-kind value I/O
// [SECTION] Plain and array field commands
// [SECTION] Arrays and lists, nested classes, callbacks
// [SECTION] Kind tables
// [SECTION] Building: selection, type switch, nested lists
// [SECTION] Cache and driver

#include "Runtime/Scripting/ManagedFieldSerialization.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Scripting/SerializedGUIStyle.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/AnimationCurve.h"
#include "Services/Math/Color.h"
#include "Services/Math/Gradient.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Quaternion.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
// ============================================================ [SECTION] Command records, targets, cursors

constexpr int kHeaderSize = static_cast<int>(rt::kObjectHeaderSize);
// BuildFieldCommands gives this meta flag to each field and SelectValueKind may add one of the
// next two. A bool field ends up with 0x900 (0x800 | 0x100), while a byte field, stored by the
// same row, keeps 0x800.
constexpr uint32_t kManagedFieldFlag = 0x800;
constexpr uint32_t kBooleanFlag = 0x100;
constexpr uint32_t kCharFlag = 0x2000000;
constexpr uint32_t kVectorNodeFlag = 0x200000;
// Tested on a command key apart from the low byte that KindTableOfKey reads. A list built for a
// key with this bit keeps fields that can hold references, nested classes whose own list is not
// empty, and callbacks.
constexpr uint16_t kReferencesOnly = 0x100;
// The serialized class is depth 0 and each nested class adds one. At depth 8 class, array and list
// fields are dropped, but numbers, strings and structs still pass: a struct cannot contain itself,
// so it cannot nest without end.
constexpr int kMaxNestingDepth = 8;
constexpr const char* kGenericScriptTypeName = "Generic Script";

// Declared ahead because the function type names both structs, and FieldCommandData in turn holds
// a function of that type.
struct FieldCommandData;
struct FieldCommandContext;
using FieldCommandFunction = void (*)(const FieldCommandData*, FieldCommandContext*);

// What one command needs at run time, filled in while the list is built. For an array or list
// field, fieldClass stays the container and valueClass is the element: a List<int> field has the
// list class in one and Int32 in the other. The name pointers are borrowed, nothing here frees
// them.
struct FieldCommandData
{
    ScriptField field;
    const char* name;
    const char* className;  // of the declared type
    ScriptClass fieldClass; // the declared type
    int32_t typeCode;
    int32_t offset; // header included
    uint32_t metaFlags;
    ScriptClass valueClass; // the declared class, or an array's or list's element class
    int32_t valueTypeCode;
    FieldCommandFunction elementCommand; // array commands
    const char* elementClassName;        // arrays of nested classes
    int32_t nestedCount;                 // commands that follow and belong to this one
    ScriptMethod method;                 // callback commands
    uint8_t before;
    uint8_t after;
};

struct FieldCommand
{
    FieldCommandFunction run;
    FieldCommandData data;
};

// A flat list: the commands of a nested class follow their head command directly instead of
// sitting in a list of their own. depthErrorReported is handed from list to list during a build,
// so a composition cycle is logged once.
struct FieldCommandList
{
    dynamic_array<FieldCommand> commands{kMemScriptManager};
    uint8_t depthErrorReported = 0;
};

// isObject 1: `address` is a managed object and field offsets apply as they are; 0: raw value
// data (an embedded struct or an array element), so offsets lose the header's size.
struct ManagedTarget
{
    uint8_t isObject;
    uint8_t* address;
    ScriptClass klass;
};

// `length` can be smaller than the array's own length, because a list's items array has spare
// room. Loops over elements therefore go by the view's length and not the array's.
struct ManagedArrayView
{
    rt::ArrayBase* array;
    int32_t length; // -1: no array
};

// A position in one flat run of commands. A command that owns the ones behind it moves `next` past
// them, so the loop in RunCommandRange goes on with the following sibling.
struct FieldCommandCursor
{
    const FieldCommand* begin;
    const FieldCommand* next;
    const FieldCommand* end;
    int32_t remaining;
};

// `serializer` is untyped because commands of different serializers share one signature. Each
// command casts it back to the type it was instantiated for, so a list may run only with the
// serializer its key stands for. `view` is null except inside an array command.
struct FieldCommandContext
{
    ManagedTarget target;
    FieldCommandCursor* cursor;
    void* serializer;
    ManagedArrayView* view;
};

// Field offsets count the object header. If the header is 16 bytes, a field at offset 20 lies at
// address + 20 in an object, but at address + 4 in an embedded struct, whose address already
// points at its first byte of data. A null target gives null, which commands take as a field
// without memory behind it.
uint8_t* FieldAddress(const ManagedTarget& target, int32_t offset)
{
    if (target.address == nullptr)
        return nullptr;
    return target.address + offset - (target.isObject ? 0 : kHeaderSize);
}

// Gives the slot itself and not a copy, so callers can replace the reference as well as read it.
rt::Object*& ReferenceAt(uint8_t* address)
{
    return *reinterpret_cast<rt::Object**>(address);
}

// Allocation and construction are separate steps of ScriptApi; field initialisers of a script run
// in the second one, so an object made without it would show zeroed fields.
rt::Object* NewConstructed(ScriptClass klass)
{
    rt::Object* object = ScriptApi::NewObject(klass);
    ScriptApi::RunDefaultConstructorLogged(object);
    return object;
}

// Runs one flat range against one target. The cursor moves on before the command runs, so a
// command finds its nested commands at `next` and can take them. Each call has its own cursor,
// which lets a nested-array command replay the same range for one element after another.
template <class S>
void RunCommandRange(const FieldCommand* begin, const FieldCommand* end, const ManagedTarget& target, S& serializer)
{
    FieldCommandCursor cursor{begin, begin, end, 0};
    FieldCommandContext context{target, &cursor, &serializer, nullptr};
    while (cursor.next != cursor.end)
    {
        const FieldCommand* command = cursor.next++;
        cursor.remaining = static_cast<int32_t>(cursor.end - cursor.next);
        command->run(&command->data, &context);
    }
}

// The nested commands that follow the running one, taken off the cursor.
std::pair<const FieldCommand*, const FieldCommand*> TakeNested(const FieldCommandData* data, FieldCommandContext* context)
{
    // nestedCount covers deeper levels too, so a single step passes the whole subtree.
    const FieldCommand* first = context->cursor->next;
    context->cursor->next += data->nestedCount;
    context->cursor->remaining = static_cast<int32_t>(context->cursor->end - context->cursor->next);
    return {first, context->cursor->next};
}

// ============================================================ [SECTION] Value rows: native forms of the field types

enum ValueKind : int
{
    // The order carries meaning: kIsEngineBacked takes whatever comes after kValueReference, and
    // the numbers index the function arrays of KindTable. A new kind has to go on the right side
    // of kValueReference and before kValueKindCount, and it needs a ValueRow.
    kValueString,
    kValueSInt8,
    kValueUInt8,
    kValueSInt16,
    kValueUInt16,
    kValueInt32,
    kValueUInt32,
    kValueInt64,
    kValueUInt64,
    kValueSingle,
    kValueDouble,
    kValueVector3,
    kValueVector2,
    kValueVector4,
    kValueRect,
    kValueQuaternion,
    kValueMatrix4x4,
    kValueBounds,
    kValueColor,
    kValueColor32,
    kValueLayerMask,
    kValueReference,
    kValueAnimationCurve, // engine-backed: the value lives in a native object behind the wrapper
    kValueGradient,
    kValueRectOffset,
    kValueGUIStyle,
    kValueKindCount,
    kValueNone = -1,
};

// Copied byte for byte from and to the managed field, so the order of the members is fixed: four
// floats, 16 bytes.
struct RectfValue
{
    float x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        TransferFloatFields(transfer, {{x, "x"}, {y, "y"}, {width, "width"}, {height, "height"}});
    }
};

// Also copied byte for byte from the managed value: the centre in the first 12 bytes, the extent
// in the last 12.
struct BoundsValue
{
    Vector3f m_Center;
    Vector3f m_Extent;
    static const char* GetTypeString() { return "AABB"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Center, "m_Center", kVectorNodeFlag);
        transfer.Transfer(m_Extent, "m_Extent", kVectorNodeFlag);
    }
};

// A layer mask's stored form. Data of node version 1 kept layers 16-31 in bit 5.
struct BitFieldValue
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        // Old masks are widened once on loading: stored bits 0x21 become 0xFFFF0021, with bit 5
        // left set. The version is asked of the converting reader alone, as the streamed readers
        // take the data to be in the current layout.
        if constexpr (std::is_same_v<T, ConvertingReadSerializer>)
            if (transfer.IsStoredVersion(1) && (m_Bits & 0x20) != 0)
                m_Bits |= 0xFFFF0000u;
    }
};

// The native form of a reference is the instance id alone; file and path ids exist only in the
// stream and are mapped when a value is read or written.
struct ReferenceRecord
{
    InstanceID id = 0;
};

// Declared ahead because the style's Transfer calls it, while its body needs the reference readers
// and writers defined further down.
template <class S>
void TransferStyleReference(S& transfer, InstanceID& id, const char* name, const char* typeName);

// A style in its serialized order.
struct GUIStyleValue : GUIStyle
{
    // Wraps a reference to one of the style's states, so a state can be transferred as a node of
    // its own without adding a byte to GUIStyleValue.
    struct State
    {
        GUIStyleState& state;
        static const char* GetTypeString() { return "GUIStyleState"; }
        template <class T>
        void Transfer(T& transfer)
        {
            TransferStyleReference(transfer, state.m_Background, "m_Background", "PPtr<Texture2D>");
            transfer.Transfer(state.m_TextColor, "m_TextColor", kVectorNodeFlag);
        }
    };

    static const char* GetTypeString() { return "GUIStyle"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // Serializers that go by position take this order of calls as the stored layout. Moving a
        // line or an Align would shift each value after it and make existing data unreadable.
        static const char* const kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                             "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(m_Name, "m_Name", 0);
        transfer.Align();
        for (int i = 0; i < kStateCount; ++i)
        {
            State state{m_States[i]};
            transfer.Transfer(state, kStateNames[i], 0);
        }
        transfer.Transfer(m_Border, "m_Border", 0);
        transfer.Transfer(m_Margin, "m_Margin", 0);
        transfer.Transfer(m_Padding, "m_Padding", 0);
        transfer.Transfer(m_Overflow, "m_Overflow", 0);
        TransferStyleReference(transfer, m_Font, "m_Font", "PPtr<Font>");
        transfer.Transfer(m_FontSize, "m_FontSize", 0);
        transfer.Transfer(m_FontStyle, "m_FontStyle", 0);
        transfer.Transfer(m_Alignment, "m_Alignment", 0);
        transfer.Transfer(m_WordWrap, "m_WordWrap", 0);
        transfer.Transfer(m_RichText, "m_RichText", 0);
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping", 0);
        transfer.Transfer(m_ImagePosition, "m_ImagePosition", 0);
        transfer.Transfer(m_ContentOffset, "m_ContentOffset", kVectorNodeFlag);
        transfer.Transfer(m_FixedWidth, "m_FixedWidth", 0);
        transfer.Transfer(m_FixedHeight, "m_FixedHeight", 0);
        transfer.Transfer(m_StretchWidth, "m_StretchWidth", 0);
        transfer.Transfer(m_StretchHeight, "m_StretchHeight", 0);
        transfer.Align();
    }
};
// LoadNative and StoreNative copy styles through a GUIStyle reference, so the wrapper may add
// functions but no data of its own.
static_assert(sizeof(GUIStyleValue) == sizeof(GUIStyle));

// Maps a kind to its native type at compile time. kExtraFlags goes on the type tree node of a
// value that is not a primitive; kAligns pads the stream after a 1- or 2-byte field, or once after
// an array of such elements.
template <int V>
struct ValueRow;
#define OLVEX_VALUE_ROW(V, NativeType, extraFlags, aligns)                                                          \
    template <>                                                                                                    \
    struct ValueRow<V>                                                                                             \
    {                                                                                                              \
        using Native = NativeType;                                                                                 \
        static constexpr uint32_t kExtraFlags = extraFlags;                                                        \
        static constexpr bool kAligns = aligns;                                                                    \
    };
// Some managed types share a row: bool uses the uint8 one, char the uint16 one, and an enum the
// row of its underlying integer.
OLVEX_VALUE_ROW(kValueString, std::string, 0, false)
OLVEX_VALUE_ROW(kValueSInt8, int8_t, 0, true)
OLVEX_VALUE_ROW(kValueUInt8, uint8_t, 0, true)
OLVEX_VALUE_ROW(kValueSInt16, int16_t, 0, true)
OLVEX_VALUE_ROW(kValueUInt16, uint16_t, 0, true)
OLVEX_VALUE_ROW(kValueInt32, int32_t, 0, false)
OLVEX_VALUE_ROW(kValueUInt32, uint32_t, 0, false)
OLVEX_VALUE_ROW(kValueInt64, int64_t, 0, false)
OLVEX_VALUE_ROW(kValueUInt64, uint64_t, 0, false)
OLVEX_VALUE_ROW(kValueSingle, float, 0, false)
OLVEX_VALUE_ROW(kValueDouble, double, 0, false)
OLVEX_VALUE_ROW(kValueVector3, Vector3f, kVectorNodeFlag, false)
OLVEX_VALUE_ROW(kValueVector2, Vector2f, kVectorNodeFlag, false)
OLVEX_VALUE_ROW(kValueVector4, Vector4f, kVectorNodeFlag, false)
OLVEX_VALUE_ROW(kValueRect, RectfValue, 0, false)
OLVEX_VALUE_ROW(kValueQuaternion, Quaternionf, kVectorNodeFlag, false)
OLVEX_VALUE_ROW(kValueMatrix4x4, Matrix4x4f, 0, false)
OLVEX_VALUE_ROW(kValueBounds, BoundsValue, 0, false)
OLVEX_VALUE_ROW(kValueColor, ColorRGBA, kVectorNodeFlag, false)
OLVEX_VALUE_ROW(kValueColor32, PackedColor32, 0, false)
OLVEX_VALUE_ROW(kValueLayerMask, BitFieldValue, 0, false)
OLVEX_VALUE_ROW(kValueReference, ReferenceRecord, 0, false)
OLVEX_VALUE_ROW(kValueAnimationCurve, AnimationCurve, 0, false)
OLVEX_VALUE_ROW(kValueGradient, Gradient, 0, false)
OLVEX_VALUE_ROW(kValueRectOffset, RectOffset, 0, false)
OLVEX_VALUE_ROW(kValueGUIStyle, GUIStyleValue, 0, false)
#undef OLVEX_VALUE_ROW

template <int V>
using NativeOf = typename ValueRow<V>::Native;
// Holds by the order of ValueKind: the kinds behind kValueReference keep their value in a native
// object, and the managed field only refers to a wrapper.
template <int V>
inline constexpr bool kIsEngineBacked = V > kValueReference;
// Kinds whose bytes lie in the field itself and can be moved with memcpy. For the others the field
// holds a managed reference, so copying its bytes would put a pointer into the value.
template <int V>
inline constexpr bool kIsPlainData = V != kValueString && V != kValueReference && !kIsEngineBacked<V>;
// Plain data laid out in memory exactly as its stream form, so arrays move as one block.
template <int V>
inline constexpr bool kIsBlockData = kIsPlainData<V> && V != kValueMatrix4x4;

// The managed value types have the native layouts (column-major matrix included).
static_assert(sizeof(Vector3f) == 12 && sizeof(RectfValue) == 16 && sizeof(Quaternionf) == 16 &&
              sizeof(Matrix4x4f) == 64 && sizeof(BoundsValue) == 24 && sizeof(ColorRGBA) == 16 &&
              sizeof(PackedColor32) == 4 && sizeof(BitFieldValue) == 4);

// Fewest stream bytes one element takes, for checking counts against the bytes left.
template <int V>
constexpr size_t MinimumStreamSize()
{
    // A string has at least its 4-byte length, and a reference is a 4-byte file id plus an 8-byte
    // path id. A stored count of 10 references thus needs at least 120 bytes still to be read.
    if constexpr (V == kValueString || kIsEngineBacked<V>)
        return 4;
    else if constexpr (V == kValueReference)
        return 12;
    else
        return sizeof(NativeOf<V>);
}

template <int V>
const char* TypeNameOf()
{
    // The node name for gradients is given here and not taken from the native class. ConvertValue
    // searches with the same function that DescribeValue writes with, so the two stay in step.
    if constexpr (V == kValueGradient)
        return "GradientNEW";
    else
        return NativeOf<V>::GetTypeString();
}

// ============================================================ [SECTION] Managed <-> native copies, references

// An engine-backed wrapper keeps the pointer to its native value in its first field.
template <class N>
N* NativeBehind(rt::Object* wrapper)
{
    // The first field starts right after the object header. The pointer found there can itself be
    // null, so callers test the result even when they know the wrapper exists.
    return wrapper != nullptr ? *reinterpret_cast<N**>(reinterpret_cast<uint8_t*>(wrapper) + kHeaderSize) : nullptr;
}

// After a style was read, its managed side refreshes what it derives from the native value.
void CallInternalOnAfterDeserialize(rt::Object* style, ScriptClass styleClass)
{
    // The method is looked up by name at each call, from the style's class up through its parents.
    // A class without it is left alone.
    const ScriptMethod method = ScriptApi::FindMethodUpChain(styleClass, "InternalOnAfterDeserialize", 1);
    if (method.IsNull() || style == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = style;
    invocation.Invoke();
}

// Id 0 is the null reference. Null also comes back for an object whose class does not derive from
// `expected`; a null `expected` skips that test.
rt::Object* ResolveReference(InstanceID id, uint32_t flags, ScriptClass expected)
{
    if (id == 0)
        return nullptr;
    rt::Object* object = ScriptBehaviour::ManagedObjectForInstanceId(id, flags);
    // An object of another class than the field's would break the script's typed view of it.
    if (object != nullptr && expected != nullptr && !ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(object), expected))
        return nullptr;
    return object;
}

// Copies one managed field or array element into its native form. `address` must not be null. For
// an engine-backed kind with a null wrapper `value` is not touched, so callers pass in a freshly
// made one.
template <int V>
void LoadNative(const uint8_t* address, NativeOf<V>& value)
{
    if constexpr (V == kValueString)
        value = ScriptApi::StringToUtf8(*reinterpret_cast<rt::String* const*>(address));
    else if constexpr (V == kValueReference)
        value.id = ScriptApi::ManagedInstanceId(*reinterpret_cast<rt::Object* const*>(address));
    else if constexpr (kIsEngineBacked<V>)
    {
        // A null wrapper reads as a new one's value: the default, left in place.
        using Base = std::conditional_t<V == kValueGUIStyle, GUIStyle, NativeOf<V>>;
        if (const Base* native = NativeBehind<Base>(*reinterpret_cast<rt::Object* const*>(address)))
            static_cast<Base&>(value) = *native;
    }
    else
        std::memcpy(static_cast<void*>(&value), address, sizeof(value));
}

// The reverse of LoadNative. A string is always created anew. An engine-backed wrapper is kept and
// its native value overwritten, so other holders of the same wrapper see the new value; an empty
// slot first gets a constructed wrapper. `flags` matters for references alone, which need it to
// find their object.
template <int V>
void StoreNative(uint8_t* address, const NativeOf<V>& value, ScriptClass valueClass, uint32_t flags)
{
    if constexpr (V == kValueString)
        ReferenceAt(address) = ScriptApi::NewStringUtf8Len(value.data(), static_cast<int>(value.size()));
    else if constexpr (V == kValueReference)
        ReferenceAt(address) = ResolveReference(value.id, flags, valueClass);
    else if constexpr (kIsEngineBacked<V>)
    {
        using Base = std::conditional_t<V == kValueGUIStyle, GUIStyle, NativeOf<V>>;
        rt::Object* wrapper = ReferenceAt(address);
        if (wrapper == nullptr)
        {
            wrapper = NewConstructed(valueClass);
            ReferenceAt(address) = wrapper;
        }
        // A wrapper without a native object behind it is passed over and the value is dropped.
        if (Base* native = NativeBehind<Base>(wrapper))
            *native = static_cast<const Base&>(value);
        if constexpr (V == kValueGUIStyle)
            CallInternalOnAfterDeserialize(wrapper, valueClass);
    }
    else
        std::memcpy(address, static_cast<const void*>(&value), sizeof(value));
}

// Without kFileReferences the stream carries instance ids as they are: WriteValue stores id 1234
// as the pair (1234, 0), and here 1234 comes straight back with the path id ignored. With the flag
// the pair names an object in a file and has to be mapped to an id.
InstanceID InstanceIDOfStored(int32_t fileID, int64_t pathID, uint32_t flags)
{
    if ((flags & kFileReferences) == 0)
        return fileID;
    InstanceID id = 0;
    TransferLocalIdentifierToInstanceID(LocalSerializedObjectIdentifier{fileID, pathID}, id);
    return id;
}

// A field of class Texture2D gives "PPtr<$Texture2D>". A null class gives "PPtr<$>", the name
// ConvertValue searches with.
std::string ReferenceTypeName(ScriptClass klass)
{
    return std::string("PPtr<$") + (klass != nullptr ? ScriptApi::ClassName(klass) : "") + ">";
}

// ============================================================ [SECTION] Per-kind value I/O

template <class S>
inline constexpr bool kIsStreamedRead =
    std::is_same_v<S, DirectReadSerializer> || std::is_same_v<S, SwappedReadSerializer>;
// The two groups of readers differ in what a missing field means. Streamed readers go by position
// and must consume each value in turn; the converting reader searches by name and can find a field
// absent.
template <class S>
inline constexpr bool kIsRead = kIsStreamedRead<S> || std::is_same_v<S, ConvertingReadSerializer>;

template <int V>
void WriteValue(DirectWriteSerializer& writer, NativeOf<V>& value)
{
    if constexpr (V == kValueReference)
    {
        // Written as it stands when kFileReferences is off; with the flag on, the call below
        // replaces it by the file and path pair.
        LocalSerializedObjectIdentifier local{value.id, 0};
        if (writer.GetFlags() & kFileReferences)
            TransferInstanceIDToLocalIdentifier(value.id, local);
        writer.GetCachedWriter().WriteValue(local.m_FileID);
        writer.GetCachedWriter().WriteValue(local.m_PathID);
    }
    else
        writer.Transfer(value); // strings pad after their bytes
}

template <int V, class S>
void ReadValue(S& reader, NativeOf<V>& value)
{
    // Takes the two ids in the order WriteValue puts them, 12 bytes in all. Both are read even if
    // the reference turns out to be null, so that the next value starts in the right place.
    if constexpr (V == kValueReference)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        reader.ReadPrimitive(fileID);
        reader.ReadPrimitive(pathID);
        value.id = InstanceIDOfStored(fileID, pathID, reader.GetFlags());
    }
    else
        reader.Transfer(value); // strings: length checked against the bytes left, then pad
}

// Only records nodes and moves no value. The sizes 4 and 8 are those of the ids WriteValue emits,
// so the two functions must change together.
void DescribeReference(TypeTreeSerializer& tree, const char* name, const char* typeName, uint32_t flags)
{
    tree.BeginField(name, typeName, nullptr, flags);
    tree.BeginField("m_FileID", "int", nullptr, 1);
    tree.SetCurrentByteSize(4);
    tree.EndField();
    tree.BeginField("m_PathID", "SInt64", nullptr, 1);
    tree.SetCurrentByteSize(8);
    tree.EndField();
    tree.EndField();
}

// The nodes of one value; `alignAfter` marks 1- and 2-byte plain fields (not array elements).
template <int V>
void DescribeValue(TypeTreeSerializer& tree, const char* name, uint32_t flags, ScriptClass valueClass,
                   const void* address, NativeOf<V>& value, bool alignAfter)
{
    using N = NativeOf<V>;
    // A string is described as an array of one-byte characters with an alignment after it,
    // matching the length, bytes and padding of the stream.
    if constexpr (V == kValueString)
    {
        tree.BeginField(name, "string", nullptr, flags);
        tree.BeginArray("Array", "Array", nullptr, 1);
        tree.BeginField("data", "char", nullptr, 0);
        tree.SetCurrentByteSize(1);
        tree.EndField();
        tree.EndArray();
        tree.Align();
        tree.EndField();
    }
    else if constexpr (V == kValueReference)
        DescribeReference(tree, name, ReferenceTypeName(valueClass).c_str(), flags);
    else if constexpr (TransferPrimitive<N>)
    {
        // `address` tells the tree where the field's bytes lie in the instance. It is null for
        // array elements and for kinds that keep their value outside the field.
        tree.BeginField(name, PrimitiveTypeName<N>::value, address, flags);
        tree.SetCurrentByteSize(sizeof(N));
        tree.EndField();
        if (alignAfter && ValueRow<V>::kAligns)
            tree.Align();
    }
    else
    {
        tree.BeginField(name, TypeNameOf<V>(), address, flags | ValueRow<V>::kExtraFlags);
        value.Transfer(tree);
        tree.EndField();
    }
}

// Reads a stored field by name; false when the data does not have it.
template <int V>
bool ConvertValue(ConvertingReadSerializer& reader, const char* name, NativeOf<V>& value)
{
    using N = NativeOf<V>;
    if constexpr (V == kValueString)
    {
        // The first search only tells whether the field exists. A field that is there but gives no
        // positive answer leaves `value` as it was and still counts as found, so PlainFieldCommand
        // then stores an empty string.
        const int answer = reader.BeginField(name, "string", nullptr, false);
        if (answer == kFieldAbsent)
            return false;
        reader.EndField();
        if (answer > 0)
            reader.Transfer(value, name); // found again at once: the search resumes at the match
        return true;
    }
    else if constexpr (V == kValueReference)
    {
        if (reader.BeginField(name, "PPtr<$>", nullptr, true) == kFieldAbsent)
            return false;
        int32_t fileID = 0;
        int64_t pathID = 0;
        reader.Transfer(fileID, "m_FileID");
        reader.Transfer(pathID, "m_PathID");
        reader.EndField();
        value.id = InstanceIDOfStored(fileID, pathID, reader.GetFlags());
        return true;
    }
    else if constexpr (TransferPrimitive<N>)
    {
        ConversionFunction* converter = nullptr;
        const int answer = reader.BeginField(name, PrimitiveTypeName<N>::value, &converter, false);
        if (answer == kFieldAbsent)
            return false;
        // A positive answer means the stored value can be read as it is. Otherwise a converter, if
        // one was found, turns the stored type into this one. With neither, `value` keeps what the
        // caller put in, which for a plain field is its present value, and the field still counts
        // as found.
        if (answer > 0)
            reader.ReadStoredValue(value);
        else if (converter != nullptr)
            converter(&value, reader);
        reader.EndField();
        return true;
    }
    else
    {
        if (reader.BeginField(name, TypeNameOf<V>(), nullptr, true) == kFieldAbsent)
            return false;
        value.Transfer(reader);
        reader.EndField();
        return true;
    }
}

// The local reference is only a carrier: RemapPPtr may change it, and the id read back from it is
// the result.
InstanceID RemapID(ReferenceRemapSerializer& remap, InstanceID id, const char* name, uint32_t flags)
{
    PPtr<Object> reference(id);
    remap.RemapPPtr(reference, name, flags);
    return reference.GetInstanceID();
}

// Chooses by serializer type, because the style's Transfer is one template for all of them.
// Describing a tree leaves the id alone, and so does a converting read that does not find the
// field; the last branch is the remapper.
template <class S>
void TransferStyleReference(S& transfer, InstanceID& id, const char* name, const char* typeName)
{
    ReferenceRecord record{id};
    if constexpr (std::is_same_v<S, TypeTreeSerializer>)
        DescribeReference(transfer, name, typeName, 0);
    else if constexpr (std::is_same_v<S, DirectWriteSerializer>)
        WriteValue<kValueReference>(transfer, record);
    else if constexpr (kIsStreamedRead<S>)
        ReadValue<kValueReference>(transfer, record);
    else if constexpr (std::is_same_v<S, ConvertingReadSerializer>)
        ConvertValue<kValueReference>(transfer, name, record);
    else
        record.id = RemapID(transfer, record.id, name, 0);
    id = record.id;
}

// ============================================================ [SECTION] Plain and array field commands

template <class S, int V>
void PlainFieldCommand(const FieldCommandData* data, FieldCommandContext* context)
{
    S& serializer = *static_cast<S*>(context->serializer);
    // Null when the object around this field is only described or could not be created. The
    // branches below then still write a default or consume the stored value, because skipping it
    // would shift each later field in the stream.
    uint8_t* address = FieldAddress(context->target, data->offset);
    NativeOf<V> value = NativeOf<V>();
    if constexpr (std::is_same_v<S, DirectWriteSerializer>)
    {
        // Without memory behind the field the default made above is written, so the stream keeps
        // its layout.
        if (address != nullptr)
            LoadNative<V>(address, value);
        WriteValue<V>(serializer, value);
        if (ValueRow<V>::kAligns)
            serializer.Align();
    }
    else if constexpr (kIsStreamedRead<S>)
    {
        ReadValue<V>(serializer, value);
        if (ValueRow<V>::kAligns)
            serializer.Align();
        // The value is already consumed here, so the reader stands at the next field whether or
        // not there is a place to store it.
        if (address != nullptr)
            StoreNative<V>(address, value, data->valueClass, serializer.GetFlags());
    }
    else if constexpr (std::is_same_v<S, ConvertingReadSerializer>)
    {
        // Plain data starts from the field's value so stored data lacking a part keeps it.
        if (kIsPlainData<V> && address != nullptr)
            LoadNative<V>(address, value);
        // ConvertValue stands first in the condition, so the field is looked up even without an
        // address. If the data does not have it, nothing is stored and the script's own default
        // survives.
        if (ConvertValue<V>(serializer, data->name, value) && address != nullptr)
            StoreNative<V>(address, value, data->valueClass, serializer.GetFlags());
    }
    else if constexpr (std::is_same_v<S, TypeTreeSerializer>)
        DescribeValue<V>(serializer, data->name, data->metaFlags, data->valueClass, kIsPlainData<V> ? address : nullptr,
                         value, true);
    else if constexpr (V == kValueGUIStyle)
    {
        if (address == nullptr)
            return;
        LoadNative<V>(address, value);
        // The references inside the style are remapped with flags of 0, so the field's flags are
        // pushed around them to reach each one.
        if (data->metaFlags != 0)
            serializer.PushMetaFlags(data->metaFlags);
        value.Transfer(serializer); // the nine references: eight backgrounds, then the font
        if (data->metaFlags != 0)
            serializer.PopMetaFlags();
        StoreNative<V>(address, value, data->valueClass, serializer.GetFlags());
    }
    else if constexpr (V == kValueReference)
    {
        if (address == nullptr)
            return;
        LoadNative<V>(address, value);
        value.id = RemapID(serializer, value.id, data->name, data->metaFlags);
        // Stored even without write-back: a reference to an object that is gone becomes null.
        StoreNative<V>(address, value, data->valueClass, serializer.GetFlags());
    }
}

// The stride comes from the array itself and the index is not checked here: callers stay below the
// view's length and ask for element 0 only when the count is above zero.
uint8_t* ElementAddress(const ManagedArrayView& view, int32_t index)
{
    return static_cast<uint8_t*>(view.array->ElementAddress(index, view.array->ElementSize()));
}

// The view holds `count` elements afterwards: its array when the length matches, a new one else.
void ResizeArrayView(ManagedArrayView& view, int32_t count, ScriptClass elementClass)
{
    // A list with 3 elements in room for 4 has view length 3: reading 3 elements reuses that
    // array, reading 5 allocates one of exactly 5. A reused array keeps its elements, so nested
    // objects are filled in place; a new one starts empty, with nothing copied over.
    if (view.array == nullptr || view.length != count)
        view.array = ScriptApi::NewArray(elementClass, ScriptApi::ClassValueSize(elementClass), count);
    view.length = count;
}

template <class S>
bool TakeResourceImageSlot(S& reader)
{
    CacheBlockReader& cursor = reader.GetCachedReader();
    if (cursor.GetActiveResourceImage() == nullptr)
        return false;
    // Our writer never puts script fields in a resource image: the pair is consumed and the
    // field reads as empty.
    uint32_t pair[2];
    reader.ReadPrimitive(pair[0]);
    reader.ReadPrimitive(pair[1]);
    // Cleared so that the fields after this one are read as ordinary data again.
    cursor.SetActiveResourceImage(nullptr);
    return true;
}

template <class S, int V>
void ArrayFieldCommand(const FieldCommandData* data, FieldCommandContext* context)
{
    using N = NativeOf<V>;
    // Works on the view alone and never on the field: RunArrayFieldCommand opens the view before
    // this call and stores it afterwards. In the stream an array is a 4-byte count, the elements
    // without padding between 1- or 2-byte ones, and a single alignment at the end for such kinds.
    S& serializer = *static_cast<S*>(context->serializer);
    ManagedArrayView& view = *context->view;
    if constexpr (std::is_same_v<S, DirectWriteSerializer>)
    {
        const int32_t count = view.length > 0 ? view.length : 0;
        serializer.GetCachedWriter().WriteValue(count);
        if constexpr (kIsBlockData<V>)
        {
            // Block data goes out in one write: 100 Vector3 elements are 1200 bytes copied
            // straight from the array. The test for zero matters, as an empty array has no element
            // 0 to point at.
            if (count > 0)
                serializer.GetCachedWriter().Write(ElementAddress(view, 0), static_cast<size_t>(count) * sizeof(N));
        }
        else
            for (int32_t i = 0; i < count; ++i)
            {
                N value = N();
                LoadNative<V>(ElementAddress(view, i), value);
                WriteValue<V>(serializer, value);
            }
        if (ValueRow<V>::kAligns)
            serializer.Align();
    }
    else if constexpr (kIsStreamedRead<S>)
    {
        // ReadCount gets the fewest bytes an element can take, so a count too large for the
        // remaining data is noticed before an array of that size is allocated.
        int32_t count = 0;
        if (!TakeResourceImageSlot(serializer))
            count = static_cast<int32_t>(serializer.ReadCount(MinimumStreamSize<V>()));
        ResizeArrayView(view, count, data->valueClass);
        // The block path needs the stream's byte order to be the machine's. The swapped reader
        // goes element by element through ReadValue, where each number is turned round.
        if constexpr (kIsBlockData<V> && std::is_same_v<S, DirectReadSerializer>)
        {
            if (count > 0)
                serializer.ReadRawBytes(ElementAddress(view, 0), static_cast<size_t>(count) * sizeof(N));
        }
        else
            for (int32_t i = 0; i < count; ++i)
            {
                N value = N();
                ReadValue<V>(serializer, value);
                StoreNative<V>(ElementAddress(view, i), value, data->valueClass, serializer.GetFlags());
            }
        if (ValueRow<V>::kAligns)
            serializer.Align();
    }
    else if constexpr (std::is_same_v<S, ConvertingReadSerializer>)
    {
        if (serializer.BeginField(data->name, "vector", nullptr, true) == kFieldAbsent)
            return;
        int32_t count = view.length > 0 ? view.length : 0;
        // Elements are collected in native form first and the managed array is sized afterwards.
        // If the field exists but holds no array, `staged` stays empty and the field becomes an
        // array of length 0; an absent field has returned above with its view unchanged.
        std::vector<N> staged;
        if (serializer.BeginArray("Array", "Array", count))
        {
            staged.resize(static_cast<size_t>(count));
            for (N& value : staged)
            {
                if constexpr (V == kValueString)
                    serializer.Transfer(value, "data");
                else
                    ConvertValue<V>(serializer, "data", value);
            }
            serializer.EndArray();
        }
        serializer.EndField();
        const int32_t stagedCount = static_cast<int32_t>(staged.size());
        ResizeArrayView(view, stagedCount, data->valueClass);
        for (int32_t i = 0; i < stagedCount; ++i)
            StoreNative<V>(ElementAddress(view, i), staged[static_cast<size_t>(i)], data->valueClass,
                           serializer.GetFlags());
    }
    else if constexpr (std::is_same_v<S, TypeTreeSerializer>)
    {
        // One "data" node stands for all elements, so a default value is enough to describe it and
        // the array's present contents play no part.
        N value = N();
        serializer.BeginField(data->name, "vector", nullptr, data->metaFlags);
        serializer.BeginArray("Array", "Array", nullptr, 0);
        DescribeValue<V>(serializer, "data", 0, data->valueClass, nullptr, value, false);
        serializer.EndArray();
        if (V == kValueUInt8)
            serializer.Align();
        serializer.EndField();
        if (ValueRow<V>::kAligns)
            serializer.Align();
    }
    else if constexpr (V == kValueReference || V == kValueGUIStyle)
    {
        // As with a single style, the elements are remapped with flags of 0 and take the field's
        // flags from here. One push covers the whole array.
        if (data->metaFlags != 0)
            serializer.PushMetaFlags(data->metaFlags);
        for (int32_t i = 0; i < view.length; ++i)
        {
            N value = N();
            uint8_t* element = ElementAddress(view, i);
            LoadNative<V>(element, value);
            if constexpr (V == kValueGUIStyle)
                value.Transfer(serializer);
            else
                value.id = RemapID(serializer, value.id, data->name, 0);
            // Goes straight into the array's element, whether or not the remapper writes back;
            // IsWritingBack only decides later whether the array itself is stored into the field
            // again.
            StoreNative<V>(element, value, data->valueClass, serializer.GetFlags());
        }
        if (data->metaFlags != 0)
            serializer.PopMetaFlags();
    }
}

// ============================================================ [SECTION] Arrays and lists, nested classes, callbacks

struct RegisteredListLayout
{
    std::string genericName;
    std::string imageName;
    ScriptListLayout layout;
};

// This lock and the vector below are built on first use, so a layout can be registered during
// static initialisation of another file. RegisterListLayout and FindListLayout hold the lock
// whenever they touch the vector.
std::mutex& ListLayoutLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<RegisteredListLayout>& ListLayouts()
{
    static std::vector<RegisteredListLayout> layouts;
    return layouts;
}

bool IsArrayOrListClass(ScriptClass klass)
{
    // Asking with a null layout only tests. The test includes the layout, so a list type whose
    // fields do not fit it is not treated as a list.
    return klass != nullptr && (klass->typeCode == rt::kTypeSzArray || FindListLayout(klass, nullptr));
}

// A T[] field, or a growable list field (List<T> or a registered list) seen as {array, length}.
struct ManagedArrayAccessor
{
    ScriptClass fieldClass;
    ScriptClass elementClass;
    int32_t offset;
    bool isList;
    // The list's own fields, located by position once: no name is looked up while serializing.
    int32_t itemsOffset;
    int32_t countOffset;
    int32_t versionOffset; // -1: the list keeps no change counter

    static ManagedArrayAccessor Open(const FieldCommandData& data)
    {
        // Starts as a plain array field without a version counter; the list branch below fills in
        // the rest. elementClass stays null for a type that cannot be opened, and
        // AddArrayFieldCommand then adds no command.
        ManagedArrayAccessor accessor{data.fieldClass, nullptr, data.offset, false, 0, 0, -1};
        ScriptListLayout layout;
        if (FindListLayout(data.fieldClass, &layout))
        {
            accessor.isList = true;
            accessor.elementClass = data.fieldClass->GenericArgument(0);
            // The layout gives positions in the class's field list, and these are turned into byte
            // offsets that include the object header. Get and Set can therefore add them directly
            // to the address of the list object.
            accessor.itemsOffset = ScriptApi::FieldOffset(data.fieldClass->fields[layout.itemsField]);
            accessor.countOffset = ScriptApi::FieldOffset(data.fieldClass->fields[layout.countField]);
            if (layout.versionField >= 0)
                accessor.versionOffset = ScriptApi::FieldOffset(data.fieldClass->fields[layout.versionField]);
        }
        else if (!ScriptApi::IsGenericList(data.fieldClass))
            accessor.elementClass = data.fieldClass->element;
        // A List<T> without the class library's layout gets no element class: it is not serialized.
        return accessor;
    }

    // The target must have an address; RunArrayFieldCommand tests that first. A null array gives
    // length -1, a null list gives length 0, and a list of 3 with room for 4 gives its 4-element
    // array with length 3.
    ManagedArrayView Get(const ManagedTarget& target) const
    {
        rt::Object* held = ReferenceAt(FieldAddress(target, offset));
        if (!isList)
        {
            auto* array = static_cast<rt::ArrayBase*>(held);
            return {array, array != nullptr ? array->Length() : -1};
        }
        // A null list is seen through a new one that is not stored.
        if (held == nullptr)
            held = NewConstructed(fieldClass);
        if (held == nullptr)
            return {nullptr, -1};
        auto* base = reinterpret_cast<uint8_t*>(held);
        auto* items = static_cast<rt::ArrayBase*>(ReferenceAt(base + itemsOffset));
        const int32_t size = *reinterpret_cast<int32_t*>(base + countOffset);
        // Without an items array the list counts as empty. The array made here belongs to the view
        // only and reaches the list if Set is called.
        if (items == nullptr)
            return {ScriptApi::NewArray(elementClass, ScriptApi::ClassValueSize(elementClass), 0), 0};
        return {items, size};
    }

    // An existing list object is kept and only its contents are replaced, so other references to
    // it see the change. Items and count are written together, because a count larger than the
    // array would let the script read past the elements it has.
    void Set(const ManagedTarget& target, const ManagedArrayView& view) const
    {
        uint8_t* slot = FieldAddress(target, offset);
        if (!isList)
        {
            ReferenceAt(slot) = view.array;
            return;
        }
        rt::Object* list = ReferenceAt(slot);
        if (list == nullptr)
            list = NewConstructed(fieldClass);
        if (list == nullptr)
            return;
        auto* base = reinterpret_cast<uint8_t*>(list);
        ReferenceAt(base + itemsOffset) = view.array;
        *reinterpret_cast<int32_t*>(base + countOffset) = view.length;
        // An enumerator of List<T> compares this counter with the value it started from, so a loop
        // running over the old contents ends with an exception instead of going on in the new
        // array.
        if (versionOffset >= 0)
            ++*reinterpret_cast<int32_t*>(base + versionOffset); // a change, as every list edit
        ReferenceAt(slot) = list;
    }
};

template <class S>
void RunArrayFieldCommand(const FieldCommandData* data, FieldCommandContext* context)
{
    // The outer half of each array command: open the field as a view, let elementCommand move the
    // elements, then store the view. The same steps serve arrays and lists, so the element
    // commands need not tell them apart.
    const ManagedArrayAccessor accessor = ManagedArrayAccessor::Open(*data);
    ManagedArrayView view{nullptr, -1};
    if (context->target.address != nullptr)
        view = accessor.Get(context->target);
    constexpr bool kWrites = std::is_same_v<S, DirectWriteSerializer> || std::is_same_v<S, ReferenceRemapSerializer>;
    // A writer or remapper never meets "no array": a null array becomes an empty one of the view
    // alone. Null and empty are therefore both written as a count of 0 and cannot be told apart
    // after loading.
    if (kWrites && view.length == -1)
        view = {ScriptApi::NewArray(data->valueClass, ScriptApi::ClassValueSize(data->valueClass), 0), 0};
    // A copy with its own view but the same cursor pointer. That sharing lets
    // RunNestedArrayCommand take its nested commands off the outer loop's cursor.
    FieldCommandContext inner = *context;
    inner.view = &view;
    data->elementCommand(data, &inner);
    // A length of -1 means the element command made no array, as when the data lacks the field,
    // and a null array field then stays null. A null list was opened with length 0, so a read
    // stores a new empty list even in that case.
    if (context->target.address == nullptr || view.length == -1)
        return;
    if constexpr (kIsRead<S>)
        accessor.Set(context->target, view);
    else if constexpr (std::is_same_v<S, ReferenceRemapSerializer>)
    {
        if (static_cast<S*>(context->serializer)->IsWritingBack())
            accessor.Set(context->target, view);
    }
}

ManagedTarget GetOrCreateFieldObject(const FieldCommandData* data, const ManagedTarget& target, bool storeBack)
{
    uint8_t* slot = FieldAddress(target, data->offset);
    if (slot == nullptr)
        return {1, nullptr, nullptr};
    rt::Object* object = ReferenceAt(slot);
    if (object == nullptr)
    {
        // The nested fields have no stored form for "null", so a null field gets a constructed
        // object, on writing as well as on reading. A script can thus find an object in a field it
        // left null once its fields were serialized.
        object = NewConstructed(data->fieldClass);
        if (storeBack)
            ReferenceAt(slot) = object;
    }
    return {1, reinterpret_cast<uint8_t*>(object), data->fieldClass};
}

ManagedTarget GetNestedTarget(const FieldCommandData* data, const FieldCommandContext* context)
{
    if (context->target.address == nullptr)
        return {1, nullptr, data->fieldClass}; // described, never read or written
    // A struct's bytes lie inside its owner, so its target is that place within the owner and has
    // no header. A class field leads to an object of its own.
    if (data->typeCode == rt::kTypeValueType)
        return {0, FieldAddress(context->target, data->offset), data->fieldClass};
    return GetOrCreateFieldObject(data, context->target, true);
}

template <class S>
void RunNestedFieldCommand(const FieldCommandData* data, FieldCommandContext* context)
{
    S& serializer = *static_cast<S*>(context->serializer);
    // Taken before any path can return. The converting reader leaves early when the field is
    // absent, and the outer loop would otherwise run the inner commands against the outer object.
    const auto [first, last] = TakeNested(data, context);
    // Resolved before the reader searches for the field, so a null class field is filled with a
    // new object even when the data does not have it.
    const ManagedTarget target = GetNestedTarget(data, context);
    if constexpr (std::is_same_v<S, TypeTreeSerializer>)
    {
        serializer.BeginField(data->name, data->className, nullptr, data->metaFlags);
        RunCommandRange(first, last, target, serializer);
        serializer.EndField();
    }
    else if constexpr (std::is_same_v<S, ConvertingReadSerializer>)
    {
        if (serializer.BeginField(data->name, data->className, nullptr, true) == kFieldAbsent)
            return;
        const char* parentType = serializer.CurrentField().expectedType;
        serializer.SetCurrentTypeName(data->className); // renames of the nested class's fields
        RunCommandRange(first, last, target, serializer);
        // The fields after this one belong to the outer class again, and their renames are
        // searched under its name.
        serializer.SetCurrentTypeName(parentType);
        serializer.EndField();
    }
    else if constexpr (std::is_same_v<S, ReferenceRemapSerializer>)
    {
        if (data->metaFlags != 0)
            serializer.PushMetaFlags(data->metaFlags);
        RunCommandRange(first, last, target, serializer);
        if (data->metaFlags != 0)
            serializer.PopMetaFlags();
    }
    else
        RunCommandRange(first, last, target, serializer);
}

ManagedTarget ElementTarget(ManagedArrayView& view, int32_t index, ScriptClass elementClass)
{
    // A struct element is serialized in place inside the array. A null class element gets a new
    // object that is stored in the array, so writing an untouched array of three class elements
    // leaves three constructed objects in it.
    if (ScriptApi::ClassIsValueType(elementClass))
        return {0, ElementAddress(view, index), elementClass};
    rt::Object* element = ScriptApi::ArrayGetReference(view.array, index);
    if (element == nullptr)
    {
        element = NewConstructed(elementClass);
        ScriptApi::ArraySetReference(view.array, index, element);
    }
    return {1, reinterpret_cast<uint8_t*>(element), elementClass};
}

template <class S>
void RunNestedArrayCommand(const FieldCommandData* data, FieldCommandContext* context)
{
    S& serializer = *static_cast<S*>(context->serializer);
    const auto nested = TakeNested(data, context); // no structured binding: lambdas capture it
    const FieldCommand* first = nested.first;
    const FieldCommand* last = nested.second;
    ManagedArrayView& view = *context->view;
    const ScriptClass elementClass = data->valueClass;
    // Replays the nested range once per element. The commands stay the same and only the target
    // moves, so the length of the list does not depend on the length of the array.
    const auto runEach = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            RunCommandRange(first, last, ElementTarget(view, i, elementClass), serializer);
    };
    if constexpr (std::is_same_v<S, DirectWriteSerializer>)
    {
        const int32_t count = view.length > 0 ? view.length : 0;
        serializer.GetCachedWriter().WriteValue(count);
        runEach(count);
    }
    else if constexpr (kIsStreamedRead<S>)
    {
        if (TakeResourceImageSlot(serializer))
            return;
        // The byte size of a nested element is not worked out here, so the count is checked with
        // the lowest figure, one byte each.
        const int32_t count = static_cast<int32_t>(serializer.ReadCount(1));
        ResizeArrayView(view, count, elementClass);
        runEach(count);
    }
    else if constexpr (std::is_same_v<S, ConvertingReadSerializer>)
    {
        if (serializer.BeginField(data->name, data->elementClassName, nullptr, true) == kFieldAbsent)
            return;
        int32_t count = view.length > 0 ? view.length : 0;
        if (serializer.BeginArray("Array", "Array", count))
        {
            ResizeArrayView(view, count, elementClass);
            for (int32_t i = 0; i < count; ++i)
            {
                // An element that is not found is passed over before ElementTarget runs, so in a
                // new array of a class type it stays null.
                if (serializer.BeginField("data", kGenericScriptTypeName, nullptr, true) == kFieldAbsent)
                    continue;
                const char* parentType = serializer.CurrentField().expectedType;
                // The node carries the same general name whatever the element class is, so the
                // real class name is set here for the renames of its fields and taken back after
                // the element.
                serializer.SetCurrentTypeName(data->elementClassName);
                RunCommandRange(first, last, ElementTarget(view, i, elementClass), serializer);
                serializer.SetCurrentTypeName(parentType);
                serializer.EndField();
            }
            serializer.EndArray();
        }
        serializer.EndField();
    }
    else if constexpr (std::is_same_v<S, TypeTreeSerializer>)
    {
        serializer.BeginField(data->name, data->elementClassName, nullptr, data->metaFlags);
        serializer.BeginArray("Array", "Array", nullptr, 0);
        serializer.BeginField("data", kGenericScriptTypeName, nullptr, 0);
        // A null address makes the commands only describe themselves. One pass is enough, since
        // one node stands for all elements.
        RunCommandRange(first, last, ManagedTarget{1, nullptr, elementClass}, serializer);
        serializer.EndField();
        serializer.EndArray();
        serializer.EndField();
    }
    else
    {
        if (data->metaFlags != 0)
            serializer.PushMetaFlags(data->metaFlags);
        runEach(view.length > 0 ? view.length : 0);
        if (data->metaFlags != 0)
            serializer.PopMetaFlags();
    }
}

template <class S>
void CallbackCommand(const FieldCommandData* data, FieldCommandContext* context)
{
    // The "before" callback runs ahead of a write and the "after" one follows a read. A remap runs
    // "before" each time, as the callback may fill the fields whose references are about to be
    // visited, and "after" only if changes are written back. Describing a type tree runs neither.
    bool run = false;
    if constexpr (std::is_same_v<S, DirectWriteSerializer>)
        run = data->before != 0;
    else if constexpr (kIsRead<S>)
        run = data->after != 0;
    else if constexpr (std::is_same_v<S, ReferenceRemapSerializer>)
        run = data->before != 0 || (data->after != 0 && static_cast<S*>(context->serializer)->IsWritingBack());
    // Also skipped without an instance and for embedded structs, whose address is not an object a
    // method could be called on.
    if (!run || context->target.address == nullptr || !context->target.isObject)
        return;
    ScriptingInvocationNoArgs invocation(data->method);
    invocation.target = reinterpret_cast<rt::Object*>(context->target.address);
    invocation.Invoke();
}

// ============================================================ [SECTION] Kind tables

struct KindTable
{
    // Both arrays are indexed by ValueKind: `plain` handles a field holding one value, `element`
    // the contents of an array of that kind.
    FieldCommandFunction plain[kValueKindCount];
    FieldCommandFunction element[kValueKindCount];
    FieldCommandFunction nested;
    FieldCommandFunction nestedArray;
    FieldCommandFunction runArray;
    FieldCommandFunction callback;
};

// Expands 0 to kValueKindCount - 1, so position n holds the functions instantiated for kind n and
// a new kind enters the table by itself. The last four entries follow the member order of
// KindTable.
template <class S, size_t... V>
KindTable MakeKindTable(std::index_sequence<V...>)
{
    return KindTable{{&PlainFieldCommand<S, static_cast<int>(V)>...},
                     {&ArrayFieldCommand<S, static_cast<int>(V)>...},
                     &RunNestedFieldCommand<S>,
                     &RunNestedArrayCommand<S>,
                     &RunArrayFieldCommand<S>,
                     &CallbackCommand<S>};
}

// Made once per serializer and kept for the life of the program, so a BuildState can hold its
// address. Commands copy the function pointers and do not refer back to the table.
template <class S>
const KindTable& KindTableOf()
{
    static const KindTable table = MakeKindTable<S>(std::make_index_sequence<kValueKindCount>{});
    return table;
}

const KindTable* KindTableOfKey(uint16_t key)
{
    // Only the low byte picks the serializer; flags above it do not change the functions. An
    // unknown value gives null, which CountManagedFieldCommands turns into -1.
    switch (key & 0xFF)
    {
    case 1: return &KindTableOf<DirectReadSerializer>();
    case 2: return &KindTableOf<SwappedReadSerializer>();
    case 3: return &KindTableOf<DirectWriteSerializer>();
    case 5: return &KindTableOf<ConvertingReadSerializer>();
    case 6: return &KindTableOf<TypeTreeSerializer>();
    case 7: return &KindTableOf<ReferenceRemapSerializer>();
    default: return nullptr;
    }
}

// The last branch takes whatever type is left, at present the remapper. Another serializer needs a
// branch of its own above it, or it would be handed lists whose functions cast to the wrong type.
template <class S>
constexpr uint16_t KeyOf()
{
    if constexpr (std::is_same_v<S, DirectReadSerializer>)
        return kManagedFieldDirectRead;
    else if constexpr (std::is_same_v<S, SwappedReadSerializer>)
        return kManagedFieldSwappedRead;
    else if constexpr (std::is_same_v<S, DirectWriteSerializer>)
        return kManagedFieldDirectWrite;
    else if constexpr (std::is_same_v<S, ConvertingReadSerializer>)
        return kManagedFieldConvertingRead;
    else if constexpr (std::is_same_v<S, TypeTreeSerializer>)
        return kManagedFieldTypeTree;
    else
        return kManagedFieldReferenceRemap;
}

// ============================================================ [SECTION] Building: selection, type switch, nested lists

struct BuildState
{
    // The class whose fields are being walked. It changes to the parent for inherited fields, with
    // `depth` unchanged, and to the field's class for nested ones, with `depth` one higher.
    ScriptClass klass;
    const BuiltinManagedTypes* builtins;
    int depth;
    uint16_t key;
    const KindTable* table;
};

struct ManagedFieldInfo
{
    ScriptField field;
    ScriptClass fieldClass;
    int32_t typeCode;
    uint16_t attributes;
    const char* name;
    uint32_t metaFlags;
};

void Append(FieldCommandList& list, FieldCommandFunction run, const FieldCommandData& data)
{
    list.commands.push_back(FieldCommand{run, data});
}

// Class Item in namespace Game gives "Game::Item"; without a namespace the result is just "Item".
std::string QualifiedClassName(ScriptClass klass)
{
    const char* ns = ScriptApi::ClassNamespace(klass);
    if (ns == nullptr || ns[0] == '\0')
        return ScriptApi::ClassName(klass);
    return std::string(ns) + "::" + ScriptApi::ClassName(klass);
}

void ReportDepthLimit(ScriptClass walked)
{
    // The script asset is looked up on the main thread only. From another thread, or for a class
    // without a script asset, the message goes out with id 0.
    int instanceID = 0;
    if (IsMainThread())
        if (ScriptingManager* manager = ScriptingManagerInstancePtr())
            if (ScriptAsset* script = manager->FindScriptByClass(walked))
                instanceID = script->GetInstanceID();
    const std::string message = "Serialization depth limit exceeded at '" + QualifiedClassName(walked) +
                                "'. There may be an object composition cycle in one or more of your serialized classes.";
    ReportLogEntry(message.c_str(), 0, "", 67, 1, instanceID, 0);
}

// Exclusions come first, so a public or attributed field is still dropped by them. What remains is
// kept if it is public, if the walked class carries the serializePrivateVariables attribute, or if
// the field itself carries serializeField. For an inherited field the walked class is the parent
// that declares it.
bool ShouldSerializeField(FieldCommandList& list, const BuildState& state, const ManagedFieldInfo& info)
{
    const BuiltinManagedTypes& b = *state.builtins;
    if ((info.attributes & 0xB0) != 0)
        return false;
    if (info.typeCode == rt::kTypeClass && info.fieldClass != nullptr)
    {
        if (b.systemMulticastDelegate != nullptr && ScriptApi::IsSubclassOf(info.fieldClass, b.systemMulticastDelegate))
            return false;
        // Null class fields are filled with new objects, so a class Node with a field `Node next`
        // would grow one object per level. Fields of the walked class's own type are therefore
        // left out, except engine objects, which are stored as references. A longer cycle, A to B
        // to A, passes this test and ends at the depth limit.
        if (info.fieldClass == state.klass &&
            (b.engineObject == nullptr || !ScriptApi::IsSubclassOf(info.fieldClass, b.engineObject)))
            return false;
    }
    if (state.depth >= kMaxNestingDepth && (info.typeCode == rt::kTypeClass || IsArrayOrListClass(info.fieldClass)))
    {
        if (!list.depthErrorReported)
        {
            // Only the first field over the limit is logged. A cycle with several class fields per
            // level would otherwise repeat the message for each branch.
            ReportDepthLimit(state.klass);
            list.depthErrorReported = 1;
        }
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if (ScriptApi::FieldIsPublic(info.attributes))
        return true;
    if (b.serializePrivateVariables != nullptr && ScriptApi::ClassHasAttribute(state.klass, b.serializePrivateVariables))
        return true;
    return b.serializeField != nullptr && ScriptApi::FieldHasAttribute(info.field, b.serializeField);
}

bool IsSerializableNestedClass(ScriptClass klass)
{
    // Interfaces and abstract classes could not be constructed for a null field. Generic types are
    // refused here as well; lists do not come this way, because AddFieldCommand takes them out
    // earlier.
    if (klass == nullptr || (ScriptApi::ClassFlags(klass) & 0x2000) == 0 || ScriptApi::ClassIsAbstract(klass) ||
        ScriptApi::ClassIsInterface(klass) || klass->isGeneric || ScriptApi::ClassIsEnum(klass))
        return false;
    const ScriptImage image = ScriptApi::ClassImage(klass);
    if (image == nullptr || image == ScriptApi::CorlibImage())
        return false;
    ScriptAssemblyManager* manager = ScriptAssemblyManagerInstancePtr();
    if (manager == nullptr)
        return false;
    // The type must come from one of the images held by the assembly manager. A field whose type
    // lives in another library gets no command.
    for (int i = 0; i < manager->ImageCount(); ++i)
        if (manager->ImageAt(i) == image)
            return true;
    return false;
}

// The row of a field or element type; the meta flags it adds and whether it can hold references.
int SelectValueKind(ScriptClass klass, int typeCode, const BuiltinManagedTypes& b, uint32_t* extraFlags,
                    bool* holdsReferences, ScriptField fieldForMessages)
{
    *extraFlags = 0;
    *holdsReferences = false;
    switch (typeCode)
    {
    // Simple types are settled by type code, before any class is compared. Bool and char share the
    // rows of byte and ushort and differ only by the flag set here.
    case rt::kTypeBoolean: *extraFlags = kBooleanFlag; return kValueUInt8;
    case rt::kTypeChar: *extraFlags = kCharFlag; return kValueUInt16;
    case rt::kTypeI1: return kValueSInt8;
    case rt::kTypeU1: return kValueUInt8;
    case rt::kTypeI2: return kValueSInt16;
    case rt::kTypeU2: return kValueUInt16;
    case rt::kTypeI4: return kValueInt32;
    case rt::kTypeU4: return kValueUInt32;
    case rt::kTypeI8: return kValueInt64;
    case rt::kTypeU8: return kValueUInt64;
    case rt::kTypeR4: return kValueSingle;
    case rt::kTypeR8: return kValueDouble;
    case rt::kTypeString: return kValueString;
    default: break;
    }
    if (klass == nullptr)
        return kValueNone;
    const std::pair<ScriptClass, int> valueTypes[] = {
        {b.vector3, kValueVector3}, {b.vector2, kValueVector2},       {b.vector4, kValueVector4},
        {b.rect, kValueRect},       {b.quaternion, kValueQuaternion}, {b.matrix4x4, kValueMatrix4x4},
        {b.bounds, kValueBounds},   {b.color, kValueColor},           {b.color32, kValueColor32},
        {b.layerMask, kValueLayerMask}};
    for (const auto& [valueClass, kind] : valueTypes)
        if (valueClass != nullptr && klass == valueClass)
            return kind;
    // An enum is stored as its underlying integer, and only int and byte are taken. An enum based
    // on short is reported and its field is left out.
    if (ScriptApi::ClassIsEnum(klass))
    {
        const ScriptClass underlying = klass->element;
        const int underlyingCode = underlying != nullptr ? underlying->typeCode : 0;
        if (underlyingCode == rt::kTypeI4)
            return kValueInt32;
        if (underlyingCode == rt::kTypeU1)
            return kValueUInt8;
        if (fieldForMessages != nullptr)
        {
            const std::string message = ScriptApi::UnsupportedEnumFieldMessage(fieldForMessages);
            ReportLogEntry(message.c_str(), 0, "", 190, 1, 0, 0);
        }
        return kValueNone;
    }
    const std::pair<ScriptClass, int> engineBacked[] = {{b.animationCurve, kValueAnimationCurve},
                                                        {b.gradient, kValueGradient},
                                                        {b.rectOffset, kValueRectOffset},
                                                        {b.guiStyle, kValueGUIStyle}};
    for (const auto& [backedClass, kind] : engineBacked)
        if (backedClass != nullptr && klass == backedClass)
        {
            *holdsReferences = kind == kValueGUIStyle;
            return kind;
        }
    // Reached last, for class types deriving from the engine's object class. These are stored as a
    // reference to the object, never by their fields, which is what stops the walk at them.
    if (typeCode == rt::kTypeClass && b.engineObject != nullptr && ScriptApi::IsSubclassOf(klass, b.engineObject))
    {
        *holdsReferences = true;
        return kValueReference;
    }
    return kValueNone;
}

void BuildFieldCommands(const BuildState& state, FieldCommandList& list, bool isBaseCall);

FieldCommandData FillFieldCommandData(const ManagedFieldInfo& info)
{
    // Zeroed first, so nestedCount, the callback marks and the element command stay empty unless a
    // caller sets them. The value is described as the field itself; AddArrayFieldCommand then puts
    // the element's class and code in its place.
    FieldCommandData data{};
    data.field = info.field;
    data.name = info.name;
    data.className = info.fieldClass != nullptr ? ScriptApi::ClassName(info.fieldClass) : "";
    data.fieldClass = info.fieldClass;
    data.typeCode = info.typeCode;
    data.offset = ScriptApi::FieldOffset(info.field);
    data.metaFlags = info.metaFlags;
    data.valueClass = info.fieldClass;
    data.valueTypeCode = info.typeCode;
    return data;
}

// Builds the nested list of `klass` one level deeper and appends `head` followed by it, unless a
// references-only list would keep nothing of it.
void AppendNested(const BuildState& state, FieldCommandList& list, ScriptClass klass, FieldCommandFunction run,
                  FieldCommandData head)
{
    // Built in a list of its own, because the head comes first in the flat list and needs the
    // number of commands behind it. The depth flag goes in and comes back out, so siblings know
    // that the message was logged.
    FieldCommandList nested;
    nested.depthErrorReported = list.depthErrorReported;
    BuildFieldCommands(BuildState{klass, state.builtins, state.depth + 1, state.key, state.table}, nested, false);
    list.depthErrorReported = nested.depthErrorReported;
    // Otherwise the head is kept even with nothing behind it, so that an array of a class without
    // fields still has its count in the stream.
    if ((state.key & kReferencesOnly) != 0 && nested.commands.empty())
        return;
    // Counts the whole subtree. A field `item` whose class has `x` and a nested `sub` with `z`
    // becomes item (3), x, sub (1), z, and the field after `item` follows directly.
    head.nestedCount = static_cast<int32_t>(nested.commands.size());
    Append(list, run, head);
    for (const FieldCommand& command : nested.commands)
        list.commands.push_back(command);
}

void AddArrayFieldCommand(const BuildState& state, const ManagedFieldInfo& info, FieldCommandList& list)
{
    FieldCommandData data = FillFieldCommandData(info);
    const ManagedArrayAccessor accessor = ManagedArrayAccessor::Open(data);
    const ScriptClass elementClass = accessor.elementClass;
    if (elementClass == nullptr)
        return;
    const int elementCode = elementClass->typeCode;
    data.valueClass = elementClass;
    data.valueTypeCode = elementCode;
    uint32_t extra = 0;
    bool references = false;
    const int kind = SelectValueKind(elementClass, elementCode, *state.builtins, &extra, &references, info.field);
    const bool referencesOnly = (state.key & kReferencesOnly) != 0;
    if (kind != kValueNone)
    {
        data.metaFlags |= extra;
        data.elementCommand = state.table->element[kind];
        // runArray goes into the list and elementCommand travels in its data, so one command
        // handles the field together with its elements.
        if (!referencesOnly || references)
            Append(list, state.table->runArray, data);
        return;
    }
    // An array of arrays ends here without a command: for int[][] the element's type code is that
    // of an array and matches neither case. A list of lists fails too, as its element class is
    // generic.
    if ((elementCode == rt::kTypeValueType || elementCode == rt::kTypeClass) && IsSerializableNestedClass(elementClass))
    {
        data.elementCommand = state.table->nestedArray;
        data.elementClassName = ScriptApi::ClassName(elementClass);
        AppendNested(state, list, elementClass, state.table->runArray, data);
    }
}

void AddFieldCommand(const BuildState& state, const ManagedFieldInfo& info, FieldCommandList& list)
{
    // Arrays and lists are split off first, since their own class says nothing about the kind of
    // their elements. A type that none of the routes takes gets no command, so its field is absent
    // from the stream.
    if (IsArrayOrListClass(info.fieldClass))
    {
        AddArrayFieldCommand(state, info, list);
        return;
    }
    FieldCommandData data = FillFieldCommandData(info);
    uint32_t extra = 0;
    bool references = false;
    const int kind = SelectValueKind(info.fieldClass, info.typeCode, *state.builtins, &extra, &references, info.field);
    if (kind != kValueNone)
    {
        data.metaFlags |= extra;
        if ((state.key & kReferencesOnly) == 0 || references)
            Append(list, state.table->plain[kind], data);
        return;
    }
    if ((info.typeCode == rt::kTypeValueType || info.typeCode == rt::kTypeClass) && IsSerializableNestedClass(info.fieldClass))
        AppendNested(state, list, info.fieldClass, state.table->nested, data);
}

// Callbacks enter the list for any key, references-only ones included. A nested class that has a
// callback but no references therefore still keeps its place in such a list.
void AddCallbackCommand(const BuildState& state, FieldCommandList& list, ScriptMethod interfaceMethod, bool before)
{
    const BuiltinManagedTypes& b = *state.builtins;
    if (b.iSerializationCallbackReceiver == nullptr || interfaceMethod.IsNull() ||
        ScriptApi::ClassIsValueType(state.klass) || !ScriptApi::IsSubclassOf(state.klass, b.iSerializationCallbackReceiver))
        return;
    // The implementation is what a real instance would run; a throwaway instance asks for it.
    rt::Object* probe = ScriptApi::NewObject(state.klass);
    if (probe == nullptr)
        return;
    // Looked up on an object of the walked class, so an override in a derived class wins over the
    // parent's method. The probe is only allocated; no constructor is run on it here.
    const ScriptMethod method = ScriptApi::VirtualMethodFor(probe, interfaceMethod);
    if (method.IsNull())
        return;
    FieldCommandData data{};
    data.name = ScriptApi::MethodName(method);
    data.method = method;
    data.before = before ? 1 : 0;
    data.after = before ? 0 : 1;
    Append(list, state.table->callback, data);
}

// Fixes the order of the list: "before" callback, fields of the topmost script parent down to the
// class itself, "after" callback. For B derived from A that is before, A's fields, B's fields,
// after. Streamed data has no names, so this order is its format. Base calls add no callbacks, and
// each one thus runs once per object.
void BuildFieldCommands(const BuildState& state, FieldCommandList& list, bool isBaseCall)
{
    const BuiltinManagedTypes& b = *state.builtins;
    if (!isBaseCall)
        AddCallbackCommand(state, list, b.onBeforeSerialize, true);
    const ScriptClass parent = ScriptApi::ParentClass(state.klass);
    // Stops below the engine's own base classes and the root object, so the fields they declare
    // are not walked.
    if (parent != nullptr && parent != b.scriptBehaviour && parent != b.scriptableObject && parent != b.systemObject &&
        parent != b.engineObject)
        BuildFieldCommands(BuildState{parent, state.builtins, state.depth, state.key, state.table}, list, true);
    std::vector<ScriptField> fields;
    ScriptApi::ClassFields(state.klass, fields);
    for (ScriptField field : fields)
    {
        ManagedFieldInfo info;
        info.field = field;
        info.fieldClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
        info.typeCode = ScriptApi::TypeCode(ScriptApi::FieldType(field));
        info.attributes = ScriptApi::FieldAttributes(field);
        info.name = ScriptApi::FieldName(field);
        info.metaFlags = kManagedFieldFlag;
        if (ShouldSerializeField(list, state, info))
            AddFieldCommand(state, info, list);
    }
    if (!isBaseCall)
        AddCallbackCommand(state, list, b.onAfterDeserialize, false);
}

// ============================================================ [SECTION] Cache and driver

constexpr uint16_t kCachedKeys[] = {kManagedFieldDirectRead, kManagedFieldDirectWrite, kManagedFieldTypeTree,
                                    kManagedFieldReferenceRemap, kManagedFieldConvertingRead};
// GetOrBuildCache fills one slot per cached key, so this must not fall below the number of keys
// above, which is five.
constexpr int kCacheSlots = 7;

// Owns its lists; lists[i] was built for keys[i]. Once published it is no longer changed, so
// several threads can call Find without a lock.
struct FieldCommandListCache
{
    uint16_t keys[kCacheSlots] = {};
    FieldCommandList* lists[kCacheSlots] = {};
    int count = 0;

    ~FieldCommandListCache()
    {
        for (int i = 0; i < count; ++i)
            delete lists[i];
    }
    FieldCommandList* Find(uint16_t key) const
    {
        for (int i = 0; i < count; ++i)
            if (keys[i] == key)
                return lists[i];
        return nullptr;
    }
};

// Builds the lists for the cached keys together and publishes them in one step. Two threads may
// both build; the exchange lets one win, and the other deletes its own cache and returns the
// pointer the failed exchange left in `expected`. The acquire load makes sure that a thread seeing
// the pointer also sees the finished lists.
FieldCommandListCache* GetOrBuildCache(ScriptClassCache& classCache, ScriptClass klass, const BuiltinManagedTypes& b)
{
    std::atomic<void*>& slot = classCache.FieldCommandCache();
    if (void* published = slot.load(std::memory_order_acquire))
        return static_cast<FieldCommandListCache*>(published);
    auto* cache = new FieldCommandListCache;
    uint8_t depthErrorReported = 0;
    for (uint16_t key : kCachedKeys)
    {
        auto* list = new FieldCommandList;
        list->depthErrorReported = depthErrorReported; // one depth message per cache
        BuildFieldCommands(BuildState{klass, &b, 0, key, KindTableOfKey(key)}, *list, false);
        depthErrorReported = list->depthErrorReported;
        cache->keys[cache->count] = key;
        cache->lists[cache->count++] = list;
    }
    void* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, cache, std::memory_order_acq_rel))
    {
        delete cache; // another thread published first
        return static_cast<FieldCommandListCache*>(expected);
    }
    return cache;
}

template <class S>
void SerializeManagedFieldsOfKind(S& serializer, rt::Object* instance, ScriptClass klass, ScriptClassCache* classCache)
{
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    // Nothing is read or written in these cases, not even a default, so the stream position stays
    // where it was.
    if (instance == nullptr || klass == nullptr || builtins == nullptr)
        return;
    constexpr uint16_t key = KeyOf<S>();
    const FieldCommandList* list = nullptr;
    // The cache belongs to one class, so it is used only if that is the class asked for.
    // Otherwise, or for a key the cache does not hold, such as the swapped read, a list is built
    // below for this call alone.
    if (classCache != nullptr && classCache->Class() == klass)
        list = GetOrBuildCache(*classCache, klass, *builtins)->Find(key);
    FieldCommandList temporary;
    if (list == nullptr)
    {
        BuildFieldCommands(BuildState{klass, builtins, 0, key, &KindTableOf<S>()}, temporary, false);
        list = &temporary;
    }
    // The instance is a whole object, so field offsets apply with the header included.
    const ManagedTarget target{1, reinterpret_cast<uint8_t*>(instance), klass};
    const FieldCommand* begin = list->commands.data();
    if constexpr (std::is_same_v<S, ConvertingReadSerializer>)
    {
        // Renames of a script's fields are registered under the script class's name.
        const char* parentType = serializer.CurrentField().expectedType;
        serializer.SetCurrentTypeName(ScriptApi::ClassName(klass));
        RunCommandRange(begin, begin + list->commands.size(), target, serializer);
        // Put back because the caller's own fields, which may follow in the same node, are renamed
        // under the type it had set.
        serializer.SetCurrentTypeName(parentType);
    }
    else
        RunCommandRange(begin, begin + list->commands.size(), target, serializer);
}
} // namespace

// The overloads differ only in the serializer type, which picks the key and the function table at
// compile time.
void SerializeManagedFields(DirectWriteSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache)
{
    SerializeManagedFieldsOfKind(transfer, instance, klass, cache);
}

void SerializeManagedFields(DirectReadSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache)
{
    SerializeManagedFieldsOfKind(transfer, instance, klass, cache);
}

void SerializeManagedFields(SwappedReadSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache)
{
    SerializeManagedFieldsOfKind(transfer, instance, klass, cache);
}

void SerializeManagedFields(ConvertingReadSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache)
{
    SerializeManagedFieldsOfKind(transfer, instance, klass, cache);
}

void SerializeManagedFields(TypeTreeSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache)
{
    // The fields live in the managed instance, not in the native object: their offsets are
    // recorded against the instance, marked with the top bit (the animation binding reads them so).
    if (instance != nullptr && klass != nullptr)
        transfer.SetSecondRange(instance, static_cast<size_t>(ScriptApi::ClassInstanceSize(klass)));
    SerializeManagedFieldsOfKind(transfer, instance, klass, cache);
}

void SerializeManagedFields(ReferenceRemapSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache)
{
    SerializeManagedFieldsOfKind(transfer, instance, klass, cache);
}

// Builds a list for this call and drops it. The count includes callbacks and the commands of
// nested classes: a class with one nested field of two ints gives 3. An unknown key, a null class
// or built-in types that are not loaded give -1.
int CountManagedFieldCommands(ScriptClass klass, uint16_t key)
{
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    const KindTable* table = KindTableOfKey(key);
    if (builtins == nullptr || table == nullptr || klass == nullptr)
        return -1;
    FieldCommandList list;
    BuildFieldCommands(BuildState{klass, builtins, 0, key, table}, list, false);
    return static_cast<int>(list.commands.size());
}

// Takes void* because the cache type is private to this code. The pointer must be null or one that
// GetOrBuildCache published, and no thread may still be running commands from it.
void FreeFieldCommandCache(void* cache)
{
    delete static_cast<FieldCommandListCache*>(cache);
}

// The same pair of names replaces the earlier layout. Command lists already cached are not
// rebuilt, so a layout has to be registered before a class with such a list field is first
// serialized.
void RegisterListLayout(const char* genericName, const char* imageName, ScriptListLayout layout)
{
    std::lock_guard<std::mutex> guard(ListLayoutLock());
    for (RegisteredListLayout& known : ListLayouts())
        if (known.genericName == genericName && known.imageName == imageName)
        {
            known.layout = layout;
            return;
        }
    ListLayouts().push_back({genericName, imageName, layout});
}

bool FindListLayout(ScriptClass klass, ScriptListLayout* layout)
{
    // Only generic types with a single type argument qualify, as that argument is the element
    // class.
    if (klass == nullptr || !klass->isGeneric || klass->genericArguments.size() != 1)
        return false;
    ScriptListLayout found;
    if (ScriptApi::IsGenericList(klass))
        found = {1, 2, 3}; // after the class library's static empty array
    else
    {
        if (klass->image == nullptr)
            return false;
        std::lock_guard<std::mutex> guard(ListLayoutLock());
        const std::vector<RegisteredListLayout>& layouts = ListLayouts();
        const auto known = std::find_if(layouts.begin(), layouts.end(), [&](const RegisteredListLayout& entry) {
            return entry.genericName == klass->name && entry.imageName == klass->image->name;
        });
        if (known == layouts.end())
            return false;
        found = known->layout;
    }
    // The positions are checked against the class as it is loaded, since the accessor uses them
    // without looking again. A negative versionField is allowed and means there is no counter, so
    // it has an upper bound only.
    const int fieldCount = static_cast<int>(klass->fields.size());
    if (found.itemsField < 0 || found.itemsField >= fieldCount || found.countField < 0 ||
        found.countField >= fieldCount || found.versionField >= fieldCount)
        return false;
    // The accessor reads these two fields as raw memory, so they must really be an array and an
    // Int32. A type that does not fit is refused, and `layout` is then left untouched.
    const rt::ClassRecord* items = klass->fields[size_t(found.itemsField)]->TypeClass();
    const rt::ClassRecord* count = klass->fields[size_t(found.countField)]->TypeClass();
    if (items == nullptr || items->typeCode != rt::kTypeSzArray || count == nullptr || count->typeCode != rt::kTypeI4)
        return false;
    if (layout != nullptr)
        *layout = found;
    return true;
}
