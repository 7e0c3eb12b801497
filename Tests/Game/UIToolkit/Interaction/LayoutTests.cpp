// Grid and table layouts: cells in rows and columns, the anchor pivot, snapping to cells (halves to
// even), sorting, and table cells sized by their content with alignment and padding.
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

#include <utility>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

using Positions = std::vector<std::pair<float, float>>;

// The tests build a parent with children, put a layout script on it and let a simulated frame run
// the layout, then compare the children's local positions with expected ones. Nothing calls a
// layout directly: it runs because the script is enabled when the frame comes, and the script
// turns itself off afterwards. A second layout therefore needs a request that enables it again,
// made by the test itself or by a size tween below the table.
class Layouts : public InteractionWorld
{
protected:
    // n plain children under a new object, named c0, c1 ...
    GO Parent(int n)
    {
        GO parent = MakeObject("layout");
        for (int i = 0; i < n; ++i)
            MakeChild(("c" + std::to_string(i)).c_str(), parent);
        return parent;
    }
    // A child whose own widget spans (0, -h)..(w, 0).
    GO Cell(const GO& parent, const char* name, int32_t w, int32_t h)
    {
        rt::Ref<InteractionWidget> widget = Widget(name, parent);
        // With the pivot in the top left corner, a cell's local position is that corner, so the
        // expected numbers can be read as edges of columns and lines.
        widget->SetPivot(UIWidgetBase::TopLeft);
        widget->SetSize(w, h);
        return widget->get_gameObject();
    }
    // Reads the children in hierarchy order, not in layout order, so a sorted layout shows up as
    // reordered coordinates. It drops z; a test that cares about depth has to read it itself.
    static Positions Placed(const GO& parent)
    {
        Positions out;
        rt::Ref<OlvexEngine::Transform> t = parent->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            const Vector3 p = t->GetChild(i)->get_localPosition();
            out.emplace_back(p.x, p.y);
        }
        return out;
    }
};

TEST_F(Layouts, AGridPlacesRowsColumnsAndItsAnchor)
{
    struct Case
    {
        const char* what;
        int32_t flow;
        int32_t lineLength;
        int32_t pivot;
        Positions want;
    };
    // Cells are 200 x 200 by default and y runs downwards from 0. Five cells in rows of two reach
    // 200 across and 400 down between first and last, so the centre pivot shifts all by (-100,
    // 200). Columns of two reach 400 across and 200 down, so the bottom right pivot shifts them by
    // (-400, 200) and the fifth cell, at (400, 0), lands on (0, 200). A line length of 0 means no
    // wrapping.
    const Case cases[] = {
        {"rows of two", UIGridLayout::Rows, 2, UIWidgetBase::TopLeft,
         {{0, 0}, {200, 0}, {0, -200}, {200, -200}, {0, -400}}},
        {"rows of two, centred", UIGridLayout::Rows, 2, UIWidgetBase::MiddleCenter,
         {{-100, 200}, {100, 200}, {-100, 0}, {100, 0}, {-100, -200}}},
        {"one column", UIGridLayout::Columns, 0, UIWidgetBase::TopLeft,
         {{0, 0}, {0, -200}, {0, -400}, {0, -600}, {0, -800}}},
        {"columns of two, bottom right", UIGridLayout::Columns, 2, UIWidgetBase::BottomRight,
         {{-400, 200}, {-400, 0}, {-200, 200}, {-200, 0}, {0, 200}}},
    };
    for (const Case& c : cases)
    {
        GO parent = Parent(5);
        rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(parent);
        grid->flow = c.flow;
        grid->lineLength = c.lineLength;
        grid->anchorPivot = c.pivot;
        // The fields are set before this frame because the layout happens in it; changed later,
        // they would have no effect until the grid is enabled again.
        Frame();
        EXPECT_EQ(Placed(parent), c.want) << c.what;
        EXPECT_FALSE(grid->get_enabled()) << "a grid rests disabled after its layout";
    }
}

TEST_F(Layouts, SnappingToCellsRoundsHalvesToEven)
{
    GO parent = Parent(0);
    // With cells of 100 x 50, 149 is 1.49 cells and goes to 100, and -26 is -0.52 cells and goes
    // to -50. The exact halves show the rule: 1.5 and 2.5 both become 2, -1.5 becomes -2, and 75 /
    // 50 = 1.5 becomes 2, which is 100.
    const Positions from = {{149, -26}, {150, 0}, {250, 0}, {-150, 75}};
    for (size_t i = 0; i < from.size(); ++i)
        MakeChild("c", parent)->get_transform()->set_localPosition(Vector3(from[i].first, from[i].second, 7));
    rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(parent);
    grid->flow = UIGridLayout::SnapToCells;
    // The two sizes differ so that mixing up the axes would give wrong positions.
    grid->cellSizeX = 100;
    grid->cellSizeY = 50;
    Frame();
    EXPECT_EQ(Placed(parent), (Positions{{100, -50}, {200, 0}, {200, 0}, {-200, 100}}));
    EXPECT_EQ(parent->get_transform()->GetChild(0)->get_localPosition().z, 7.0f) << "z is kept";
}

TEST_F(Layouts, ARepositionRequestLaysOutOnceInTheNextFrameInSortOrder)
{
    GO parent = MakeObject("layout");
    for (const char* name : {"b", "c", "a"})
        MakeChild(name, parent);
    rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(parent);
    grid->cellSizeX = 10;
    grid->legacySortFlag = true; // an older format's name sort
    Frame();
    EXPECT_FALSE(grid->legacySortFlag);
    EXPECT_EQ(grid->sortMode, UIGridLayout::ByName);
    // Sorted, the names run a, b, c at x = 0, 10, 20. The children stay in the order b, c, a,
    // which is why the list reads 10, 20, 0.
    EXPECT_EQ(Placed(parent), (Positions{{10, 0}, {20, 0}, {0, 0}}));
    // By y, highest first: the one moved up comes first on the next layout.
    parent->get_transform()->GetChild(1)->set_localPosition(Vector3(0, 50, 0));
    grid->sortMode = UIGridLayout::ByY;
    // The grid is disabled by now, so the request has to enable it for the next frame to lay it
    // out.
    grid->RequestReposition(true);
    EXPECT_TRUE(grid->get_enabled());
    Frame();
    EXPECT_FALSE(grid->get_enabled());
    // Child 1 is "c", now alone at y = 50, so it takes the first cell. The other two share y = 0
    // and their order is left unchecked.
    EXPECT_EQ(Placed(parent)[1], std::make_pair(0.0f, 0.0f));
    // An index just past the three children gives null, not an error.
    EXPECT_EQ(grid->ChildAt(3).get(), nullptr);
}

TEST_F(Layouts, ATableSizesColumnsAndLinesByTheirContent)
{
    struct Case
    {
        const char* what;
        int32_t columns;
        Vector2 padding;
        int32_t cellPivot;
        int32_t growth;
        Positions want;
    };
    const Case cases[] = {
        {"one line", 0, {0, 0}, UIWidgetBase::TopLeft, UITableLayout::Down, {{0, 0}, {100, 0}, {150, 0}}},
        {"padding (5, 3)", 0, {5, 3}, UIWidgetBase::TopLeft, UITableLayout::Down, {{5, -3}, {115, -3}, {175, -3}}},
        {"two columns", 2, {0, 0}, UIWidgetBase::TopLeft, UITableLayout::Down, {{0, 0}, {100, 0}, {0, -40}}},
        {"two columns, centred cells", 2, {0, 0}, UIWidgetBase::MiddleCenter, UITableLayout::Down,
         {{0, -10}, {100, 0}, {10, -40}}},
        {"two columns growing up", 2, {0, 0}, UIWidgetBase::TopLeft, UITableLayout::Up, {{0, 40}, {100, 40}, {0, 60}}},
    };
    for (const Case& c : cases)
    {
        GO parent = MakePanelObject("table");
        Cell(parent, "a", 100, 20);
        Cell(parent, "b", 50, 40);
        Cell(parent, "c", 80, 20);
        rt::Ref<UITableLayout> table = AddScript<UITableLayout>(parent);
        table->columnCount = c.columns;
        table->cellPadding = c.padding;
        table->cellPivot = c.cellPivot;
        table->growth = c.growth;
        Frame();
        EXPECT_EQ(Placed(parent), c.want) << c.what;
        EXPECT_FALSE(table->get_enabled());
    }
}

TEST_F(Layouts, ATableAnchoredAtItsCentreShiftsEveryChildByHalfItsSize)
{
    GO parent = MakeObject("table");
    Cell(parent, "a", 100, 80);
    Cell(parent, "b", 200, 40);
    rt::Ref<UITableLayout> table = AddScript<UITableLayout>(parent);
    table->anchorPivot = UIWidgetBase::MiddleCenter;
    Frame();
    // The columns add up to 100 + 200 and the higher cell gives 80, so the shift is (-150, 40): x
    // = 0 and 100 become -150 and -50.
    EXPECT_EQ(Placed(parent), (Positions{{-150, 40}, {-50, 40}})) << "a table of 300 x 80";
}

TEST_F(Layouts, ASizeTweenAsksTheTableAboveToLayOutAgain)
{
    GO parent = MakeObject("table");
    GO a = Cell(parent, "a", 100, 20);
    Cell(parent, "b", 50, 20);
    rt::Ref<UITableLayout> table = AddScript<UITableLayout>(parent);
    // This first layout leaves the table disabled, so finding it enabled further down proves that
    // the tween asked for another.
    Frame();
    rt::Ref<UIWidthTween> tween = UIWidthTween::TweenTo(a, 0.0f, 160);
    tween->refreshTable = true;
    // A factor of 1 takes the width straight to its end value of 160 without waiting for frames,
    // and the request goes out from the same call.
    tween->ApplyFactor(1.0f, true);
    EXPECT_TRUE(table->get_enabled()) << "asked to lay out in the next frame";
    Frame();
    // "b" starts where the first column ends, so it moves from x = 100 to 160 with the new width
    // of "a".
    EXPECT_EQ(Placed(parent)[1], std::make_pair(160.0f, 0.0f));
    // The flag stays set when a table was found, so further steps of the tween can ask again.
    EXPECT_TRUE(tween->refreshTable);
    // Without a table above, the request is dropped for good.
    rt::Ref<UIWidthTween> lone = UIWidthTween::TweenTo(Widget("lone")->get_gameObject(), 0.0f, 30);
    lone->refreshTable = true;
    lone->ApplyFactor(1.0f, true);
    EXPECT_FALSE(lone->refreshTable);
}
} // namespace
} // namespace toolkit_test
