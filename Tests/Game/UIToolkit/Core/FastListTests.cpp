// The kit's growable list: growth steps, removal that shifts and clears, reads checked against the
// buffer rather than the count, the shared buffer of ToArray, the stable sort and the enumerator.
#include "Game/UIToolkit/Core/FastList.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using IntList = FastList<int32_t>;

// Tests in this fixture read the list in two ways: Items and direct buffer indexing see the raw
// elements, while GetAt and SetAt go through the list's own checks.
class Lists : public ToolkitWorld
{
protected:
    // Copies the first count elements straight from the buffer. With a count of 0 the loop never
    // touches the buffer, so a list that has none yields an empty vector instead of a null access.
    static std::vector<int32_t> Items(IntList* list)
    {
        std::vector<int32_t> items;
        for (int32_t i = 0; i < list->count; ++i)
            items.push_back((*list->buffer)[i]);
        return items;
    }
    // Element i holds the value i, so a shifted or lost element shows up as a value that no longer
    // matches its index. Filled(0) never calls Add and therefore returns a list without a buffer.
    static rt::Ref<IntList> Filled(int32_t n)
    {
        rt::Ref<IntList> list = IntList::Make();
        for (int32_t i = 0; i < n; ++i)
            list->Add(i);
        return list;
    }
};

TEST_F(Lists, GrowsFrom32ByDoublingAndKeepsEveryElement)
{
    rt::Ref<IntList> list = IntList::Make();
    EXPECT_FALSE(list->buffer) << "nothing is allocated before the first growth";
    struct Step
    {
        int32_t adds;     // count after the adds
        int32_t capacity; // capacity then
    };
    // The steps share one list, so adds is a running total. The pairs 32/33 and 64/65 sit on both
    // sides of a growth: the add that fills the buffer must not grow it, the next one must.
    for (Step s : {Step{1, 32}, Step{32, 32}, Step{33, 64}, Step{64, 64}, Step{65, 128}})
    {
        while (list->count < s.adds)
            list->Add(list->count);
        EXPECT_EQ(list->Capacity(), s.capacity) << s.adds;
    }
    // By now the elements have been carried over two reallocations, 32 to 64 and 64 to 128, so a
    // copy that dropped or reordered anything fails here.
    for (int32_t i = 0; i < list->count; ++i)
        ASSERT_EQ((*list->buffer)[i], i);
}

TEST_F(Lists, AppendingSlotsGrowsAsThatManyAddsWould)
{
    struct Step
    {
        int32_t start, n;     // items before, slots asked for
        int32_t count, capacity;
    };
    // For 20 + 100 the list starts with capacity 32 and needs 120 slots, so doubling runs 32, 64,
    // 128 within one call.
    const Step steps[] = {
        {0, 0, 0, 0},      // nothing asked: no buffer
        {0, 1, 1, 32},     // the first growth
        {10, 22, 32, 32},  // exactly full
        {32, 1, 33, 64},   // one past
        {20, 100, 120, 128}, // several doublings at once
        {5, -3, 5, 32},    // a negative count adds nothing
    };
    for (const Step& s : steps)
    {
        rt::Ref<IntList> list = Filled(s.start);
        // The returned pointer addresses the first new slot and the caller fills the slots. For a
        // request of 0 or -3 the write loop does not run, so the pointer is never dereferenced in
        // those cases.
        int32_t* slots = list->AppendSlots(s.n);
        for (int32_t i = 0; i < s.n; ++i)
            slots[i] = 1000 + i;
        EXPECT_EQ(list->count, s.count) << s.start << " + " << s.n;
        EXPECT_EQ(list->Capacity(), s.capacity) << s.start << " + " << s.n;
        // Old elements must survive the growth and the new slots must follow them directly. For 20
        // + 100, index 19 still holds 19, index 20 holds 1000 and index 119 holds 1099.
        for (int32_t i = 0; i < list->count; ++i)
            ASSERT_EQ((*list->buffer)[i], i < s.start ? i : 1000 + i - s.start) << s.start << " + " << s.n;
    }
}

TEST_F(Lists, InsertAndRemovalShiftNeighboursAndResetVacatedSlots)
{
    struct Case
    {
        const char* name;
        int32_t size; // elements 0..size-1 first
        // A plain function pointer is enough because the lambdas capture nothing; whatever they
        // need comes in through the list argument.
        void (*act)(IntList*);
        // Left empty for the case that starts with 32 elements, which is probed at a few indices
        // instead of compared whole.
        std::vector<int32_t> items;
        int32_t capacity;
    };
    const Case cases[] = {
        {"insert at count appends", 3, [](IntList* l) { l->Insert(3, 9); }, {0, 1, 2, 9}, 32},
        {"insert at -1 appends", 3, [](IntList* l) { l->Insert(-1, 9); }, {0, 1, 2, 9}, 32},
        {"insert beyond count appends", 3, [](IntList* l) { l->Insert(7, 9); }, {0, 1, 2, 9}, 32},
        {"insert in the middle shifts up", 3, [](IntList* l) { l->Insert(1, 9); }, {0, 9, 1, 2}, 32},
        {"insert at 0 on a full list grows first", 32, [](IntList* l) { l->Insert(0, 9); }, {}, 64},
        {"remove at count does nothing", 3, [](IntList* l) { l->RemoveAt(3); }, {0, 1, 2}, 32},
        {"remove at -1 does nothing", 3, [](IntList* l) { l->RemoveAt(-1); }, {0, 1, 2}, 32},
        {"remove at 0 shifts down", 3, [](IntList* l) { l->RemoveAt(0); }, {1, 2}, 32},
        {"pop takes the last", 3, [](IntList* l) { EXPECT_EQ(l->Pop(), 2); }, {0, 1}, 32},
        {"remove takes the first equal", 3,
         [](IntList* l) {
             // The list becomes 0, 1, 2, 1, so two elements match. Taking the first leaves 0, 2,
             // 1; taking the last would leave 0, 1, 2. The count ends at 3 again, so the vacated
             // slot check below does not apply to this case.
             l->Add(1);
             EXPECT_TRUE(l->Remove(1));
         },
         {0, 2, 1}, 32},
        {"remove of a missing item", 3, [](IntList* l) { EXPECT_FALSE(l->Remove(7)); }, {0, 1, 2}, 32},
    };
    for (const Case& c : cases)
    {
        rt::Ref<IntList> list = Filled(c.size);
        c.act(list.get());
        // Capacity 64 singles out the insert into a full list. The new 9 stands at index 0 and the
        // old last element, 31, has moved from index 31 to 32. A new case with this capacity would
        // land in this branch too.
        if (c.capacity == 64)
        {
            EXPECT_EQ(list->count, 33) << c.name;
            EXPECT_EQ((*list->buffer)[0], 9) << c.name;
            EXPECT_EQ((*list->buffer)[32], 31) << c.name;
        }
        else
        {
            EXPECT_EQ(Items(list.get()), c.items) << c.name;
        }
        EXPECT_EQ(list->Capacity(), c.capacity) << c.name;
        // GetAt accepts index count here because it checks against the buffer length. After
        // removing index 0 from 0, 1, 2 the list is 1, 2, and slot 2 must read 0 rather than a
        // stale 2.
        if (list->count < c.size)
            EXPECT_EQ(list->GetAt(list->count), 0) << c.name << ": the vacated top slot is reset";
    }
    // This list has never grown, so Pop has to cope with a missing buffer as well as a count of 0.
    EXPECT_EQ(IntList::Make()->Pop(), 0) << "an empty list pops the default value";
}

TEST_F(Lists, ClearKeepsContentsWhileReleaseDropsTheBuffer)
{
    rt::Ref<IntList> list = Filled(3);
    list->Clear();
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->GetAt(0), 0);
    // Index 2 is the telling one: index 0 held 0 from the start, so reading 0 there would not
    // distinguish kept contents from reset ones.
    EXPECT_EQ(list->GetAt(2), 2) << "clearing keeps the old elements";
    // Slot 5 lies beyond the count of 0 but inside the capacity of 32, which is what the range
    // check looks at.
    list->SetAt(5, 55);
    EXPECT_EQ(list->count, 0) << "writing a slot beyond the count does not count it";
    EXPECT_EQ(list->GetAt(5), 55);
    // The buffer has 32 slots, so 32 is the first index outside it.
    EXPECT_EQ(RaisedBy([&] { list->GetAt(32); }).type, "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedBy([&] { list->SetAt(-1, 1); }).type, "System.IndexOutOfRangeException");
    // Without a buffer, indexed access raises a null reference error instead of an index error,
    // while the searches below simply report that nothing was found.
    list->ReleaseBuffer();
    EXPECT_FALSE(list->buffer);
    EXPECT_EQ(RaisedBy([&] { list->GetAt(0); }).type, "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { list->SetAt(0, 1); }).type, "System.NullReferenceException");
    EXPECT_FALSE(list->Contains(0));
    EXPECT_EQ(list->IndexOf(0), -1);
    EXPECT_FALSE(list->Remove(0));
}

TEST_F(Lists, ToArrayHandsOutTheTrimmedBufferItself)
{
    // Forty adds leave a capacity of 64, so ToArray has to trim the buffer to 40 before handing it
    // out.
    rt::Ref<IntList> list = Filled(40);
    rt::Ref<rt::Array<int32_t>> array = list->ToArray();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->Length(), 40);
    EXPECT_EQ(array.get(), list->buffer.get()) << "not a copy";
    EXPECT_EQ((*array)[39], 39);
    EXPECT_EQ(list->ToArray().get(), array.get()) << "an exact buffer is kept as it is";
    // The trimmed buffer is full at 40, so this add grows it. Growth doubles the present length,
    // giving 80 and not the 64 that the usual steps from 32 would reach.
    list->Add(40);
    EXPECT_EQ(list->Capacity(), 80);

    rt::Ref<IntList> empty = Filled(3);
    empty->Clear();
    // The call also drops the list's buffer, although it still had 32 slots. The next add
    // therefore starts over with the first growth to 32.
    EXPECT_FALSE(empty->ToArray()) << "an empty list gives null, not an empty array";
    EXPECT_FALSE(empty->buffer);
    empty->Add(1);
    EXPECT_EQ(empty->Capacity(), 32);
}

TEST_F(Lists, ValueEqualityIsExactAndTreatsNaNAsEqual)
{
    rt::Ref<FastList<float>> floats = FastList<float>::Make();
    for (float f : {1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f})
        floats->Add(f);
    // A plain == is false for NaN on both sides and would never find index 1.
    EXPECT_EQ(floats->IndexOf(std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_EQ(floats->IndexOf(2.0f), 2);
    // 1.0000001f is the next float above 1, so even the smallest possible difference must count as
    // unequal.
    EXPECT_FALSE(floats->Contains(1.0000001f));

    rt::Ref<FastList<Vector2>> points = FastList<Vector2>::Make();
    points->Add(Vector2(1.0f, 2.0f));
    EXPECT_TRUE(points->Contains(Vector2(1.0f, 2.0f)));
    EXPECT_FALSE(points->Contains(Vector2(1.0f, 2.00001f))) << "no approximate vector equality";

    rt::Ref<FastList<rt::Ref<rt::String>>> texts = FastList<rt::Ref<rt::String>>::Make();
    texts->Add(S("a"));
    texts->Add(S("b"));
    EXPECT_EQ(texts->IndexOf(S("b")), 1) << "strings compare by text";
    // The search value is a null reference and the list holds two real strings, so the comparison
    // must handle null on one side.
    EXPECT_FALSE(texts->Remove(rt::Ref<rt::String>())) << "a null search is answered, not raised";
}

// Compares x alone and ignores y, so elements with equal keys give 0 and their y values reveal
// whether the sort kept their order.
int32_t ByKey(Vector2 left, Vector2 right)
{
    return left.x > right.x ? 1 : left.x < right.x ? -1 : 0;
}

TEST_F(Lists, SortIsStableAndChecksTheComparison)
{
    using Pairs = FastList<Vector2>;
    struct Case
    {
        std::vector<Vector2> input; // x the key, y the original position
        std::vector<float> order;   // the y values after sorting
    };
    // In the first row the keys 3, 1, 3, 2 sort to 1, 2, 3, 3. The two 3s came from positions 0
    // and 2 and must stay in that order, which gives 1, 3, 0, 2.
    const Case cases[] = {
        {{{3, 0}, {1, 1}, {3, 2}, {2, 3}}, {1, 3, 0, 2}},
        {{{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}}, {4, 3, 2, 1, 0}},
        {{{1, 0}, {1, 1}, {1, 2}}, {0, 1, 2}},
        {{{2, 0}, {1, 1}}, {1, 0}},
        {{{7, 0}}, {0}},
        {{}, {}},
    };
    rt::Ref<Pairs::ItemComparison> byKey = rt::MakeDelegate<int32_t(Vector2, Vector2)>(&ByKey);
    for (const Case& c : cases)
    {
        rt::Ref<Pairs> list = Pairs::Make();
        for (Vector2 v : c.input)
            list->Add(v);
        list->Sort(byKey.get());
        std::vector<float> order;
        for (int32_t i = 0; i < list->count; ++i)
            order.push_back((*list->buffer)[i].y);
        EXPECT_EQ(order, c.order) << c.input.size();
    }

    rt::Ref<Pairs> one = Pairs::Make();
    one->Add(Vector2(1, 0));
    one->Sort(nullptr); // fewer than two elements never call the comparison
    // Key 0 after key 1 is out of order on purpose: a sort that moved elements before noticing the
    // null comparison would put y = 1 in slot 0.
    one->Add(Vector2(0, 1));
    EXPECT_EQ(RaisedBy([&] { one->Sort(nullptr); }).type, "System.NullReferenceException");
    EXPECT_EQ((*one->buffer)[0].y, 0.0f) << "nothing moves before the error";
}

TEST_F(Lists, EnumeratorReadsTheCountAnewAndCannotReset)
{
    rt::Ref<IntList> list = Filled(2);
    rt::Ref<IntList::Enumerator> e = list->GetEnumerator();
    std::vector<int32_t> seen;
    while (e->MoveNext())
    {
        seen.push_back(e->Current());
        // The add happens while the loop is running. The list had two elements when the enumerator
        // was made, and 7 is seen because MoveNext compares with the current count, now 3.
        if (seen.size() == 1)
            list->Add(7);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 7}));
    EXPECT_FALSE(e->MoveNext()) << "a finished enumerator stays finished";

    EXPECT_FALSE(IntList::Make()->GetEnumerator()->MoveNext());
    // Both elements are still unread when Dispose is called, so a false from MoveNext comes from
    // the disposal and not from reaching the end.
    rt::Ref<IntList::Enumerator> disposed = Filled(2)->GetEnumerator();
    disposed->Dispose();
    EXPECT_FALSE(disposed->MoveNext());
    const Raised reset = RaisedBy([&] { list->GetEnumerator()->Reset(); });
    // Raised is compared whole, so the message text must match as well as the exception type.
    EXPECT_EQ(reset, (Raised{"System.NotSupportedException", UIToolkitTexts::kListResetRefused}));
}
} // namespace
} // namespace toolkit_test
