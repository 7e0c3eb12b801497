// Card faces and hand cards: the atlas of the card-face style, sprite names with the flagged
// prefix, suits, the second face's part, the entry spin decided at start, the selection mark, and
// the click and drag events a hand card raises for the table controller.
#include "Game/Screens/Table/CardView.h"
#include "Game/Table/HandCardView.h"
#include "Game/Tween/HashTween.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIDragDrop.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

#include <cmath>

namespace table_widgets_test
{
namespace
{
namespace C = ContentNames;

// Builds card faces and hand cards out of bare sprites, calls their methods directly and reads the
// result back from the sprites, transforms and raised events. Face and Hand make the two kinds of
// view with the same two child sprites, so a test can show one code on both and compare where they
// differ. Card style is a global and events and tweens are shared, so order matters: the style is
// set before a card is shown, and handlers are added before the action that raises them. Frames
// are run where a test depends on a script's start, a removal or a tween.
class Cards : public TableWidgetWorld
{
protected:
    void TearDown() override
    {
        // The tween registry is reached through a static call and is not part of the fixture, so
        // entry spins are dropped first, while the world they run in is still up.
        HashTween::Registry()->Clear();
        TableWidgetWorld::TearDown();
    }
    // A card face with both face objects.
    rt::Ref<CardView> Face(const GO& parent = nullptr)
    {
        GO go = MakeChild("Card", parent ? parent : m_Root); // cards lie on a screen's panel
        rt::Ref<CardView> view = AddScript<CardView>(go);
        view->faceObject = SpriteChild("Face", go);
        view->secondFaceObject = SpriteChild("SecondFace", go);
        // No frame has run yet, so the script has not started. Callers use this gap to set the
        // scale or the entry effect ahead of the start.
        return view;
    }
    // The parent has no default here, unlike in Face, because the drag test depends on which group
    // holds the card.
    rt::Ref<HandCardView> Hand(const GO& parent)
    {
        GO go = MakeChild("HandCard", parent);
        rt::Ref<HandCardView> view = AddScript<HandCardView>(go);
        view->faceObject = SpriteChild("Face", go);
        view->secondFaceObject = SpriteChild("SecondFace", go);
        return view;
    }
    // A name that was not set reads as "<null>" and an empty one as "". The tests below rely on
    // telling the two apart.
    static std::string Name(const GO& go)
    {
        return U(SpriteOf(go)->GetSpriteName());
    }
};

// Styles 0, 2 and -1 all end at the first atlas: the style picks the second one when it equals 1
// and does not serve as an index.
TEST_F(Cards, OnlyStyleOneTakesTheSecondAtlasForBothViews)
{
    const struct
    {
        int32_t style;
        int atlas;
    } cases[] = {{0, 0}, {2, 0}, {-1, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        GameGlobals::CardFaceStyle = c.style;
        rt::Ref<CardView> face = Face();
        face->ShowCard(0x05);
        rt::Ref<HandCardView> hand = Hand(MakeObject("Group"));
        hand->ShowCard(0x05);
        for (const GO& go : {face->faceObject, face->secondFaceObject, hand->faceObject, hand->secondFaceObject})
            EXPECT_EQ(SpriteOf(go)->GetAtlas().get(), atlases[c.atlas].get()) << U(go->get_name());
    }
}

TEST_F(Cards, TheSecondFaceFollowsTheAtlasOnlyWhenActiveAndTheNameOnlyOnACardFace)
{
    rt::Ref<CardView> face = Face();
    rt::Ref<HandCardView> hand = Hand(MakeObject("Group"));
    // This first show runs while both second faces are active and gives them the first atlas, so
    // the checks below can tell a kept atlas from one that was not set.
    face->ShowCard(0x01);
    hand->ShowCard(0x01);
    face->secondFaceObject->SetActive(false);
    hand->secondFaceObject->SetActive(false);
    GameGlobals::CardFaceStyle = 1;
    // 0x23 is suit 2, value 3. Suit 2 begins at index 10, so the index is 10 + 3 - 1 = 12 and the
    // sprite card_12.
    face->ShowCard(0x23);
    hand->ShowCard(0x23);

    EXPECT_EQ(SpriteOf(face->faceObject)->GetAtlas().get(), atlases[1].get());
    EXPECT_EQ(SpriteOf(face->secondFaceObject)->GetAtlas().get(), atlases[0].get()) << "inactive: atlas kept";
    EXPECT_EQ(Name(face->secondFaceObject), "card_12") << "a card face names its second face too";
    EXPECT_EQ(SpriteOf(hand->secondFaceObject)->GetAtlas().get(), atlases[0].get());
    EXPECT_EQ(Name(hand->faceObject), "card_12");
    EXPECT_EQ(U(SpriteOf(hand->secondFaceObject)->GetSpriteName()), "<null>") << "a hand card never names it";
}

// The high four bits of a code are the suit, the low four the value counted from 1. Suits 0 and 1
// give index value - 1, suit 1 with the flagged prefix; suit 2 adds 10. So 0x1A is suit 1, value
// 10, index 9 and flag_card_9, while 0x2D is suit 2, value 13, index 10 + 12 = 22 and card_22.
TEST_F(Cards, CodesGiveSpriteSuitIndexAndDescription)
{
    const struct
    {
        int32_t code;
        const char* sprite;
        int32_t suit, index;
    } cases[] = {
        {0x01, "card_0", 0, 0},       {0x11, "flag_card_0", 1, 0}, {0x1A, "flag_card_9", 1, 9},
        {0x21, "card_10", 2, 10},     {0x2D, "card_22", 2, 22},    {0x0A, "card_9", 0, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        rt::Ref<CardView> face = Face();
        face->ShowCard(c.code);
        rt::Ref<HandCardView> hand = Hand(MakeObject("Group"));
        hand->ShowCard(c.code);
        EXPECT_EQ(Name(face->faceObject), c.sprite);
        EXPECT_EQ(Name(hand->faceObject), c.sprite);
        EXPECT_EQ(face->suit, c.suit);
        EXPECT_EQ(hand->GetSuit(), c.suit);
        EXPECT_EQ(face->valueIndex, c.index);
        EXPECT_EQ(hand->GetValueIndex(), c.index);
        EXPECT_EQ(face->GetCode(), c.code);
        // The code is printed in decimal: 0x1A gives "code 26, index 9, suit 1, sprite
        // flag_card_9".
        const std::string described = "code " + std::to_string(c.code) + ", index " + std::to_string(c.index) +
                                      ", suit " + std::to_string(c.suit) + ", sprite " + c.sprite;
        EXPECT_EQ(U(face->description), described);
        EXPECT_EQ(U(hand->description), described);
    }
    EXPECT_EQ(Logged(C::kNoCardSpriteLine), 0);
}

TEST_F(Cards, ACodeOutsideEveryTableShowsTheEmptySpriteAndIsLogged)
{
    rt::Ref<CardView> face = Face();
    // A valid card goes first, so the empty names below show that the old sprite was cleared and
    // not merely that none was set.
    face->ShowCard(0x05);
    face->ShowCard(0x4F);
    EXPECT_EQ(Name(face->faceObject), "");
    EXPECT_EQ(Name(face->secondFaceObject), "");
    // 0x4F is 79 in decimal, the form in which the code follows the log text.
    EXPECT_EQ(Logged(std::string(C::kNoCardSpriteLine) + "79"), 1);
    face->ShowCard(0x00);
    EXPECT_EQ(Logged(C::kNoCardSpriteLine), 1) << "the empty card is not a fault";
}

// ShowCard and SetDepth handle the face first and the second face after it, and the exception does
// not undo the first half. Swapping that order would break the checks on the face.
TEST_F(Cards, AMissingFaceObjectStopsTheShowAfterTheEarlierSteps)
{
    rt::Ref<CardView> face = Face();
    face->secondFaceObject = nullptr;
    EXPECT_EQ(RaisedBy([&] { face->ShowCard(0x23); }).type, "System.NullReferenceException");
    EXPECT_EQ(Name(face->faceObject), "card_12") << "the face was drawn before the second face was needed";
    EXPECT_EQ(RaisedBy([&] { face->SetDepth(4); }).type, "System.NullReferenceException");
    EXPECT_EQ(SpriteOf(face->faceObject)->GetDepth(), 4);

    rt::Ref<HandCardView> hand = Hand(MakeObject("Group"));
    hand->faceObject = nullptr;
    EXPECT_EQ(RaisedBy([&] { hand->ShowCard(0x23); }).type, "System.NullReferenceException");
}

TEST_F(Cards, DepthGoesToBothFacesOfACardButOnlyTheFaceOfAHandCard)
{
    rt::Ref<CardView> face = Face();
    face->SetDepth(7);
    EXPECT_EQ(face->GetDepth(), 7);
    EXPECT_EQ(SpriteOf(face->faceObject)->GetDepth(), 7);
    EXPECT_EQ(SpriteOf(face->secondFaceObject)->GetDepth(), 7);
    rt::Ref<HandCardView> hand = Hand(MakeObject("Group"));
    // A value of its own: if SetDepth on the hand card reached the second face, this would read 9
    // instead of 2.
    SpriteOf(hand->secondFaceObject)->SetDepth(2);
    hand->SetDepth(9);
    EXPECT_EQ(SpriteOf(hand->faceObject)->GetDepth(), 9);
    EXPECT_EQ(SpriteOf(hand->secondFaceObject)->GetDepth(), 2);
}

// The mode is looked at when the script starts, so mode 1 set one frame later does nothing. Mode 2
// leaves the card as still as mode 0 does.
TEST_F(Cards, TheEntrySpinIsDecidedWhenTheCardStarts)
{
    const struct
    {
        const char* what;
        int32_t mode;
        bool setBeforeStart;
        bool spins;
    } cases[] = {
        {"mode 1 before start", 1, true, true},
        {"mode 1 after start", 1, false, false},
        {"mode 2 before start", 2, true, false},
        {"mode 0", 0, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<CardView> face = Face();
        rt::Ref<OlvexEngine::Transform> t = face->get_transform();
        // A quarter-size card makes the effect visible: with the spin x and y go from 0.25 to 1,
        // without it they stay at 0.25.
        t->set_localScale(OlvexEngine::Vector3(0.25f, 0.25f, 1.0f));
        if (c.setBeforeStart)
            face->SetEntryEffect(c.mode);
        // The script starts in this frame. The two guarded calls around it put the mode on one
        // side of the start or the other.
        Frame();
        if (!c.setBeforeStart)
            face->SetEntryEffect(c.mode);
        Frames(16); // half a second in
        const float halfScale = t->get_localScale().x;
        // Three more seconds on top of the first half, by which time the spin has to be at rest.
        Frames(3 * 32);
        const OlvexEngine::Vector3 scale = t->get_localScale();
        const float z = t->get_localEulerAngles().z;
        if (c.spins)
        {
            EXPECT_GT(halfScale, 0.25f);
            EXPECT_LT(halfScale, 1.0f) << "still growing at half a second";
            EXPECT_NEAR(scale.x, 1.0f, 1e-4f);
            EXPECT_NEAR(scale.y, 1.0f, 1e-4f);
            EXPECT_NEAR(scale.z, 1.0f, 1e-4f) << "z is not the effect's";
            // 810 = 2 * 360 + 90. Adding 360 before the remainder also brings an angle reported as
            // -270 to 90.
            EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), 90.0f, 0.05f) << "810 degrees end at 90";
        }
        else
        {
            EXPECT_EQ(scale.x, 0.25f);
            EXPECT_NEAR(z, 0.0f, 1e-4f);
        }
        // The card goes before the next case, which needs a fresh one because the start that
        // decides the spin is already behind this one.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(face->get_gameObject().get()));
    }
}

TEST_F(Cards, TheSelectionMarkSitsOneAboveTheDepthItHadWhenShown)
{
    rt::Ref<HandCardView> hand = Hand(MakeObject("Group"));
    hand->SetDepth(5);
    // The mark takes its depth here, 5 + 1 = 6, and does not follow the card afterwards, so the
    // card's depth has to be set before the mark is shown.
    hand->ShowSelectionMarker();
    GO mark = Child(hand->get_gameObject(), C::kSelectionMarkName);
    ASSERT_TRUE(mark);
    EXPECT_EQ(SpriteOf(mark)->GetDepth(), 6);
    hand->SetDepth(9);
    EXPECT_EQ(SpriteOf(mark)->GetDepth(), 6) << "a later depth does not move the mark";

    hand->HideSelectionMarker();
    // The removal is given a frame to take effect before the child is looked up.
    Frame();
    EXPECT_FALSE(Child(hand->get_gameObject(), C::kSelectionMarkName));
    EXPECT_TRUE(screens_test::Alive(hand->faceObject)) << "only the mark goes";
    hand->HideSelectionMarker(); // none left: only the unload
    Frame();
    EXPECT_TRUE(screens_test::Alive(hand->get_gameObject()));
}

TEST_F(Cards, AClickRaisesTheCardsObject)
{
    std::vector<rt::Object*> clicked;
    GameEvents::AddTableObject(rt::MakeDelegate<void(TableSceneObject)>(
        [&](TableSceneObject o) { clicked.push_back(o.get()); }));
    rt::Ref<HandCardView> hand = Hand(MakeObject("Group"));
    // No frame runs before the check, so the event is raised within this call. It carries the
    // card's game object, not the view component.
    hand->OnClick();
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], hand->get_gameObject().get());
}

// One drag end gives one pair: the group the card left and the group it hangs in afterwards. A
// card that goes home therefore raises (A, A), and one that is taken raises (A, B). The tag alone
// does not let a group keep the card; a drop target does, with or without the tag.
TEST_F(Cards, EveryDragEndRaisesTheGroupsOnceWhateverTookTheCard)
{
    enum Surface
    {
        kNone,
        kPlain,
        kTaggedGroup,
        kTaggedDropGroup,
        kUntaggedDropTarget,
    };
    const struct
    {
        const char* what;
        Surface surface;
        const char* endsIn;
    } cases[] = {
        {"nothing under the pointer", kNone, "A"},
        {"a plain object", kPlain, "A"},
        {"a hand group that takes no drops: the item sends it home", kTaggedGroup, "A"},
        {"a hand group that takes drops", kTaggedDropGroup, "B"},
        {"an untagged drop target: the item alone re-parents", kUntaggedDropTarget, "B"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> pairs;
        auto name = [](const TableSceneObject& o) {
            // A null object, or one that is not a game object, gets the name "null", so a wrong
            // event shows up as a readable mismatch and not as a crash.
            auto* go = rt::As<OlvexEngine::GameObject>(o.get());
            return go != nullptr ? U(go->get_name()) : std::string("null");
        };
        // The previous case's handler refers to that case's pairs vector, which no longer exists,
        // so it has to be removed before another drag raises the event.
        GameEvents::ClearAll();
        GameEvents::AddTableObjectPair(rt::MakeDelegate<void(TableSceneObject, TableSceneObject)>(
            [&](TableSceneObject from, TableSceneObject to) { pairs.emplace_back(name(from), name(to)); }));
        GO a = MakeChild("A", m_Root);
        GO b = MakeChild("B", m_Root);
        rt::Ref<HandCardView> card = Hand(a);
        Frame();
        // Stays null for the first case, a drag that ends over nothing.
        GO surface;
        if (c.surface == kPlain)
            surface = MakeChild("Plain", m_Root);
        if (c.surface == kTaggedGroup || c.surface == kTaggedDropGroup)
        {
            // The surface is group B itself. The tag marks it as a hand group, and the drop target
            // added below is what makes the difference between ending in A and in B.
            surface = b;
            surface->set_tag(S(C::kHandColumnTag));
        }
        if (c.surface == kTaggedDropGroup)
            AddScript<UIDropTarget>(b);
        if (c.surface == kUntaggedDropTarget)
        {
            surface = MakeChild("Target", m_Root);
            // dropParent points at B, so the card lands in B and not under Target.
            AddScript<UIDropTarget>(surface)->dropParent = b->get_transform();
        }
        Frame();
        card->BeginDragging();
        // The old parent is noted as the drag begins, because the card may hang elsewhere by the
        // end and the event still has to name A first.
        EXPECT_EQ(card->dragStartParent.get(), a.get());
        card->EndDragging(surface);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].first, "A");
        EXPECT_EQ(pairs[0].second, c.endsIn);
        // The real parent is checked as well, so an event naming a group that does not hold the
        // card would fail.
        EXPECT_EQ(U(card->get_transform()->get_parent()->get_name()), c.endsIn);
        // The null test covers the case without a surface. Removing the groups lets the next case
        // build its own A and B.
        for (const GO& go : {a, b, surface})
            if (go)
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()));
    }
}

TEST_F(Cards, AHandCardRemembersWhereItRestedWhenItStarted)
{
    GO group = MakeObject("Group");
    rt::Ref<HandCardView> hand = Hand(group);
    // Placed before the first frame, since the home position is taken from the transform when the
    // script starts.
    hand->get_transform()->set_localPosition(OlvexEngine::Vector3(35.0f, -12.0f, 0.0f));
    Frame();
    EXPECT_EQ(hand->GetHomePosition().x, 35.0f);
    EXPECT_EQ(hand->GetHomePosition().y, -12.0f);
    // An explicit home position replaces the one taken at the start.
    hand->SetHomePosition(OlvexEngine::Vector3(70.0f, 0.0f, 0.0f));
    EXPECT_EQ(hand->GetHomePosition().x, 70.0f);
}
} // namespace
} // namespace table_widgets_test
