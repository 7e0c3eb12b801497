// Drag and drop: items lifted out of a grid onto the drop surface, moved by the pointer, dropped
// into a target or sent home, the restrictions on when a press becomes a carry, carrying a copy,
// and a surface that goes away mid-drag.
#include "Game/UIToolkit/Interaction/Scrolling/UIDragDrop.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollRelays.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Box.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"
#include "Tests/Game/UIToolkit/Interaction/TriggerTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Transform;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using Strings = std::vector<std::string>;

// Counters at namespace scope because the layout callbacks are lambdas without captures; SetUp
// zeroes them for each test.
int s_HomeLayouts = 0;
int s_OtherLayouts = 0;

// A world with grid "home" holding items a, b and c, an empty grid "other", and a drop surface.
// PressAndDrag and Release send by hand the messages a pointer would cause, with m_Pointer as the
// active pointer, so a test controls the order of events and what lies under the release.
class DragDrop : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        // The active surface is static, so a value from an earlier test is dropped before this
        // test's surface takes the place.
        UIDropSurface::activeSurface = nullptr;
        s_HomeLayouts = s_OtherLayouts = 0;
        // The probes write to one shared list, which would otherwise still hold the messages of
        // the previous test.
        MessageProbe::Heard().clear();
        // Two grids of 20-unit cells, each a drop target, and a surface to carry items on.
        m_Home = Grid("home", Vector3(0, 0, 0));
        m_Home->onLayoutDone = rt::MakeDelegate<void()>([] { ++s_HomeLayouts; });
        m_Other = Grid("other", Vector3(0, -100, 0));
        m_Other->onLayoutDone = rt::MakeDelegate<void()>([] { ++s_OtherLayouts; });
        m_Surface = MakeObject("surface");
        AddScript<UIDropSurface>(m_Surface);
        for (const char* name : {"a", "b", "c"})
            Item(name, m_Home->get_gameObject());
        m_Pointer = rt::New<UICamera::PointerState>();
        UICamera::activePointer = m_Pointer;
        Frames(2);
        // The two frames before this let the scripts start and the first layouts run. Zeroing
        // afterwards means a test counts only layouts it causes itself.
        s_HomeLayouts = s_OtherLayouts = 0;
    }
    void TearDown() override
    {
        UIDropSurface::activeSurface = nullptr;
        InteractionWorld::TearDown();
    }
    rt::Ref<UIGridLayout> Grid(const char* name, Vector3 at)
    {
        GO go = MakeObject(name);
        go->get_transform()->set_localPosition(at);
        // The drop target sits on the same object as the grid, so an item released over the grid
        // or one of its children can be adopted by that grid.
        AddScript<UIDropTarget>(go);
        rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(go);
        grid->cellSizeX = grid->cellSizeY = 20.0f;
        // Sorting by name makes the cells predictable: with 20-unit cells a lands at x = 0 and b
        // at x = 20, whatever order the children were attached in.
        grid->sortMode = UIGridLayout::ByName;
        return grid;
    }
    // The two flags choose the collider type, so a test can build an item with only a 2D box.
    // Items also carry a probe that records messages sent to them.
    rt::Ref<UIDraggableItem> Item(const char* name, const GO& parent, bool box3D = true, bool box2D = false)
    {
        rt::Ref<InteractionWidget> w = Widget(name, parent);
        w->SetSize(16, 16);
        if (box3D)
            w->get_gameObject()->AddComponent<OlvexEngine::BoxCollider>();
        if (box2D)
            w->get_gameObject()->AddComponent<OlvexEngine::BoxCollider2D>();
        AddScript<MessageProbe>(w->get_gameObject());
        return AddScript<UIDraggableItem>(w->get_gameObject());
    }
    rt::Ref<UIDraggableItem> ItemNamed(const char* name)
    {
        // The result is used without a check, so the name has to belong to an existing item.
        return GO(OlvexEngine::GameObject::Find(S(name)))->GetComponent<UIDraggableItem>();
    }
    // Press, start a drag that has travelled `travel`, and move by it.
    void PressAndDrag(const rt::Ref<UIDraggableItem>& item, Vector2 travel)
    {
        // An item obeys only the pointer that pressed it, so the fixture's pointer must be the
        // active one before OnPress.
        UICamera::activePointer = m_Pointer;
        m_Pointer->pressedObject = item->get_gameObject();
        item->OnPress(true);
        // Has to be set before OnDragStart, because that is when the item weighs the direction of
        // travel against its restriction.
        m_Pointer->totalDelta = travel;
        UICamera::SendEvent(m_Pointer->pressedObject, "OnDragStart");
        // The target is read from the pointer again and not from item: when a copy is carried,
        // OnDragStart replaces pressedObject, and this message has to reach the copy.
        UICamera::SendEvent(m_Pointer->pressedObject, "OnDrag", rt::Ref<rt::Object>(rt::BoxValue(travel)));
    }
    // The release over an object (or over nothing).
    void Release(const GO& carried, const GO& over)
    {
        // What the ray hit decides where the item lands, so it is set before OnDragEnd; an empty
        // reference means a drop on nothing.
        UICamera::rayHitObject = over;
        UICamera::SendEvent(carried, "OnDragEnd");
        UICamera::SendEvent(carried, "OnPress", rt::Ref<rt::Object>(rt::BoxValue(false)));
    }
    static std::string ParentName(const rt::Ref<UIDraggableItem>& item)
    {
        return U(item->get_transform()->get_parent()->get_name());
    }

    rt::Ref<UIGridLayout> m_Home, m_Other;
    GO m_Surface;
    rt::Ref<UICamera::PointerState> m_Pointer;
};

TEST_F(DragDrop, AnItemDroppedOnEmptySpaceGoesHomeAndItsGridLaysOutAtTheLiftAndTheDrop)
{
    rt::Ref<UIDraggableItem> b = ItemNamed("b");
    PressAndDrag(b, Vector2(30, 40));
    EXPECT_TRUE(b->isCarried);
    EXPECT_EQ(ParentName(b), "surface") << "carried above the rest";
    EXPECT_FALSE(b->get_gameObject()->GetComponent<OlvexEngine::Collider>()->get_enabled())
        << "the item does not hide what lies under it";
    Frame();
    // The lift only asks for a layout and the grid does it in the next frame, hence the Frame()
    // before this count.
    EXPECT_EQ(s_HomeLayouts, 1) << "the grid closed the gap at the lift";
    // With b gone the children are a and c, so c has moved up to index 1.
    EXPECT_EQ(U(m_Home->get_transform()->GetChild(1)->get_name()), "c");

    Release(b->get_gameObject(), GO());
    EXPECT_FALSE(b->isCarried);
    EXPECT_EQ(ParentName(b), "home");
    EXPECT_TRUE(b->get_gameObject()->GetComponent<OlvexEngine::Collider>()->get_enabled());
    Frame();
    EXPECT_EQ(s_HomeLayouts, 2) << "and again at the drop";
    EXPECT_EQ(s_OtherLayouts, 0);
    const Vector3 p = b->get_transform()->get_localPosition();
    // b is second by name, so its cell is 1 * 20 = 20, not the place 30 units away where it was
    // let go.
    EXPECT_EQ(p.x, 20.0f) << "back in its sorted cell";
    EXPECT_EQ(p.y, 0.0f);
}

// The release hits item z and not the grid, so the drop target has to be found among the parents
// of the object that was hit.
TEST_F(DragDrop, AnItemDroppedOverAChildOfAnotherGridJoinsThatGrid)
{
    rt::Ref<UIDraggableItem> otherItem = Item("z", m_Other->get_gameObject());
    Frame();
    rt::Ref<UIDraggableItem> a = ItemNamed("a");
    PressAndDrag(a, Vector2(0, -90));
    Release(a->get_gameObject(), otherItem->get_gameObject());
    EXPECT_EQ(ParentName(a), "other");
    EXPECT_EQ(a->homeParent.get(), m_Other->get_transform().get());
    EXPECT_EQ(a->parentGrid.get(), m_Other.get());
    // Cleared after the drop, so that layouts caused by adding z are left out and the one below
    // belongs to the drop.
    s_OtherLayouts = 0;
    Frame();
    EXPECT_EQ(s_OtherLayouts, 1);
    // z and the newcomer a make two here, and the three items at home are down to two.
    EXPECT_EQ(m_Other->get_transform()->get_childCount(), 2);
    EXPECT_EQ(m_Home->get_transform()->get_childCount(), 2);
}

// The larger axis of the total travel decides. With VerticalOnly, (10, 40) lifts because 40 is
// more than 10, while (40, 10) does not; HorizontalOnly is the reverse. Free ignores the
// direction, and AfterHold refuses any drag.
TEST_F(DragDrop, TheRestrictionDecidesWhichDragsLift)
{
    struct Case
    {
        const char* what;
        int32_t restriction;
        Vector2 travel;
        bool lifts;
    };
    const Case cases[] = {
        {"vertical only, mostly horizontal", UIDraggableItem::VerticalOnly, {40, 10}, false},
        {"vertical only, mostly vertical", UIDraggableItem::VerticalOnly, {10, 40}, true},
        {"horizontal only, mostly vertical", UIDraggableItem::HorizontalOnly, {10, 40}, false},
        {"horizontal only, mostly horizontal", UIDraggableItem::HorizontalOnly, {40, 10}, true},
        {"after hold: a drag never lifts", UIDraggableItem::AfterHold, {40, 40}, false},
        {"free", UIDraggableItem::Free, {1, 40}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<UIDraggableItem> a = ItemNamed("a");
        a->restriction = c.restriction;
        PressAndDrag(a, c.travel);
        EXPECT_EQ(a->isCarried, c.lifts);
        EXPECT_EQ(ParentName(a), c.lifts ? "surface" : "home");
        // All rows use the same item, so each ends with a drop on nothing that leaves it at home
        // for the next. In rows without a lift, this also shows that a release moves nothing.
        Release(a->get_gameObject(), GO());
        EXPECT_EQ(ParentName(a), "home");
    }
}

TEST_F(DragDrop, AfterHoldLiftsOnceTheHoldDelayPassedWithoutMoving)
{
    rt::Ref<UIDraggableItem> a = ItemNamed("a");
    a->restriction = UIDraggableItem::AfterHold;
    a->holdDelay = 1.0f;
    // Set by hand since PressAndDrag would also start a drag, and here the pointer must stay
    // still.
    m_Pointer->pressedObject = a->get_gameObject();
    a->OnPress(true);
    Frames(31); // 31/32 s
    EXPECT_FALSE(a->isCarried);
    // 33 frames of 1/32 s make 33/32 s, just past the delay of 1 s, where 31 frames fell just
    // short.
    Frames(2);
    EXPECT_TRUE(a->isCarried);
    EXPECT_EQ(ParentName(a), "surface");
}

TEST_F(DragDrop, AnItemWithA2DBoxHasItOffWhileCarried)
{
    rt::Ref<UIDraggableItem> item = Item("d", m_Home->get_gameObject(), false, true);
    Frame();
    // Kept from before the drag, so the checks below look at the same collider while it is carried
    // and after the drop.
    rt::Ref<OlvexEngine::Collider2D> box = item->get_gameObject()->GetComponent<OlvexEngine::Collider2D>();
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(box.get()));
    PressAndDrag(item, Vector2(30, 40));
    ASSERT_TRUE(item->isCarried);
    EXPECT_FALSE(box->get_enabled()) << "the item does not hide what lies under it";
    Release(item->get_gameObject(), GO());
    EXPECT_FALSE(item->isCarried);
    EXPECT_TRUE(box->get_enabled()) << "on again after the drop";
}

TEST_F(DragDrop, ASecondPointerCannotMoveOrDropTheItem)
{
    rt::Ref<UIDraggableItem> a = ItemNamed("a");
    PressAndDrag(a, Vector2(10, 10));
    // Taken after the first drag, as the base for both checks: the second pointer must leave x
    // alone, and the first must still move it.
    const Vector3 at = a->get_transform()->get_localPosition();
    rt::Ref<UICamera::PointerState> second = rt::New<UICamera::PointerState>();
    UICamera::activePointer = second;
    a->OnDrag(Vector2(50, 50));
    // The drag end of a foreign pointer must not drop the item either, or the first pointer would
    // lose it halfway.
    a->OnDragEnd();
    EXPECT_TRUE(a->isCarried);
    EXPECT_EQ(a->get_transform()->get_localPosition().x, at.x);
    UICamera::activePointer = m_Pointer;
    // The pressing pointer is active again, and its delta of 5 moves the item by exactly 5 units.
    a->OnDrag(Vector2(5, 0));
    EXPECT_EQ(a->get_transform()->get_localPosition().x, at.x + 5.0f);
}

TEST_F(DragDrop, ACopyIsCarriedAndDestroyedWhileTheSourceStaysAndIsReleased)
{
    rt::Ref<UIDraggableItem> a = ItemNamed("a");
    a->cloneOnDrag = true;
    // The pointer is over the source as well as pressing it, so the lift has to end both the press
    // and the hover there.
    m_Pointer->currentObject = a->get_gameObject();
    PressAndDrag(a, Vector2(10, 10));
    EXPECT_FALSE(a->isCarried);
    EXPECT_EQ(ParentName(a), "home");
    // The copy is reachable only through the pointer, since the test never gets a reference to it
    // from the item.
    GO copy = m_Pointer->draggedObject;
    ASSERT_TRUE(Alive(copy.get()));
    EXPECT_NE(copy.get(), a->get_gameObject().get());
    EXPECT_EQ(m_Pointer->pressedObject.get(), copy.get()) << "the rest of the drag goes to the copy";
    EXPECT_EQ(U(copy->get_transform()->get_parent()->get_name()), "surface");
    // The first press is missing from the list because PressAndDrag calls OnPress(true) on the
    // item directly instead of sending it as a message.
    EXPECT_EQ(MessageProbe::Heard(), (Strings{"a OnPress(false)", "a OnHover(false)", "a(Clone) OnDrag(10,10)"}))
        << "the source lets go at the lift; the drag reaches the copy";

    // Released over a valid grid on purpose: an ordinary item would join it, whereas the copy must
    // vanish and leave that grid empty.
    Release(copy, m_Other->get_gameObject());
    Frame();
    EXPECT_FALSE(Alive(copy.get())) << "the copy is gone wherever it was dropped";
    EXPECT_EQ(m_Other->get_transform()->get_childCount(), 0);
    EXPECT_EQ(m_Home->get_transform()->get_childCount(), 3);
}

// While carried, the item is a child of the surface and would be destroyed along with it, so it
// has to be moved back to its grid before the surface is gone.
TEST_F(DragDrop, ASurfaceDestroyedMidDragHandsTheItemBackToItsGrid)
{
    rt::Ref<UIDraggableItem> c = ItemNamed("c");
    PressAndDrag(c, Vector2(10, 10));
    ASSERT_EQ(ParentName(c), "surface");
    OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(m_Surface.get()));
    Frame();
    ASSERT_TRUE(Alive(c.get())) << "the carried item did not go down with the surface";
    EXPECT_FALSE(c->isCarried);
    EXPECT_EQ(ParentName(c), "home");
    EXPECT_EQ(UIDropSurface::activeSurface.get(), nullptr);
    Release(c->get_gameObject(), GO()); // the pointer lets go later: nothing more happens
    Frame();
    EXPECT_EQ(ParentName(c), "home");
    // Neither the early return home nor the late release may log anything.
    EXPECT_EQ(m_Log->Lines().size(), 0u);
}

TEST_F(DragDrop, AnItemWhoseHomeWentAwayAndLandsNowhereIsDestroyed)
{
    rt::Ref<UIDraggableItem> a = ItemNamed("a");
    PressAndDrag(a, Vector2(10, 10));
    // The item survives this because it hangs under the surface at the time; what it loses is the
    // parent it would go back to.
    OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(m_Home->get_gameObject().get()));
    Frame();
    // Held separately, because the item is checked again after its own destruction.
    GO item = a->get_gameObject();
    Release(item, GO());
    Frame();
    EXPECT_FALSE(Alive(item.get()));
}

TEST_F(DragDrop, NothingHappensToAnItemThatIsNotInteractableOrToASecondSurface)
{
    rt::Ref<UIDraggableItem> a = ItemNamed("a");
    a->interactable = false;
    PressAndDrag(a, Vector2(30, 30));
    // The press itself is refused, so the drag messages that follow find nothing to carry.
    EXPECT_FALSE(a->isPressed);
    EXPECT_FALSE(a->isCarried);
    EXPECT_EQ(ParentName(a), "home");

    GO spare = MakeObject("spare");
    AddScript<UIDropSurface>(spare);
    // The surface enabled last takes over, even though another one is already active.
    EXPECT_EQ(UIDropSurface::activeSurface.get(), spare->get_transform().get());
    spare->SetActive(false);
    // Switching off the active surface leaves none; the first surface, though still enabled, does
    // not step in by itself.
    EXPECT_EQ(UIDropSurface::activeSurface.get(), nullptr);
    m_Surface->SetActive(false);
    m_Surface->SetActive(true);
    spare->SetActive(true);
    // Off and on again made this surface active, then spare took over. Switching it off now must
    // not clear the entry, which belongs to spare.
    m_Surface->SetActive(false); // not the active one: the active surface stays
    EXPECT_EQ(UIDropSurface::activeSurface.get(), spare->get_transform().get());
}
} // namespace
} // namespace toolkit_test
