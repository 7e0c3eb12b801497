// Widget bounds: world and local boxes around the enabled widgets of an object tree, with
// inactive objects, disabled widgets and children included or left out.
#include "Game/UIToolkit/UIMathUtil.h"
#include "Game/UIToolkit/UITextureWidget.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Bounds;
using OlvexEngine::Vector3;

// Fixture whose tree is built anew before each test, so a test may move, disable or deactivate its
// objects without putting them back. The plain holder between root and grandchild makes the search
// go through an object that has no widget.
class WidgetBounds : public ToolkitWorld
{
protected:
    // A 100 x 100 widget at the origin with a 20 x 10 child widget at (100, 0) and a 40 x 40
    // grandchild at (0, -200) under a plain object.
    void SetUp() override
    {
        // The base set-up has to come first: it starts the scripting engine and registers the
        // natives that the objects and widgets made below depend on.
        ToolkitWorld::SetUp();
        m_Root = MakeObject("root");
        AddScript<UITextureWidget>(m_Root);
        m_Child = MakeChild("child", m_Root);
        m_Child->get_transform()->set_localPosition(Vector3(100, 0, 0));
        AddScript<UITextureWidget>(m_Child)->SetSize(20, 10);
        GO holder = MakeChild("holder", m_Root);
        m_Deep = MakeChild("deep", holder);
        m_Deep->get_transform()->set_localPosition(Vector3(0, -200, 0));
        AddScript<UITextureWidget>(m_Deep)->SetSize(40, 40);
    }
    // Compares exact corners, so a box with the right size in the wrong place fails too.
    static void ExpectBox(const Bounds& b, Vector3 min, Vector3 max, const char* what)
    {
        EXPECT_EQ(b.get_min(), min) << what;
        EXPECT_EQ(b.get_max(), max) << what;
    }
    GO m_Root, m_Child, m_Deep;
};

TEST_F(WidgetBounds, WorldBoundsCoverEveryActiveEnabledWidget)
{
    OlvexEngine::Transform* root = m_Root->get_transform().get();
    // The root gives -50..50 on both axes, the child 90..110 by -5..5 and the grandchild -20..20
    // by -220..-180. Together that is (-50, -220) to (110, 50).
    ExpectBox(UIMathUtil::WorldWidgetBounds(root), {-50, -220, 0}, {110, 50, 0}, "all");
    m_Deep->SetActive(false);
    ExpectBox(UIMathUtil::WorldWidgetBounds(root), {-50, -50, 0}, {110, 50, 0}, "inactive object left out");
    m_Child->GetComponent<UITextureWidget>()->set_enabled(false);
    ExpectBox(UIMathUtil::WorldWidgetBounds(root), {-50, -50, 0}, {50, 50, 0}, "disabled widget left out");
    // The root is moved off the origin first, so the fallback to its position, (5, 6), can be told
    // from the zero box expected for a null transform.
    m_Root->get_transform()->set_position(Vector3(5, 6, 0));
    m_Root->GetComponent<UITextureWidget>()->set_enabled(false);
    ExpectBox(UIMathUtil::WorldWidgetBounds(root), {5, 6, 0}, {5, 6, 0}, "nothing enabled: the transform's point");
    ExpectBox(UIMathUtil::WorldWidgetBounds(nullptr), {0, 0, 0}, {0, 0, 0}, "no transform");
}

TEST_F(WidgetBounds, LocalBoundsAreInTheRelativeTransformsSpace)
{
    OlvexEngine::Transform* root = m_Root->get_transform().get();
    OlvexEngine::Transform* child = m_Child->get_transform().get();
    struct Case
    {
        OlvexEngine::Transform* relativeTo;
        bool includeInactive, includeChildren, deepActive;
        Vector3 min, max;
        const char* what;
    };
    // The last row asks for the same tree in the child's space. The child sits at x = 100, so the
    // x range -50..110 becomes -150..10 while y stays as it was.
    const Case cases[] = {
        {root, false, true, true, {-50, -220, 0}, {110, 50, 0}, "the whole tree"},
        {root, false, false, true, {-50, -50, 0}, {50, 50, 0}, "the root's own widget"},
        {root, false, true, false, {-50, -50, 0}, {110, 50, 0}, "inactive subtree left out"},
        {root, true, true, false, {-50, -220, 0}, {110, 50, 0}, "inactive subtree included"},
        {child, false, true, true, {-150, -220, 0}, {10, 50, 0}, "seen from the child"},
    };
    for (const Case& c : cases)
    {
        m_Deep->SetActive(c.deepActive);
        ExpectBox(UIMathUtil::LocalWidgetBounds(c.relativeTo, root, c.includeInactive, c.includeChildren), c.min, c.max,
                  c.what);
    }
    ExpectBox(UIMathUtil::LocalWidgetBounds(nullptr, root), {0, 0, 0}, {0, 0, 0}, "no relative transform");
    m_Root->GetComponent<UITextureWidget>()->set_enabled(false);
    // The last case left the grandchild active, so it has to be switched off along with the child
    // before the tree is empty of usable widgets.
    m_Child->SetActive(false);
    m_Deep->SetActive(false);
    ExpectBox(UIMathUtil::LocalWidgetBounds(root), {0, 0, 0}, {0, 0, 0}, "nothing gathered");
}
} // namespace
} // namespace toolkit_test
