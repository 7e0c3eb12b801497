// The utilities that act on widgets and panels: panel lookup after activation, pixel snapping,
// parent-change notices, the set-up runner, methods run by name, and the depth operations.
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"

#include <climits>

namespace
{
using OlvexEngine::GameObject;
using OlvexEngine::Transform;
using Widgets = rt::Array<rt::Ref<UIWidgetBase>>;
using Panels = rt::Array<rt::Ref<UIPanel>>;

// A stable insertion sort in place: the arrays are short, and no buffer outside the collector's
// sight ever holds the references.
template <class T, class Compare>
void SortInPlace(rt::Array<rt::Ref<T>>& items, Compare compare)
{
    // Depths 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. Arrays of length 0 or 1 skip the loop.
    for (int32_t i = 1; i < items.Length(); ++i)
    {
        // Held in a local reference because the shifting below overwrites its slot.
        rt::Ref<T> item = items[i];
        int32_t j = i - 1;
        // Strictly greater keeps the sort stable: items that compare equal stay in the order they
        // came in.
        for (; j >= 0 && compare(items[j].get(), item.get()) > 0; --j)
            items[j + 1] = items[j];
        items[j + 1] = item;
    }
}

// Sorted items get depths 0, 1, 2, ... without gaps; equal depths stay equal.
template <class T>
void AssignCompactDepths(rt::Array<rt::Ref<T>>& items)
{
    // Depths -3, 0, 0, 7 become 0, 1, 1, 2. The array must not be empty, since the first item is
    // read before the loop; the callers check that.
    int32_t counter = 0;
    int32_t current = items[0]->depth;
    for (int32_t i = 0; i < items.Length(); ++i)
    {
        T* item = items[i].get();
        // Compares the item's old depth, so it must run before SetDepth overwrites it. The counter
        // rises at every change from the previous item, so two runs of the same depth with another
        // depth between them get different numbers.
        if (item->depth != current)
        {
            current = item->depth;
            ++counter;
        }
        item->SetDepth(counter);
    }
}

// Calls `visit` on the transform and then on each descendant, depth first in child order.
template <class Visit>
void WalkDeep(rt::Ref<Transform> root, Visit visit)
{
    // An explicit stack instead of recursion, so a deep hierarchy cannot exhaust the call stack.
    rt::Ref<FastList<rt::Ref<Transform>>> stack = FastList<rt::Ref<Transform>>::Make();
    stack->Add(root);
    while (stack->count > 0)
    {
        rt::Ref<Transform> t = stack->Pop();
        visit(t.get());
        // Pushed last to first so that the first child is popped next: a root with children A
        // (holding A1) and B is visited as root, A, A1, B. The children are read after the visit,
        // so changes the visitor makes to them are followed.
        for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
            stack->Add(t->GetChild(i));
    }
}
} // namespace

void UITools::EnsurePanelsDeep(rt::Ref<Transform> t)
{
    if (!Alive(t.get()))
        return;
    WalkDeep(t, [](Transform* node) {
        // Transforms without a widget are passed over, but their children are still walked.
        if (rt::Ref<UIWidgetBase> w = node->GetComponent<UIWidgetBase>(); Alive(w.get()))
            w->EnsurePanel();
    });
}

void UITools::SnapToPixelsDeep(rt::Ref<Transform> t)
{
    if (!Alive(t.get()))
        return;
    // Screen anchors and root scalers keep their own placement.
    WalkDeep(t, [](Transform* node) {
        if (rt::Ref<UIWidgetBase> w = node->GetComponent<UIWidgetBase>(); Alive(w.get()))
            w->SnapToPixels();
        // This leaves only the visitor for the current node; WalkDeep still goes on to its
        // children, which are snapped as usual.
        if (Alive(node->GetComponent<UIScreenAnchor>().get()) || Alive(node->GetComponent<UIRootScaler>().get()))
            return;
        node->set_localPosition(RoundVector(node->get_localPosition()));
        node->set_localScale(RoundVector(node->get_localScale()));
    });
}

void UITools::NotifyParentChanged(rt::Ref<GameObject> go)
{
    if (!Alive(go.get()))
        return;
    // The array is collected before the first notice goes out, so a rect that changes the
    // hierarchy in its handler does not disturb the loop.
    rt::Ref<rt::Array<rt::Ref<UIAnchoredRect>>> rects = go->GetComponentsInChildren<UIAnchoredRect>();
    for (int32_t i = 0; i < rects->Length(); ++i)
        (*rects)[i]->OnParentChanged();
}

void UITools::RunSetupNow(rt::Ref<GameObject> root)
{
    // One phase covers the whole tree before the next begins, and within a phase widgets go before
    // panels. Merging the passes would let a later phase run on one object while another has not
    // had the earlier one. A null root throws here, and an exception from a set-up method ends the
    // remaining passes.
    InvokeByNameRecursive<UIWidgetBase>(root, UIToolkitTexts::kSetupFirst);
    InvokeByNameRecursive<UIPanel>(root, UIToolkitTexts::kSetupFirst);
    InvokeByNameRecursive<UIWidgetBase>(root, UIToolkitTexts::kSetupSecond);
    InvokeByNameRecursive<UIPanel>(root, UIToolkitTexts::kSetupSecond);
    InvokeByNameRecursive<UIPanel>(root, UIToolkitTexts::kSetupThird);
}

void UITools::InvokeOn(rt::Object* target, const char* method)
{
    if (target == nullptr)
        return;
    // Looked up on the object's actual class rather than the type the caller searched for, so a
    // subclass's own method can be found.
    const rt::MethodRecord* found = ToolkitReflection::FindInstanceMethod(target->klass_, method);
    // Having no such method is normal and passes silently, as does one that takes parameters,
    // since none are supplied.
    if (found == nullptr || found->ParameterCount() != 0)
        return;
    sys::Exception* raised = nullptr;
    rt::InvokeMethod(found, target, nullptr, &raised);
    // The invoker hands the exception back through a pointer; throwing it again here carries it to
    // the caller and stops a loop over several components.
    if (raised != nullptr)
        rt::Throw(raised);
}

// ---- Depths ----

int32_t UITools::NextFreeDepth(GameObject* go, bool skipColliderChildren)
{
    if (go == nullptr)
        rt::ThrowNullReference();
    rt::Ref<Widgets> widgets = go->GetComponentsInChildren<UIWidgetBase>();
    // Starting at -1 makes the answer 0 when there are no widgets, and also when their depths are
    // all negative.
    int32_t highest = -1;
    for (int32_t i = 0; i < widgets->Length(); ++i)
    {
        UIWidgetBase* w = (*widgets)[i].get();
        // Tested first so that the collider lookups below run only for widgets that could raise
        // the result.
        if (w->depth <= highest)
            continue;
        // The object itself counts even with a collider. With depths 2 on it and 5 on a child that
        // has a collider, the result is 3 when such children are skipped and 6 otherwise.
        if (skipColliderChildren && w->get_gameObject().get() != go &&
            (Alive(w->GetComponent<OlvexEngine::Collider>().get()) ||
             Alive(w->GetComponent<OlvexEngine::Collider2D>().get())))
            continue;
        highest = w->depth;
    }
    return highest + 1;
}

int32_t UITools::HitTestDepth(rt::Ref<GameObject> go)
{
    if (!Alive(go.get()))
        return 0;
    // A widget on the object itself decides alone, whether or not it is enabled; the widgets below
    // are consulted only when there is none.
    if (rt::Ref<UIWidgetBase> own = go->GetComponent<UIWidgetBase>(); Alive(own.get()))
        return own->GetRaycastDepth();
    rt::Ref<Widgets> widgets = go->GetComponentsInChildren<UIWidgetBase>();
    if (widgets->Length() == 0)
        return 0;
    // The search for a minimum needs a start above any depth. That value is also the result when
    // widgets were found but none of them is enabled.
    int32_t lowest = INT_MAX;
    for (int32_t i = 0; i < widgets->Length(); ++i)
        if ((*widgets)[i]->get_enabled())
            lowest = std::min(lowest, (*widgets)[i]->GetRaycastDepth());
    return lowest;
}

int32_t UITools::ShiftDepth(rt::Ref<GameObject> go, int32_t adjustment)
{
    if (!Alive(go.get()))
        return 0;
    // An object with a panel shifts panels, not widgets. Nested and inactive panels move by the
    // same amount, so their order among themselves is kept.
    if (Alive(go->GetComponent<UIPanel>().get()))
    {
        rt::Ref<Panels> panels = go->GetComponentsInChildren<UIPanel>(true);
        for (int32_t i = 0; i < panels->Length(); ++i)
            (*panels)[i]->SetDepth((*panels)[i]->depth + adjustment);
        return 1;
    }
    rt::Ref<UIPanel> panel = FindComponentUpward<UIPanel>(go.get());
    if (!Alive(panel.get()))
        return 0;
    rt::Ref<Widgets> widgets = go->GetComponentsInChildren<UIWidgetBase>(true);
    // Widgets that belong to a nested panel are left out, because their depth orders them inside
    // that panel and not this one. Inactive widgets are included so they still fit when shown
    // again.
    for (int32_t i = 0; i < widgets->Length(); ++i)
        if ((*widgets)[i]->panel.get() == panel.get())
            (*widgets)[i]->SetDepth((*widgets)[i]->depth + adjustment);
    return 2;
}

namespace
{
void RaiseOrLower(rt::Ref<GameObject> go, int32_t adjustment)
{
    // The result says which kind of depth moved, so only that kind is compacted; 0 means nothing
    // changed and nothing is renumbered.
    const int32_t shifted = UITools::ShiftDepth(go, adjustment);
    if (shifted == 1)
        UITools::CompactPanelDepths();
    else if (shifted == 2)
        UITools::CompactWidgetDepths();
}
} // namespace

void UITools::RaiseToFront(rt::Ref<GameObject> go)
{
    // Large enough to pass the others as long as depths lie less than 1000 apart, which compacting
    // helps to keep true. In one panel with depths 0, 1, 2, raising the first gives 1000, 1, 2 and
    // after compacting 2, 0, 1.
    RaiseOrLower(go, 1000);
}

void UITools::LowerToBack(rt::Ref<GameObject> go)
{
    // The mirror case: lowering the last of 0, 1, 2 gives 0, 1, -998 and after compacting 1, 2, 0.
    RaiseOrLower(go, -1000);
}

void UITools::CompactAllDepths()
{
    CompactWidgetDepths();
    CompactPanelDepths();
}

void UITools::CompactWidgetDepths()
{
    CompactWidgetDepths(FindAllOfType<UIWidgetBase>());
}

void UITools::CompactWidgetDepths(rt::Ref<GameObject> go)
{
    // Numbering restarts at 0 for this subtree alone, so its order against widgets outside it can
    // change.
    if (Alive(go.get()))
        CompactWidgetDepths(go->GetComponentsInChildren<UIWidgetBase>());
}

void UITools::CompactWidgetDepths(rt::Ref<Widgets> widgets)
{
    // The empty case must stop here because AssignCompactDepths reads the first item.
    if (!widgets || widgets->Length() == 0)
        return;
    // Sorts the caller's own array, so a list passed in comes back reordered.
    SortInPlace(*widgets, &UIWidgetBase::CompareFull);
    AssignCompactDepths(*widgets);
}

void UITools::CompactPanelDepths()
{
    rt::Ref<Panels> panels = FindAllOfType<UIPanel>();
    if (panels->Length() == 0)
        return;
    SortInPlace(*panels, &UIPanel::CompareDepth);
    AssignCompactDepths(*panels);
}

// ---- Colliders ----

void UITools::EnsureWidgetCollider(rt::Ref<GameObject> go, bool includeInactive)
{
    using OlvexEngine::BoxCollider;
    using OlvexEngine::BoxCollider2D;
    using OlvexEngine::Collider;
    if (!OlvexEngine::Object::op_Implicit(go.get()))
        return;
    // Any 3D collider ends the method: a box is refitted, another shape is left as it is, and no
    // second collider is added beside it.
    rt::Ref<Collider> existing = go->GetComponent<Collider>();
    if (OlvexEngine::Object::op_Implicit(existing.get()))
    {
        if (rt::IsInstanceOf(existing.get(), rt::ClassOf<BoxCollider>()))
            FitWidgetCollider(rt::Ref<BoxCollider>(static_cast<BoxCollider*>(existing.get())), includeInactive);
        return;
    }
    rt::Ref<BoxCollider2D> existing2D = go->GetComponent<BoxCollider2D>();
    if (OlvexEngine::Object::op_Implicit(existing2D.get()))
    {
        FitWidgetCollider(existing2D, includeInactive);
        return;
    }
    // A camera that hits in 2D takes 2D boxes.
    rt::Ref<UICamera> ui = UICamera::CameraForLayer(go->get_layer());
    // Without a UI camera for the layer the choice falls to a 3D box.
    const bool flat = ui && (ui->hitMode == UICamera::World2D || ui->hitMode == UICamera::Widgets2D);
    rt::Ref<UIWidgetBase> widget = go->GetComponent<UIWidgetBase>();
    // Reached only when a new collider is about to be added; refitting an existing one leaves this
    // flag untouched.
    if (OlvexEngine::Object::op_Implicit(widget.get()))
        widget->fitColliderToRect = true;
    if (flat)
    {
        rt::Ref<BoxCollider2D> box = go->AddComponent<BoxCollider2D>();
        // As a trigger the box can be hit by queries without pushing physics bodies around.
        box->set_isTrigger(true);
        FitWidgetCollider(box, includeInactive);
        return;
    }
    rt::Ref<BoxCollider> box = go->AddComponent<BoxCollider>();
    box->set_isTrigger(true);
    FitWidgetCollider(box, includeInactive);
}

void UITools::FitWidgetCollider(rt::Ref<GameObject> go, bool includeInactive)
{
    if (!OlvexEngine::Object::op_Implicit(go.get()))
        return;
    // The 3D box is preferred; a 2D box is fitted only when there is none. An object with neither
    // is left unchanged, since adding one is EnsureWidgetCollider's job.
    rt::Ref<OlvexEngine::BoxCollider> box = go->GetComponent<OlvexEngine::BoxCollider>();
    if (OlvexEngine::Object::op_Implicit(box.get()))
    {
        FitWidgetCollider(box, includeInactive);
        return;
    }
    rt::Ref<OlvexEngine::BoxCollider2D> box2D = go->GetComponent<OlvexEngine::BoxCollider2D>();
    if (OlvexEngine::Object::op_Implicit(box2D.get()))
        FitWidgetCollider(box2D, includeInactive);
}

namespace
{
// The centre and size a widget collider takes; the draw region counts only for 3D boxes.
void WidgetColliderFit(rt::Ref<Transform> t, rt::Ref<UIWidgetBase> widget, bool useDrawRegion, bool includeInactive,
                       OlvexEngine::Vector3& center, OlvexEngine::Vector3& size)
{
    using OlvexEngine::Vector3;
    using OlvexEngine::Vector4;
    // Without a widget of its own the object takes the bounds of the widgets below it, in its
    // local space. Only this branch uses includeInactive. Extents are half sizes, hence the
    // doubling.
    if (!OlvexEngine::Object::op_Implicit(widget.get()))
    {
        const OlvexEngine::Bounds b = UIWidgetMath::LocalWidgetBounds(t.get(), includeInactive);
        center = b.center;
        size = Vector3(b.extents.x * 2.0f, b.extents.y * 2.0f, 0.0f);
        return;
    }
    const Vector4 region = widget->GetDrawRegion();
    // The region 0, 0, 1, 1 means the whole widget is drawn; anything else takes the box from the
    // drawn part. Drawing dimensions of -50, -20, 0, 20 (left, bottom, right, top) give centre
    // (-25, 0) and size 50 x 40.
    if (useDrawRegion && (region.x != 0.0f || region.y != 0.0f || region.z != 1.0f || region.w != 1.0f))
    {
        const Vector4 r = widget->GetDrawingDimensions();
        center = Vector3((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, 0.0f);
        size = Vector3(r.z - r.x, r.w - r.y, 0.0f);
        return;
    }
    rt::Ref<UIAnchoredRect::Points> c = widget->GetLocalCornerPoints();
    // Corners 0 and 2 are diagonally opposite, so their average is the centre and their difference
    // the size. Corners (0, 0) and (100, 40) give centre (50, 20) and size 100 x 40, so a pivot
    // away from the middle is accounted for.
    const Vector3 a = (*c)[0], d = (*c)[2];
    center = Vector3((a.x + d.x) * 0.5f, (a.y + d.y) * 0.5f, (a.z + d.z) * 0.5f);
    size = Vector3(d.x - a.x, d.y - a.y, d.z - a.z);
}
} // namespace

void UITools::FitWidgetCollider(rt::Ref<OlvexEngine::BoxCollider> box, bool includeInactive)
{
    if (!OlvexEngine::Object::op_Implicit(box.get()))
        return;
    OlvexEngine::Vector3 center, size;
    // The widget is looked up on the collider's own object and may be missing, in which case the
    // bounds branch applies.
    WidgetColliderFit(box->get_transform(), box->get_gameObject()->GetComponent<UIWidgetBase>(), true,
                      includeInactive, center, size);
    box->set_center(center);
    box->set_size(size);
}

void UITools::FitWidgetCollider(rt::Ref<OlvexEngine::BoxCollider2D> box, bool includeInactive)
{
    if (!OlvexEngine::Object::op_Implicit(box.get()))
        return;
    OlvexEngine::Vector3 center, size;
    WidgetColliderFit(box->get_transform(), box->get_gameObject()->GetComponent<UIWidgetBase>(), false,
                      includeInactive, center, size);
    // A 2D box has no depth, so the z parts of the shared result are dropped.
    box->set_offset(OlvexEngine::Vector2(center.x, center.y));
    box->set_size(OlvexEngine::Vector2(size.x, size.y));
}
