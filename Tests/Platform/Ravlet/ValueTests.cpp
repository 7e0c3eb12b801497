// Strings, arrays, boxing and the internal-call registry: layouts and conversions.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/Ravlet/Ravlet.h"

namespace ValueFixtures {

using rt::Ref;

// The element class of the array tests, with one subclass: a Bird may be stored where Animal is
// the element class, but an Animal is refused where Bird is.
class Animal : public rt::Object
{
    OLX_CLASS(Animal, rt::Object)
    int32_t legs;
};
OLX_DEFINE_CLASS(Animal, "Tests", "Tests.dll");

class Bird final : public Animal
{
    OLX_CLASS(Bird, Animal)
};
OLX_DEFINE_CLASS(Bird, "Tests", "Tests.dll");

// A value type with its own members, and one with none (the value-type defaults answer).
struct Money
{
    OLX_VALUE_TYPE(Money)
    int32_t cents;

    Ref<rt::String> ToString() const { return rt::NewStringUtf8(std::to_string(cents) + " cents"); }
    // Compares whole units only: 250 and 299 cents both divide to 2 and are equal, 300 gives 3 and
    // is not. Comparing all the fields would tell 250 from 299, so the result shows whose Equals
    // ran. The null and class checks must come before Unbox, which throws for null or a box of
    // another class.
    bool Equals(rt::Object* other) const
    {
        return other != nullptr && other->klass_ == StaticClass() && rt::Unbox<Money>(other).cents / 100 == cents / 100;
    }
    // Has to divide as Equals does, or two equal values could hash differently.
    int32_t GetHashCode() const { return cents / 100; }
    // Changes the value itself, so a caller working on a copy of the boxed value would lose the
    // sum.
    void Add(int32_t more) { cents += more; }
    int32_t Doubled() const { return cents * 2; }
};
// FindMethod looks methods up by the strings given here, so renaming one breaks the tests that
// invoke it by name.
OLX_REGISTER(Money, "Tests", "Tests.dll")
{
    c.field("cents", &Money::cents);
    c.method("Add", &Money::Add);
    c.method("Doubled", &Money::Doubled);
}

// Declares no ToString, Equals or GetHashCode, so its boxes show the defaults: field-by-field
// equality, a matching hash and the full class name as text.
struct Pair
{
    OLX_VALUE_TYPE(Pair)
    int32_t a;
    int32_t b;
};
OLX_REGISTER(Pair, "Tests", "Tests.dll")
{
    c.field("a", &Pair::a).field("b", &Pair::b);
}

class Values : public ::testing::Test
{
protected:
    // Runs before each test, so within one process the runtime is asked to start many times.
    void SetUp() override { rt::StartRuntime(); }
};

// Lets the layout tests count offsets from the start of the object, header included.
const uint8_t* Bytes(const void* p)
{
    return static_cast<const uint8_t*>(p);
}

TEST_F(Values, StringLayoutLengthAt16UnitsAt20)
{
    rt::String* s = rt::NewString(u"h\u00e9!");
    int32_t length = 0;
    // Copying the bytes out reads the raw offset without going through the class's own accessors,
    // which could agree with each other and still have the wrong layout.
    std::memcpy(&length, Bytes(s) + 16, 4);
    EXPECT_EQ(length, 3);
    // Four units, so sizeof is 8 and the comparison covers bytes 20 to 27, including the closing 0
    // that the length of 3 leaves out.
    const char16_t expected[] = {u'h', u'\u00e9', u'!', 0};
    EXPECT_EQ(std::memcmp(Bytes(s) + 20, expected, sizeof expected), 0) << "units then one 0 unit";
    EXPECT_EQ(s->klass_, rt::String::StaticClass());
    EXPECT_EQ(rt::NewString(u"")->Length(), 0);
}

TEST_F(Values, Utf16ToUtf8FollowsTheSurrogateRules)
{
    struct Case
    {
        std::u16string units;
        std::string bytes;
        const char* what;
    };
    // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, hence four bytes. A lone
    // surrogate is written as three bytes of its own value, which strict UTF-8 forbids, but which
    // lets every text here survive the way back. The text with U+0000 passes its length of 3
    // because a plain C string would end at the zero.
    const Case cases[] = {
        {u"", "", "empty"},
        {std::u16string{0x61, 0xD83D, 0xDE00}, "\x61\xF0\x9F\x98\x80", "a pair becomes one 4-byte sequence"},
        {std::u16string{0xD800}, "\xED\xA0\x80", "a lone high surrogate as its own value"},
        {std::u16string{0xDC00, 0x41}, "\xED\xB0\x80\x41", "a lone low surrogate"},
        {std::u16string{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD", "a pair in the wrong order"},
        {std::u16string{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", "length boundaries"},
        {std::u16string{0x41, 0x0, 0x42}, std::string("A\0B", 3), "U+0000 stays inside"},
        {std::u16string{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF", "the highest code point"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(rt::StringToUtf8(rt::NewString(c.units)), c.bytes) << c.what;
        EXPECT_EQ(rt::Utf8ToUtf16(c.bytes), c.units) << "back: " << c.what;
    }
    // Null turns into empty text, so after conversion the two can no longer be told apart.
    EXPECT_EQ(rt::StringToUtf8(nullptr), "");
}

TEST_F(Values, Utf8DecodingReplacesBytesThatFormNoSequence)
{
    struct Case
    {
        std::string bytes;
        std::u16string units;
        const char* what;
    };
    // The number of U+FFFD units matters as much as their presence. C0 can't start a sequence, so
    // C0 AF gives one for each byte; after F4 the next byte may be at most 8F, so F4 90 80 80
    // falls apart into four. A valid sequence ahead of a bad byte is still decoded, as E4 B8 AD is
    // before the stray 80.
    const Case cases[] = {
        {"\xFF", u"\uFFFD", "never a lead byte"},
        {"\xC3", u"\uFFFD", "truncated"},
        {"\xC0\xAF", u"\uFFFD\uFFFD", "overlong"},
        {"\xE4\xB8\xAD\x80", u"\u4E2D\uFFFD", "stray continuation"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "above U+10FFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::Utf8ToUtf16(c.bytes), c.units) << c.what;
    // Unlike the other direction, a null C string stays null and doesn't become an empty string.
    EXPECT_EQ(rt::NewStringUtf8(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(rt::StringToUtf8(rt::NewStringUtf8Len("abcdef", 3)), "abc");
    // A negative length gives an empty string; it neither throws nor means "up to the terminator".
    EXPECT_EQ(rt::NewStringUtf8Len("abc", -1)->Length(), 0);
}

TEST_F(Values, LiteralsAreInternedAndNeverCollected)
{
    using namespace rt::literals;
    rt::String* a = u"card table"_s;
    rt::String* again = nullptr;
    // This literal stands at another place in the code than the first and is evaluated twice, so
    // identity is checked across places as well as across repeats.
    for (int i = 0; i < 2; ++i)
        again = u"card table"_s;
    EXPECT_EQ(a, again);
    EXPECT_EQ(rt::InternString(u"card table"), a) << "one object per text";
    EXPECT_NE(u"card"_s, a);
    EXPECT_EQ(u""_s->Length(), 0);
    // Leaves plenty of unreferenced strings behind, so the collection that follows has real work
    // to do. The text and class are read only afterwards, when reused memory would show up as
    // wrong content.
    for (int i = 0; i < 20000; ++i)
        rt::NewStringUtf8("churn");
    rt::CollectGarbage();
    EXPECT_EQ(rt::StringToUtf8(a), "card table");
    EXPECT_EQ(a->klass_, rt::String::StaticClass());
}

TEST_F(Values, StringEqualityIsByContent)
{
    rt::String* a = rt::NewStringUtf8("same");
    rt::String* b = rt::NewStringUtf8("same");
    // Strings made at run time are not interned. Without two distinct objects the checks below
    // could pass on identity alone.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(rt::NewStringUtf8("Same")));
    // The free function accepts null on either side: two nulls are equal, null and a string are
    // not.
    EXPECT_TRUE(rt::StringEquals(nullptr, nullptr));
    EXPECT_FALSE(rt::StringEquals(a, nullptr));
}

TEST_F(Values, ArrayLayoutBoundsAt16LengthAt24ElementsAt32)
{
    rt::Array<int32_t>* a = rt::NewArray<int32_t>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*a)[i] = 10 + i;
    // Starts at 1 because 0 is the expected value; a variable that began at 0 would match even if
    // nothing had been copied.
    uint64_t bounds = 1;
    uint64_t length = 0;
    std::memcpy(&bounds, Bytes(a) + 16, 8);
    std::memcpy(&length, Bytes(a) + 24, 8);
    EXPECT_EQ(bounds, 0u);
    EXPECT_EQ(length, 5u);
    int32_t third = 0;
    // Element 2 lies at 32 + 2 * 4 = 40 and was filled with 10 + 2.
    std::memcpy(&third, Bytes(a) + 32 + 2 * 4, 4);
    EXPECT_EQ(third, 12);
    EXPECT_EQ(a->ElementAddress(3, 4), Bytes(a) + 32 + 12);
    EXPECT_EQ(a->ElementSize(), 4);
    EXPECT_EQ(a->klass_->typeCode, rt::kTypeSzArray);
    EXPECT_EQ(a->klass_->FullName(), "System.Int32[]");
    // Integers hold no references; the array of Animal references in the next test must answer
    // false.
    EXPECT_TRUE(a->klass_->pointerFree);
    EXPECT_EQ(a->klass_->parent, rt::ArrayBase::StaticClass());
}

TEST_F(Values, ArraysCheckIndexesAndElementClasses)
{
    rt::Array<Ref<Animal>>* animals = rt::NewArray<Ref<Animal>>(2);
    EXPECT_EQ(animals->ElementSize(), 8);
    EXPECT_FALSE(animals->klass_->pointerFree);
    struct Index
    {
        int32_t i;
        bool ok;
    };
    // Covers both sides of each bound for length 2, plus the most negative index, which must not
    // slip through as an offset.
    for (Index x : {Index{-1, false}, Index{0, true}, Index{1, true}, Index{2, false}, Index{INT32_MIN, false}})
    {
        bool raised = false;
        try
        {
            (*animals)[x.i] = rt::New<Bird>();
        }
        catch (const rt::ManagedThrow& t)
        {
            // Stays false for a managed exception of another class, so the wrong kind of throw
            // fails the test too.
            raised = t.as<sys::IndexOutOfRangeException>() != nullptr;
        }
        EXPECT_EQ(raised, !x.ok) << x.i;
    }

    // Typed arrays of a derived class are distinct; managed stores check the element class.
    rt::ArrayBase* birds = rt::NewArray(Bird::StaticClass(), 1);
    EXPECT_NE(birds->klass_, animals->klass_);
    EXPECT_EQ(birds->ElementClass(), Bird::StaticClass());
    birds->SetReference(0, rt::New<Bird>());
    // The check must come before the write: the slot still holds the Bird afterwards.
    EXPECT_THROW(birds->SetReference(0, rt::New<Animal>()), rt::ManagedThrow);
    EXPECT_EQ(birds->GetReference(0)->klass_, Bird::StaticClass());
    // Null fits every element class and clears the slot.
    birds->SetReference(0, nullptr);
    EXPECT_EQ(birds->GetReference(0), nullptr);
    EXPECT_EQ(rt::ArrayClassOf(Bird::StaticClass()), birds->klass_) << "one array class per element class";

    // A negative length throws, while zero gives a real, empty array.
    EXPECT_THROW(rt::NewArray<int32_t>(-1), rt::ManagedThrow);
    EXPECT_EQ(rt::NewArray<int32_t>(0)->Length(), 0);
}

TEST_F(Values, EachViewOfAnArrayClassMakesArraysOfItsOwnType)
{
    // Both views name the array class of Animal; the first one made registers its constructor.
    rt::Array<Ref<Animal>>* refs = rt::NewArray<Ref<Animal>>(1);
    // Has to come after the Ref array. The last check depends on which view of the class was made
    // first, and a test that made Animal* arrays earlier in the same process would change it.
    rt::Array<Animal*>* pointers = rt::NewArray<Animal*>(1);
    EXPECT_EQ(refs->klass_, pointers->klass_);
    rt::Object* asObject = pointers;
    // The class record is the same for both views, so only the C++ type of the object can tell
    // them apart.
    EXPECT_NE(dynamic_cast<rt::Array<Animal*>*>(asObject), nullptr) << "made as the pointer view";
    EXPECT_EQ(dynamic_cast<rt::Array<Ref<Animal>>*>(asObject), nullptr);
    // A class record carries no C++ element type, so the registered constructor decides which view
    // is made.
    rt::ArrayBase* byClass = rt::NewArray(Animal::StaticClass(), 1);
    EXPECT_NE(dynamic_cast<rt::Array<Ref<Animal>>*>(static_cast<rt::Object*>(byClass)), nullptr)
        << "made by class: the first view registered";
}

TEST_F(Values, BoxesHoldTheValueRightAfterTheHeader)
{
    double d = 2.5;
    rt::Object* box = rt::Box(rt::ClassOf<double>(), &d);
    EXPECT_EQ(box->klass_, rt::ClassOf<double>());
    EXPECT_EQ(rt::UnboxAddress(box), Bytes(box) + 16);
    EXPECT_EQ(rt::Unbox<double>(box), 2.5);
    // The class must match exactly; a double is not converted to an integer on the way out.
    EXPECT_THROW(rt::Unbox<int32_t>(box), rt::ManagedThrow) << "unboxing as another class";
    EXPECT_THROW(rt::Unbox<int32_t>(nullptr), rt::ManagedThrow);
    EXPECT_EQ(Bytes(rt::BoxBool(true))[16], 1);
    EXPECT_EQ(Bytes(rt::BoxBool(false))[16], 0);
    // Both calls return the same object, so code must not write into a box of a bool.
    EXPECT_EQ(rt::BoxBool(true), rt::BoxBool(true)) << "shared boxes";
}

TEST_F(Values, EngineObjectsCompareByEngineTruth)
{
    auto* live = static_cast<OlvexEngine::Object*>(rt::AllocObject(OlvexEngine::Object::StaticClass()));
    auto* gone = static_cast<OlvexEngine::Object*>(rt::AllocObject(OlvexEngine::Object::StaticClass()));
    auto* gone2 = static_cast<OlvexEngine::Object*>(rt::AllocObject(OlvexEngine::Object::StaticClass()));
    // Only its address counts: a non-null m_CachedPtr makes the object live, while the other two
    // keep null and pass for destroyed.
    int native = 0;
    live->m_CachedPtr = &native;
    live->m_InstanceID = 42;
    Ref<OlvexEngine::Object> rl = live, rg = gone, rg2 = gone2, none;
    EXPECT_TRUE(static_cast<bool>(rl));
    EXPECT_FALSE(static_cast<bool>(rg)) << "a destroyed object is null";
    EXPECT_TRUE(rg == nullptr);
    // Asks about the reference itself, which still points at a managed object, although comparing
    // it with nullptr says true.
    EXPECT_FALSE(rg.is_null_ref());
    EXPECT_TRUE(rg == rg2) << "two destroyed objects are equal";
    EXPECT_TRUE(rg == none);
    EXPECT_FALSE(rl == rg);
    EXPECT_TRUE(rl == rl);
    // Indexes 0 and 1 rely on the order in which the fields are registered. The 4-byte id sits
    // right after the 16-byte header, and the pointer is aligned to 8, so it lands at 24 and not
    // at 20.
    const rt::FieldRecord* id = OlvexEngine::Object::StaticClass()->fields[0];
    const rt::FieldRecord* ptr = OlvexEngine::Object::StaticClass()->fields[1];
    EXPECT_STREQ(id->name, "m_InstanceID");
    EXPECT_EQ(id->offset, 16);
    EXPECT_STREQ(ptr->name, "m_CachedPtr");
    EXPECT_EQ(ptr->offset, 24);
    int32_t readId = 0;
    std::memcpy(&readId, Bytes(live) + 16, 4);
    EXPECT_EQ(readId, 42);
}

TEST_F(Values, BoxesAnswerWithTheirStructsMembersOrTheValueDefaults)
{
    rt::Object* money = rt::BoxValue(Money{250});
    EXPECT_EQ(rt::StringToUtf8(money->ToString()), "250 cents") << "the struct's ToString";
    EXPECT_TRUE(money->Equals(rt::BoxValue(Money{299}))) << "the struct's Equals (whole units)";
    EXPECT_FALSE(money->Equals(rt::BoxValue(Money{300})));
    EXPECT_EQ(money->GetHashCode(), 2) << "the struct's GetHashCode";

    rt::Object* pair = rt::BoxValue(Pair{1, 2});
    EXPECT_TRUE(pair->Equals(rt::BoxValue(Pair{1, 2}))) << "another box of an equal value";
    EXPECT_FALSE(pair->Equals(rt::BoxValue(Pair{1, 3})));
    // Class comes before content: boxes of different structs are never compared field by field.
    EXPECT_FALSE(pair->Equals(rt::BoxValue(Money{0}))) << "a box of another class";
    EXPECT_FALSE(pair->Equals(nullptr));
    EXPECT_EQ(pair->GetHashCode(), rt::BoxValue(Pair{1, 2})->GetHashCode());
    EXPECT_EQ(rt::StringToUtf8(pair->ToString()), "Tests.Pair") << "no ToString of its own: the class name";

    struct FloatCase
    {
        float a, b;
        bool equal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both equal pairs differ from a plain comparison of one kind: NaN is unequal to itself under
    // ==, and 0.0 and -0.0 have different bits. A hash over the raw bits would therefore break the
    // rule checked below.
    for (const FloatCase& c : {FloatCase{nan, nan, true}, FloatCase{0.0f, -0.0f, true}, FloatCase{1.0f, 2.0f, false}})
    {
        rt::Object* a = rt::BoxValue(c.a);
        rt::Object* b = rt::BoxValue(c.b);
        EXPECT_EQ(a->Equals(b), c.equal) << c.a << " vs " << c.b;
        if (c.equal)
        {
            EXPECT_EQ(a->GetHashCode(), b->GetHashCode()) << "equal values hash alike";
        }
    }
    EXPECT_TRUE(rt::BoxValue(int32_t{7})->Equals(rt::BoxValue(int32_t{7})));
    EXPECT_FALSE(rt::BoxValue(int32_t{7})->Equals(rt::BoxValue(int64_t{7}))) << "same number, other class";
}

TEST_F(Values, ValueTypeMethodsRunOnTheBoxedValue)
{
    rt::Object* box = rt::BoxValue(Money{100});
    int32_t more = 5;
    // Each entry is the address of an argument's value, not the value itself.
    void* args[] = {&more};
    sys::Exception* exc = nullptr;
    rt::InvokeMethod(Money::StaticClass()->FindMethod("Add"), box, args, &exc);
    ASSERT_EQ(exc, nullptr);
    EXPECT_EQ(rt::Unbox<Money>(box).cents, 105) << "the box's value changed in place";
    rt::Object* doubled = rt::InvokeMethod(Money::StaticClass()->FindMethod("Doubled"), box, nullptr, &exc);
    ASSERT_EQ(exc, nullptr);
    // The result comes back boxed, and 210 is twice the 105 left by Add, so the second call saw
    // the first one's change.
    EXPECT_EQ(rt::Unbox<int32_t>(doubled), 210);

    // The failure is handed back through exc and not thrown at the caller.
    rt::InvokeMethod(Money::StaticClass()->FindMethod("Add"), nullptr, args, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass_->name, std::string("NullReferenceException"));
    // Cleared so that the next assertion can't pass on the exception of the previous call.
    exc = nullptr;
    rt::InvokeMethod(Money::StaticClass()->FindMethod("Add"), rt::BoxValue(Pair{1, 2}), args, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass_->name, std::string("ArgumentException")) << "a box of another value type is no target";
}

// The two functions return different numbers, which shows which registration a lookup found.
int FirstWidth()
{
    return 1;
}
int SecondWidth()
{
    return 2;
}

TEST_F(Values, InternalCallsResolveBySignatureThenBareName)
{
    rt::RegisterInternalCall("OlvexEngine.Screen::get_width", reinterpret_cast<void*>(&FirstWidth));
    rt::RegisterInternalCall("OlvexEngine.Screen::get_width", reinterpret_cast<void*>(&SecondWidth));
    // Only the bare name was registered, so the text with "()" is found by falling back to the
    // name without its signature.
    auto fn = rt::ResolveInternalCall(rt::InternalCall<int()>{"OlvexEngine.Screen::get_width()"});
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 2) << "the last registration wins";
    EXPECT_EQ(rt::ResolveInternalCall("OlvexEngine.Screen::get_width"), reinterpret_cast<void*>(&SecondWidth));
    struct Miss
    {
        const char* text;
    };
    // Names match whole and by case: a shorter name, a longer one and a lower-case one all find
    // nothing, and null is accepted as a miss as well.
    for (Miss m : {Miss{"OlvexEngine.Screen::get_height()"}, Miss{"OlvexEngine.Screen::get_widt"},
                   Miss{"OlvexEngine.Screen::get_width2()"}, Miss{"olvexengine.screen::get_width()"}, Miss{""}})
        EXPECT_EQ(rt::ResolveInternalCall(m.text), nullptr) << m.text;
    EXPECT_EQ(rt::ResolveInternalCall(nullptr), nullptr);
    // Registered last but sorted ahead of the "OlvexEngine" names, so a list in registration order
    // would fail.
    rt::RegisterInternalCall("A::b", reinterpret_cast<void*>(&FirstWidth));
    std::vector<std::string> names = rt::InternalCallNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "byte order";
}

}  // namespace ValueFixtures
