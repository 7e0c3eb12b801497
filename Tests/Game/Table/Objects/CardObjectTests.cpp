// Hand card objects: a card item takes its code with index, suit and sprite, and card objects sort
// by value index; anything that is not a card object stops the sort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Net/GameGlobals.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

namespace {

using ObjectTests::GameObject;
using sys::Collections::ArrayList;

// Holds the kind at 333 for each test and builds cards in two forms: the game object that goes
// into a list, and the script on it that holds code, index and suit. A test may change the kind
// freely, as TearDown restores it.
class CardObjectTest : public EngineObjectTest
{
protected:
    void SetUp() override
    {
        EngineObjectTest::SetUp();
        // Showing a card loads the atlas of the card style (there is none here).
        RegisterWebRequestInternalCalls();
        saved_ = GameGlobals::GameKind;
        GameGlobals::GameKind = 333;
    }
    void TearDown() override
    {
        GameGlobals::GameKind = saved_;
        EngineObjectTest::TearDown();
    }
    // Returns the game object and not the script, because the sort works on game objects and looks
    // up their card itself.
    rt::Ref<GameObject> Card(const char* name, int32_t code)
    {
        rt::Ref<GameObject> go = MakeObject(name);
        Item(go)->ShowCard(code);
        return go;
    }
    // A hand card on `go` whose face is a child with an atlas sprite.
    rt::Ref<HandCardView> Item(const rt::Ref<GameObject>& go)
    {
        rt::Ref<HandCardView> item = AddScript<HandCardView>(go);
        item->faceObject = MakeChild("face", go);
        AddScript<UIAtlasSprite>(item->faceObject);
        return item;
    }
    static std::vector<std::string> Names(const rt::Ref<ArrayList>& list)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            names.push_back(rt::StringToUtf8(rt::Cast<GameObject>(list->get_Item(i).get())->get_name().get()));
        return names;
    }
    int32_t saved_ = 0;
};

TEST_F(CardObjectTest, ACardTakesItsCodeWithIndexSuitAndSprite)
{
    struct Case
    {
        int32_t code;
        int32_t index, suit;
        const char* sprite;
    };
    // The high digit is the suit and the low digit counts from 1: 0x15 is suit 1, index 5 - 1 = 4,
    // and suit 1 takes the flagged sprite name. Code 0x00 gives index -1 and an empty sprite name
    // without raising.
    const Case cases[] = {{0x23, 12, 2, "card_12"}, {0x15, 4, 1, "flag_card_4"}, {0x00, -1, 0, ""}};
    for (const Case& c : cases)
    {
        // A new item for each code, so no index, suit or sprite can be left over from the case
        // before.
        rt::Ref<HandCardView> item = Item(MakeObject("card"));
        item->ShowCard(c.code);
        EXPECT_EQ(item->GetCode(), c.code);
        EXPECT_EQ(item->GetValueIndex(), c.index);
        EXPECT_EQ(item->suit, c.suit);
        EXPECT_EQ(rt::StringToUtf8(item->spriteName.get()), c.sprite);
    }
    // Kind 0 has no rule set to give the index, so showing even a valid card raises.
    GameGlobals::GameKind = 0;
    rt::Ref<HandCardView> item = Item(MakeObject("card"));
    EXPECT_EQ(RaisedBy([&] { item->ShowCard(0x23); }).type, "System.NullReferenceException");
}

TEST_F(CardObjectTest, CardObjectsSortByValueIndex)
{
    // The indices go in as 5, 0 and 12 and must come out as 0, 5 and 12.
    rt::Ref<ArrayList> list = rt::New<ArrayList>();
    list->Add(Card("five", 0x06));
    list->Add(Card("one", 0x01));
    list->Add(Card("second three", 0x23));
    CardFace::SortCards(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"one", "five", "second three"}));

    // Flagged cards share their plain card's index; a larger hand comes out ascending.
    rt::Ref<ArrayList> hand = rt::New<ArrayList>();
    // In this order the indices are 22, 9, 2, 10, 2, 9, 21 and 0. Sorting by raw code would
    // differ: 0x13 is larger than 0x0A, yet its index 2 comes before 9.
    const int32_t codes[] = {0x2D, 0x1A, 0x03, 0x21, 0x13, 0x0A, 0x2C, 0x01};
    for (int32_t code : codes)
        hand->Add(Card(std::to_string(code).c_str(), code));
    CardFace::SortCards(hand);
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < hand->get_Count(); ++i)
        indices.push_back(rt::Cast<GameObject>(hand->get_Item(i).get())->GetComponent<HandCardView>()->GetValueIndex());
    // Only indices are compared, so the order of two cards with the same index, such as 0x03 and
    // 0x13, is left open.
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 2, 2, 9, 9, 10, 21, 22}));

    rt::Ref<ArrayList> empty = rt::New<ArrayList>();
    CardFace::SortCards(empty);
    EXPECT_EQ(empty->get_Count(), 0);
}

TEST_F(CardObjectTest, AnythingButACardObjectStopsTheSort)
{
    struct Case
    {
        const char* what;
        rt::Ref<rt::Object> odd;
    };
    const Case cases[] = {
        {"a text", rt::Ref<rt::Object>(rt::NewStringUtf8("card"))},
        {"a game object without a card", rt::Ref<rt::Object>(MakeObject("plain"))},
        {"null", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<ArrayList> list = rt::New<ArrayList>();
        // The odd entry stands between two cards that are out of order (indices 4 and 0), so the
        // sort cannot finish without meeting it.
        list->Add(Card("a", 0x05));
        list->Add(c.odd);
        list->Add(Card("b", 0x01));
        EXPECT_EQ(RaisedBy([&] { CardFace::SortCards(list); }).type, "System.NullReferenceException");
        // The failed sort must not drop or add entries; the order it leaves them in is not
        // checked.
        EXPECT_EQ(list->get_Count(), 3);
    }
}

}  // namespace
