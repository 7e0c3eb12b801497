// A finger dragging a list of the toolkit through the headless client's touch road: 50 coloured
// rows laid out by a grid in a clipped vertical scroll view, each row relaying its presses and
// drags to the view. A 300-pixel drag moves the content, the release lets it coast and come to
// rest inside its bounds, and the frames before and after show different rows (the one after is
// compared with a reference image of the project).
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollRelays.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Classes/ClientInput/ClientInputSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color32;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

constexpr int kRows = 50;
constexpr int kRowHeight = 10;
int s_ListRests = 0;

Color32 RowColour(int i)
{
    return Color32(uint8_t(i * 5), uint8_t(255 - i * 5), uint8_t(i % 2 == 0 ? 0 : 255), 255);
}

class ListDrag : public RenderedClientWorld
{
protected:
    void SetUp() override
    {
        RenderedClientWorld::SetUp();
        UICamera::ResetState();
        rt::Ref<OlvexEngine::Camera> eye = MakeScreenCamera("eye");
        eye->set_backgroundColor(OlvexEngine::Color(0, 0, 0, 1));
        AddScript<UICamera>(eye->get_gameObject());
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);

        // A 40 x 40 window in the middle of the screen onto a 30-wide column of 500 units.
        GO view = MakeChild("view", root);
        m_Panel = AddScript<UIPanel>(view);
        m_Panel->SetClippingMode(UIPanel::SoftEdge);
        m_Panel->set_baseClipRegion(Vector4(0, 0, 40, 40));
        m_Area = AddScript<UIScrollArea>(view);
        m_Area->axes = UIScrollArea::Vertical;
        m_Area->onCameToRest = rt::MakeDelegate<void()>([] { ++s_ListRests; });
        GO column = MakeChild("column", view);
        column->get_transform()->set_localPosition(Vector3(0, 15, 0)); // the first row's top on the window's
        rt::Ref<OlvexEngine::Material> material = MaterialFor(kUIDefaultShaderName);
        for (int i = 0; i < kRows; ++i)
        {
            rt::Ref<QuadWidget> row = Quad(column, 1, material);
            row->get_gameObject()->set_name(rt::NewStringUtf8(("row" + std::to_string(100 + i)).c_str()));
            row->tint = RowColour(i);
            row->SetSize(30, kRowHeight);
            UITools::EnsureWidgetCollider(row->get_gameObject());
            AddScript<UIScrollDragRelay>(row->get_gameObject());
        }
        rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(column);
        grid->flow = UIGridLayout::Columns;
        grid->cellSizeY = float(kRowHeight);
        grid->sortMode = UIGridLayout::ByName;
        s_ListRests = 0;
        Loop(2);
    }
    void TearDown() override
    {
        UICamera::ResetState();
        RenderedClientWorld::TearDown();
    }
    float ContentY() const { return m_Area->get_transform()->get_localPosition().y; }
    // The row drawn at world y 0.5 (the screen's row 32) when the view sits at y.
    static int RowAtMiddle(float y)
    {
        for (int i = 0; i < kRows; ++i)
        {
            const float top = y + 15.0f + 5.0f - float(i * kRowHeight);
            if (top - float(kRowHeight) <= 0.5f && 0.5f < top)
                return i;
        }
        return -1;
    }

    rt::Ref<UIPanel> m_Panel;
    rt::Ref<UIScrollArea> m_Area;
};

TEST_F(ListDrag, ADragOf300PixelsScrollsTheListWhichComesToRestInsideItsBounds)
{
    const std::vector<uint8_t> before = CaptureScreen();
    const uint8_t* first = PixelOf(before, 32, 32);
    EXPECT_EQ(RowAtMiddle(ContentY()), 1);
    EXPECT_EQ(first[0], RowColour(1).r);
    EXPECT_EQ(first[1], RowColour(1).g);

    // Down in the window on the second row, then 300 pixels up in steps of 10, one a frame.
    const int finger = m_Fingers.Begin(Point{32, 30}, s_Now);
    ASSERT_GE(finger, 0);
    Loop();
    for (int step = 1; step <= 30; ++step)
    {
        m_Fingers.Move(finger, Point{32, 30.0f - 10.0f * float(step)}, s_Now);
        Loop();
    }
    const float dragged = ContentY();
    EXPECT_GT(dragged, 200.0f) << "the content followed the finger up";
    EXPECT_TRUE(m_Area->IsBeingDragged());
    m_Fingers.End(finger, s_Now);
    int frames = 0;
    for (; s_ListRests == 0 && frames < 300; ++frames)
        Loop();
    EXPECT_EQ(s_ListRests, 1) << "after " << frames << " frames";
    EXPECT_GT(ContentY(), dragged) << "it coasted on after the release";

    const OlvexEngine::Bounds b = m_Area->GetContentBounds();
    const Vector3 outside = m_Panel->ComputeConstrainOffset(Vector2(b.get_min().x, b.get_min().y),
                                                           Vector2(b.get_max().x, b.get_max().y));
    EXPECT_LE(outside.Length(), 1.0f) << "at rest inside its bounds";
    const Vector4 window = m_Panel->finalClipRegion();
    EXPECT_GE(window.y - window.w * 0.5f, b.get_min().y - 1.0f);

    const std::vector<uint8_t> after = CaptureScreen();
    const int row = RowAtMiddle(ContentY());
    ASSERT_GT(row, 1);
    const uint8_t* now = PixelOf(after, 32, 32);
    EXPECT_EQ(now[0], RowColour(row).r) << "row " << row;
    EXPECT_EQ(now[1], RowColour(row).g) << "row " << row;
    EXPECT_GT(WorstDifference(before, after), 100) << "other rows are shown";
    const int worst =
        DifferenceFromReference(after, OLVEX_TEST_FIXTURES "/UIToolkit/dragged_list.png", "OLVEX_WRITE_LIST_CAPTURE");
    ASSERT_GE(worst, 0) << "the reference image is missing";
    EXPECT_LE(worst, 2)
        << "the frame differs from the reference image";
}
} // namespace
} // namespace toolkit_test
