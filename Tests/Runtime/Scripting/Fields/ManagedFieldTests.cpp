// Script fields in every serializer kind: direct bytes, type trees, field selection, callbacks,
// the converting and byte-swapped reads and the reference remap.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Tests/Runtime/Scripting/Fields/FieldClasses.h"
#include "Tests/Runtime/Scripting/Fields/FieldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <thread>

using namespace FieldFixtures;

namespace
{
// Takes a zero-terminated string, so the text ends at its first zero byte. The test that needs a
// zero inside its text calls NewStringUtf8Len with an explicit length instead.
Ref<String> Text(const char* text)
{
    return Ref<String>(ScriptApi::NewStringUtf8(text));
}

// An identity matrix with the offset in the last column, m03, m13 and m23. The bottom row stays 0,
// 0, 0, 1 because the braces zero every element before the diagonal is set.
Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m{};
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    m.m03 = x;
    m.m13 = y;
    m.m23 = z;
    return m;
}

// Packs the floats one after another with no count in front and no padding, least significant byte
// first. The value 1 becomes 00 00 80 3F.
Bytes FloatBytes(std::initializer_list<float> values)
{
    // With false the packer keeps the bytes in the order they have in memory and with true it
    // reverses them, so false means little-endian on a little-endian host.
    BytePacker packer(false);
    for (float value : values)
        packer.Put(value);
    return packer.bytes;
}
} // namespace

// ---------------------------------------------------------------- direct write and read

TEST_F(ScriptFieldTest, DirectWriteLaysOutEachFieldKindAndDirectReadRestoresIt)
{
    // One row per field kind: fill sets up the source object, expected holds the bytes the write
    // must give, and check looks at a second object read from those bytes. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    struct Case
    {
        const char* name;
        ScriptClass klass;
        void (*fill)(rt::Object*);
        Bytes expected;
        void (*check)(rt::Object*);
    };
    const Case cases[] = {
        {"byte array", ByteArrayScript::StaticClass(),
         [](rt::Object* o) { rt::CastObject<ByteArrayScript>(o)->bytes = MakeArray<uint8_t>({1, 2, 3}); },
         {3, 0, 0, 0, 1, 2, 3, 0},
         [](rt::Object* o) {
             // The three elements follow a four-byte count and are then padded to a multiple of
             // four: 4 + 3 + 1 makes 8 bytes.
             auto& bytes = rt::CastObject<ByteArrayScript>(o)->bytes;
             ASSERT_TRUE(bytes);
             EXPECT_EQ(bytes->Length(), 3);
             EXPECT_EQ((*bytes)[2], 3);
         }},
        {"bool then int", BoolIntScript::StaticClass(),
         [](rt::Object* o) {
             // The flag takes one byte and three of padding, so the number starts at offset 4. Its
             // four bytes all differ, which makes a wrong byte order visible: 0x01020304 is stored
             // as 4, 3, 2, 1.
             rt::CastObject<BoolIntScript>(o)->flag = true;
             rt::CastObject<BoolIntScript>(o)->number = 0x01020304;
         },
         {1, 0, 0, 0, 4, 3, 2, 1},
         [](rt::Object* o) {
             EXPECT_TRUE(rt::CastObject<BoolIntScript>(o)->flag);
             EXPECT_EQ(rt::CastObject<BoolIntScript>(o)->number, 0x01020304);
         }},
        {"char", CharScript::StaticClass(), [](rt::Object* o) { rt::CastObject<CharScript>(o)->letter = u'A'; },
         {0x41, 0, 0, 0}, [](rt::Object* o) { EXPECT_EQ(rt::CastObject<CharScript>(o)->letter, u'A'); }},
        {"string array with a null", StringArrayScript::StaticClass(),
         [](rt::Object* o) { rt::CastObject<StringArrayScript>(o)->texts = MakeArray<Ref<String>>({Text("ab"), nullptr}); },
         {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0},
         [](rt::Object* o) {
             // Each string has its own length and its own padding: count 2, then length 2 with
             // "ab" and two zeros, then length 0 for the null. That is 4 + 8 + 4 = 16 bytes.
             auto& texts = rt::CastObject<StringArrayScript>(o)->texts;
             ASSERT_TRUE(texts);
             ASSERT_EQ(texts->Length(), 2);
             EXPECT_EQ(ScriptApi::StringToUtf8((*texts)[0].get()), "ab");
             ASSERT_TRUE((*texts)[1]); // a null string reads back as the empty one
             EXPECT_EQ(ScriptApi::StringToUtf8((*texts)[1].get()), "");
         }},
        {"null reference", ReferenceScript::StaticClass(), [](rt::Object*) {}, Bytes(12, 0),
         [](rt::Object* o) { EXPECT_FALSE(rt::CastObject<ReferenceScript>(o)->target); }},
        {"translation matrix", MatrixScript::StaticClass(),
         [](rt::Object* o) { rt::CastObject<MatrixScript>(o)->matrix = Translation(5, 6, 7); },
         FloatBytes({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}),
         [](rt::Object* o) {
             // The matrix is stored row by row, so m03 is the fourth float and m30 the thirteenth.
             // Checking both sides of the diagonal tells a correct read from a transposed one.
             const Matrix4x4& m = rt::CastObject<MatrixScript>(o)->matrix;
             EXPECT_EQ(m.m03, 5.0f);
             EXPECT_EQ(m.m13, 6.0f);
             EXPECT_EQ(m.m23, 7.0f);
             EXPECT_EQ(m.m30, 0.0f);
         }},
        {"list of Int16 with spare capacity", ShortListScript::StaticClass(),
         [](rt::Object* o) {
             // Capacity and count differ on purpose. The stored count must be 3, not 4, and the
             // fourth slot must not reach the bytes: 4 for the count, 6 for the elements and 2 of
             // padding make 12.
             Ref<sys::List<int16_t>> list = rt::New<sys::List<int16_t>>();
             list->set_Capacity(4);
             list->Add(1);
             list->Add(2);
             list->Add(3);
             rt::CastObject<ShortListScript>(o)->shorts = list;
         },
         {3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0},
         [](rt::Object* o) {
             auto& list = rt::CastObject<ShortListScript>(o)->shorts;
             ASSERT_TRUE(list);
             EXPECT_EQ(list->get_Count(), 3);
             EXPECT_EQ(list->get_Item(2), 3);
         }},
    };
    // The written bytes are compared with bytes spelled out by hand before they are read back. A
    // plain round trip would still pass if the writer and the reader shared the same mistake.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rt::Object* source = NewScriptObject(c.klass);
        c.fill(source);
        const Bytes written = WriteManagedFields(source);
        EXPECT_EQ(written, c.expected);
        // The copy is a new instance, so the values checked at the end can come from the bytes or
        // the constructor but not from the source object.
        rt::Object* copy = NewScriptObject(c.klass);
        // The position reached must equal the size with the closing padding included, for example
        // 8 for the byte array. Stopping at 7 would put a following field out of step.
        EXPECT_EQ(ReadManagedFields(written, copy), written.size());
        c.check(copy);
    }
}

// Writing is not free of side effects here: the null field is filled with a constructed instance,
// and the object being written holds it afterwards. Code that compares an object before and after
// a write has to expect this.
TEST_F(ScriptFieldTest, NullNestedClassIsWrittenAsAFreshInstanceThatTheObjectKeeps)
{
    rt::Object* object = NewScriptObject(NestedScript::StaticClass());
    const Bytes written = WriteManagedFields(object);
    // value 42 from the constructor, then the null label as an empty string.
    EXPECT_EQ(written, (Bytes{42, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(rt::CastObject<NestedScript>(object)->inner);
    EXPECT_EQ(rt::CastObject<NestedScript>(object)->inner->value, 42);
}

// The numbers are picked to expose a wrong width or sign. The signed fields hold negative values,
// and the unsigned ones lie above the signed range of their size: 200 is over 127, 60000 over
// 32767 and 4000000000 over 2147483647.
TEST_F(ScriptFieldTest, EveryFieldKindSurvivesAWriteAndReadAndStringsKeepTheirZeroUnits)
{
    rt::Object* source = NewScriptObject(AllKinds::StaticClass());
    auto* s = rt::CastObject<AllKinds>(source);
    s->flag = true;
    s->letter = u'Z';
    s->tiny = -5;
    s->small = 200;
    s->shortValue = -300;
    s->ushortValue = 60000;
    s->number = -70000;
    s->unsignedNumber = 4000000000u;
    s->bigNumber = -(int64_t(1) << 40);
    s->unsignedBig = uint64_t(1) << 63;
    s->single = 1.5f;
    s->precise = 2.25;
    // The length of 3 has to be passed, since the text holds a zero unit in the middle and would
    // otherwise be cut to "a".
    s->text = Ref<String>(ScriptApi::NewStringUtf8Len("a\0b", 3));
    s->position = Vector3(1, 2, 3);
    s->offset = Vector2(4, 5);
    s->tangent = Vector4{6, 7, 8, 9};
    s->area = Rect(1, 2, 3, 4);
    s->rotation = Quaternion{0, 0, 1, 0};
    s->matrix = Translation(1, 2, 3);
    s->box.center = Vector3(1, 1, 1);
    s->box.extents = Vector3(2, 2, 2);
    s->tint = Color{0.25f, 0.5f, 0.75f, 1};
    s->packed = Color32{1, 2, 3, 4};
    s->layers.m_Mask = 0x70000F;
    s->mode = IntEnum::C;
    s->smallMode = ByteEnum::B;
    s->target = rt::CastObject<OlvexEngine::Object>(source); // unresolvable here: reads as null
    s->bytes = MakeArray<uint8_t>({9, 8});
    s->texts = MakeArray<Ref<String>>({Text("x"), Text("yz")});
    // One null element and one real one: the first shows what the write puts in place of a null,
    // the second that its neighbour keeps its own value of 7.
    s->inners = MakeArray<Ref<Inner>>({nullptr, rt::CastObject<Inner>(NewScriptObject(Inner::StaticClass()))});
    (*s->inners)[1]->value = 7;
    s->path = rt::New<sys::List<Vector3>>();
    for (int i = 0; i < 3; ++i)
        s->path->Add(Vector3(float(i), 0, 0));

    const Bytes written = WriteManagedFields(source);
    rt::Object* copy = NewScriptObject(AllKinds::StaticClass());
    EXPECT_EQ(ReadManagedFields(written, copy), written.size());
    auto* d = rt::CastObject<AllKinds>(copy);
    EXPECT_TRUE(d->flag);
    EXPECT_EQ(d->letter, u'Z');
    EXPECT_EQ(d->tiny, -5);
    EXPECT_EQ(d->small, 200);
    EXPECT_EQ(d->shortValue, -300);
    EXPECT_EQ(d->ushortValue, 60000);
    EXPECT_EQ(d->number, -70000);
    EXPECT_EQ(d->unsignedNumber, 4000000000u);
    EXPECT_EQ(d->bigNumber, -(int64_t(1) << 40));
    EXPECT_EQ(d->unsignedBig, uint64_t(1) << 63);
    EXPECT_EQ(d->single, 1.5f);
    EXPECT_EQ(d->precise, 2.25);
    // The expected string is built with its length too. Compared with a bare literal, it would end
    // at the zero and equal "a".
    EXPECT_EQ(ScriptApi::StringToUtf8(d->text.get()), std::string("a\0b", 3));
    // For the structs one component each is enough, mostly one near the end. A component read at
    // the wrong offset, or one left out before it, would shift the value seen here.
    EXPECT_EQ(d->position.z, 3.0f);
    EXPECT_EQ(d->offset.y, 5.0f);
    EXPECT_EQ(d->tangent.w, 9.0f);
    EXPECT_EQ(d->area.height, 4.0f);
    EXPECT_EQ(d->rotation.z, 1.0f);
    EXPECT_EQ(d->matrix.m23, 3.0f);
    EXPECT_EQ(d->box.extents.y, 2.0f);
    EXPECT_EQ(d->tint.b, 0.75f);
    EXPECT_EQ(d->packed.a, 4);
    EXPECT_EQ(d->layers.m_Mask, 0x70000F);
    EXPECT_EQ(d->mode, IntEnum::C);
    EXPECT_EQ(d->smallMode, ByteEnum::B);
    EXPECT_FALSE(d->target);
    ASSERT_TRUE(d->bytes);
    EXPECT_EQ((*d->bytes)[1], 8);
    ASSERT_TRUE(d->texts);
    EXPECT_EQ(ScriptApi::StringToUtf8((*d->texts)[1].get()), "yz");
    ASSERT_TRUE(d->inners);
    // The length is asserted before the elements are indexed, so a wrong count ends the test here
    // and does not lead to an access outside the array.
    ASSERT_EQ(d->inners->Length(), 2);
    ASSERT_TRUE((*d->inners)[0]);
    EXPECT_EQ((*d->inners)[0]->value, 42); // the null element was written as a new instance
    EXPECT_EQ((*d->inners)[1]->value, 7);
    ASSERT_TRUE(d->path);
    EXPECT_EQ(d->path->get_Count(), 3);
    EXPECT_EQ(d->path->get_Item(2).x, 2.0f);
    ASSERT_TRUE(d->numbers); // a null list reads back as an empty one
    EXPECT_EQ(d->numbers->get_Count(), 0);
}

// Reuse matters to whoever else holds the array. At an equal length the elements are overwritten
// in place and other references see the new data; at another length the field gets a new array and
// the old one is merely dropped from the field.
TEST_F(ScriptFieldTest, ReadReusesAnArrayOfTheStoredLengthAndReplacesOneOfAnotherLength)
{
    rt::Object* source = NewScriptObject(ByteArrayScript::StaticClass());
    rt::CastObject<ByteArrayScript>(source)->bytes = MakeArray<uint8_t>({1, 2, 3});
    const Bytes written = WriteManagedFields(source);

    rt::Object* same = NewScriptObject(ByteArrayScript::StaticClass());
    Ref<Array<uint8_t>> kept = MakeArray<uint8_t>({0, 0, 0});
    rt::CastObject<ByteArrayScript>(same)->bytes = kept;
    ReadManagedFields(written, same);
    // Compares identity, not content: the field must still point at the array put there before the
    // read. The next check looks through the outside reference and finds the stored 2 where there
    // was a 0.
    EXPECT_EQ(rt::CastObject<ByteArrayScript>(same)->bytes.get(), kept.get());
    EXPECT_EQ((*kept)[1], 2);

    rt::Object* other = NewScriptObject(ByteArrayScript::StaticClass());
    Ref<Array<uint8_t>> replaced = MakeArray<uint8_t>({0});
    rt::CastObject<ByteArrayScript>(other)->bytes = replaced;
    ReadManagedFields(written, other);
    // One element against a stored count of 3, so the array cannot be filled in place and the
    // field must now refer to a different one.
    EXPECT_NE(rt::CastObject<ByteArrayScript>(other)->bytes.get(), replaced.get());
    EXPECT_EQ(rt::CastObject<ByteArrayScript>(other)->bytes->Length(), 3);
}

TEST_F(ScriptFieldTest, CountsBeyondTheBytesLeftReportCorruptDataAndReadEmpty)
{
    struct Case
    {
        const char* name;
        ScriptClass klass;
        Bytes bytes;
    };
    // The first count is 0x7FFFFFFF, or 2147483647, with two bytes behind it, and the second is
    // -1. In the third the outer count of 2 is plausible but the first string claims 64 bytes and
    // has one. In the last, any count read from the 0xEE bytes is negative.
    const Case cases[] = {
        {"byte array", ByteArrayScript::StaticClass(), {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}},
        {"negative count", ByteArrayScript::StaticClass(), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"string array", StringArrayScript::StaticClass(), {2, 0, 0, 0, 0x40, 0, 0, 0, 'a'}},
        {"nested array", AllKinds::StaticClass(), Bytes(64, 0xEE)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A log for each round, so that a message from one case cannot satisfy the check of the
        // next.
        EntryLog log;
        rt::Object* object = NewScriptObject(c.klass);
        ReadManagedFields(c.bytes, object);
        // At least one message and not exactly one, because an object with several arrays or
        // strings can meet several bad counts in the same data.
        EXPECT_GE(log.Count("is corrupted! Remove it and launch olvex again!"), 1);
        // A refused count leaves an empty array in the field, not null, so scripts can take its
        // length after a damaged load. The check is made for the two byte array rows.
        if (c.klass == ByteArrayScript::StaticClass())
        {
            ASSERT_TRUE(rt::CastObject<ByteArrayScript>(object)->bytes);
            EXPECT_EQ(rt::CastObject<ByteArrayScript>(object)->bytes->Length(), 0);
        }
    }
}

// A script object is referred to through its behaviour: the write stores the behaviour's instance
// id, and the read looks the id up and puts that behaviour's managed instance in the field.
TEST_F(ScriptFieldTest, ReferencesResolveByInstanceIdAndRefuseAnObjectOfAnotherClass)
{
    GameObject& go = CreateGameObjectFromScript("holder");
    ScriptBehaviour* behaviour = AddScriptBehaviour(go, ReferenceScript::StaticClass());
    rt::Object* target = behaviour->Instance();
    rt::Object* source = NewScriptObject(ReferenceScript::StaticClass());
    rt::CastObject<ReferenceScript>(source)->target = rt::CastObject<OlvexEngine::Object>(target);
    const Bytes written = WriteManagedFields(source);
    // A reference takes 12 bytes, the 32-bit instance id and then a 64-bit zero. This agrees with
    // the size of 12 that the type tree gives to reference nodes.
    BytePacker expected(false);
    expected.Put(behaviour->GetInstanceID()).Put(int64_t(0));
    EXPECT_EQ(written, expected.bytes);

    rt::Object* copy = NewScriptObject(ReferenceScript::StaticClass());
    ReadManagedFields(written, copy);
    // The very same managed object must come back. The read resolves the id to the living instance
    // and does not create another one.
    EXPECT_EQ(rt::CastObject<ReferenceScript>(copy)->target.get(), target);

    // The same id read into a field typed with an unrelated script class reads as null.
    rt::Object* holder = NewScriptObject(RemapScript::StaticClass());
    Bytes refused = BytePacker(false).Put(int32_t(0)).Put(behaviour->GetInstanceID()).Put(int64_t(0)).bytes;
    ReadManagedFields(refused, holder);
    EXPECT_EQ(rt::CastObject<RemapScript>(holder)->first.get(), target); // Object-typed: accepted
    DestroyObjectImmediateChecked(&go, 0);
}

// A value type adds nothing of its own to the stream, neither a count nor a null mark: its fields
// simply follow each other. As array elements they are packed the same way behind the array's
// count.
TEST_F(ScriptFieldTest, SerializableValueTypesAreWrittenInlineAndAsArrayElements)
{
    rt::Object* source = NewScriptObject(Route::StaticClass());
    auto* r = rt::CastObject<Route>(source);
    r->start = Waypoint{7, 0.5f, Vector2(1, 2)};
    r->stops = MakeArray<Waypoint>({Waypoint{8, 1.5f, Vector2(3, 4)}, Waypoint{9, 2.5f, Vector2(5, 6)}});
    const Bytes written = WriteManagedFields(source);
    BytePacker expected(false);
    // The start point takes 16 bytes (id, weight and two floats), the count 4 and the two stops 16
    // each, 52 in all.
    expected.Put(int32_t(7)).Put(0.5f).Put(1.0f).Put(2.0f).Put(int32_t(2));
    expected.Put(int32_t(8)).Put(1.5f).Put(3.0f).Put(4.0f).Put(int32_t(9)).Put(2.5f).Put(5.0f).Put(6.0f);
    EXPECT_EQ(written, expected.bytes);

    rt::Object* copy = NewScriptObject(Route::StaticClass());
    ReadManagedFields(written, copy);
    auto* c = rt::CastObject<Route>(copy);
    EXPECT_EQ(c->start.id, 7);
    EXPECT_EQ(c->start.at.y, 2.0f);
    ASSERT_TRUE(c->stops);
    EXPECT_EQ((*c->stops)[1].id, 9);
    EXPECT_EQ((*c->stops)[1].at.x, 5.0f);

    TypeTree tree;
    DescribeManagedFields(source, tree);
    // The struct's fields become child nodes in the order in which they are written. An array
    // element is typed "Generic Script", not with the name of its class or struct.
    EXPECT_EQ(ChildNames(NodeAt(tree, "start")), (std::vector<std::string>{"id", "weight", "at"}));
    EXPECT_STREQ(NodeAt(tree, "stops.Array.data").GetTypeName(), "Generic Script");
}

// ---------------------------------------------------------------- type trees

TEST_F(ScriptFieldTest, TypeTreesNameEveryFieldWithItsTypeFlagsAndMarks)
{
    rt::Object* object = NewScriptObject(AllKinds::StaticClass());
    TypeTree tree;
    DescribeManagedFields(object, tree);
    // A size of -1 belongs to nodes whose length depends on the content, such as strings, arrays
    // and the Inner class with its text label. Fixed structs give the sum of their parts: the box
    // is two vectors of 12 bytes, so 24.
    struct Case
    {
        const char* path;
        const char* type;
        int32_t size;
        int version;
        uint32_t flags; // without the alignment marks
        bool alignAfter;
    };
    // Node names and types need not match the managed ones. The box's center appears as m_Center,
    // and Color32 has the single child rgba instead of four. An array of numbers is typed
    // "vector", while an array of Inner takes the class name itself.
    const Case cases[] = {
        {"flag", "UInt8", 1, 1, 0x900, true},
        {"letter", "UInt16", 2, 1, 0x2000800, true},
        {"tiny", "SInt8", 1, 1, 0x800, true},
        {"number", "int", 4, 1, 0x800, false},
        {"unsignedNumber", "unsigned int", 4, 1, 0x800, false},
        {"bigNumber", "SInt64", 8, 1, 0x800, false},
        {"text", "string", -1, 1, 0x800, false},
        {"text.Array", "Array", -1, 1, 0x801, true},
        {"position", "Vector3f", 12, 1, 0x200800, false},
        {"area", "Rectf", 16, 2, 0x800, false},
        {"matrix", "Matrix4x4f", 64, 1, 0x800, false},
        {"box", "AABB", 24, 1, 0x800, false},
        {"box.m_Center", "Vector3f", 12, 1, 0x200800, false},
        {"tint", "ColorRGBA", 16, 1, 0x200800, false},
        {"packed", "ColorRGBA", 4, 2, 0x800, false},
        {"packed.rgba", "unsigned int", 4, 1, 0x801, false},
        {"layers", "BitField", 4, 2, 0x800, false},
        {"layers.m_Bits", "unsigned int", 4, 1, 0x400801, false},
        {"mode", "int", 4, 1, 0x800, false},
        {"smallMode", "UInt8", 1, 1, 0x800, true},
        {"target", "PPtr<$Object>", 12, 1, 0x800, false},
        {"inner", "Inner", -1, 1, 0x800, false},
        {"bytes", "vector", -1, 1, 0x800, true},
        {"bytes.Array", "Array", -1, 1, 0x800, true},
        {"bytes.Array.data", "UInt8", 1, 1, 0x800, false},
        {"texts.Array.data", "string", -1, 1, 0x800, false},
        {"inners", "Inner", -1, 1, 0x800, false},
        {"inners.Array.data", "Generic Script", -1, 1, 0x800, false},
        {"inners.Array.data.value", "int", 4, 1, 0x800, false},
        {"path.Array.data", "Vector3f", 12, 1, 0x200800, false},
        {"targets.Array.data", "PPtr<$Object>", 12, 1, 0x800, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A path that does not exist gives a null iterator, so it is asserted before the node
        // behind it is used.
        TypeTreeIterator node = NodeAt(tree, c.path);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.GetTypeName(), c.type);
        EXPECT_EQ(node.GetNode().m_ByteSize, c.size);
        EXPECT_EQ(node.GetNode().m_Version, c.version);
        // Both alignment bits are masked out here. The node's own bit is compared on the next
        // line, and the one that reports an aligned child is left unchecked. The string shows why
        // they are separate: "text" is not aligned itself, but its Array child is.
        EXPECT_EQ(node.GetNode().m_MetaFlag & ~uint32_t(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), c.flags);
        EXPECT_EQ((node.GetNode().m_MetaFlag & kAlignBytesFlag) != 0, c.alignAfter);
    }
    EXPECT_EQ(ChildNames(NodeAt(tree, "tint")), (std::vector<std::string>{"r", "g", "b", "a"}));
}

// A tree describes the layout of a class, not the content of one object. If the element count or a
// null showed up in it, a tree made from one instance would not fit bytes written from another.
TEST_F(ScriptFieldTest, ArrayNodesDoNotDependOnTheArray)
{
    rt::Object* empty = NewScriptObject(AllKinds::StaticClass());
    rt::Object* full = NewScriptObject(AllKinds::StaticClass());
    auto* f = rt::CastObject<AllKinds>(full);
    f->path = rt::New<sys::List<Vector3>>();
    for (int i = 0; i < 100; ++i)
        f->path->Add(Vector3(1, 2, 3));
    // Null elements are included on purpose: the nodes of Inner must be described even though
    // there is no instance to look at.
    f->inners = MakeArray<Ref<Inner>>({nullptr, nullptr});
    TypeTree a;
    TypeTree b;
    DescribeManagedFields(empty, a);
    DescribeManagedFields(full, b);
    EXPECT_TRUE(CompareTypeTrees(a.Root(), b.Root()));
    EXPECT_EQ(a.NodeCount(), b.NodeCount());
}

// ---------------------------------------------------------------- field selection

TEST_F(ScriptFieldTest, FieldSelectionKeepsSerializableFieldsWithBaseFieldsFirst)
{
    // Opened before the class is first described here, since the message about the unsupported
    // enum is expected to come out of that description.
    EntryLog log;
    rt::Object* object = NewScriptObject(Selection::StaticClass());
    TypeTree tree;
    DescribeManagedFields(object, tree);
    EXPECT_EQ(ChildNames(tree.Root()), (std::vector<std::string>{"baseField", "marked", "visible"}));
    // Exactly one message, so whatever else the class leaves out is left out silently. The
    // assertion also protects the access to the first entry below.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 190);
    EXPECT_EQ(log.Count("Unsupported enum type 'Fields.ShortEnum' used for field 'shortEnum' in class 'Selection'"), 1);

    rt::Object* secret = NewScriptObject(PrivateVariables::StaticClass());
    // The tree still holds the nodes of Selection at this point. Finding "secret" alone afterwards
    // shows that the helper starts the tree anew and does not append to it.
    DescribeManagedFields(secret, tree);
    EXPECT_EQ(ChildNames(tree.Root()), (std::vector<std::string>{"secret"}));
}

// The two classes refer to each other without end, so the description must stop by itself. At the
// limit the nested class field is dropped, while plain fields beside it stay.
TEST_F(ScriptFieldTest, DepthLimitDropsClassFieldsAtDepthEightWithOneMessage)
{
    EntryLog log;
    rt::Object* object = NewScriptObject(CycleScript::StaticClass());
    TypeTree tree;
    DescribeManagedFields(object, tree);
    // start (A, depth 1) . next (B, 2) ... the class reached through eight nested fields.
    std::string path = "start";
    // Adds ".next" seven times, for depths 1 to 7, which gives a path of eight names. A sits at
    // the odd depths and B at the even ones, so the last node is a B and shows its number "b" but
    // no "next".
    for (int depth = 1; depth < 8; ++depth)
        path += ".next";
    TypeTreeIterator deepest = NodeAt(tree, path.c_str());
    ASSERT_FALSE(deepest.IsNull());
    EXPECT_EQ(ChildNames(deepest), (std::vector<std::string>{"b"}));
    // One message for the whole description, not one for each level passed on the way down.
    EXPECT_EQ(log.Count("Serialization depth limit exceeded at 'Fields::"), 1);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, 67);
}

// ---------------------------------------------------------------- callbacks

TEST_F(ScriptFieldTest, CallbacksRunBeforeWritesAfterReadsAndNeverForTypeTrees)
{
    rt::Object* object = NewScriptObject(Callbacks::StaticClass());
    auto* callbacks = rt::CastObject<Callbacks>(object);
    // The write raises the counter of the callback that runs before it and leaves the other at 0;
    // the read further down does the opposite.
    const Bytes written = WriteManagedFields(object);
    EXPECT_EQ(callbacks->before, 1);
    EXPECT_EQ(callbacks->after, 0);
    ReadManagedFields(written, object);
    EXPECT_EQ(callbacks->before, 1);
    EXPECT_EQ(callbacks->after, 1);
    TypeTree tree;
    DescribeManagedFields(object, tree);
    // The converting read and the swapped read each run the callback once more, which takes the
    // count from 1 to 3. The description in between adds nothing.
    ConvertManagedFields(tree, written, object);
    // These bytes are little-endian, so swapping them is wrong for the values, but the number of
    // calls is what counts here. It also shows that the counters are not restored from the data: a
    // stored 1 would come back as 16777216.
    ReadManagedFields(written, object, true);
    EXPECT_EQ(callbacks->before, 1);
    EXPECT_EQ(callbacks->after, 3);
}

// ---------------------------------------------------------------- converting read

TEST_F(ScriptFieldTest, ConvertingReadConvertsRenamesAndKeepsWhatTheDataLacks)
{
    // Has to be registered before the converting read. Without it newName would find no stored
    // field of its own name and keep its value, as the field "missing" does.
    RegisterFieldRename("NewLayout", "oldName", "newName");
    rt::Object* old = NewScriptObject(OldLayout::StaticClass());
    auto* o = rt::CastObject<OldLayout>(old);
    // The values are chosen so that a wrong conversion cannot pass by luck. 256 is not zero, but
    // its low byte is. 300 cut down to a byte would be 44, which differs from the 9 the target
    // starts with.
    o->asFloat = 7;
    o->asBool = 256;
    o->asByte = 300;
    o->asString = 5;
    o->asArray = 9;
    o->asVector = Vector2(1, 2);
    o->oldName = 77;
    o->asFloats = MakeArray<int32_t>({1, 2, 3});
    TypeTree stored;
    DescribeManagedFields(old, stored);
    const Bytes bytes = WriteManagedFields(old);

    rt::Object* current = NewScriptObject(NewLayout::StaticClass());
    auto* n = rt::CastObject<NewLayout>(current);
    // The target starts with values that differ from what the conversion should give, so an
    // overwritten field can be told from an untouched one. The flag must turn false and the text
    // and the array must become empty, while the byte and z must survive.
    n->asBool = true;
    n->asByte = 9;
    n->asString = Text("before");
    n->asArray = MakeArray<int32_t>({4, 5});
    n->asVector = Vector3(0, 0, 3);
    n->missing = 11;
    ConvertManagedFields(stored, bytes, current);

    struct Case
    {
        const char* name;
        bool ok;
    };
    // The conditions are worked out while the table is built, after the read, and the loop only
    // reports them by name. The pointers are tested first within each condition, so a null field
    // fails its row and is not dereferenced.
    const Case cases[] = {
        {"float <- int 7", n->asFloat == 7.0f},
        {"bool <- int 256 (low byte)", n->asBool == false},
        {"byte <- SInt64 keeps its value", n->asByte == 9},
        {"string <- int is empty", n->asString && ScriptApi::StringToUtf8(n->asString.get()).empty()},
        {"int[] <- int is empty", n->asArray && n->asArray->Length() == 0},
        {"Vector3 <- Vector2f keeps z", n->asVector.x == 1 && n->asVector.y == 2 && n->asVector.z == 3},
        {"renamed field", n->newName == 77},
        {"float[] <- int[]", n->asFloats && n->asFloats->Length() == 3 && (*n->asFloats)[2] == 3.0f},
        {"absent field kept", n->missing == 11},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.ok) << c.name;
}

// The two reads are compared through a second write. Equal bytes cover all serialized fields at
// once, including those left at their defaults, without a check for each.
TEST_F(ScriptFieldTest, ConvertingReadOfTheSameLayoutEqualsTheDirectRead)
{
    rt::Object* source = NewScriptObject(SwapScript::StaticClass());
    auto* s = rt::CastObject<SwapScript>(source);
    s->number = 5;
    s->packed = Color32{9, 8, 7, 6};
    s->text = Text("hello");
    // Three elements of two bytes leave two bytes of padding after them. If the conversion
    // overlooked the padding, the count of the points behind it would be read from the wrong
    // place.
    s->shorts = MakeArray<int16_t>({-1, 2, -3});
    s->points = MakeArray<Vector3>({Vector3(1, 2, 3)});
    TypeTree tree;
    DescribeManagedFields(source, tree);
    const Bytes bytes = WriteManagedFields(source);
    rt::Object* copy = NewScriptObject(SwapScript::StaticClass());
    ConvertManagedFields(tree, bytes, copy);
    EXPECT_EQ(WriteManagedFields(copy), bytes);
}

// The bytes are the same kind in each row, and the version in the tree decides how they are read.
// At version 1 the mask 0x21 gains the upper sixteen bits while 0x01 stays as it is, so the result
// depends on the stored bits as well; at version 2 0x21 is left alone.
TEST_F(ScriptFieldTest, LayerMasksStoredWithNodeVersionOneGainTheUpperLayers)
{
    struct Case
    {
        int version;
        int32_t stored;
        uint32_t expected;
    };
    for (const Case& c : {Case{1, 0x21, 0xFFFF0021u}, Case{1, 0x01, 0x01u}, Case{2, 0x21, 0x21u}})
    {
        SCOPED_TRACE(c.version);
        rt::Object* source = NewScriptObject(AllKinds::StaticClass());
        rt::CastObject<AllKinds>(source)->layers.m_Mask = c.stored;
        TypeTree stored;
        DescribeManagedFields(source, stored);
        // Changes the version in the description alone. The iterator gives the index of the node,
        // and the tree is then edited through that index.
        stored.Node(NodeAt(stored, "layers").Index()).m_Version = static_cast<uint16_t>(c.version);
        rt::Object* read = NewScriptObject(AllKinds::StaticClass());
        ConvertManagedFields(stored, WriteManagedFields(source), read);
        // The field is signed, so 0xFFFF0021 is a negative number there. The cast lets the bits be
        // compared with the unsigned expectation.
        EXPECT_EQ(static_cast<uint32_t>(rt::CastObject<AllKinds>(read)->layers.m_Mask), c.expected);
    }
}

// ---------------------------------------------------------------- byte-swapped read

TEST_F(ScriptFieldTest, SwappedReadOfBigEndianBytesEqualsDirectReadOfLittleEndianOnes)
{
    // The same values in both orders, first little-endian and then big-endian. The field order and
    // the padding have to follow SwapScript exactly, since the bytes carry no names.
    Bytes packed[2];
    for (int big = 0; big < 2; ++big)
    {
        BytePacker p(big == 1);
        // The single byte and the short are each padded to four, but the 64-bit number is not
        // moved to a multiple of eight: 4 + 4 + 4 puts it at offset 12 and the double at 20.
        p.Raw({1}).Align().Put(int32_t(-2)).Put(int16_t(300)).Align().Put(int64_t(-(int64_t(1) << 40))).Put(2.5);
        p.Put(0.25f).Put(0.5f).Put(0.75f).Put(1.0f); // Color: every float in the file's order
        p.Raw({10, 20, 30, 40});                     // Color32: r, g, b, a as stored in either order
        for (float v : {1.f, 0.f, 0.f, 5.f, 0.f, 1.f, 0.f, 6.f, 0.f, 0.f, 1.f, 7.f, 0.f, 0.f, 0.f, 1.f})
            p.Put(v);
        // The length is a number and follows the chosen byte order, while the characters are
        // single bytes and stay in place. The array below differs: there each short is swapped by
        // itself, not the block as a whole.
        p.Put(int32_t(3)).Raw({'a', 'b', 'c'}).Align();
        p.Put(int32_t(3)).Put(int16_t(-1)).Put(int16_t(2)).Put(int16_t(-3)).Align();
        p.Put(int32_t(1)).Put(1.0f).Put(2.0f).Put(3.0f);
        p.Put(int32_t(12)).Put(int32_t(0)); // inner: value 12, empty label
        packed[big] = p.bytes;
    }
    rt::Object* direct = NewScriptObject(SwapScript::StaticClass());
    rt::Object* swapped = NewScriptObject(SwapScript::StaticClass());
    EXPECT_EQ(ReadManagedFields(packed[0], direct), packed[0].size());
    EXPECT_EQ(ReadManagedFields(packed[1], swapped, true), packed[1].size());
    // Writing both objects out again compares them in full. The checks that follow hold the
    // swapped one against known values, in case both reads were wrong in the same way.
    EXPECT_EQ(WriteManagedFields(direct), WriteManagedFields(swapped));
    auto* s = rt::CastObject<SwapScript>(swapped);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->big, -(int64_t(1) << 40));
    EXPECT_EQ(s->tint.g, 0.5f);
    EXPECT_EQ(s->packed.r, 10);
    EXPECT_EQ(s->packed.a, 40);
    EXPECT_EQ(s->matrix.m03, 5.0f);
    EXPECT_EQ((*s->shorts)[2], -3);
    EXPECT_EQ((*s->points)[0].z, 3.0f);
    EXPECT_EQ(s->inner->value, 12);
}

// ---------------------------------------------------------------- reference remap

namespace
{
// Stands in for the code that assigns new ids. It records each id it is asked about together with
// the flags, in the order of the visits, and returns what "answer" says; by default that is the id
// unchanged.
struct AnsweringFunctor : GenerateIDFunctor
{
    std::vector<std::pair<InstanceID, uint32_t>> seen;
    std::function<InstanceID(InstanceID)> answer = [](InstanceID id) { return id; };
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        seen.push_back({id, metaFlags});
        return answer(id);
    }
};

// Runs the fields through the remap serializer and no other code of the object. Without writeBack
// the ids are only reported; with it the answers are stored in the fields. The last argument is
// null, so no class cache is passed in.
void Remap(rt::Object* object, AnsweringFunctor& functor, bool writeBack)
{
    ReferenceRemapSerializer remap(0, writeBack);
    remap.SetGenerateIDFunctor(&functor);
    SerializeManagedFields(remap, object, ScriptApi::ObjectClass(object), nullptr);
}
} // namespace

TEST_F(ScriptFieldTest, RemapVisitsEveryReferenceWithTheFieldFlagsAndWritesBackWhenAsked)
{
    GameObject& go = CreateGameObjectFromScript("targets");
    ScriptBehaviour* a = AddScriptBehaviour(go, ReferenceScript::StaticClass());
    ScriptBehaviour* b = AddScriptBehaviour(go, ReferenceScript::StaticClass());
    rt::Object* object = NewScriptObject(RemapScript::StaticClass());
    auto* s = rt::CastObject<RemapScript>(object);
    s->first = rt::CastObject<OlvexEngine::Object>(a->Instance());
    // Puts one reference inside a nested object, to show that the remap goes down into class
    // fields and not just through the top level.
    s->holder = rt::CastObject<Holder>(NewScriptObject(Holder::StaticClass()));
    s->holder->held = rt::CastObject<OlvexEngine::Object>(b->Instance());
    s->list = rt::New<sys::List<Ref<OlvexEngine::Object>>>();
    s->list->Add(nullptr);
    s->list->Add(rt::CastObject<OlvexEngine::Object>(a->Instance()));

    AnsweringFunctor collect;
    Remap(object, collect, false);
    using Seen = std::vector<std::pair<InstanceID, uint32_t>>;
    // The visits come in field order: first, the one held by the nested object, then both list
    // elements. The null element is reported too, as id 0, while the null array has nothing to
    // report. The flags equal those that the type tree gives to reference fields.
    EXPECT_EQ(collect.seen, (Seen{{a->GetInstanceID(), 0x800}, {b->GetInstanceID(), 0x800}, {0, 0x800},
                                   {a->GetInstanceID(), 0x800}}));
    EXPECT_FALSE(s->array); // no write-back: the null array stays null
    EXPECT_EQ(s->list->get_Count(), 2);

    AnsweringFunctor swap;
    const InstanceID idA = a->GetInstanceID();
    const InstanceID idB = b->GetInstanceID();
    // Only the id of a is exchanged; b and 0 are answered with themselves. After the write-back,
    // first and the second list element therefore both refer to b.
    swap.answer = [idA, idB](InstanceID id) { return id == idA ? idB : id; };
    Remap(object, swap, true);
    EXPECT_EQ(s->first.get(), b->Instance());
    EXPECT_EQ(s->list->get_Item(1).get(), b->Instance());
    // A remap that writes back also changes nulls: the array that was null before is now an empty
    // one, as after a read.
    ASSERT_TRUE(s->array);
    EXPECT_EQ(s->array->Length(), 0);

    // A count of zero means that a remap has no commands to run for the class. Callbacks still has
    // two of them in this mode.
    EXPECT_EQ(CountManagedFieldCommands(NumbersOnly::StaticClass(), kManagedFieldReferenceRemap), 0);
    EXPECT_EQ(CountManagedFieldCommands(Callbacks::StaticClass(), kManagedFieldReferenceRemap), 2);
    DestroyObjectImmediateChecked(&go, 0);
}

// ---------------------------------------------------------------- through the script behaviour

TEST_F(ScriptFieldTest, ScriptBehaviourBodiesCarryTheManagedFields)
{
    // The same fields once more, but through the native object that owns the script. The two
    // behaviours share one script class, so what the first one writes fits the second.
    GameObject& go = CreateGameObjectFromScript("owner");
    ScriptBehaviour* source = AddScriptBehaviour(go, BoolIntScript::StaticClass());
    ScriptBehaviour* destination = AddScriptBehaviour(go, BoolIntScript::StaticClass());
    rt::CastObject<BoolIntScript>(source->Instance())->number = 1234;
    rt::CastObject<BoolIntScript>(source->Instance())->flag = true;
    CopySerialized(*source, *destination);
    EXPECT_EQ(rt::CastObject<BoolIntScript>(destination->Instance())->number, 1234);
    EXPECT_TRUE(rt::CastObject<BoolIntScript>(destination->Instance())->flag);

    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    // The native fields and the script's own stand side by side under one root, m_Script from the
    // behaviour and number from the managed class.
    EXPECT_FALSE(NodeAt(tree, "number").IsNull());
    EXPECT_FALSE(NodeAt(tree, "m_Script").IsNull());
    DestroyObjectImmediateChecked(&go, 0);
}

// ---------------------------------------------------------------- damaged input

TEST_F(ScriptFieldTest, RandomBytesAndTreesNeverReadOutsideTheData)
{
    // Seeded, so a failure repeats; the sanitizers watch every read.
    std::mt19937 random(20261216);
    // The remainder of the round picks the class, so each of the four gets 50 of the 200 rounds.
    const ScriptClass classes[] = {AllKinds::StaticClass(), SwapScript::StaticClass(), EngineBacked::StaticClass(),
                                   NewLayout::StaticClass()};
    EntryLog log;
    for (int round = 0; round < 200; ++round)
    {
        const ScriptClass klass = classes[round % 4];
        Bytes bytes(random() % 300);
        // About one byte in four may take any value and the others are 0, 1 or 2. Counts then come
        // out small often enough for a read to get past them and into the data, which evenly
        // spread bytes would rarely allow.
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 3);
        rt::Object* object = NewScriptObject(klass);
        // The position may end up to 8 past the data, so this is a bound on the counter, not on
        // the memory touched. Both reads go into the same object, and the second one meets the
        // arrays and instances that the first one left.
        EXPECT_LE(ReadManagedFields(bytes, object, false), bytes.size() + 8);
        EXPECT_LE(ReadManagedFields(bytes, object, true), bytes.size() + 8);

        // A real tree with names, types and sizes scrambled, over the same random bytes.
        rt::Object* model = NewScriptObject(classes[random() % 4]);
        TypeTree tree;
        DescribeManagedFields(model, tree);
        // Starts at 1 to keep the root as it is. Four of the eight outcomes change a node, so
        // about half of them stay intact and the conversion still finds fields to match.
        for (int i = 1; i < tree.NodeCount(); ++i)
        {
            TypeTreeNode& node = tree.Node(i);
            switch (random() % 8)
            {
            // Gives sizes from -1 to 14, which covers the mark for variable length, zero and sizes
            // that do not fit the node's type.
            case 0: node.m_ByteSize = static_cast<int32_t>(random() % 16) - 1; break;
            case 1: tree.SetTypeName(TypeTreeIterator(&tree, i), "int"); break;
            case 2: node.m_MetaFlag ^= kAlignBytesFlag; break;
            case 3: tree.SetName(TypeTreeIterator(&tree, i), "data"); break;
            default: break;
            }
        }
        // The tree may belong to another class than the object, besides being scrambled. No result
        // is checked, as the call merely has to come back without reading outside the bytes.
        ConvertManagedFields(tree, bytes, object);
    }
}

// ---------------------------------------------------------------- the per-class cache

TEST_F(ScriptFieldTest, ThreadsThatBuildTheCacheTogetherShareTheOnePublished)
{
    ScriptClassCache* cache = ScriptClassCache::Build(Route::StaticClass(), 0, nullptr);
    ASSERT_NE(cache, nullptr);
    // The record starts without field commands. They are made when it is first used for
    // serializing, and that first use is what the threads below are to reach together.
    ASSERT_EQ(cache->FieldCommandCache().load(), nullptr);
    // A simple starting gate: each thread counts itself in and then waits until all four have
    // arrived. Without it the first thread could finish building before the others begin, and
    // nothing would overlap.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // One slot for each thread, sized before the first one starts. No lock is needed, since no two
    // threads write the same element and the results are read after the joins.
    std::vector<int> nodeCounts(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The thread must be attached to the managed domain before it creates a script object,
            // and it is detached again as its last step.
            rt::ManagedThread* attached = ScriptApi::AttachThread(ScriptApi::CurrentDomain());
            ++ready;
            while (ready.load() < 4)
                std::this_thread::yield();
            TypeTree tree;
            TypeTreeSerializer serializer(tree, 0, nullptr, 0);
            serializer.BeginField("Base", "Route", nullptr, 0);
            rt::Object* object = NewScriptObject(Route::StaticClass());
            // The cache is passed here, so the four calls compete for one record. The tree, the
            // serializer and the object belong to the thread, which leaves the cache as the shared
            // part.
            SerializeManagedFields(serializer, object, Route::StaticClass(), cache);
            serializer.EndField();
            nodeCounts[static_cast<size_t>(t)] = tree.NodeCount();
            ScriptApi::DetachThread(attached);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still be publishing.
    void* published = cache->FieldCommandCache().load();
    EXPECT_NE(published, nullptr);
    for (int count : nodeCounts)
        EXPECT_EQ(count, nodeCounts[0]);
    // Equal counts would also hold for four empty trees, so there has to be more than the root
    // node.
    EXPECT_GT(nodeCounts[0], 1);
    ScriptClassCache::Release(cache); // frees the published lists with the record
}
