// A finger carrying a card from one grid to another through the headless client's touch road: two
// grids side by side, each a drop target over a grey backing, and a red card in the left one. The
// finger presses the card, drags it across and lets go over the right grid; the card is lifted
// onto the drop surface, dropped into the right grid and laid out there. The frames before and
// after show it moved (the one after is compared with a reference image of the project).
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIDragDrop.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Classes/ClientInput/ClientInputSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color32;
using OlvexEngine::Vector3;

const Color32 kCard(230, 20, 20, 255);
const Color32 kLeftBacking(90, 90, 90, 255);
const Color32 kRightBacking(60, 60, 140, 255);

class CardDrag : public RenderedClientWorld
{
protected:
    void SetUp() override
    {
        RenderedClientWorld::SetUp();
        UICamera::ResetState();
        UIDropSurface::activeSurface = nullptr;
        rt::Ref<OlvexEngine::Camera> eye = MakeScreenCamera("eye");
        eye->set_backgroundColor(OlvexEngine::Color(0, 0, 0, 1));
        rt::Ref<UICamera> ui = AddScript<UICamera>(eye->get_gameObject());
        ui->touchDragDistance = 4.0f; // a card moves after a short drag
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);
        m_Material = MaterialFor(kUIDefaultShaderName);
        m_Left = Grid(root, "left", -16.0f, kLeftBacking);
        m_Right = Grid(root, "right", 16.0f, kRightBacking);
        GO surface = MakeChild("surface", root);
        AddScript<UIDropSurface>(surface);

        rt::Ref<QuadWidget> card = Quad(m_Left->get_gameObject(), 2, m_Material);
        card->get_gameObject()->set_name(rt::NewStringUtf8("card"));
        card->tint = kCard;
        card->SetSize(16, 16);
        UITools::EnsureWidgetCollider(card->get_gameObject());
        m_Card = AddScript<UIDraggableItem>(card->get_gameObject());
        Loop(2);
    }
    void TearDown() override
    {
        UIDropSurface::activeSurface = nullptr;
        UICamera::ResetState();
        RenderedClientWorld::TearDown();
    }
    // A grid 24 wide and 48 high centred at (x, 0) over a backing of its colour, taking drops.
    rt::Ref<UIGridLayout> Grid(const GO& root, const char* name, float x, Color32 colour)
    {
        rt::Ref<QuadWidget> backing = Quad(root, 0, m_Material);
        GO go = backing->get_gameObject();
        go->set_name(rt::NewStringUtf8(name));
        go->get_transform()->set_localPosition(Vector3(x, 0, 0));
        backing->tint = colour;
        backing->SetSize(24, 48);
        UITools::EnsureWidgetCollider(go);
        AddScript<UIDropTarget>(go);
        rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(go);
        grid->cellSizeX = grid->cellSizeY = 20.0f;
        return grid;
    }
    static bool Shows(const std::vector<uint8_t>& frame, int x, int y, Color32 c)
    {
        const uint8_t* p = PixelOf(frame, x, y);
        return p[0] == c.r && p[1] == c.g && p[2] == c.b;
    }

    rt::Ref<OlvexEngine::Material> m_Material;
    rt::Ref<UIGridLayout> m_Left, m_Right;
    rt::Ref<UIDraggableItem> m_Card;
};

TEST_F(CardDrag, AFingerCarriesTheCardFromOneGridIntoTheOther)
{
    const std::vector<uint8_t> before = CaptureScreen();
    EXPECT_TRUE(Shows(before, 16, 32, kCard)) << "the card in the left grid";
    EXPECT_TRUE(Shows(before, 48, 32, kRightBacking));

    // Down on the card (window y grows downwards), across in steps of 4 pixels, and up.
    const int finger = m_Fingers.Begin(Point{16, 32}, s_Now);
    ASSERT_GE(finger, 0);
    Loop();
    bool carried = false;
    for (int step = 1; step <= 8; ++step)
    {
        m_Fingers.Move(finger, Point{16.0f + 4.0f * float(step), 32}, s_Now);
        Loop();
        carried = carried || m_Card->isCarried;
    }
    EXPECT_TRUE(carried);
    EXPECT_EQ(U(m_Card->get_transform()->get_parent()->get_name()), "surface");
    m_Fingers.End(finger, s_Now);
    Loop(3);

    EXPECT_FALSE(m_Card->isCarried);
    EXPECT_EQ(m_Card->get_transform()->get_parent().get(), m_Right->get_transform().get());
    EXPECT_EQ(m_Left->get_transform()->get_childCount(), 0);
    const std::vector<uint8_t> after = CaptureScreen();
    EXPECT_TRUE(Shows(after, 48, 32, kCard)) << "the card in the right grid";
    EXPECT_TRUE(Shows(after, 16, 32, kLeftBacking)) << "the left grid empty";
    EXPECT_GT(WorstDifference(before, after), 100);
    const int worst =
        DifferenceFromReference(after, OLVEX_TEST_FIXTURES "/UIToolkit/dragged_card.png", "OLVEX_WRITE_CARD_CAPTURE");
    ASSERT_GE(worst, 0) << "the reference image is missing";
    EXPECT_LE(worst, 2) << "the frame differs from the reference image";
}
} // namespace
} // namespace toolkit_test
