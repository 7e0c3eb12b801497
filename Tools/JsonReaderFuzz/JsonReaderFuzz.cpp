// Reads arbitrary text with the JSON reader of the web replies and walks whatever tree it gives.
// The reader's contract is that everything it refuses raises JsonException: any other exception,
// from the read or from a lookup on the tree, ends the run as a finding.
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/String.h"
#include "Tools/FuzzReplay/SeedFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using LitJson::JsonData;
using LitJson::JsonException;
using LitJson::JsonType;

// Runs one step; a JsonException is the reader's answer, anything else is a finding.
template <class F>
bool Refused(F&& step)
{
    try
    {
        step();
        return false;
    }
    catch (const rt::ManagedThrow& thrown)
    {
        if (thrown.as<JsonException>() == nullptr)
        {
            std::fprintf(stderr, "json_reader_fuzz: %s escaped the reader\n", thrown.get()->klass_->FullName().c_str());
            std::abort();
        }
        return true;
    }
}

// Every lookup a reply's reader makes, on one value: the kind it is and the kinds it is not.
void Probe(const rt::Ref<JsonData>& value)
{
    value->ToString();
    Refused([&] { value->GetInt(); });
    Refused([&] { value->GetLong(); });
    Refused([&] { value->GetDouble(); });
    Refused([&] { value->GetBoolean(); });
    Refused([&] { value->GetString(); });
    Refused([&] { value->get_Count(); });
    Refused([&] { value->get_Item(-1); });
    Refused([&] { value->get_Item(rt::Ref<rt::String>(rt::NewStringUtf8("status"))); });
    value->ContainsKey(rt::Ref<rt::String>(rt::NewStringUtf8("data")));
}

// The tree, walked without recursion (the reader bounds its depth, the walk need not trust that).
// The values still to visit sit in a managed list, where the collector sees them.
void Walk(const rt::Ref<JsonData>& root)
{
    rt::Ref<JsonData::Items> pending = rt::New<JsonData::Items>();
    pending->Add(root);
    while (pending->get_Count() > 0)
    {
        rt::Ref<JsonData> value = pending->get_Item(pending->get_Count() - 1);
        pending->RemoveAt(pending->get_Count() - 1);
        Probe(value);
        if (value->get_IsArray())
        {
            const int32_t count = value->get_Count();
            for (int32_t i = 0; i < count; ++i)
                pending->Add(value->get_Item(i));
            Refused([&] { value->get_Item(count); });
        }
        else if (value->get_IsObject())
        {
            for (const auto& member : *value->members)
            {
                if (value->get_Item(member.key).get() != member.value.get())
                {
                    std::fprintf(stderr, "json_reader_fuzz: a member's lookup gives another value\n");
                    std::abort();
                }
                pending->Add(member.value);
            }
        }
    }
}

// The first byte says how the rest becomes text: UTF-8 (even) or UTF-16 code units (odd), so the
// reader sees unpaired surrogates and characters no UTF-8 decoding would give.
rt::Ref<rt::String> Text(const uint8_t* data, size_t size)
{
    if (size == 0 || (data[0] & 1) == 0)
        return rt::NewStringUtf8Len(reinterpret_cast<const char*>(data + (size > 0)), int32_t(size - (size > 0)));
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    return rt::NewString(units);
}
} // namespace

// The seed corpus: replies of the shapes the web side sends, and the edges of the grammar.
extern "C" int OlvexFuzzWriteSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        const char* text;
    } seeds[] = {
        {"reply-envelope", R"({"status":0,"message":"ok","data":[{"a":"1","b":2}]})"},
        {"reply-error", R"({"status":-3,"message":"\u767b\u5f55\u5931\u8d25","data":null})"},
        {"numbers", R"([0,-0,1,-2147483648,2147483647,2147483648,-9223372036854775808,9223372036854775807,)"
                    R"(9223372036854775808,1.5,-2e10,1E-300,1e400])"},
        {"texts", R"(["","\"\\\/\b\f\n\r\t","\u0041\ud83d\ude00","\ud800","x\u0000y"])"},
        {"literals", R"({"t":true,"f":false,"n":null,"t":false})"},
        {"nested", R"([[[[[[[[[[{"k":[[[[[[[[[[]]]]]]]]]]}]]]]]]]]]])"},
        {"spaces", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n "},
        {"cut-text", R"({"a":"unfinished)"},
        {"cut-object", R"({"a":1,)"},
        {"trailing", R"({} {})"},
        {"bad-escape", R"(["\x"])"},
    };
    for (const auto& seed : seeds)
    {
        const std::string text = seed.text;
        std::vector<uint8_t> bytes(1, 0);
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (!WriteSeedFile(std::string(folder) + "/" + seed.name, bytes))
            return 1;
    }
    // One text as UTF-16 code units, with a lone low surrogate inside a string.
    const std::u16string units = u"{\"k\":\"\xDC00\",\"z\":[1]}";
    std::vector<uint8_t> bytes(1, 1);
    for (char16_t unit : units)
    {
        bytes.push_back(uint8_t(unit & 0xFF));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return WriteSeedFile(std::string(folder) + "/utf16-lone-surrogate", bytes) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (rt::StartRuntime(), true);
    (void)started;
    rt::Ref<rt::String> text = Text(data, size);
    rt::Ref<JsonData> tree;
    if (!Refused([&] { tree = LitJson::JsonMapper::ToObject(text); }))
        Walk(tree);
    return 0;
}
