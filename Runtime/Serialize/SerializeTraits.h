#pragma once
// What every serializer kind knows about a transferred C++ type: its stored type name, whether
// it is a primitive (and of which width), a string, an array container or an object reference.
//
// Class bodies are written once, as `template <class TransferFunction> void Transfer(TransferFunction&)`,
// calling `transfer.Transfer(field, "name", metaFlags)` per field (see Services/Math/Vector.h
// for the full operation set); each kind instantiates the body for itself.

#include "Runtime/Serialize/ObjectReferenceHooks.h"
#include "Services/Containers/DynamicArray.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// Serializer options.
enum TransferOptions : uint32_t
{
    kFileReferences = 0x1,
    kUnindexedFlaggedFields = 0x20,
    kReadFromSerializedFile = 0x100,
    kSwapByteOrder = 0x200,
    kGenerateForComparison = 0x2000,
    kRemapForCloning = 0x4000,
    kLoadModeThreaded = 0x800000,
    kReadFromBuiltinResources = 0x1000000,
};

template <class T>
struct PrimitiveTypeName;
#define OLVEX_PRIMITIVE_TYPE_NAME_(type, name) \
    template <>                                \
    struct PrimitiveTypeName<type>             \
    {                                          \
        static constexpr const char* value = name; \
    };
OLVEX_PRIMITIVE_TYPE_NAME_(bool, "bool")
OLVEX_PRIMITIVE_TYPE_NAME_(char, "char")
OLVEX_PRIMITIVE_TYPE_NAME_(int8_t, "SInt8")
OLVEX_PRIMITIVE_TYPE_NAME_(uint8_t, "UInt8")
OLVEX_PRIMITIVE_TYPE_NAME_(int16_t, "SInt16")
OLVEX_PRIMITIVE_TYPE_NAME_(uint16_t, "UInt16")
OLVEX_PRIMITIVE_TYPE_NAME_(int32_t, "int")
OLVEX_PRIMITIVE_TYPE_NAME_(uint32_t, "unsigned int")
OLVEX_PRIMITIVE_TYPE_NAME_(int64_t, "SInt64")
OLVEX_PRIMITIVE_TYPE_NAME_(uint64_t, "UInt64")
OLVEX_PRIMITIVE_TYPE_NAME_(float, "float")
OLVEX_PRIMITIVE_TYPE_NAME_(double, "double")
#undef OLVEX_PRIMITIVE_TYPE_NAME_

template <class T>
concept TransferPrimitive = requires { PrimitiveTypeName<T>::value; };

template <class T>
struct IsTransferString : std::false_type {};
template <class A>
struct IsTransferString<std::basic_string<char, std::char_traits<char>, A>> : std::true_type {};

template <class T>
struct TransferArrayTraits : std::false_type {};
template <class E>
struct TransferArrayTraits<dynamic_array<E>> : std::true_type
{
    using Element = E;
};
template <class E, class A>
struct TransferArrayTraits<std::vector<E, A>> : std::true_type
{
    using Element = E;
};

template <class T>
struct IsPPtr : std::false_type {};
template <class T>
struct IsPPtr<PPtr<T>> : std::true_type
{
    using Target = T;
};

template <class T>
inline constexpr bool kIsTransferString = IsTransferString<T>::value;
template <class T>
inline constexpr bool kIsTransferArray = TransferArrayTraits<T>::value;

// The node type of a container field: "vector" unless its traits name another one.
template <class T>
constexpr const char* TransferContainerTypeName()
{
    if constexpr (requires { TransferArrayTraits<T>::kTypeName; })
        return TransferArrayTraits<T>::kTypeName;
    else
        return "vector";
}

template <class T>
inline constexpr bool kIsPPtr = IsPPtr<T>::value;

// A read container that holds no buffer yet takes the memory label of the object being read; one
// with a buffer keeps the label it was taken under. Containers whose storage has no label (the
// standard allocator's) stay as they are.
template <class E>
void AdoptMemoryLabelIfEmpty(dynamic_array<E>& container, MemoryLabel label)
{
    if (container.data() == nullptr && container.label() != label)
        container = dynamic_array<E>(label);
}
template <class A>
void AdoptMemoryLabelIfEmpty(std::basic_string<char, std::char_traits<char>, A>& text, MemoryLabel label)
{
    using Text = std::basic_string<char, std::char_traits<char>, A>;
    if constexpr (requires(const A& allocator) { allocator.label(); })
    {
        // A string within its own inner room has no buffer.
        if (text.get_allocator().label() != label && text.capacity() <= Text().capacity())
            text = Text(A(label));
    }
}
template <class C>
void AdoptMemoryLabelIfEmpty(C&, MemoryLabel)
{
}

// The type name of a reference field, "PPtr<ClassName>", from the class registry.
std::string PPtrTypeName(int classID);
// The same for a reference's target class: a target that names its stored class itself
// (kStoredClassName, for a class of a later area or one this build never registers) gives that
// name, any other is looked up by its class id.
template <class Target>
std::string PPtrTypeNameOf()
{
    if constexpr (requires { Target::kStoredClassName; })
        return std::string("PPtr<") + Target::kStoredClassName + ">";
    else
        return PPtrTypeName(Target::kClassID);
}

inline void ByteSwapValue(void* value, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(value);
    for (size_t i = 0, j = size - 1; i < j; ++i, --j)
    {
        const uint8_t b = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = b;
    }
}

template <class T>
inline void ByteSwapValue(T& value)
{
    if constexpr (sizeof(T) > 1)
        ByteSwapValue(&value, sizeof(T));
}

// Elements of a container as stored: the resize every reading kind uses (new elements zeroed).
template <class C>
void ResizeTransferArray(C& container, size_t count)
{
    if constexpr (std::is_same_v<C, dynamic_array<typename TransferArrayTraits<C>::Element>>)
        container.resize_initialized(count, typename TransferArrayTraits<C>::Element());
    else
        container.resize(count);
}
