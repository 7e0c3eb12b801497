// Values named by member: reading, converting writes, and links that copy them frame by frame.
#include "Game/UIToolkit/Core/UIPropertyLink.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Box.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

namespace toolkit_test
{
// A component with a member of every kind a path meets.
class Meter : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Meter, OlvexEngine::ScriptBehaviour)
public:
    int32_t count;
    float level;
    rt::Ref<rt::String> caption;
    rt::Ref<rt::Object> payload;
    int32_t hidden;
    int32_t score;

    int32_t get_Score() { return score; }
    // The factor of ten tells a write through the property from a direct field write: 3 arrives as
    // 30, and get_Score then returns 30.
    void set_Score(int32_t value) { score = value * 10; }
    int32_t get_Fixed() { return 5; }
};
} // namespace toolkit_test

using toolkit_test::Meter;
OLX_REGISTER(Meter, "Game.Widgets", "Assembly - Game.dll")
{
    c.field("count", &Meter::count, rt::Public);
    c.field("level", &Meter::level, rt::Public);
    c.field("caption", &Meter::caption, rt::Public);
    c.field("payload", &Meter::payload, rt::Public);
    // Private registration hides the field from paths: writing to it returns false and logs
    // nothing.
    c.field("hidden", &Meter::hidden, rt::Private);
    c.field("score", &Meter::score, rt::Private);
    c.property("Score", &Meter::get_Score, &Meter::set_Score);
    c.property("Fixed", &Meter::get_Fixed);
}

namespace toolkit_test
{
namespace
{
// The literal's type picks the overload, so decimals need the f suffix: a plain 2.5 is a double
// and would be ambiguous between the two.
rt::Ref<rt::Object> Box(int32_t v)
{
    return rt::BoxValue(v);
}
rt::Ref<rt::Object> Box(float v)
{
    return rt::BoxValue(v);
}
rt::Ref<rt::Object> Text(const char* v)
{
    return rt::Ref<rt::Object>(S(v).get());
}

class Paths : public ToolkitWorld
{
protected:
    rt::Ref<Meter> Make(const char* name) { return AddScript<Meter>(MakeObject(name)); }
    static rt::Ref<UIPropertyPath> Path(const rt::Ref<Meter>& meter, const char* member)
    {
        return rt::New<UIPropertyPath>(rt::Ref<OlvexEngine::Component>(meter.get()), S(member));
    }
};

TEST_F(Paths, WritesConvertTextAndDecimalsOrRefuseWithOneError)
{
    struct Case
    {
        const char* member;
        rt::Ref<rt::Object> value;
        // What Set must return; a refused write must also leave count and caption at their
        // starting values.
        bool stored;
        int32_t count;       // the int member afterwards (starts at -1)
        const char* caption; // the text member afterwards (starts as "start")
    };
    // The Score row keeps count at -1 because its 12 lands in score, which this table does not
    // look at.
    const Case cases[] = {
        {"count", Text("42"), true, 42, "start"},
        {"count", Text("4x2"), false, -1, "start"},
        {"count", Box(2.5f), true, 2, "start"}, // halves go to the even neighbour
        {"count", Box(3.5f), true, 4, "start"},
        {"count", Box(-2.5f), true, -2, "start"},
        {"count", Box(9), true, 9, "start"},
        {"count", nullptr, false, -1, "start"}, // null into a value type
        {"caption", Box(7), true, -1, "7"},     // anything becomes its text
        {"caption", nullptr, true, -1, "<null>"},
        {"level", Box(3), false, -1, "start"}, // whole numbers do not become decimals
        {"Score", Text("12"), true, -1, "start"},
        {"Fixed", Box(1), false, -1, "start"}, // no setter
        {"hidden", Box(1), false, -1, "start"}, // not public: no member at all
    };
    for (const Case& c : cases)
    {
        // A fresh Meter for each row keeps one row's write from leaking into the next.
        rt::Ref<Meter> meter = Make("meter");
        meter->count = -1;
        meter->caption = S("start");
        EntryLog log;
        EXPECT_EQ(Path(meter, c.member)->Set(c.value), c.stored) << c.member;
        EXPECT_EQ(meter->count, c.count) << c.member;
        EXPECT_EQ(U(meter->caption), c.caption) << c.member;
        // Refusals come in two kinds. A value that cannot be converted ("4x2", null into count, 3
        // into level) logs one entry, while a member that cannot be written (Fixed, hidden) is
        // refused silently. Here the flag means that no entry is expected.
        const bool convertible = c.stored || std::string(c.member) == "Fixed" || std::string(c.member) == "hidden";
        EXPECT_EQ(log.entries.size(), convertible ? 0u : 1u) << c.member;
    }
    // Writes that end in score, level or payload are checked separately, since the table compares
    // only count and caption.
    rt::Ref<Meter> meter = Make("m");
    ASSERT_TRUE(Path(meter, "Score")->Set(Box(3)));
    EXPECT_EQ(meter->score, 30) << "through the property's setter";
    // Text may become a decimal although a boxed whole number may not. 1.25 has an exact binary
    // form, so comparing with equality is sound.
    ASSERT_TRUE(Path(meter, "level")->Set(Text("1.25")));
    EXPECT_EQ(meter->level, 1.25f);
    // The field is filled first, so the null seen afterwards must come from the write.
    meter->payload = Text("x");
    EXPECT_TRUE(Path(meter, "payload")->Set(nullptr)) << "null into a class-typed field";
    EXPECT_TRUE(meter->payload.is_null_ref());
}

TEST_F(Paths, ReadsFollowTheNamedMemberAndItsTarget)
{
    rt::Ref<Meter> meter = Make("meter");
    meter->count = 3;
    // Set directly, past the setter, so the getter gives 8 and not 80.
    meter->score = 8;
    rt::Ref<UIPropertyPath> path = Path(meter, "count");
    EXPECT_EQ(path->ValueType(), rt::ClassOf<int32_t>());
    // Get hands back a boxed value, and UnboxAddress points into that box. The value is read
    // within the same expression, while the temporary reference still holds the box.
    EXPECT_EQ(*static_cast<int32_t*>(rt::UnboxAddress(path->Get().get())), 3);
    // The path has already been read as count, so a member kept from before the bind would show up
    // as 3 instead of 8.
    path->Bind(rt::Ref<OlvexEngine::Component>(meter.get()), S("Score"));
    EXPECT_EQ(*static_cast<int32_t*>(rt::UnboxAddress(path->Get().get())), 8) << "the new member after a bind";
    EXPECT_EQ(U(path->ToString()), "Meter/Score");
    // Equality compares target and member, not the path object: a separately built path to the
    // same meter and Score is equal, one to count is not.
    EXPECT_TRUE(path->Equals(Path(meter, "Score").get()));
    EXPECT_FALSE(path->Equals(Path(meter, "count").get()));
    // An unknown member is not an error for readers: the value is null and the type is void.
    EXPECT_TRUE(Path(meter, "nothing")->Get().is_null_ref());
    EXPECT_EQ(Path(meter, "nothing")->ValueType(), rt::ClassOf<void>());

    // Checked before the destruction too, so that the later false can only come from losing the
    // target.
    EXPECT_TRUE(path->IsValid());
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(meter.get()));
    EXPECT_FALSE(path->IsValid()) << "a destroyed target";
    EXPECT_TRUE(path->Equals(nullptr));
}

TEST_F(Paths, ConversionsAnswerWithoutWriting)
{
    struct Case
    {
        const rt::ClassRecord* from;
        const rt::ClassRecord* to;
        bool can;
    };
    // With types alone there is no value to try, so float to int is refused here even though Set
    // stores a boxed 2.5 as 2.
    const Case cases[] = {
        {rt::ClassOf<int32_t>(), rt::ClassOf<rt::String>(), true},
        {rt::ClassOf<rt::String>(), rt::ClassOf<rt::Object>(), true},
        {rt::ClassOf<float>(), rt::ClassOf<int32_t>(), false}, // a null value cannot round
        {rt::ClassOf<int32_t>(), rt::ClassOf<int32_t>(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIPropertyPath::CanConvert(c.from, c.to), c.can) << c.from->FullName() << " -> " << c.to->FullName();
    // Given an actual value, the answer depends on its content: "12" parses as a whole number, "1
    // 2" does not.
    EXPECT_TRUE(UIPropertyPath::CanConvert(Text("12").get(), rt::ClassOf<int32_t>()));
    EXPECT_FALSE(UIPropertyPath::CanConvert(Text("1 2").get(), rt::ClassOf<int32_t>()));
}

class Links : public Paths
{
protected:
    // The link sits on an object of its own, so destroying either Meter leaves a link that can
    // still be refreshed.
    rt::Ref<UIPropertyLink> Link(const rt::Ref<Meter>& from, const char* source, const rt::Ref<Meter>& to,
                                 const char* destination, int32_t direction, int32_t phase)
    {
        rt::Ref<UIPropertyLink> link = AddScript<UIPropertyLink>(MakeObject("link"));
        link->source = Path(from, source);
        link->destination = Path(to, destination);
        link->direction = direction;
        link->updatePhase = phase;
        return link;
    }
};

TEST_F(Links, OneWayLinksCopyOnTheirPhase)
{
    rt::Ref<Meter> game = Make("game");
    rt::Ref<Meter> ui = Make("ui");
    rt::Ref<UIPropertyLink> everyFrame = Link(game, "count", ui, "caption", UIPropertyLink::SourceUpdatesDestination,
                                              UIPropertyLink::OnUpdate);
    // The direction runs backwards here: the value is read from the destination, game's level, and
    // written to the source, ui's Score.
    rt::Ref<UIPropertyLink> once = Link(ui, "Score", game, "level", UIPropertyLink::DestinationUpdatesSource,
                                        UIPropertyLink::OnStart);
    EXPECT_TRUE(everyFrame->editTimeFlag) << "the managed constructor's default";
    game->count = 5;
    game->level = 2.5f;
    // The first frame serves both phases: the start link copies once and the update link makes its
    // first copy.
    Frame();
    EXPECT_EQ(U(ui->caption), "5");
    EXPECT_EQ(ui->score, 20) << "2.5 rounds to 2, times ten in the setter";
    EXPECT_FALSE(once->get_enabled()) << "a start-only link switches itself off";
    game->count = 6;
    game->level = 7.0f;
    // Only the update link copies now. Had the start link run again, 7 would have made the score
    // 70.
    Frame();
    EXPECT_EQ(U(ui->caption), "6");
    EXPECT_EQ(ui->score, 20);
}

TEST_F(Links, TwoWayLinksFollowWhicheverSideChanged)
{
    rt::Ref<Meter> a = Make("a");
    rt::Ref<Meter> b = Make("b");
    rt::Ref<UIPropertyLink> link = Link(a, "count", b, "count", UIPropertyLink::BothWays, UIPropertyLink::OnUpdate);
    a->count = 1;
    link->Refresh();
    EXPECT_EQ(b->count, 1);
    b->count = 2;
    // This depends on what the previous Refresh left behind: both sides stood at 1, so b's 2
    // counts as the change and a's 1 does not.
    link->Refresh();
    EXPECT_EQ(a->count, 2) << "only the destination changed: it flows back";
    a->count = 3;
    b->count = 4;
    // Both sides stood at 2 after the last copy. Now 3 meets 4, and the destination's 4 is lost.
    link->Refresh();
    EXPECT_EQ(b->count, 3) << "both changed: the source wins";

    // b would become 9 if this link copied, since a single write of a float into an int is
    // accepted. Linking both ways also needs int to float, which is refused.
    rt::Ref<UIPropertyLink> mixed = Link(a, "level", b, "count", UIPropertyLink::BothWays, UIPropertyLink::OnUpdate);
    a->level = 9.0f;
    mixed->Refresh();
    EXPECT_EQ(b->count, 3) << "a float and an int never copy both ways";
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(b.get()));
    a->count = 11;
    link->Refresh(); // an invalid path stops the copying without failing
    EXPECT_EQ(a->count, 11);
}
} // namespace
} // namespace toolkit_test
