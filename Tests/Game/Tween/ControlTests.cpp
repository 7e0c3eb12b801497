// Pausing, resuming, stopping and counting tweens, by object, kind filter and name.
#include "Tests/Game/Tween/TweenTestSupport.h"

namespace tween_test
{
namespace
{
class Control : public TweenWorld
{
protected:
    rt::Ref<HashTween> Move(const GO& go, std::initializer_list<rt::Ref<rt::Object>> extra = {})
    {
        rt::Ref<Hashtable> args = Args(extra);
        // The goal is set after the extras through the indexer, which replaces an existing entry,
        // so a goalPosition among the extras would be overwritten and not raise a duplicate-key
        // error.
        args->set_Item(S("goalPosition"), B(Vector3(4, 0, 0)));
        return Launch(go, args, TweenKeys::kKindTravel, TweenKeys::kModeToTarget);
    }
    rt::Ref<HashTween> Grow(const GO& go)
    {
        return Launch(go, Args({S("amount"), B(Vector3(1, 1, 1))}), TweenKeys::kKindResize, TweenKeys::kModeAddAmount);
    }
    static rt::Ref<rt::String> T(const char* text) { return rt::NewStringUtf8(text); }
};

// The filter is compared with kind and mode joined into one text, here "travelendvalue". "travel"
// is a prefix of it, "travelbyamount" departs from it after the kind, and "travelendvalueX" is
// longer than the whole text. The empty filter is a prefix of everything.
TEST_F(Control, AKindFilterMatchesTheStartOfKindAndModeInAnyCase)
{
    struct Case
    {
        const char* filter;
        bool matches;
    };
    const Case cases[] = {
        {"travel", true},       {"TRAVEL", true},  {"travelendvalue", true}, {"travelbyamount", false},
        {"travelendvalueX", false}, {"", true}, {"turn", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashTween::MatchesKind(T(TweenKeys::kKindTravel), T(TweenKeys::kModeToTarget), T(c.filter)), c.matches)
            << c.filter;
    EXPECT_TRUE(HashTween::MatchesKind(nullptr, T("travel"), T("trav"))) << "a missing text counts as empty";
}

TEST_F(Control, CountsAndStopsByObjectKindAndName)
{
    GO card = MakeObject("card");
    GO other = MakeObject("other");
    // The card carries two tweens and the other object one; only this first one has a name.
    Move(card, {S("tweenName"), S("slide")});
    Grow(card);
    Move(other);
    Frame();
    EXPECT_EQ(HashTween::CountTweens(), 3);
    EXPECT_EQ(HashTween::CountTweens(T("goalscale")), 1);
    EXPECT_EQ(HashTween::CountTweens(card), 2);
    EXPECT_EQ(HashTween::CountTweens(card, T("Travel")), 1);

    HashTween::StopNamedTweens(card, T("nothing"));
    EXPECT_EQ(HashTween::CountTweens(), 3);
    // Without an object the name is looked up across all records: the card's "slide" goes, and its
    // resize and the other object's move remain.
    HashTween::StopNamedTweens(T("slide"));
    EXPECT_EQ(HashTween::CountTweens(), 2);
    Frame();

    HashTween::StopTweens(card);
    // The two counts have different sources: counting by object looks at the components on it,
    // counting without arguments looks at the registry. They may disagree until the frame ends.
    EXPECT_EQ(HashTween::CountTweens(card), 1) << "the stopped component lives to the end of the frame";
    EXPECT_EQ(HashTween::CountTweens(), 1) << "but its record is gone at once";
    Frame();
    EXPECT_EQ(HashTween::CountTweens(card), 0);

    Move(card);
    HashTween::StopAllTweens();
    EXPECT_EQ(HashTween::CountTweens(), 0);
    // The stopped components go only when the frame ends, so the counts by object are taken after
    // one more frame.
    Frame();
    EXPECT_EQ(HashTween::CountTweens(card) + HashTween::CountTweens(other), 0);
}

TEST_F(Control, PausingInTheStartDelayWaitsOnlyWhatWasLeft)
{
    GO card = MakeObject("card");
    rt::Ref<HashTween> tween = Move(card, {S("startDelay"), B(2), S("easing"), B(EaseCurve::Linear)});
    // A frame is 1/32 s. The first one starts the delay and the other 16 make 0.5 s.
    Frames(17); // the delay begins in the first frame: 0.5 s of it
    HashTween::PauseTweens(card);
    EXPECT_FALSE(tween->get_enabled());
    // Pausing writes the remaining wait back into startDelay, 2 - 0.5 = 1.5, and the resumed tween
    // waits for that value.
    EXPECT_FLOAT_EQ(tween->startDelay, 1.5f);
    Frames(100);
    EXPECT_FALSE(tween->isRunning) << "a paused delay does not run on";

    HashTween::ResumeTweens(card);
    // The remaining 1.5 s are 48 frames. After 47 the tween must still be waiting; two more carry
    // it past the end, counting the frame in which the delay starts again.
    Frames(47);
    EXPECT_FALSE(tween->isRunning);
    Frames(2);
    EXPECT_TRUE(tween->isRunning) << "1.5 s after the resume";
}

TEST_F(Control, PausingAllVisitsAnObjectOncePerRecordAndSubtractsTheWaitEachTime)
{
    GO card = MakeObject("card");
    rt::Ref<HashTween> move = Move(card, {S("startDelay"), B(2)});
    // The second tween sits on the same object, so the registry holds two records with one target.
    rt::Ref<HashTween> grow =
        Launch(card, Args({S("amount"), B(Vector3(1, 1, 1)), S("startDelay"), B(2)}), TweenKeys::kKindResize,
               TweenKeys::kModeAddAmount);
    Frames(17); // 0.5 s into both delays
    HashTween::PauseAllTweens();
    // Two records of the one object: each of its tweens is paused twice, as the game's timings expect.
    EXPECT_FLOAT_EQ(move->startDelay, 1.0f);
    EXPECT_FLOAT_EQ(grow->startDelay, 1.0f);
}

TEST_F(Control, PausingARunningTweenHoldsItWhereItIs)
{
    GO card = MakeObject("card");
    rt::Ref<HashTween> tween = Move(card, {S("easing"), B(EaseCurve::Linear)});
    Frames(9);
    HashTween::PauseAllTweens();
    // The tween is stopped partway to x = 4, and the position is compared exactly, since a paused
    // tween must not write even a slightly different one.
    const float x = card->get_transform()->get_position().x;
    Frames(10);
    EXPECT_EQ(card->get_transform()->get_position().x, x);
    EXPECT_TRUE(tween->isPaused);
    HashTween::ResumeAllTweens();
    Frame();
    EXPECT_GT(card->get_transform()->get_position().x, x);
}

TEST_F(Control, RecordsOfDestroyedObjectsAreDroppedByTheAllForms)
{
    GO gone = MakeObject("gone");
    GO kept = MakeObject("kept");
    Move(gone);
    Move(kept);
    Frame();
    OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(gone.get()));
    Frame();
    EXPECT_EQ(HashTween::CountTweens(), 2) << "destroying the object leaves its record";
    HashTween::PauseAllTweens();
    // Walking the registry to pause everything also removes the record whose target is gone, which
    // takes the count from 2 to 1.
    EXPECT_EQ(HashTween::CountTweens(), 1);
    HashTween::StopAllTweens();
    // The second call finds an empty registry and must simply do nothing.
    HashTween::StopAllTweens();
    EXPECT_EQ(HashTween::CountTweens(), 0);
}
} // namespace
} // namespace tween_test
