// Class records, registration, lookup by name and invocation through method records.

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Ravlet/Ravlet.h"

namespace ClassFixtures {

using rt::Ref;
using rt::String;

// The plain fixture: one value field, one reference field, and methods that take and return both
// kinds. Fields and methods are registered in declaration order, and the order and signature tests
// rely on that.
class Probe : public rt::Object
{
    OLX_CLASS(Probe, rt::Object)

    int32_t count;
    Ref<String> label;

    int32_t Add(int32_t a, float b)
    {
        // The cast drops the fraction, so a count of 1 with arguments 5 and 2.5 becomes 8.
        count += a + static_cast<int32_t>(b);
        return count;
    }
    bool IsAbove(int32_t limit) { return count > limit; }
    Ref<String> Describe(Ref<String> prefix)
    {
        return rt::NewStringUtf8(rt::StringToUtf8(prefix.get()) + rt::StringToUtf8(label.get()));
    }
};

OLX_REGISTER(Probe, "Tests", "Tests.dll")
{
    c.field("count", &Probe::count, rt::Public);
    c.field("label", &Probe::label, rt::Private);
    c.method("Add", &Probe::Add);
    c.method("IsAbove", &Probe::IsAbove);
    c.method("Describe", &Probe::Describe);
}

// A value type with no object header of its own. Its record still counts the 16-byte header in
// field offsets, so y, at 4 in the struct, is recorded at 20.
struct Point
{
    OLX_VALUE_TYPE(Point)
    float x;
    int32_t y;
};
OLX_REGISTER(Point, "Tests", "Tests.dll")
{
    c.field("x", &Point::x).field("y", &Point::y);
}

class IShape
{
    OLX_INTERFACE(IShape)
    virtual int32_t Corners() = 0;
};
OLX_REGISTER(IShape, "Tests", "Tests.dll")
{
    c.method("Corners", &IShape::Corners);
}

// Has a virtual method, an interface, a static method and two managed constructors. Those are
// ordinary methods named ctor, which allocation does not run; they are run separately or through
// rt::New.
class Shape : public rt::Object, public IShape
{
    OLX_CLASS(Shape, rt::Object)

    int32_t made;
    Point origin;

    void ctor() { made = 11; }
    void ctor(Point p)
    {
        // Chains by hand, so objects made from a point also get made = 11.
        ctor();
        origin = p;
    }
    virtual int32_t Sides() { return 0; }
    // Goes through the virtual Sides, so a call by way of the interface still reaches a subclass's
    // override.
    int32_t Corners() override { return Sides(); }
    // Both parameters are references, which lets the converting invoke test see changes travel
    // back to the caller.
    void Move(Point& p, int32_t& steps)
    {
        p.x += 1.0f;
        steps += 1;
    }
    static int32_t Twice(int32_t v) { return 2 * v; }
};
OLX_REGISTER(Shape, "Tests", "Tests.dll")
{
    c.implements<IShape>();
    c.field("made", &Shape::made).field("origin", &Shape::origin);
    // Two methods share the name ctor, so taking the address needs the signature to choose one.
    // Square declares one and can pass the plain pointer.
    c.ctor(rt::overload<void()>(&Shape::ctor));
    c.ctor(rt::overload<void(Point)>(&Shape::ctor));
    c.method("Sides", &Shape::Sides);
    c.method("Move", &Shape::Move);
    c.method("Twice", &Shape::Twice);
}

class Square final : public Shape
{
    OLX_CLASS(Square, Shape)

    int32_t side;
    void ctor()
    {
        // The base's managed constructor has to be called explicitly; without this line made would
        // stay 0 on a Square.
        Shape::ctor();
        side = 3;
    }
    int32_t Sides() override { return 4; }
};
// Registers just what Square itself declares. Inherited members such as made are found through the
// parent record.
OLX_REGISTER(Square, "Tests", "Tests.dll")
{
    c.field("side", &Square::side);
    c.ctor(&Square::ctor);
    c.method("Sides", &Square::Sides);
}

// The explicit 16-bit underlying type gives the record a size of 2 and an element class other than
// the usual int.
enum class Suit : int16_t
{
    Hearts = 1,
    Spades = 4,
};
OLX_DECLARE_ENUM(Suit);
OLX_REGISTER_ENUM(Suit, "Suit", "Tests", "Tests.dll");

// Counts runs of Counter's static constructor across the whole process, not per test.
int gStaticRuns = 0;
class Counter : public rt::Object
{
    OLX_CLASS(Counter, rt::Object)
    static int32_t sStart;
    static void cctor()
    {
        ++gStaticRuns;
        sStart = 40;
    }
};
// Starts at 0, so reading 40 later shows that the static constructor ran.
int32_t Counter::sStart = 0;
OLX_REGISTER(Counter, "Tests", "Tests.dll")
{
    c.cctor(&Counter::cctor).static_field("sStart", &Counter::sStart);
}

// Its static constructor raises, for the test that a failed type initialization is reported on the
// first use and again on the next.
class Broken : public rt::Object
{
    OLX_CLASS(Broken, rt::Object)
    static void cctor() { rt::ThrowNew<sys::InvalidOperationException>("no statics today"); }
};
OLX_REGISTER(Broken, "Tests", "Tests.dll")
{
    c.cctor(&Broken::cctor);
}

class KeepAttribute : public sys::Attribute
{
    OLX_CLASS(KeepAttribute, sys::Attribute)
};
OLX_DEFINE_CLASS(KeepAttribute, "Tests", "Tests.dll");

// Derives from KeepAttribute so that a search for the base class can be seen to find it.
class RenamedAttribute final : public KeepAttribute
{
    OLX_CLASS(RenamedAttribute, KeepAttribute)
};
OLX_DEFINE_CLASS(RenamedAttribute, "Tests", "Tests.dll");

class NeedsAttribute : public sys::Attribute
{
    OLX_CLASS(NeedsAttribute, sys::Attribute)
};
OLX_DEFINE_CLASS(NeedsAttribute, "Tests", "Tests.dll");

class Decorated : public rt::Object
{
    OLX_CLASS(Decorated, rt::Object)
    int32_t plain;
    int32_t renamed;
    void Tick() {}
};
OLX_REGISTER(Decorated, "Tests", "Tests.dll")
{
    // The class argument is passed as a function, so the Probe record is looked up when the
    // attribute's typeArgument is called and not while this class registers.
    c.serializable().attr<NeedsAttribute>("", &rt::ClassOf<Probe>);
    c.field("plain", &Decorated::plain, rt::Public);
    // field_attr applies to the field registered just before it in the chain, so "renamed" gets
    // the attribute and "plain" does not.
    c.field("renamed", &Decorated::renamed, rt::Private).field_attr<RenamedAttribute>("oldName");
    c.method("Tick", &Decorated::Tick).method_attr<KeepAttribute>();
}

// Registered by hand after start-up (no automatic registration), so the start-up check never sees
// these deliberate mistakes.
class Misregistered : public rt::Object
{
    OLX_CLASS(Misregistered, rt::Object)
    int32_t first;
    int64_t second;
    static int32_t shared;
};
int32_t Misregistered::shared = 0;
const rt::ClassRecord* Misregistered::StaticClass()
{
    // A function-local static: the record is built on the first call and the same pointer is
    // returned from then on. Comparing classes by record address depends on this.
    static const rt::ClassRecord* record = rt::BuildClass<Misregistered>(
        "Misregistered", "Tests", "Late.dll", [](rt::ClassBuilder<Misregistered>& c) {
            c.static_field("shared", &Misregistered::shared); // statics take no room
            c.field("second", &Misregistered::second);
            c.field("first", &Misregistered::first);  // before "second" in the class
            c.field("again", &Misregistered::first);  // the same storage twice
        });
    return record;
}

// Members grouped by use: registered (the managed order) in another order than laid out. Also
// registered by hand: one sound, one with the same storage twice.
class GroupedByUse : public rt::Object
{
    // The record lists cold, hot, warm while the class lays them out as hot, warm, cold. Calling
    // members_ordered_by_use makes that difference acceptable to the check.
    OLX_CLASS(GroupedByUse, rt::Object)
    Ref<rt::String> hot;
    int32_t warm;
    int64_t cold;
};
const rt::ClassRecord* GroupedByUse::StaticClass()
{
    static const rt::ClassRecord* record = rt::BuildClass<GroupedByUse>(
        "GroupedByUse", "Tests", "Late.dll", [](rt::ClassBuilder<GroupedByUse>& c) {
            c.members_ordered_by_use();
            c.field("cold", &GroupedByUse::cold);
            c.field("hot", &GroupedByUse::hot);
            c.field("warm", &GroupedByUse::warm);
        });
    return record;
}
// Has the same relaxed order, but "first" and "again" name one member, so the check must still
// report an overlap.
class GroupedTwice : public rt::Object
{
    OLX_CLASS(GroupedTwice, rt::Object)
    int32_t first;
    int64_t second;
};
const rt::ClassRecord* GroupedTwice::StaticClass()
{
    static const rt::ClassRecord* record = rt::BuildClass<GroupedTwice>(
        "GroupedTwice", "Tests", "Late.dll", [](rt::ClassBuilder<GroupedTwice>& c) {
            c.members_ordered_by_use();
            c.field("second", &GroupedTwice::second);
            c.field("first", &GroupedTwice::first);
            c.field("again", &GroupedTwice::first); // the same storage twice
        });
    return record;
}

// A generic class the way the class library registers one record per instantiation.
template <class E>
class Bag : public rt::Object
{
    OLX_CLASS(Bag, rt::Object)
    int32_t version;
    Ref<rt::Array<E>> items;
};
template <class E>
const rt::ClassRecord* Bag<E>::StaticClass()
{
    // This static belongs to one instantiation, so Bag<int32_t> and Bag<Ref<Probe>> each build
    // their own record although both register under the name "Bag`1".
    static const rt::ClassRecord* record =
        rt::BuildClass<Bag<E>>("Bag`1", "Tests", "Tests.dll", [](rt::ClassBuilder<Bag<E>>& c) {
            c.generic_instance({&rt::ClassOf<E>});
            c.field("version", &Bag::version, rt::Private).field("items", &Bag::items, rt::Private);
        });
    return record;
}

// Measures the distance on a live object. The standard guarantees offsetof just for
// standard-layout types such as Point, and the classes with a runtime header and base are not that
// simple.
template <class T, class M>
ptrdiff_t MemberOffset(T* object, M T::*member)
{
    return reinterpret_cast<const char*>(&(object->*member)) - reinterpret_cast<const char*>(object);
}

class ClassRecords : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so StartRuntime has to accept being called again once
    // the runtime is up.
    void SetUp() override { rt::StartRuntime(); }
};

TEST_F(ClassRecords, RegisteredClassIsFoundByImageNamespaceAndName)
{
    rt::Image* image = rt::FindImage("Tests.dll");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(rt::ClassByName(image, "Tests", "Probe"), Probe::StaticClass());
    struct Miss
    {
        const char* image;
        const char* ns;
        const char* name;
    };
    // Each row is wrong in one part: no namespace, different letter case, another image, a
    // trailing plus sign. Lookup needs all three parts to match exactly and gives null otherwise.
    for (const Miss& m : {Miss{"Tests.dll", "", "Probe"}, Miss{"Tests.dll", "Tests", "probe"},
                          Miss{"mscorlib.dll", "Tests", "Probe"}, Miss{"Tests.dll", "Tests", "Probe+"}})
        EXPECT_EQ(rt::ClassByName(rt::FindImage(m.image), m.ns, m.name), nullptr) << m.image << " " << m.ns << "." << m.name;
    EXPECT_EQ(rt::FindImage("Missing.dll"), nullptr);
    EXPECT_EQ(rt::ClassByName(rt::CoreImage(), "System", "String"), String::StaticClass());
    EXPECT_EQ(rt::ClassByName(rt::FindImage(rt::kEngineImageName), "OlvexEngine", "Object"),
              OlvexEngine::Object::StaticClass());
}

TEST_F(ClassRecords, FieldsKeepOrderTypesAndCppOffsetsWithHeader)
{
    const rt::ClassRecord* k = Probe::StaticClass();
    ASSERT_EQ(k->fields.size(), 2u);
    Probe* p = rt::New<Probe>();
    EXPECT_STREQ(k->fields[0]->name, "count");
    EXPECT_EQ(k->fields[0]->offset, MemberOffset(p, &Probe::count));
    EXPECT_EQ(k->fields[0]->offset, 16); // right after the two-word header
    EXPECT_EQ(k->fields[0]->TypeClass()->typeCode, rt::kTypeI4);
    // The attributes hold more than the access level, so the mask is applied before comparing.
    EXPECT_EQ(k->fields[0]->attributes & rt::kFieldAccessMask, rt::Public);
    EXPECT_STREQ(k->fields[1]->name, "label");
    EXPECT_EQ(k->fields[1]->offset, MemberOffset(p, &Probe::label));
    EXPECT_EQ(k->fields[1]->TypeClass(), String::StaticClass());
    EXPECT_EQ(k->fields[1]->TypeClass()->typeCode, rt::kTypeString);
    // The size of an instance includes the header, whereas valueSize below is the bare struct.
    EXPECT_EQ(k->instanceSize, static_cast<int32_t>(sizeof(Probe)));

    // Fields of a value type count the header too; a subclass finds its base's fields.
    const rt::ClassRecord* point = Point::StaticClass();
    EXPECT_TRUE(point->isValueType);
    EXPECT_EQ(point->typeCode, rt::kTypeValueType);
    EXPECT_EQ(point->valueSize, static_cast<int32_t>(sizeof(Point)));
    EXPECT_EQ(point->fields[1]->offset, 16 + static_cast<int32_t>(offsetof(Point, y)));
    // The search climbs to the parent and returns the parent's own record, not a copy made for the
    // subclass.
    EXPECT_EQ(Square::StaticClass()->FindField("made"), Shape::StaticClass()->fields[0]);
    EXPECT_EQ(Square::StaticClass()->FindField("nothing"), nullptr);
}

TEST_F(ClassRecords, MethodsKeepOrderAndSignatures)
{
    const rt::ClassRecord* k = Probe::StaticClass();
    ASSERT_EQ(k->methods.size(), 3u);
    const char* names[] = {"Add", "IsAbove", "Describe"};
    // The arrays run parallel to the registered methods: entry i describes k->methods[i].
    const rt::ClassRecord* firstParameter[] = {rt::ClassOf<int32_t>(), rt::ClassOf<int32_t>(), String::StaticClass()};
    const rt::ClassRecord* results[] = {rt::ClassOf<int32_t>(), rt::ClassOf<bool>(), String::StaticClass()};
    const int counts[] = {2, 1, 1};
    for (size_t i = 0; i < 3; ++i)
    {
        const rt::MethodRecord* m = k->methods[i];
        EXPECT_STREQ(m->name, names[i]);
        EXPECT_EQ(m->ParameterCount(), counts[i]) << names[i];
        EXPECT_EQ(m->ParameterClass(0), firstParameter[i]) << names[i];
        // The first index past the end gives null instead of reading beyond the parameters. For
        // Add, with two parameters, that is index 2.
        EXPECT_EQ(m->ParameterClass(counts[i]), nullptr) << "past the count";
        EXPECT_EQ(m->ReturnClass(), results[i]) << names[i];
        EXPECT_FALSE(m->isStatic);
    }
    EXPECT_EQ(k->methods[0]->ParameterClass(1), rt::ClassOf<float>());
    EXPECT_TRUE(Shape::StaticClass()->FindMethod("Twice")->isStatic);
    // Both constructors are recorded as ".ctor"; the parameter count of 1 picks the one that takes
    // a point.
    EXPECT_EQ(Shape::StaticClass()->FindMethod(".ctor", 1)->ParameterClass(0), Point::StaticClass());
}

TEST_F(ClassRecords, InvokeThroughMethodRecordRunsTheCppMethod)
{
    Probe* p = rt::New<Probe>();
    p->count = 1;
    int32_t a = 5;
    float b = 2.5f;
    // In the plain mode each entry for a value parameter is the address of the raw value, not a
    // box.
    void* args[] = {&a, &b};
    sys::Exception* exc = nullptr;
    rt::Object* result = rt::InvokeMethod(Probe::StaticClass()->FindMethod("Add"), p, args, &exc);
    ASSERT_EQ(exc, nullptr);
    // 1 + 5 + 2, with the fraction of 2.5 dropped.
    EXPECT_EQ(p->count, 8);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->klass_, rt::ClassOf<int32_t>());
    EXPECT_EQ(rt::Unbox<int32_t>(result), 8);

    // A bool comes back boxed with its value byte right after the header.
    struct Case
    {
        int32_t limit;
        uint8_t byte;
    };
    // The count is 8 by now. Limit 7 gives true, while limit 8 gives false because the comparison
    // is strict.
    for (Case cs : {Case{7, 1}, Case{8, 0}, Case{100, 0}})
    {
        void* one[] = {&cs.limit};
        rt::Object* boxed = rt::InvokeMethod(Probe::StaticClass()->FindMethod("IsAbove"), p, one, &exc);
        ASSERT_NE(boxed, nullptr);
        EXPECT_EQ(boxed->klass_, rt::ClassOf<bool>());
        // The header takes 16 bytes, so the boxed value starts at index 16.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(boxed)[16], cs.byte) << "limit " << cs.limit;
    }

    // Reference arguments are the objects themselves.
    p->label = rt::NewStringUtf8("probe");
    // The string pointer itself goes into the array. Unlike the value arguments above, its address
    // is not taken.
    void* ref[] = {rt::NewStringUtf8("a ")};
    rt::Object* text = rt::InvokeMethod(Probe::StaticClass()->FindMethod("Describe"), p, ref, &exc);
    EXPECT_EQ(rt::StringToUtf8(static_cast<String*>(text)), "a probe");
}

TEST_F(ClassRecords, ConvertingInvokeUnboxesAndWritesByRefResultsBack)
{
    Shape* s = rt::New<Shape>();
    Point start{1.5f, 2};
    int32_t steps = 4;
    // The converting mode takes boxed values and unwraps them for the call.
    void* args[] = {rt::Box(Point::StaticClass(), &start), rt::BoxValue(steps)};
    // Invoking replaces the entries of args, so the first boxes are remembered here for
    // comparison.
    void* original[] = {args[0], args[1]};
    sys::Exception* exc = nullptr;
    rt::InvokeMethod(Shape::StaticClass()->FindMethod("Move"), s, args, &exc, rt::kInvokeConverting);
    ASSERT_EQ(exc, nullptr);
    EXPECT_NE(args[0], original[0]) << "by-reference results come back as new boxes";
    EXPECT_EQ(rt::Unbox<Point>(static_cast<rt::Object*>(args[0])).x, 2.5f);
    EXPECT_EQ(rt::Unbox<int32_t>(static_cast<rt::Object*>(args[1])), 5);
    // Had the method worked inside the caller's box, this would read 2.5 like the new one.
    EXPECT_EQ(rt::Unbox<Point>(static_cast<rt::Object*>(original[0])).x, 1.5f) << "the caller's box is untouched";

    // A null value argument is the zero value; static methods ignore the target.
    void* nullArg[] = {nullptr};
    rt::Object* twice = rt::InvokeMethod(Shape::StaticClass()->FindMethod("Twice"), nullptr, nullArg, &exc, rt::kInvokeConverting);
    EXPECT_EQ(rt::Unbox<int32_t>(twice), 0);
    int32_t nine = 9;
    // Without the converting flag the same method takes a raw address again: 2 * 9 = 18.
    void* plain[] = {&nine};
    EXPECT_EQ(rt::Unbox<int32_t>(rt::InvokeMethod(Shape::StaticClass()->FindMethod("Twice"), nullptr, plain, &exc)), 18);
}

TEST_F(ClassRecords, ConvertingInvokeRefusesArgumentsOfTheWrongClass)
{
    Probe* p = rt::New<Probe>();
    Shape* s = rt::New<Shape>();
    float f = 1.0f;
    Point pt{1.0f, 1};
    struct Case
    {
        rt::Object* target;
        const rt::MethodRecord* method;
        rt::Object* argument;
        const char* what;
    };
    // The first four rows have an unsuitable argument. The last has a proper int but a Shape as
    // target for a Probe method, so the target's class is checked too.
    const Case cases[] = {
        {nullptr, Shape::StaticClass()->FindMethod("Twice"), rt::Box(rt::ClassOf<float>(), &f), "a float box for an int"},
        {nullptr, Shape::StaticClass()->FindMethod("Twice"), rt::BoxValue(true), "a bool box for an int"},
        {p, Probe::StaticClass()->FindMethod("Describe"), rt::New<Probe>(), "an object for a string"},
        {p, Probe::StaticClass()->FindMethod("IsAbove"), rt::Box(Point::StaticClass(), &pt), "a struct for an int"},
        {s, Probe::StaticClass()->FindMethod("IsAbove"), rt::BoxValue(int32_t{1}), "a target of another class"},
    };
    for (const Case& c : cases)
    {
        void* args[] = {c.argument};
        // Starts as null for each case, so an exception left by an earlier case cannot satisfy the
        // check.
        sys::Exception* exc = nullptr;
        EXPECT_EQ(rt::InvokeMethod(c.method, c.target, args, &exc, rt::kInvokeConverting), nullptr) << c.what;
        ASSERT_NE(exc, nullptr) << c.what;
        // Compares the exact class, so a subclass of ArgumentException would not pass.
        EXPECT_EQ(exc->klass_, rt::ClassOf<sys::ArgumentException>()) << c.what;
    }
    // The right classes pass.
    void* args[] = {rt::BoxValue(int32_t{3})};
    sys::Exception* exc = nullptr;
    EXPECT_EQ(rt::Unbox<int32_t>(rt::InvokeMethod(Shape::StaticClass()->FindMethod("Twice"), nullptr, args, &exc, rt::kInvokeConverting)), 6);
    void* text[] = {rt::NewStringUtf8("x")};
    EXPECT_NE(rt::InvokeMethod(Probe::StaticClass()->FindMethod("Describe"), p, text, &exc, rt::kInvokeConverting), nullptr);
    EXPECT_EQ(exc, nullptr);
}

TEST_F(ClassRecords, VirtualDispatchAndInterfaces)
{
    Square* sq = rt::New<Square>();
    const rt::MethodRecord* baseSides = Shape::StaticClass()->FindMethod("Sides");
    const rt::MethodRecord* squareSides = Square::StaticClass()->FindMethod("Sides");
    // Given the base's record, the lookup finds the override registered by the object's actual
    // class; for a plain Shape it returns the same record.
    EXPECT_EQ(rt::VirtualMethodFor(sq, baseSides), squareSides);
    Shape* plain = rt::New<Shape>();
    EXPECT_EQ(rt::VirtualMethodFor(plain, baseSides), baseSides);

    sys::Exception* exc = nullptr;
    EXPECT_EQ(rt::Unbox<int32_t>(rt::InvokeMethod(baseSides, sq, nullptr, &exc)), 4) << "a virtual member dispatches";
    // The target is passed as an object although IShape is its second base and lies at another
    // address, so the call has to find that part of the object first.
    const rt::MethodRecord* corners = IShape::StaticClass()->FindMethod("Corners");
    EXPECT_EQ(rt::Unbox<int32_t>(rt::InvokeMethod(corners, sq, nullptr, &exc)), 4) << "through the interface";

    EXPECT_TRUE(Square::StaticClass()->IsSubclassOf(Shape::StaticClass()));
    // Interfaces count as well, including one that just the parent declares.
    EXPECT_TRUE(Square::StaticClass()->IsSubclassOf(IShape::StaticClass()));
    EXPECT_TRUE(IShape::StaticClass()->isInterface);
    EXPECT_TRUE(IShape::StaticClass()->flags & rt::kTypeInterface);
    EXPECT_FALSE(Shape::StaticClass()->IsSubclassOf(Square::StaticClass()));
    EXPECT_FALSE(Probe::StaticClass()->IsSubclassOf(IShape::StaticClass()));
    EXPECT_EQ(Square::StaticClass()->parent, Shape::StaticClass());
    EXPECT_EQ(rt::Object::StaticClass()->parent, nullptr);
}

TEST_F(ClassRecords, AllocationIsZeroFilledAndTheManagedConstructorRunsSeparately)
{
    // Allocates without running any managed constructor, which is why side and made are still 0
    // here.
    rt::Object* o = rt::AllocObject(Square::StaticClass());
    auto* sq = static_cast<Square*>(o);
    EXPECT_EQ(sq->side, 0);
    EXPECT_EQ(sq->made, 0);
    EXPECT_EQ(o->klass_, Square::StaticClass());
    rt::RunDefaultConstructor(o);
    EXPECT_EQ(sq->side, 3);
    // Set by Shape's constructor, which Square's calls first.
    EXPECT_EQ(sq->made, 11);
    EXPECT_EQ(sq->Corners(), 4) << "the vtable is set by allocation";

    Shape* at = rt::New<Shape>(Point{3.0f, 4});
    // The point overload runs the plain constructor before storing the point, so both effects
    // show.
    EXPECT_EQ(at->made, 11);
    EXPECT_EQ(at->origin.y, 4);

    // An interface has no instances, so allocating one raises.
    EXPECT_THROW(rt::AllocObject(IShape::StaticClass()), rt::ManagedThrow);
}

TEST_F(ClassRecords, StaticConstructorRunsOnceBeforeFirstUseAndFailureSticks)
{
    int before = gStaticRuns;
    // Another test may already have used Counter in this process, so the count here can be 0 or 1.
    // After the two allocations it must be exactly 1.
    EXPECT_LE(before, 1);
    rt::New<Counter>();
    rt::New<Counter>();
    EXPECT_EQ(gStaticRuns, 1);
    EXPECT_EQ(Counter::sStart, 40);
    const rt::FieldRecord* f = Counter::StaticClass()->FindField("sStart");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsStatic());
    EXPECT_EQ(f->staticAddress, &Counter::sStart);

    // The first attempt runs the static constructor and fails. The second must raise the same kind
    // of exception instead of treating the class as ready.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            rt::New<Broken>();
            ADD_FAILURE() << "a failing static constructor must raise";
        }
        catch (const rt::ManagedThrow& t)
        {
            EXPECT_NE(t.as<sys::TypeInitializationException>(), nullptr) << "attempt " << attempt;
        }
    }
}

TEST_F(ClassRecords, EnumsAndPrimitivesReportKindsAndSizes)
{
    const rt::ClassRecord* suit = rt::ClassOf<Suit>();
    EXPECT_TRUE(suit->isEnum);
    EXPECT_TRUE(suit->isValueType);
    EXPECT_EQ(suit->element, rt::ClassOf<int16_t>());
    EXPECT_EQ(suit->valueSize, 2);
    EXPECT_EQ(suit->FullName(), "Tests.Suit");
    Suit s = Suit::Spades;
    // A boxed enum can be unboxed as its underlying type: Spades is stored as the 16-bit value 4.
    EXPECT_EQ(rt::Unbox<int16_t>(rt::Box(suit, &s)), 4);

    struct Row
    {
        const rt::ClassRecord* klass;
        const char* name;
        uint8_t code;
        int32_t size;
    };
    for (const Row& r : {Row{rt::ClassOf<bool>(), "Boolean", rt::kTypeBoolean, 1}, Row{rt::ClassOf<char16_t>(), "Char", rt::kTypeChar, 2},
                         Row{rt::ClassOf<uint8_t>(), "Byte", rt::kTypeU1, 1}, Row{rt::ClassOf<int32_t>(), "Int32", rt::kTypeI4, 4},
                         Row{rt::ClassOf<int64_t>(), "Int64", rt::kTypeI8, 8}, Row{rt::ClassOf<float>(), "Single", rt::kTypeR4, 4},
                         Row{rt::ClassOf<double>(), "Double", rt::kTypeR8, 8}, Row{rt::ClassOf<void>(), "Void", rt::kTypeVoid, 0}})
    {
        EXPECT_STREQ(r.klass->name, r.name);
        EXPECT_EQ(r.klass->typeCode, r.code) << r.name;
        EXPECT_EQ(r.klass->valueSize, r.size) << r.name;
        EXPECT_EQ(r.klass->image, rt::CoreImage()) << r.name;
        // Closes the circle: looking the class up by its name gives the very record that the C++
        // type maps to.
        EXPECT_EQ(rt::ClassByName(rt::CoreImage(), "System", r.name), r.klass) << r.name;
    }
}

TEST_F(ClassRecords, TypeObjectsMapBothWays)
{
    rt::Type* t = rt::TypeObjectOf(Probe::StaticClass());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rt::TypeObjectOf(Probe::StaticClass()), t) << "one type object per class";
    EXPECT_EQ(rt::ClassFromTypeObject(t), Probe::StaticClass());
    EXPECT_EQ(rt::ClassFromTypeObject(nullptr), nullptr);
    // The type object is asked for again after the collection, so the check does not rest on the
    // old pointer t.
    rt::CollectGarbage();
    EXPECT_EQ(rt::ClassFromTypeObject(rt::TypeObjectOf(Probe::StaticClass())), Probe::StaticClass());
}

TEST_F(ClassRecords, CustomAttributesAreFoundByTheirClassOrABase)
{
    const rt::ClassRecord* k = Decorated::StaticClass();
    EXPECT_TRUE(k->flags & rt::kTypeSerializable);
    const rt::AttributeRecord* needs = k->FindAttribute(NeedsAttribute::StaticClass());
    ASSERT_NE(needs, nullptr);
    EXPECT_EQ(needs->typeArgument(), Probe::StaticClass());
    // Attributes on members do not count for the class: KeepAttribute sits on the Tick method, and
    // a subclass of it on a field, yet the class itself has neither.
    EXPECT_FALSE(k->HasAttribute(KeepAttribute::StaticClass()));

    const rt::FieldRecord* plain = k->fields[0];
    const rt::FieldRecord* renamed = k->fields[1];
    struct Row
    {
        const rt::FieldRecord* field;
        const rt::ClassRecord* attribute;
        bool has;
    };
    // A search matches the attribute's own class and its bases, two levels up in the third row,
    // but not an unrelated attribute.
    for (const Row& r : {Row{renamed, RenamedAttribute::StaticClass(), true}, Row{renamed, KeepAttribute::StaticClass(), true},
                         Row{renamed, sys::Attribute::StaticClass(), true}, Row{renamed, NeedsAttribute::StaticClass(), false},
                         Row{plain, KeepAttribute::StaticClass(), false}})
        EXPECT_EQ(r.field->HasAttribute(r.attribute), r.has) << r.field->name << " " << r.attribute->name;
    // Searching by the base returns the derived attribute's record, with its text intact.
    EXPECT_EQ(renamed->FindAttribute(KeepAttribute::StaticClass())->text, "oldName");
    EXPECT_EQ(renamed->attributes & rt::kFieldAccessMask, rt::Private);
    EXPECT_TRUE(k->FindMethod("Tick")->HasAttribute(KeepAttribute::StaticClass()));
    // Matching does not go downward: a KeepAttribute is not found as the more derived
    // RenamedAttribute.
    EXPECT_FALSE(k->FindMethod("Tick")->HasAttribute(RenamedAttribute::StaticClass()));
}

TEST_F(ClassRecords, StartupCheckFindsRegistrationMistakes)
{
    std::vector<std::string> problems = rt::CheckClassRecord(Misregistered::StaticClass());
    // The static field causes no entry. "first" is reported because it lies before "second", and
    // "again" because it starts where "first" does.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "Tests.Misregistered.first: registered out of declaration order");
    EXPECT_EQ(problems[1], "Tests.Misregistered.again: overlaps the field before it");
    for (const rt::ClassRecord* sound : {Probe::StaticClass(), Shape::StaticClass(), Square::StaticClass(), Point::StaticClass(),
                                         rt::ClassOf<sys::Exception>(), OlvexEngine::Object::StaticClass()})
        EXPECT_TRUE(rt::CheckClassRecord(sound).empty()) << sound->FullName();

    // Members grouped by use may be registered in any order; overlaps are still found.
    EXPECT_EQ(rt::CheckClassRecord(GroupedByUse::StaticClass()), std::vector<std::string>{});
    // Accepting any order must not mean sorting the record itself: fields[0] is still the one
    // registered first.
    EXPECT_EQ(GroupedByUse::StaticClass()->fields[0]->name, std::string("cold")) << "the managed order stays";
    EXPECT_EQ(rt::CheckClassRecord(GroupedTwice::StaticClass()),
              (std::vector<std::string>{"Tests.GroupedTwice.again: overlaps the field before it"}));
}

TEST_F(ClassRecords, GenericInstancesGetARecordEach)
{
    const rt::ClassRecord* ints = Bag<int32_t>::StaticClass();
    const rt::ClassRecord* probes = Bag<Ref<Probe>>::StaticClass();
    EXPECT_NE(ints, probes);
    for (const rt::ClassRecord* k : {ints, probes})
    {
        // The names are equal, so the instances are told apart by their generic arguments below.
        EXPECT_STREQ(k->name, "Bag`1");
        EXPECT_TRUE(k->isGeneric);
        EXPECT_EQ(k->typeCode, rt::kTypeGenericInst);
        ASSERT_EQ(k->fields.size(), 2u);
        EXPECT_STREQ(k->fields[1]->name, "items");
        EXPECT_EQ(k->fields[1]->TypeClass()->typeCode, rt::kTypeSzArray);
    }
    EXPECT_EQ(ints->GenericArgument(0), rt::ClassOf<int32_t>());
    // A Ref<Probe> argument is recorded as Probe itself, with no class for the reference wrapper.
    EXPECT_EQ(probes->GenericArgument(0), Probe::StaticClass());
    EXPECT_EQ(probes->fields[1]->TypeClass()->element, Probe::StaticClass());
    EXPECT_EQ(ints->fields[1]->TypeClass()->element, rt::ClassOf<int32_t>());
}

TEST_F(ClassRecords, CastsCheckTheClass)
{
    rt::Object* square = rt::New<Square>();
    // The expected pointer is made with plain C++ casts, so the checked cast has to give the same
    // address.
    EXPECT_EQ(rt::Cast<Shape>(square), static_cast<Shape*>(static_cast<Square*>(square)));
    // The interface part lies at a different address from the object, and the call on the next
    // line shows that the cast adjusts for it.
    EXPECT_NE(rt::Cast<IShape>(square), nullptr);
    EXPECT_EQ(rt::Cast<IShape>(square)->Corners(), 4);
    // As answers a mismatch with null, while Cast raises, as tested below. A null object passes
    // through Cast without an exception.
    EXPECT_EQ(rt::As<Probe>(square), nullptr);
    EXPECT_EQ(rt::Cast<Probe>(nullptr), nullptr);
    try
    {
        rt::Cast<Probe>(square);
        // Reached just when the cast returns instead of raising, so the test cannot pass by
        // skipping the catch block.
        ADD_FAILURE() << "a cast to an unrelated class must raise";
    }
    catch (const rt::ManagedThrow& t)
    {
        EXPECT_NE(t.as<sys::InvalidCastException>(), nullptr);
    }
}

}  // namespace ClassFixtures
