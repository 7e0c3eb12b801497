// The kit's growable list: growth, removal that shifts and clears, and reads checked against the
// buffer rather than the count.
#include "Game/UIToolkit/FastList.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <vector>

namespace toolkit_test
{
namespace
{
class Lists : public ToolkitWorld
{
protected:
    // The loop stops at Count because GetAt also answers for slots past it, so reading further
    // would mix stale or cleared slots with real items.
    static std::vector<int32_t> Items(FastList<int32_t>* list)
    {
        std::vector<int32_t> items;
        for (int32_t i = 0; i < list->Count(); ++i)
            items.push_back(list->GetAt(i));
        return items;
    }
};

TEST_F(Lists, RemovalShiftsLaterItemsAndIgnoresIndicesOutsideTheCount)
{
    rt::Ref<FastList<int32_t>> list = FastList<int32_t>::Make();
    for (int32_t i = 0; i < 40; ++i) // past the first buffer
        list->Add(i);
    EXPECT_EQ(list->Count(), 40);
    struct Case
    {
        int32_t index;
        int32_t countAfter;
        int32_t firstAfter;
    };
    // The list starts as 0 to 39. Removing index 0 leaves 39 items that begin at 1; -1 and 39 now
    // lie outside the valid 0 to 38 and change nothing; 38 drops the last item, so 1 to 38 remain.
    for (Case c : {Case{0, 39, 1}, Case{-1, 39, 1}, Case{39, 39, 1}, Case{38, 38, 1}})
    {
        list->RemoveAt(c.index);
        EXPECT_EQ(list->Count(), c.countAfter) << c.index;
        EXPECT_EQ(list->GetAt(0), c.firstAfter) << c.index;
    }
    EXPECT_EQ(list->GetAt(list->Count()), 0) << "the vacated slot is cleared";
    // Inserting moves the later items up by one: 1, 2, 3 becomes 1, 100, 2, 3.
    list->Insert(1, 100);
    EXPECT_EQ(Items(list.get())[1], 100);
    EXPECT_EQ(Items(list.get())[2], 2);

    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->GetAt(0), 1) << "clearing keeps the buffer's contents";
    const Raised beyond = RaisedBy([&] { list->GetAt(list->buffer->Length()); });
    EXPECT_EQ(beyond.type, "System.IndexOutOfRangeException");
    const Raised empty = RaisedBy([] { FastList<int32_t>::Make()->GetAt(0); });
    EXPECT_EQ(empty.type, "System.IndexOutOfRangeException");
}
} // namespace
} // namespace toolkit_test
