#pragma once
// LitJson: the JSON reader of the game's web replies.
//
// `JsonMapper::ToObject` reads one JSON text into a tree of `JsonData` values: objects (members in
// the order of the text; a repeated name keeps its first place and takes the last value), arrays,
// texts, numbers (Int when the integer fits 32 bits, Long when it fits 64, else Double; any
// fraction or exponent gives Double), booleans and null (a `JsonData` of kind None).
//
// Failures: everything the reader or a lookup refuses raises `JsonException` with a message that
// says what was wrong and where: a text that is not JSON (with its character position, a cut text
// says it ends early), a missing member (with its name), an index outside an array, and a value of
// another kind than the one asked for (both kinds named). Nothing is half-read: a text that fails
// gives no tree. Nesting deeper than `kMaxDepth` is refused rather than followed.
// Threads: any attached thread; a tree is not synchronised.

#include <cstdint>

#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Exception.h"

namespace LitJson {

inline constexpr const char* kImageName = "LitJson.dll";

enum class JsonType : int32_t
{
    None = 0,
    Object = 1,
    Array = 2,
    String = 3,
    Int = 4,
    Long = 5,
    Double = 6,
    Boolean = 7,
};

class JsonException : public sys::Exception
{
    OLX_CLASS(JsonException, sys::Exception)
};

class JsonData : public rt::Object
{
    OLX_CLASS(JsonData, rt::Object)
public:
    using Members = sys::Dictionary<rt::Ref<rt::String>, rt::Ref<JsonData>>;
    using Items = sys::List<rt::Ref<JsonData>>;

    static constexpr int32_t kMaxDepth = 512;

    int32_t type;
    rt::Ref<rt::String> textValue;
    int64_t integerValue; // Int and Long
    double doubleValue;
    bool booleanValue;
    rt::Ref<Members> members;
    rt::Ref<Items> items;

    JsonType GetJsonType() const { return static_cast<JsonType>(type); }
    bool get_IsObject() const { return GetJsonType() == JsonType::Object; }
    bool get_IsArray() const { return GetJsonType() == JsonType::Array; }
    bool get_IsString() const { return GetJsonType() == JsonType::String; }
    bool get_IsInt() const { return GetJsonType() == JsonType::Int; }
    bool get_IsLong() const { return GetJsonType() == JsonType::Long; }
    bool get_IsDouble() const { return GetJsonType() == JsonType::Double; }
    bool get_IsBoolean() const { return GetJsonType() == JsonType::Boolean; }

    // Members of an object or items of an array.
    int32_t get_Count();
    // The member of that name; an object without it, or a value that is no object, raises.
    rt::Ref<JsonData> get_Item(rt::Ref<rt::String> name);
    // The array's item at that index.
    rt::Ref<JsonData> get_Item(int32_t index);
    // Whether this object has a member of that name (false for a value that is no object).
    bool ContainsKey(rt::Ref<rt::String> name);

    // The value as the kind asked for. Int widens to Long and both to Double; nothing else
    // converts (a text holding digits is still a text: read it with GetString and convert).
    int32_t GetInt();
    int64_t GetLong();
    double GetDouble();
    bool GetBoolean();
    rt::Ref<rt::String> GetString();

    // Scalars give their text (numbers invariant, booleans "True"/"False", null ""); objects and
    // arrays name their kind.
    rt::String* ToString() override;

    static const char* KindName(JsonType type);
};

class JsonMapper : public rt::Object
{
    OLX_CLASS(JsonMapper, rt::Object)
public:
    static rt::Ref<JsonData> ToObject(rt::Ref<rt::String> json);
};

} // namespace LitJson
