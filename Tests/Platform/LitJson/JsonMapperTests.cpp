// The JSON reader as the web replies use it: a reply read into a tree, members by name, items by
// index, values as the kind asked for, and the error (with what and where) for everything else.
#include <gtest/gtest.h>

#include <functional>

#include "Platform/LitJson/JsonData.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

namespace json_mapper_test {

using corlib_test::S;
using corlib_test::U8;
using LitJson::JsonData;
using LitJson::JsonException;
using LitJson::JsonMapper;
using LitJson::JsonType;

// A reply goes through the mapper as a managed string, so each test below starts from the same
// call that ToObject serves. Errors of the reader leave here as managed exceptions, which
// MapperError catches.
rt::Ref<JsonData> Read(const char* utf8) { return JsonMapper::ToObject(S(utf8)); }

// The message of the mapper's error the body raises; "" when it raises nothing or another error.
template <class F>
std::string MapperError(F&& body)
{
    // The result is captured with the call's own message rather than with a gtest throw check,
    // because the tests compare wording and character positions, not just the fact of an error.
    try
    {
        body();
    }
    catch (rt::ManagedThrow& t)
    {
        // as gives null for an exception of another class. Such a one comes back as its class name
        // behind "other exception: ", so a comparison with a mapper message fails and shows what
        // was raised instead.
        JsonException* e = t.as<JsonException>();
        return e != nullptr ? U8(e->get_Message()) : "other exception: " + std::string(t.get()->klass_->FullName());
    }
    // Reached only when the body returned normally. The messages expected below are all non-empty,
    // so a reader that accepts a bad text fails its case here.
    return "";
}

// Walks one reply the whole way: member by name, array by name, item by index, member of that
// item. For a text value GetString and ToString give the same characters.
TEST(JsonMapper, AReplyEnvelopeGivesItsStatusAndItsFirstItemsTextMember)
{
    rt::Ref<JsonData> reply = Read(R"({"status":0,"message":"ok","data":[{"a":"1"}]})");
    EXPECT_EQ(reply->get_Item(S("status"))->GetInt(), 0);
    EXPECT_EQ(U8(reply->get_Item(S("message"))->GetString()), "ok");
    rt::Ref<JsonData> data = reply->get_Item(S("data"));
    // Fatal, because the lines after it index data as an array and would raise an exception out of
    // the test if it were anything else.
    ASSERT_TRUE(data->get_IsArray());
    EXPECT_EQ(data->get_Count(), 1);
    rt::Ref<JsonData> a = data->get_Item(0)->get_Item(S("a"));
    EXPECT_EQ(a->GetJsonType(), JsonType::String);
    EXPECT_EQ(U8(a->GetString()), "1");
    EXPECT_EQ(U8(a->ToString()), "1");
}

TEST(JsonMapper, ValuesKeepTheirKindsAndTexts)
{
    rt::Ref<JsonData> v = Read(
        " {\"i\": -12, \"big\": 4294967296, \"huge\": 18446744073709551616, \"r\": 2.5e1, \"t\": true, \"f\": false,"
        " \"n\": null, \"e\": \"a\\\"b\\\\c\\/\\n\\u4E2D\\ud83d\\ude00\", \"o\": {}, \"l\": [] }\n");
    struct Case
    {
        const char* name;
        JsonType type;
        const char* text;
    };
    // The kind of a number follows from its spelling and size. -12 fits an Int; 4294967296 is past
    // 2147483647 and becomes Long; 18446744073709551616 is past the range of Long and becomes
    // Double, shown with 15 digits. 2.5e1 is Double although its value is the whole number 25.
    const Case cases[] = {
        {"i", JsonType::Int, "-12"},
        {"big", JsonType::Long, "4294967296"},
        {"huge", JsonType::Double, "1.84467440737096E+19"},
        {"r", JsonType::Double, "25"},
        {"t", JsonType::Boolean, "True"},
        {"f", JsonType::Boolean, "False"},
        {"n", JsonType::None, ""},
        {"e", JsonType::String, "a\"b\\c/\n\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"o", JsonType::Object, "JsonData object"},
        {"l", JsonType::Array, "JsonData array"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<JsonData> member = v->get_Item(S(c.name));
        EXPECT_EQ(member->GetJsonType(), c.type) << c.name;
        EXPECT_EQ(U8(member->ToString()), c.text) << c.name;
    }
    // Reading into a wider kind works, Int as long or as double. The narrowing direction is
    // refused, as the "long as integer" case further down expects.
    EXPECT_EQ(v->get_Item(S("big"))->GetLong(), 4294967296LL);
    EXPECT_EQ(v->get_Item(S("i"))->GetLong(), -12) << "an integer widens";
    EXPECT_EQ(v->get_Item(S("i"))->GetDouble(), -12.0);
    EXPECT_TRUE(v->get_Item(S("t"))->GetBoolean());
    EXPECT_EQ(v->get_Item(S("o"))->get_Count(), 0);
    EXPECT_EQ(v->get_Item(S("l"))->get_Count(), 0);
}

TEST(JsonMapper, MembersKeepTheTextsOrderAndARepeatedNameTakesTheLastValue)
{
    rt::Ref<JsonData> v = Read(R"({"z":1,"a":2,"z":3})");
    EXPECT_EQ(v->get_Count(), 2);
    // The key list is read directly because lookup by name cannot show order. The second "z"
    // replaces the value 1 by 3 but keeps the first place, so z still stands before a and the
    // count is 2.
    EXPECT_EQ(U8(v->members->_keys->Items()[0]), "z");
    EXPECT_EQ(v->get_Item(S("z"))->GetInt(), 3);
    EXPECT_TRUE(v->ContainsKey(S("a")));
    EXPECT_FALSE(v->ContainsKey(S("b")));
    EXPECT_FALSE(Read("[1]")->ContainsKey(S("a"))) << "an array has no members";
}

TEST(JsonMapper, DeepNestingWithinTheLimitIsReadWithoutRecursion)
{
    // Fills the limit exactly: with 512 levels, 510 arrays surround one object that holds one more
    // array. The loop takes off the 510 outer arrays, then "k" and its item 0 reach the 7.
    const int depth = JsonData::kMaxDepth;
    std::string text = std::string(depth - 2, '[') + "{\"k\":[7]}" + std::string(depth - 2, ']');
    rt::Ref<JsonData> v = Read(text.c_str());
    for (int i = 0; i < depth - 2; ++i)
        v = v->get_Item(0);
    EXPECT_EQ(v->get_Item(S("k"))->get_Item(0)->GetInt(), 7);
}

TEST(JsonMapper, TextsThatAreNotJsonRaiseTheMappersErrorSayingWhatAndWhere)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Positions count from 1. In {"a":1,} the closing brace is the eighth character. In {"a":01}
    // the 0 is already a complete number, so the 1 at character 7 is reported as standing where
    // ',' or '}' belongs.
    const Case cases[] = {
        // Cut short.
        {R"({"status":0,"message":"o)", "ends early inside a text opened at character 23"},
        {R"({"status":0,"data":[{"a":"1"})", "ends early after an entry: the array opened at character 20 is not closed"},
        {R"({"status":)", "ends early where a value was expected: the object opened at character 1"},
        {R"({"status")", "ends early after a member name"},
        {R"({"s":tr)", "ends early inside a literal"},
        {R"({"s":-)", "ends early inside a number"},
        {R"(["\u12)", "ends early inside a text opened at character 2"},
        {"", "The JSON text is empty"},
        {"  \n", "The JSON text is empty"},
        // Malformed.
        {R"({"a":1,})", "Unexpected character '}' at character 8: a member name was expected"},
        {R"({"a" 1})", "Unexpected character '1' at character 6: ':' was expected"},
        {R"([1 2])", "Unexpected character '2' at character 4: ',' or ']' was expected"},
        {R"({a:1})", "Unexpected character 'a' at character 2: a member name was expected"},
        {R"({"a":yes})", "Unexpected character 'y' at character 6: a value was expected"},
        {R"({"a":01})", "Unexpected character '1' at character 7: ',' or '}' was expected"},
        {R"([1.])", "a digit was expected after a decimal point"},
        {R"([1e+])", "a digit was expected in an exponent"},
        {R"(["a\qb"])", "Invalid escape \\'q' at character 4"},
        {R"(["\u12G4"])", "Invalid \\u escape at character 7"},
        {"[\"a\nb\"]", "Unescaped control character U+000A in a text at character 4"},
        {R"({"a":1} x)", "Unexpected character 'x' at character 9 after the end of the JSON value"},
        {R"([1e999])", "The number 1e999 at character 2 is out of range"},
    };
    // Matched as a part of the message, since some cases give just its telling half. The second
    // MapperError call is evaluated only when the expectation fails, to print what came instead.
    for (const Case& c : cases)
        EXPECT_NE(MapperError([&] { Read(c.text); }).find(c.message), std::string::npos)
            << c.text << " gave: " << MapperError([&] { Read(c.text); });
    // A null string is told apart from an empty one, which has its own message in the table above.
    EXPECT_EQ(MapperError([] { JsonMapper::ToObject(nullptr); }), "No JSON text to read (null)");

    // 513 opening brackets and nothing else: the limit is reported at the bracket that crosses it,
    // before the missing closing brackets could be.
    std::string tooDeep(JsonData::kMaxDepth + 1, '[');
    EXPECT_EQ(MapperError([&] { Read(tooDeep.c_str()); }), "The JSON text nests deeper than 512 levels at character 513");
}

TEST(JsonMapper, AMissingMemberAnAbsentItemOrAnotherKindRaiseTheMappersErrorNamingIt)
{
    // Each member is of a kind that one of the cases misreads: "0" is a text although it looks
    // like a number, 3000000000 is past 2147483647 and so a Long, and flag is a null that is
    // present, unlike a missing member.
    rt::Ref<JsonData> reply = Read(R"({"status":"0","count":3000000000,"data":[{"a":1}],"flag":null})");
    struct Case
    {
        const char* what;
        // The lambdas hold reply by reference and run later, inside MapperError. In the longer
        // chains the first steps succeed and the last one raises.
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {"missing member", [&] { reply->get_Item(S("message")); }, "The JSON object has no member \"message\""},
        {"member of an array", [&] { reply->get_Item(S("data"))->get_Item(S("a")); },
         "The JSON value is an array, not an object with the member \"a\""},
        {"item past the end", [&] { reply->get_Item(S("data"))->get_Item(1); }, "The JSON array has no item 1 (it holds 1)"},
        {"item of an object", [&] { reply->get_Item(0); }, "The JSON value is an object, not an array with an item 0"},
        {"text as integer", [&] { reply->get_Item(S("status"))->GetInt(); }, "The JSON value is a text, not an integer"},
        {"long as integer", [&] { reply->get_Item(S("count"))->GetInt(); },
         "The JSON value is a long integer, not an integer"},
        {"integer as text", [&] { reply->get_Item(S("data"))->get_Item(0)->get_Item(S("a"))->GetString(); },
         "The JSON value is an integer, not a text"},
        {"null as boolean", [&] { reply->get_Item(S("flag"))->GetBoolean(); }, "The JSON value is null, not a boolean"},
        {"count of a text", [&] { reply->get_Item(S("status"))->get_Count(); },
         "The JSON value is a text, not an object or an array"},
    };
    // Compared whole, unlike the malformed texts above, so a change of wording in the mapper has
    // to be made here too.
    for (const Case& c : cases)
        EXPECT_EQ(MapperError(c.read), c.message) << c.what;
}

} // namespace json_mapper_test
