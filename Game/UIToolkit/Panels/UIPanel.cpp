// Sections: [Setup] defaults, statics and life cycle; [Registry] panel order and lookup;
// [Widgets] the sorted widget list; [Frame] the once-per-frame pass and render queues;
// [Alpha] the panel's alpha; [Rect] the panel as a rectangle (corners, sides, anchors, placement);
// [Clip] clip mode, region and scroll offset; [Visibility] transform cache and culling tests;
// [Constrain] keeping content inside the region; [Batch] filling and placing draw calls.
#include "Game/UIToolkit/Panels/UIPanel.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Core/ListSlots.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Interaction/Tweens/UIDrivers.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/System/DeviceClasses.h"
#include "Runtime/EngineAPI/Objects/EngineObjectReads.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
using OlvexEngine::Mathf;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// Platforms whose older GPUs sample half a pixel off, and the text of the device family that shows
// it in the device's version (none of this system's devices reports it).
constexpr int32_t kHalfPixelPlatforms[] = {2, 5, 7, 10};
constexpr const char* kHalfPixelDeviceFamily = "Half-Pixel API 9";
// A moved clip region counts as moving for this long (unscaled seconds).
constexpr float kCullPause = 0.15f;

float RoundEven(float v)
{
    return float(Mathf::RoundToInt32(v));
}

bool Differs(float a, float b)
{
    return Mathf::Abs(a - b) > 0.001f;
}

int32_t ComparePanels(rt::Ref<UIPanel> a, rt::Ref<UIPanel> b)
{
    return UIPanel::CompareDepth(a.get(), b.get());
}

int32_t CompareWidgets(rt::Ref<UIWidgetBase> a, rt::Ref<UIWidgetBase> b)
{
    return UIWidgetBase::CompareWithinPanel(a.get(), b.get());
}

void SortPanels()
{
    UIPanel::panelList->Sort(rt::MakeDelegate<int32_t(rt::Ref<UIPanel>, rt::Ref<UIPanel>)>(&ComparePanels));
}

// The widget pass is bound by memory latency: each widget's state sits in a dozen small objects
// spread over the heap (the widget, its engine objects, its geometry lists and their buffers).
// Touching those of the widgets a few places ahead lets their loads overlap instead of queueing.
// Only managed objects (kept alive by the list) are read to find the next address; an engine
// object is read only through its wrapper's cached pointer, as the pass itself does (destroying
// the engine object clears it), and otherwise only prefetched.
namespace ObjectReads = OlvexEngine::EngineObjectReads;
using ObjectReads::PrefetchBytes;

// Distances ahead: the list's slots; the widget; the objects it points to; the engine objects
// behind those; the geometry lists of a widget about to be read; and those lists' first items.
constexpr int32_t kAheadSlots = 48;
constexpr int32_t kAheadWidget = 16;
constexpr int32_t kAheadObjects = 12;
constexpr int32_t kAheadNatives = 8;
constexpr int32_t kAheadLists = 4;
constexpr int32_t kAheadItems = 2;
// Below this many widgets asking ahead only adds instructions. Panels of a few dozen widgets ask
// too: between two frames the rasterizer's draws push their objects out of the caches.
constexpr int32_t kFetchAheadFrom = 16;

// Which of a widget's geometry lists a walk reads or writes, and how much of their items.
enum ListReads : unsigned
{
    kReadsNoLists = 0,
    kReadsPositions = 1, // the panel-space vertices (and the local vertices' list)
    kReadsLocal = 2,     // the local vertices' items
    kReadsFill = 4,      // texture coordinates and colours
    kReadsAllItems = 8,  // every item in use, not only a quad's worth
};

// Widgets that stand still never read their geometry: only a changed widget or one whose
// transform moved has its lists fetched, and the texture coordinates and colours only when a fill
// or a patch will read them.
bool WillTouchGeometry(UIWidgetBase* w)
{
    return w->changed || w->moved || ObjectReads::PeekHasChanged(w->cachedTransform.get());
}

bool WillReadFill(UIWidgetBase* w)
{
    return w->changed || !w->drawnFillCurrent;
}

// The lines of a widget a walk reads, as its fields are declared: every walk the rect's first line
// and the widget's first; a widget whose transform moves its shape, corners and matrices; a
// refilled one its whole base.
[[gnu::always_inline]] inline void PrefetchSpan(const void* from, const void* to)
{
    PrefetchBytes(from, size_t(static_cast<const char*>(to) - static_cast<const char*>(from)));
}

// Of an engine object's wrapper the pass reads only the engine object's address.
[[gnu::always_inline]] inline void PrefetchWrapper(OlvexEngine::Object* wrapper)
{
    if (wrapper != nullptr)
        PrefetchBytes(&wrapper->m_CachedPtr, sizeof(wrapper->m_CachedPtr));
}

// The lines of a widget's first two spans (64 bytes each as the fields are declared), from their
// first and last bytes: a span that does not start on a line's start ends in the next line (the
// second always does for a widget on a line's start), and the flags the fetch-ahead reads a few
// widgets on (`changed`, `moved`) would wait there on memory, one widget at a time.
template <class From, class To>
[[gnu::always_inline]] inline void PrefetchShortSpan(const From* from, const To* last)
{
    PrefetchBytes(from, 1);
    PrefetchBytes(reinterpret_cast<const char*>(last) + sizeof(To) - 1, 1);
}

[[gnu::always_inline]] inline void PrefetchFirstLines(UIWidgetBase* w)
{
    PrefetchShortSpan(w, &w->anchorsCached);
    PrefetchShortSpan(&w->panel, &w->drawSeq);
}

[[gnu::always_inline]] inline void PrefetchMovingLines(UIWidgetBase* w)
{
    PrefetchSpan(&w->matrixFrame, &w->panelMatrixStamp + 1);
}

// The state pass: every widget, its transform, and the lists of the widgets that will change. The
// transform's flag is read only close to the widget: until then a widget that moved at the last
// pass is taken to move again.
struct StatePassReads
{
    static constexpr bool kTransform = true;
    bool Objects(UIWidgetBase*) const { return true; }
    // A widget about to be refilled: its class's own fields past the widget's are read too.
    bool WholeObject(UIWidgetBase* w) const { return w->changed; }
    bool WholeBase(UIWidgetBase*) const { return false; }
    bool Moving(UIWidgetBase* w) const { return w->changed || w->moved || w->movedLastPass; }
    unsigned Lists(UIWidgetBase* w) const
    {
        if (!WillTouchGeometry(w))
            return kReadsNoLists;
        // A fill rewrites the lists and the transform every panel-space vertex: all their items.
        const unsigned lists = kReadsPositions | kReadsLocal | kReadsAllItems;
        return WillReadFill(w) ? lists | kReadsFill : lists;
    }
};

// A refill walk: only the widgets of the draw calls being refilled, whose panel-space lists are
// copied whole.
struct RefillReads
{
    static constexpr bool kTransform = false;
    int64_t walk;
    bool Objects(UIWidgetBase* w) const
    {
        UIDrawCall* dc = w->drawCall.get();
        return dc != nullptr && dc->refillWalk == walk;
    }
    bool WholeObject(UIWidgetBase*) const { return false; }
    bool WholeBase(UIWidgetBase*) const { return true; }
    bool Moving(UIWidgetBase*) const { return true; }
    unsigned Lists(UIWidgetBase* w) const
    {
        return Objects(w) ? kReadsPositions | kReadsFill | kReadsAllItems : kReadsNoLists;
    }
};

// Always inlined: as a call it cost the texture widgets' pass more than it saved.
template <class T>
[[gnu::always_inline]] inline void PrefetchListItems(FastList<T>* list, bool all)
{
    if (list == nullptr || !list->buffer)
        return;
    // The array's header (its length is checked before each write) and a quad's worth of items, or
    // the items in use (up to a few lines: the hardware follows a longer run on its own).
    constexpr int32_t kMostItems = int32_t(512 / sizeof(T));
    const rt::Array<T>* array = list->buffer.get();
    const size_t header = size_t(reinterpret_cast<const char*>(array->Items()) - reinterpret_cast<const char*>(array));
    const int32_t items = all ? std::min(list->count, kMostItems) : 4;
    PrefetchBytes(array, header + size_t(items) * sizeof(T));
}

template <class Reads>
void PrefetchAhead(UIPanel::WidgetList* list, int32_t i, const Reads& reads)
{
    const int32_t n = list->count;
    rt::Ref<UIWidgetBase>* items = list->buffer->Items();
    // The list's own slots a few lines further on, for the widget's address below.
    if (i + kAheadSlots < n)
        PrefetchBytes(items + i + kAheadSlots, sizeof(*items));
    if (i + kAheadWidget < n)
        if (UIWidgetBase* w = items[i + kAheadWidget].get())
            PrefetchFirstLines(w);
    if (i + kAheadObjects < n)
        if (UIWidgetBase* w = items[i + kAheadObjects].get(); w != nullptr && reads.Objects(w))
        {
            if (reads.WholeObject(w))
            {
                // The class's size from its record (the first lines were asked for above).
                constexpr int32_t kMostBytes = 1024 + int32_t(sizeof(UIWidgetBase));
                PrefetchBytes(w, size_t(std::min(w->klass_->instanceSize, kMostBytes)));
            }
            else if (reads.WholeBase(w))
            {
                PrefetchBytes(w, sizeof(UIWidgetBase));
            }
            else if (reads.Moving(w))
            {
                PrefetchMovingLines(w);
            }
            if (Reads::kTransform)
                PrefetchWrapper(w->cachedTransform.get());
            // The geometry and the game object (whose activity a patch or a fill asks) only for a
            // widget that will likely touch its geometry.
            if (reads.Moving(w))
            {
                if (UIMeshBuffer* g = w->geometry.get(); g != nullptr)
                {
                    if (reads.WholeObject(w) || reads.WholeBase(w))
                        PrefetchBytes(g, sizeof(UIMeshBuffer));
                    else
                        PrefetchSpan(g, &g->normalsPending + 1);
                }
                PrefetchWrapper(w->cachedGameObject.get());
            }
        }
    if (i + kAheadNatives < n)
        if (UIWidgetBase* w = items[i + kAheadNatives].get(); w != nullptr && reads.Objects(w))
            ObjectReads::PrefetchEngineObjects(w, reads.Moving(w) ? w->cachedGameObject.get() : nullptr,
                                                Reads::kTransform ? w->cachedTransform.get() : nullptr);
    if (i + kAheadLists < n)
        if (UIWidgetBase* w = items[i + kAheadLists].get())
            if (UIMeshBuffer* g = w->geometry.get(); g != nullptr)
                if (const unsigned lists = reads.Lists(w); lists != kReadsNoLists)
                {
                    PrefetchBytes(g->vertices.get(), 64);
                    PrefetchBytes(g->panelVertices.get(), 64);
                    if (lists & kReadsFill)
                    {
                        PrefetchBytes(g->uvs.get(), 64);
                        PrefetchBytes(g->colors.get(), 64);
                    }
                }
    if (i + kAheadItems < n)
        if (UIWidgetBase* w = items[i + kAheadItems].get())
            if (UIMeshBuffer* g = w->geometry.get(); g != nullptr)
                if (const unsigned lists = reads.Lists(w); lists != kReadsNoLists)
                {
                    const bool all = (lists & kReadsAllItems) != 0;
                    if (lists & kReadsLocal)
                        PrefetchListItems(g->vertices.get(), all);
                    PrefetchListItems(g->panelVertices.get(), all);
                    if (lists & kReadsFill)
                    {
                        PrefetchListItems(g->uvs.get(), all);
                        PrefetchListItems(g->colors.get(), all);
                        if (w->changed)
                            PrefetchBytes(g->fillMemo.get(), UIMeshBuffer::kFetchedMemoBytes);
                    }
                }
}

// The camera the panel's anchors resolved, when it is a live camera.
OlvexEngine::Camera* AnchorCamera(UIPanel* panel)
{
    OlvexEngine::Camera* camera = panel->GetAnchorCamera().get();
    return Alive(camera) ? camera : nullptr;
}

int64_t NextWorldToPanelStamp()
{
    static std::atomic<int64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The number of the last refill walk (main thread only; never 0, which marks no walk).
int64_t lastRefillWalk = 0;

// Rectangles this close (panel units) count as overlapping: rounding on the way to the screen
// moves an edge far less.
constexpr float kOverlapMargin = 0.01f;
// Above this many widgets a panel batches in list order only: the overlap tests grow with the
// square of the count.
constexpr int32_t kReorderWidgetLimit = 512;

bool RectsOverlap(const Vector4& a, const Vector4& b)
{
    return a.x <= b.z + kOverlapMargin && b.x <= a.z + kOverlapMargin && a.y <= b.w + kOverlapMargin &&
           b.y <= a.w + kOverlapMargin;
}

// Widgets off the plane z = 0 are compared by their x and y only while an orthographic camera
// looks straight along the panel's z axis and they lie this close to the plane: a tilt of the
// panel within the angle below then moves none of their edges by the margin.
constexpr float kFacingDepth = 1000.0f;
constexpr float kFacingTilt = 1e-6f;

// The widget's panel-space rectangle into `drawRect`; unknown (it may overlap anything) unless
// every vertex lies in the plane z = 0, where rectangles apart stay apart on any screen, or near it
// with `facing` (see above).
void MeasureDrawRect(UIWidgetBase* w, bool facing)
{
    w->drawRectKnown = false;
    const FastList<Vector3>* v = w->geometry ? w->geometry->panelVertices.get() : nullptr;
    if (v == nullptr || v->count == 0)
        return;
    const Vector3* p = v->buffer->Items();
    Vector4 r(p[0].x, p[0].y, p[0].x, p[0].y);
    for (int32_t i = 0; i < v->count; ++i)
    {
        if (p[i].z != 0.0f && !(facing && std::fabs(p[i].z) <= kFacingDepth))
            return;
        r.x = std::min(r.x, p[i].x);
        r.y = std::min(r.y, p[i].y);
        r.z = std::max(r.z, p[i].x);
        r.w = std::max(r.w, p[i].y);
    }
    w->drawRect = r;
    w->drawRectKnown = true;
}

bool DrawRectsOverlap(const UIWidgetBase* a, const UIWidgetBase* b)
{
    return !a->drawRectKnown || !b->drawRectKnown || RectsOverlap(a->drawRect, b->drawRect);
}

// True while an orthographic camera draws the panel looking straight along its z axis.
bool FacesOrthographicCamera(UIPanel* panel)
{
    OlvexEngine::Camera* camera = AnchorCamera(panel);
    if (camera == nullptr || !camera->get_orthographic())
        return false;
    const OlvexEngine::Quaternion relative =
        OlvexEngine::Quaternion::Inverse(camera->get_transform()->get_rotation()) * panel->GetCachedTransform()->get_rotation();
    const Vector3 axis = relative * Vector3(0.0f, 0.0f, 1.0f);
    return std::fabs(axis.x) <= kFacingTilt && std::fabs(axis.y) <= kFacingTilt;
}
} // namespace

OLX_REGISTER(UIPanel, "", rt::kGameImageName)
{
    c.field("listedInTools", &UIPanel::listedInTools, rt::Public);
    c.field("emitNormals", &UIPanel::emitNormals, rt::Public);
    c.field("staticWidgets", &UIPanel::staticWidgets, rt::Public);
    c.field("cullDuringDrag", &UIPanel::cullDuringDrag, rt::Public);
    c.field("keepOnScreen", &UIPanel::keepOnScreen, rt::Public);
    c.field("offsetByPosition", &UIPanel::offsetByPosition, rt::Public);
    c.field("padBySoftness", &UIPanel::padBySoftness, rt::Public);
    c.field("queueMode", &UIPanel::queueMode, rt::Public);
    c.field("firstRenderQueue", &UIPanel::firstRenderQueue, rt::Public);
    c.field("alphaValue", &UIPanel::alphaValue, rt::Public);
    c.field("clippingMode", &UIPanel::clippingMode, rt::Public);
    c.field("clipRegion", &UIPanel::clipRegion, rt::Public);
    c.field("edgeSoftness", &UIPanel::edgeSoftness, rt::Public);
    c.field("depth", &UIPanel::depth, rt::Public);
    c.field("sortingOrder", &UIPanel::sortingOrder, rt::Public);
    c.ctor(&UIPanel::ctor);
    c.method("Awake", &UIPanel::Awake);
    c.method("LateUpdate", &UIPanel::LateUpdate);
    c.method("ForceRefresh", &UIPanel::ForceRefresh);
}

// ---- [Setup] ----

void UIPanel::ctor()
{
    UIAnchoredRect::ctor();
    listedInTools = true;
    cullDuringDrag = true;
    padBySoftness = true;
    firstRenderQueue = 3000;
    widgetList = WidgetList::Make();
    drawCallList = UIDrawCall::DrawCallList::Make();
    worldToPanel = Matrix4x4::Identity();
    worldToPanelStamp = NextWorldToPanelStamp();
    shaderClipRect = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    alphaValue = 1.0f;
    clipRegion = Vector4(0.0f, 0.0f, 300.0f, 200.0f);
    edgeSoftness = Vector2(4.0f, 4.0f);
    matrixFrame = -1;
    knownLayer = -1;
    EnsureStatics();
}

void UIPanel::EnsureStatics()
{
    if (!panelList)
        panelList = PanelList::Make();
    if (!scratchFloats)
        scratchFloats = rt::NewArray<float>(4);
    if (!scratchCorners)
        scratchCorners = rt::NewArray<Vector3>(4);
}

void UIPanel::Awake()
{
    cachedGameObject = get_gameObject();
    cachedTransform = get_transform();
    const int32_t platform = OlvexEngine::Application::get_platform();
    halfPixelShift = std::find(std::begin(kHalfPixelPlatforms), std::end(kHalfPixelPlatforms), platform) !=
                     std::end(kHalfPixelPlatforms);
    if (halfPixelShift)
    {
        rt::Ref<rt::String> version = OlvexEngine::SystemInfo::get_graphicsDeviceVersion();
        if (version && rt::StringToUtf8(version.get()).find(kHalfPixelDeviceFamily) != std::string::npos)
            halfPixelShift = OlvexEngine::SystemInfo::get_graphicsShaderLevel() < 40;
    }
}

void UIPanel::OnInitialize()
{
    EnsureStatics();
    if (panelList->Contains(rt::Ref<UIPanel>(this)))
        return;
    UIAnchoredRect::OnInitialize();
    FindEnclosingPanel();
    EnsureKinematicBody();
    rebuildPending = true;
    matrixFrame = -1;
    alphaFrame = -1;
    panelList->Add(rt::Ref<UIPanel>(this));
    SortPanels();
}

void UIPanel::OnEnable()
{
    rebuildPending = true;
    matrixFrame = -1;
    alphaFrame = -1;
    OnStarted();
    UIAnchoredRect::OnEnable();
    matrixFrame = -1;
}

void UIPanel::OnStarted()
{
    knownLayer = GetCachedGameObject()->get_layer();
}

void UIPanel::OnParentChanged()
{
    UIAnchoredRect::OnParentChanged();
    FindEnclosingPanel();
}

void UIPanel::OnDisable()
{
    EnsureStatics();
    for (int32_t i = 0; i < drawCallList->count; ++i)
    {
        rt::Ref<UIDrawCall> dc = (*drawCallList->buffer)[i];
        if (Alive(dc.get()))
            UIDrawCall::DestroyDrawCall(dc);
    }
    drawCallList->Clear();
    panelList->Remove(rt::Ref<UIPanel>(this));
    matrixFrame = -1;
    alphaFrame = -1;
    if (panelList->count == 0)
    {
        UIDrawCall::ReleaseAll();
        lastUpdateFrame = -1;
    }
    UIAnchoredRect::OnDisable();
}

// ---- [Registry] ----

rt::Ref<UIPanel::PanelList> UIPanel::GetPanelList()
{
    EnsureStatics();
    return panelList;
}

int32_t UIPanel::NextFreeDepth()
{
    EnsureStatics();
    if (panelList->count == 0)
        return 0;
    int32_t highest = -2147483647 - 1;
    for (int32_t i = 0; i < panelList->count; ++i)
        highest = std::max(highest, (*panelList->buffer)[i]->depth);
    return highest + 1;
}

int32_t UIPanel::CompareDepth(UIPanel* a, UIPanel* b)
{
    if (a == b || a == nullptr || b == nullptr)
        return 0;
    if (a->depth != b->depth)
        return a->depth < b->depth ? -1 : 1;
    return a->GetInstanceID() < b->GetInstanceID() ? -1 : 1;
}

void UIPanel::SetDepth(int32_t value)
{
    if (depth == value)
        return;
    depth = value;
    EnsureStatics();
    SortPanels();
}

void UIPanel::SetSortingOrder(int32_t value)
{
    if (sortingOrder == value)
        return;
    sortingOrder = value;
    PlaceDrawCalls();
}

rt::Ref<UIPanel> UIPanel::FindForTransform(Transform* t, bool create, int32_t layer)
{
    rt::Ref<UIPanel> found = UITools::FindComponentUpwardFrom<UIPanel>(t);
    if (Alive(found.get()) || !create)
        return found;
    // The tree is drawn under a UI root (a root scaler, a UI camera, a panel) built or reused for
    // its top object.
    rt::Ref<Transform> top(t);
    while (Alive(top->get_parent().get()))
        top = top->get_parent();
    return UITools::CreateUIRoot(top, false, layer);
}

void UIPanel::EnsureKinematicBody()
{
    // The 3D hit modes ray-cast the widgets' trigger boxes; a kinematic body on the top panel keeps
    // those colliders out of the simulation and gives the hits one root to report.
    if (Alive(enclosingPanel.get()))
        return;
    OlvexEngine::Camera* camera = AnchorCamera(this);
    if (camera == nullptr)
        return;
    rt::Ref<UICamera> events = camera->GetComponent<UICamera>();
    if (!Alive(events.get()) || (events->hitMode != UICamera::World3D && events->hitMode != UICamera::Widgets3D))
        return;
    rt::Ref<GameObject> go = GetCachedGameObject();
    if (Alive(go->GetComponent<OlvexEngine::Rigidbody>().get()))
        return;
    rt::Ref<OlvexEngine::Rigidbody> body = go->AddComponent<OlvexEngine::Rigidbody>();
    body->set_isKinematic(true);
    body->set_useGravity(false);
}

rt::Ref<UIRootScaler> UIPanel::FindRootScaler()
{
    return GetRoot();
}

void UIPanel::FindEnclosingPanel()
{
    rt::Ref<Transform> parent = GetCachedTransform()->get_parent();
    enclosingPanel = Alive(parent.get()) ? UITools::FindComponentUpwardFrom<UIPanel>(parent.get()) : nullptr;
}

// ---- [Widgets] ----

rt::Ref<UIDrawCall> UIPanel::InsertWidget(rt::Ref<UIWidgetBase> w)
{
    scrollRefreshPending = true;
    CloseWidgetHoles();
    WidgetList* list = widgetList.get();
    if (list->count == 0)
    {
        list->Add(w);
    }
    else if (resortPending)
    {
        list->Add(w);
        ResortWidgets();
    }
    else if (UIWidgetBase::CompareWithinPanel(w.get(), (*list->buffer)[0].get()) == -1)
    {
        list->Insert(0, w);
    }
    else
    {
        for (int32_t i = list->count - 1; i >= 0; --i)
        {
            if (UIWidgetBase::CompareWithinPanel(w.get(), (*list->buffer)[i].get()) != -1)
            {
                list->Insert(i + 1, w);
                break;
            }
        }
    }
    return AssignDrawCall(w.get());
}

void UIPanel::DetachWidget(rt::Ref<UIWidgetBase> w)
{
    // The slot is emptied, not closed up: a teardown of the panel's widgets would otherwise move
    // the rest of the list once per widget.
    const int32_t at = w ? listslots::SlotOf(*widgetList, w.get(), &UIWidgetBase::panelSlot) : widgetList->IndexOf(w);
    if (at < 0)
        return;
    widgetHoles = listslots::Vacate(*widgetList, at, widgetHoles);
    if (!w)
        return;
    if (rt::Ref<UIDrawCall> dc = w->drawCall; Alive(dc.get()))
    {
        if (w->depth == dc->firstDepth || w->depth == dc->lastDepth)
            rebuildPending = true;
        dc->dirty = true;
    }
    w->drawCall = nullptr;
}

void UIPanel::ResortWidgets()
{
    resortPending = false;
    CloseWidgetHoles();
    widgetList->Sort(rt::MakeDelegate<int32_t(rt::Ref<UIWidgetBase>, rt::Ref<UIWidgetBase>)>(&CompareWidgets));
}

void UIPanel::CloseWidgetHoles()
{
    if (!widgetHoles)
        return;
    widgetHoles = false;
    listslots::CloseHoles(*widgetList);
}

void UIPanel::MarkDrawCallsDirty()
{
    for (int32_t i = 0; i < drawCallList->count; ++i)
        (*drawCallList->buffer)[i]->dirty = true;
    InvalidateTree(true);
}

// ---- [Frame] ----

void UIPanel::UpdateAllPanels()
{
    EnsureStatics();
    const int32_t frame = OlvexEngine::Time::get_frameCount();
    if (lastUpdateFrame == frame)
        return;
    lastUpdateFrame = frame;
    const int32_t n = panelList->count;
    for (int32_t i = 0; i < n && i < panelList->count; ++i)
        (*panelList->buffer)[i]->UpdatePanel();
    int32_t rq = 3000;
    for (int32_t i = 0; i < panelList->count; ++i)
    {
        UIPanel* p = (*panelList->buffer)[i].get();
        const int32_t calls = p->drawCallList->count;
        if (p->queueMode == Auto)
        {
            p->firstRenderQueue = rq;
            p->PlaceDrawCalls();
            rq += calls;
        }
        else if (p->queueMode == FromStart)
        {
            p->PlaceDrawCalls();
            if (calls > 0)
                rq = std::max(rq, p->firstRenderQueue + calls);
        }
        else
        {
            p->PlaceDrawCalls();
            if (calls > 0)
                rq = std::max(rq, p->firstRenderQueue + 1);
        }
    }
}

void UIPanel::UpdatePanel()
{
    lastUpdateTime = UIUnscaledTime::GetTime();
    CloseWidgetHoles();
    RefreshTransformCache();
    SyncLayer();
    // Rectangles off the panel's plane were compared as the camera saw them at the rebuild.
    if (reordered && reorderedFacing && !FacesOrthographicCamera(this))
        rebuildPending = true;
    UpdateWidgetStates(matrixFrame); // the frame the cache was just stamped with
    if (rebuildPending)
    {
        rebuildPending = false;
        RebuildDrawCalls();
    }
    else
    {
        // The dirty draw calls take their widgets in one walk over the list: a walk per draw call
        // would read every widget once per draw call.
        GatherRefills(nullptr);
        for (int32_t i = 0; i < drawCallList->count;)
        {
            rt::Ref<UIDrawCall> dc = (*drawCallList->buffer)[i];
            if (Alive(dc.get()) && dc->dirty && !FinishRefill(dc.get()))
            {
                UIDrawCall::DestroyDrawCall(dc);
                drawCallList->RemoveAt(i);
                continue;
            }
            if (Alive(dc.get()) && dc->patchPending)
                dc->UploadPatched();
            if (rebuildPending) // a refill outgrew its mesh: the rest is rebuilt anyway
                break;
            ++i;
        }
        if (rebuildPending)
        {
            DropGatheredRefills();
            rebuildPending = false;
            RebuildDrawCalls();
        }
    }
    if (scrollRefreshPending)
    {
        scrollRefreshPending = false;
        if (rt::Ref<UIScrollArea> area = GetCachedGameObject()->GetComponent<UIScrollArea>(); Alive(area.get()))
            area->RefreshBars(true);
    }
}

void UIPanel::SyncLayer()
{
    const int32_t layer = GetCachedGameObject()->get_layer();
    if (knownLayer == layer)
        return;
    knownLayer = layer;
    for (int32_t i = 0; i < widgetList->count; ++i)
    {
        UIWidgetBase* w = (*widgetList->buffer)[i].get();
        if (Alive(w) && w->GetParent().get() == this)
            w->get_gameObject()->set_layer(layer);
    }
    CacheAnchors();
    for (int32_t i = 0; i < drawCallList->count; ++i)
        (*drawCallList->buffer)[i]->get_gameObject()->set_layer(layer);
}

void UIPanel::ForceRefresh()
{
    EnsureStatics();
    rebuildPending = true;
    lastUpdateFrame = -1;
    if (panelList->count > 0)
        (*panelList->buffer)[0]->UpdateAllPanels();
}

bool UIPanel::IsOrthographicUI()
{
    OlvexEngine::Camera* camera = AnchorCamera(this);
    return camera != nullptr && camera->get_orthographic();
}

// ---- [Alpha] ----

void UIPanel::SetAlpha(float value)
{
    const float a = Mathf::ClampUnit(value);
    if (a == alphaValue)
        return;
    alphaFrame = -1;
    layoutChanged = true;
    alphaValue = a;
    MarkDrawCallsDirty();
}

float UIPanel::ComputeFinalAlpha(int32_t frame)
{
    if (alphaFrame != frame)
    {
        alphaFrame = frame;
        rt::Ref<UIAnchoredRect> parent = GetParent();
        effectiveAlpha = Alive(parent.get()) ? parent->ComputeFinalAlpha(frame) * alphaValue : alphaValue;
    }
    return effectiveAlpha;
}

void UIPanel::InvalidateTree(bool includeChildren)
{
    alphaFrame = -1;
    UIAnchoredRect::InvalidateTree(includeChildren);
}

// ---- [Rect] ----

rt::Ref<UIAnchoredRect::Points> UIPanel::GetLocalCornerPoints()
{
    EnsureStatics();
    Points& c = *scratchCorners;
    if (clippingMode != None)
    {
        const float x0 = scrollOffset.x + clipRegion.x - clipRegion.z * 0.5f;
        const float y0 = scrollOffset.y + clipRegion.y - clipRegion.w * 0.5f;
        const float x1 = x0 + clipRegion.z;
        const float y1 = y0 + clipRegion.w;
        c[0] = Vector3(x0, y0, 0.0f);
        c[1] = Vector3(x0, y1, 0.0f);
        c[2] = Vector3(x1, y1, 0.0f);
        c[3] = Vector3(x1, y0, 0.0f);
        return scratchCorners;
    }
    GetWorldCornerPoints();
    rt::Ref<Transform> t = GetCachedTransform();
    for (int32_t i = 0; i < 4; ++i)
        c[i] = t->InverseTransformPoint(c[i]);
    return scratchCorners;
}

rt::Ref<UIAnchoredRect::Points> UIPanel::GetWorldCornerPoints()
{
    EnsureStatics();
    Points& c = *scratchCorners;
    if (clippingMode != None)
    {
        GetLocalCornerPoints();
        rt::Ref<Transform> t = GetCachedTransform();
        for (int32_t i = 0; i < 4; ++i)
            c[i] = t->TransformPoint(c[i]);
        return scratchCorners;
    }
    if (OlvexEngine::Camera* camera = AnchorCamera(this))
    {
        rt::Ref<Points> view = UITools::CameraFrameCorners(rt::Ref<OlvexEngine::Camera>(camera), GetCameraRayDistance());
        for (int32_t i = 0; i < 4; ++i)
            c[i] = (*view)[i];
        return scratchCorners;
    }
    const Vector2 size = GetViewSize();
    const float hw = size.x * 0.5f, hh = size.y * 0.5f;
    c[0] = Vector3(-hw, -hh, 0.0f);
    c[1] = Vector3(-hw, hh, 0.0f);
    c[2] = Vector3(hw, hh, 0.0f);
    c[3] = Vector3(hw, -hh, 0.0f);
    if (offsetByPosition)
    {
        const Vector3 p = GetCachedTransform()->get_position();
        for (int32_t i = 0; i < 4; ++i)
            c[i] = Vector3(c[i].x + p.x, c[i].y + p.y, c[i].z + p.z);
    }
    return scratchCorners;
}

rt::Ref<UIAnchoredRect::Points> UIPanel::GetSidePoints(Transform* relativeTo)
{
    EnsureStatics();
    Points& c = *scratchCorners;
    if (clippingMode == None)
    {
        OlvexEngine::Camera* camera = offsetByPosition ? AnchorCamera(this) : nullptr;
        if (camera == nullptr)
            return UIAnchoredRect::GetSidePoints(relativeTo);
        rt::Ref<Points> view = UITools::CameraFrameSides(rt::Ref<OlvexEngine::Camera>(camera), GetCameraRayDistance());
        const Vector3 shift = GetCachedTransform()->get_position();
        for (int32_t i = 0; i < 4; ++i)
        {
            Vector3 p = (*view)[i] + shift;
            if (Alive(relativeTo))
                p = relativeTo->InverseTransformPoint(p);
            c[i] = p;
        }
        return scratchCorners;
    }
    const float x0 = scrollOffset.x + clipRegion.x - clipRegion.z * 0.5f;
    const float y0 = scrollOffset.y + clipRegion.y - clipRegion.w * 0.5f;
    const float x1 = x0 + clipRegion.z;
    const float y1 = y0 + clipRegion.w;
    const float cx = (x0 + x1) * 0.5f;
    const float cy = (y0 + y1) * 0.5f;
    c[0] = Vector3(x0, cy, 0.0f);
    c[1] = Vector3(cx, y1, 0.0f);
    c[2] = Vector3(x1, cy, 0.0f);
    c[3] = Vector3(cx, y0, 0.0f);
    rt::Ref<Transform> t = GetCachedTransform();
    for (int32_t i = 0; i < 4; ++i)
    {
        Vector3 p = t->TransformPoint(c[i]);
        if (Alive(relativeTo))
            p = relativeTo->InverseTransformPoint(p);
        c[i] = p;
    }
    return scratchCorners;
}

void UIPanel::ApplyAnchors()
{
    if (clippingMode == None)
        return;
    rt::Ref<Transform> t = GetCachedTransform();
    rt::Ref<Transform> parentRef = t->get_parent();
    Transform* parent = parentRef.get();
    const Vector2 size = GetViewSize();
    const Vector3 offset = t->get_localPosition();

    float left, right, bottom, top;
    if (HasSingleTransformTarget(parent))
    {
        const Vector3 p = GetAnchorLocalPosition(anchorLeft.get(), parent);
        left = p.x + float(anchorLeft->pixelOffset);
        right = p.x + float(anchorRight->pixelOffset);
        bottom = p.y + float(anchorBottom->pixelOffset);
        top = p.y + float(anchorTop->pixelOffset);
    }
    else
    {
        left = AnchoredEdge(anchorLeft.get(), parent, true, clipRegion.x - size.x * 0.5f);
        right = AnchoredEdge(anchorRight.get(), parent, true, clipRegion.x + size.x * 0.5f);
        bottom = AnchoredEdge(anchorBottom.get(), parent, false, clipRegion.y - size.y * 0.5f);
        top = AnchoredEdge(anchorTop.get(), parent, false, clipRegion.y + size.y * 0.5f);
    }
    left -= offset.x + scrollOffset.x;
    right -= offset.x + scrollOffset.x;
    bottom -= offset.y + scrollOffset.y;
    top -= offset.y + scrollOffset.y;
    const float cx = Mathf::Lerp(left, right, 0.5f);
    const float cy = Mathf::Lerp(bottom, top, 0.5f);
    const float w = std::max(right - left, std::max(2.0f, edgeSoftness.x));
    const float h = std::max(top - bottom, std::max(2.0f, edgeSoftness.y));
    set_baseClipRegion(Vector4(cx, cy, w, h));
}

void UIPanel::PlaceRect(float x, float y, float width, float height)
{
    int32_t w = Mathf::FloorToInt32(width + 0.5f);
    int32_t h = Mathf::FloorToInt32(height + 0.5f);
    w = (w >> 1) << 1;
    h = (h >> 1) << 1;
    const float cx = Mathf::Floor(x + 0.5f);
    const float cy = Mathf::Floor(y + 0.5f);
    w = std::max(w, 2);
    h = std::max(h, 2);
    set_baseClipRegion(Vector4(cx, cy, float(w), float(h)));
    if (HasAnyAnchor())
        RealignAnchors(GetCachedTransform()->get_parent().get(), x, y, x + width, y + height);
}

// ---- [Clip] ----

void UIPanel::SetClippingMode(int32_t mode)
{
    if (clippingMode == mode)
        return;
    layoutChanged = true;
    clippingMode = mode;
    matrixFrame = -1;
}

int32_t UIPanel::CountClippingPanels()
{
    if (!Alive(this))
        return 0;
    int32_t n = 0;
    for (UIPanel* p = this; p != nullptr; p = p->enclosingPanel.get())
        if (p->hasClipping())
            ++n;
    return n;
}

OlvexEngine::Vector2 UIPanel::GetViewSize()
{
    if (clippingMode != None)
        return Vector2(clipRegion.z, clipRegion.w);
    return UITools::ScreenSize();
}

OlvexEngine::Vector2 UIPanel::GetWindowSize()
{
    const Vector2 screen = UITools::ScreenSize();
    rt::Ref<UIRootScaler> root = FindRootScaler();
    if (!Alive(root.get()))
        return screen;
    const float adjustment = root->GetPixelSizeAdjustmentFor(Mathf::RoundToInt32(screen.y));
    return Vector2(screen.x * adjustment, screen.y * adjustment);
}

OlvexEngine::Vector4 UIPanel::finalClipRegion()
{
    const Vector2 s = GetViewSize();
    if (clippingMode != None)
        return Vector4(clipRegion.x + scrollOffset.x, clipRegion.y + scrollOffset.y, s.x, s.y);
    return Vector4(0.0f, 0.0f, s.x, s.y);
}

void UIPanel::StartCullWindow()
{
    cullResumeTime = cullResumeTime == 0.0f ? 0.001f : UIUnscaledTime::GetTime() + kCullPause;
}

void UIPanel::set_baseClipRegion(Vector4 v)
{
    const Vector4 r = clipRegion;
    if (!Differs(v.x, r.x) && !Differs(v.y, r.y) && !Differs(v.z, r.z) && !Differs(v.w, r.w))
        return;
    layoutChanged = true;
    StartCullWindow();
    clipRegion = v;
    matrixFrame = -1;
    if (rt::Ref<UIScrollArea> area = GetCachedGameObject()->GetComponent<UIScrollArea>(); Alive(area.get()))
        area->SyncFromBars();
    if (onClipShifted)
        onClipShifted->Invoke(rt::Ref<UIPanel>(this));
}

void UIPanel::SetScrollOffset(Vector2 v)
{
    if (!Differs(v.x, scrollOffset.x) && !Differs(v.y, scrollOffset.y))
        return;
    scrollOffset = v;
    InvalidateClip();
    if (onClipShifted)
        onClipShifted->Invoke(rt::Ref<UIPanel>(this));
}

void UIPanel::InvalidateClip()
{
    layoutChanged = true;
    matrixFrame = -1;
    StartCullWindow();
    for (int32_t i = 0; i < panelList->count; ++i)
    {
        UIPanel* p = (*panelList->buffer)[i].get();
        if (p != this && p->enclosingPanel.get() == this)
            p->InvalidateClip();
    }
}

void UIPanel::SetEdgeSoftness(Vector2 v)
{
    if (v.x != edgeSoftness.x || v.y != edgeSoftness.y)
        edgeSoftness = v;
}

void UIPanel::SetClipMaskTexture(rt::Ref<OlvexEngine::Texture2D> t)
{
    if (clipMaskTexture.get() != t.get())
        clipMaskTexture = t;
}

// ---- [Visibility] ----

void UIPanel::RefreshTransformCache()
{
    const int32_t frame = OlvexEngine::Time::get_frameCount();
    if (matrixFrame == frame)
        return;
    matrixFrame = frame;
    const Matrix4x4 toPanel = GetCachedTransform()->get_worldToLocalMatrix();
    if (std::memcmp(&toPanel, &worldToPanel, sizeof(Matrix4x4)) != 0)
    {
        worldToPanel = toPanel;
        worldToPanelStamp = NextWorldToPanelStamp();
    }
    const Vector2 size = GetViewSize();
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const float cx = scrollOffset.x + clipRegion.x;
    const float cy = scrollOffset.y + clipRegion.y;
    visibleMin = Vector2(cx - hx, cy - hy);
    visibleMax = Vector2(cx + hx, cy + hy);
}

bool UIPanel::IsVisibleCorners(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    RefreshTransformCache();
    a = worldToPanel.TransformPointAffine(a);
    b = worldToPanel.TransformPointAffine(b);
    c = worldToPanel.TransformPointAffine(c);
    d = worldToPanel.TransformPointAffine(d);
    rt::Array<float>& f = *scratchFloats;
    f[0] = a.x, f[1] = b.x, f[2] = c.x, f[3] = d.x;
    const float minX = std::min({f[0], f[1], f[2], f[3]});
    const float maxX = std::max({f[0], f[1], f[2], f[3]});
    f[0] = a.y, f[1] = b.y, f[2] = c.y, f[3] = d.y;
    const float minY = std::min({f[0], f[1], f[2], f[3]});
    const float maxY = std::max({f[0], f[1], f[2], f[3]});
    return !(maxX < visibleMin.x || maxY < visibleMin.y || minX > visibleMax.x || minY > visibleMax.y);
}

bool UIPanel::IsVisiblePoint(Vector3 worldPoint)
{
    if (alphaValue < 0.001f)
        return false;
    if (CullsNothing())
        return true;
    RefreshTransformCache();
    const Vector3 p = worldToPanel.TransformPointAffine(worldPoint);
    return p.x >= visibleMin.x && p.x <= visibleMax.x && p.y >= visibleMin.y && p.y <= visibleMax.y;
}

bool UIPanel::IsWidgetVisible(UIWidgetBase* w)
{
    if (!Alive(this))
        return true;
    rt::Ref<Points> corners;
    Vector3 c[4];
    for (UIPanel* p = this; p != nullptr; p = p->enclosingPanel.get())
    {
        if (p->CullsNothing() && !w->hideWhenOffScreen)
            continue;
        if (!corners)
        {
            corners = w->GetWorldCornerPoints();
            for (int32_t i = 0; i < 4; ++i)
                c[i] = (*corners)[i];
        }
        if (!p->IsVisibleCorners(c[0], c[1], c[2], c[3]))
            return false;
    }
    return true;
}

bool UIPanel::AffectsWidget(UIWidgetBase* w)
{
    if (w == nullptr || !w->panel || !Alive(this))
        return false;
    // From the widget's own panel upward, as long as clipping reaches through.
    for (UIPanel* p = w->panel.get(); p != nullptr; p = p->enclosingPanel.get())
    {
        if (p == this)
            return true;
        if (p->CountClippingPanels() == 0)
            return false;
    }
    return false;
}

// ---- [Constrain] ----

OlvexEngine::Vector3 UIPanel::ComputeConstrainOffset(Vector2 min, Vector2 max)
{
    const Vector4 f = finalClipRegion();
    Vector2 areaMin(f.x - f.z * 0.5f, f.y - f.w * 0.5f);
    Vector2 areaMax(f.x + f.z * 0.5f, f.y + f.w * 0.5f);
    if (padBySoftness && clippingMode == SoftEdge)
    {
        areaMin = Vector2(areaMin.x + edgeSoftness.x, areaMin.y + edgeSoftness.y);
        areaMax = Vector2(areaMax.x - edgeSoftness.x, areaMax.y - edgeSoftness.y);
    }
    const Vector2 offset = UIMathUtil::FitInside(min, max, areaMin, areaMax);
    return Vector3(offset.x, offset.y, 0.0f);
}

bool UIPanel::ConstrainToBounds(Transform* target, Bounds& bounds, bool immediate)
{
    Vector3 bmin = bounds.get_min();
    Vector3 bmax = bounds.get_max();
    // Without a region the area is the screen in pixels: bounds in UI units are measured in pixels.
    float ps = 1.0f;
    if (clippingMode == None)
        if (rt::Ref<UIRootScaler> root = FindRootScaler(); Alive(root.get()))
            ps = root->GetPixelSizeAdjustment();
    if (ps != 1.0f)
    {
        bmin = Vector3(bmin.x / ps, bmin.y / ps, bmin.z / ps);
        bmax = Vector3(bmax.x / ps, bmax.y / ps, bmax.z / ps);
    }
    Vector3 offset = ComputeConstrainOffset(Vector2(bmin.x, bmin.y), Vector2(bmax.x, bmax.y));
    offset = Vector3(offset.x * ps, offset.y * ps, offset.z * ps);
    if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z == 0.0f)
        return false;
    if (target == nullptr)
        rt::ThrowNullReference();
    const Vector3 p = target->get_localPosition();
    if (!immediate)
    {
        rt::Ref<UIPositionSpring> spring =
            UIPositionSpring::SpringTo(target->get_gameObject(), Vector3(p.x + offset.x, p.y + offset.y, p.z + offset.z), 13.0f);
        spring->useWorldSpace = false;
        spring->useUnscaledTime = true;
        return true;
    }
    target->set_localPosition(Vector3(p.x + offset.x, p.y + offset.y, p.z + offset.z));
    const Vector3 c = bounds.get_center();
    bounds.set_center(Vector3(c.x + offset.x, c.y + offset.y, c.z + offset.z));
    if (rt::Ref<UIPositionSpring> spring = target->get_gameObject()->GetComponent<UIPositionSpring>(); Alive(spring.get()))
        spring->set_enabled(false);
    return true;
}

bool UIPanel::ConstrainToBounds(Transform* target, bool immediate)
{
    Bounds bounds = UIWidgetMath::LocalWidgetBounds(GetCachedTransform().get(), target);
    return ConstrainToBounds(target, bounds, immediate);
}

// ---- [Batch] ----

void UIPanel::UpdateWidgetStates(int32_t frame)
{
    const bool force = !cullDuringDrag && cullResumeTime > lastUpdateTime;
    if (force != forceVisible)
    {
        forceVisible = force;
        layoutChanged = true;
    }
    const bool clips = CountClippingPanels() != 0;
    bool geometryChanged = false;
    const int32_t n = widgetList->count;
    const bool fetchAhead = n >= kFetchAheadFrom;
    for (int32_t i = 0; i < n && i < widgetList->count; ++i)
    {
        if (fetchAhead)
            PrefetchAhead(widgetList.get(), i, StatePassReads{});
        UIWidgetBase* w = (*widgetList->buffer)[i].get();
        if (!Alive(w) || w->panel.get() != this || !ObjectReads::GetEnabled(w))
            continue;
        // UpdateTransformState's answer for a widget that has not moved and whose transform has not
        // changed, without the call: most widgets of a large panel, every frame.
        const bool transformChanged = ObjectReads::PeekHasChanged(w->cachedTransform.get());
        const bool stands = !w->moved && !staticWidgets && !transformChanged;
        // Written only when it turns, so that a widget standing still keeps its lines clean.
        if (const bool moving = w->moved || transformChanged; w->movedLastPass != moving)
            w->movedLastPass = moving;
        if ((stands ? w->changed : w->UpdateTransformState(frame)) || layoutChanged)
        {
            bool byAlpha = true, byPanel = true;
            float cumulative = 0.0f;
            if (!force)
            {
                cumulative = w->ComputeCumulativeAlpha(frame);
                byAlpha = cumulative > 0.001f;
                byPanel = clips || w->hideWhenOffScreen ? IsWidgetVisible(w) : true;
            }
            w->SetVisibility(byAlpha, byPanel);
            // The geometry's rebuild next asks the frame's alpha: the same product, not asked twice.
            if (!force)
                w->KeepFrameAlpha(frame, cumulative);
        }
        if (w->RebuildGeometry(frame))
        {
            geometryChanged = true;
            if (!rebuildPending && reordered && !KeepsDrawOrder(w))
                rebuildPending = true;
            if (!rebuildPending)
            {
                if (Alive(w->drawCall.get()))
                {
                    if (!PatchWidget(w, w->drawCall.get()))
                        w->drawCall->dirty = true;
                }
                else
                {
                    AssignDrawCall(w);
                }
            }
        }
    }
    if (geometryChanged && onGeometryChanged)
        onGeometryChanged->Invoke();
    layoutChanged = false;
}

bool UIPanel::PatchWidget(UIWidgetBase* w, UIDrawCall* dc)
{
    // Only where a refill would write the same widgets at the same places: nothing else of the
    // draw call changed, the widget keeps its vertex count and is still drawn, and the reads stay
    // inside the buffers exactly as WriteToBuffers' block copies read them.
    if (dc->dirty || dc->callbackOrderChanged || dc->fillStamp == 0 || w->drawStamp != dc->fillStamp)
        return false;
    UIMeshBuffer* g = w->geometry.get();
    const int32_t n = g->panelVertices->count;
    const int32_t at = w->drawOffset;
    const int32_t total = dc->filledVertices;
    if (n == 0 || n != w->drawVertexCount || total >= UIDrawCall::kMaxVertices || dc->filledNormals != emitNormals)
        return false;
    if (!w->drawnFillCurrent &&
        (!g->uvs->buffer || !g->colors->buffer || g->uvs->Capacity() < n || g->colors->Capacity() < n))
        return false;
    if (dc->positions->Capacity() < total || dc->texCoords->Capacity() < total || dc->colors->Capacity() < total)
        return false;
    if (emitNormals && (dc->normals->Capacity() < total || dc->tangents->Capacity() < total))
        return false;
    if (!w->IsVisible() || !w->HasVertices())
        return false;
    const Vector3* points = g->panelVertices->buffer->Items();
    std::copy(points, points + n, dc->positions->buffer->Items() + at);
    // A widget that only moved since this fill or a patch wrote it: the draw call still holds its
    // texture coordinates and colours.
    if (!w->drawnFillCurrent)
    {
        const Vector2* uvs = g->uvs->buffer->Items();
        std::copy(uvs, uvs + n, dc->texCoords->buffer->Items() + at);
        const OlvexEngine::Color32* cols = g->colors->buffer->Items();
        std::copy(cols, cols + n, dc->colors->buffer->Items() + at);
        w->drawnFillCurrent = true;
    }
    if (emitNormals)
    {
        g->ResolveNormals();
        std::fill_n(dc->normals->buffer->Items() + at, n, g->panelNormal);
        std::fill_n(dc->tangents->buffer->Items() + at, n, g->panelTangent);
    }
    dc->patchPending = true;
    return true;
}

bool UIPanel::KeepsDrawOrder(UIWidgetBase* w)
{
    MeasureDrawRect(w, reorderedFacing);
    UIDrawCall* own = w->drawCall.get();
    // A widget about to join a draw call joins it only inside the list's order (AssignDrawCall);
    // one leaving its draw call is drawn nowhere.
    if (!Alive(own) || !w->IsVisible() || !w->HasVertices())
        return true;
    // The order tests first: most pairs keep their order, and those need no liveness test.
    const int32_t seq = w->drawSeq, index = own->drawIndex;
    for (int32_t i = 0; i < widgetList->count; ++i)
    {
        UIWidgetBase* x = (*widgetList->buffer)[i].get();
        UIDrawCall* other = x != nullptr ? x->drawCall.get() : nullptr;
        if (other == nullptr || other == own || x == w)
            continue;
        const bool swapped = seq < 0 || x->drawSeq < 0 || (other->drawIndex > index ? x->drawSeq < seq : x->drawSeq > seq);
        if (swapped && Alive(x) && Alive(other) && DrawRectsOverlap(w, x))
            return false;
    }
    return true;
}

void UIPanel::WriteWidget(UIWidgetBase* w, UIDrawCall* dc, rt::Ref<UIDrawCall::RenderCallback>& callbacks)
{
    w->drawOffset = dc->positions->count;
    w->drawStamp = dc->fillStamp;
    if (emitNormals)
        w->WriteGeometry(dc->positions.get(), dc->texCoords.get(), dc->colors.get(), dc->normals.get(),
                         dc->tangents.get());
    else
        w->WriteGeometry(dc->positions.get(), dc->texCoords.get(), dc->colors.get(), nullptr, nullptr);
    w->drawVertexCount = dc->positions->count - w->drawOffset;
    w->drawnFillCurrent = true;
    if (rt::Ref<UIDrawCall::RenderCallback> render = w->GetOnDrawCallRender())
        callbacks = rt::Combine(callbacks.get(), render.get());
}

void UIPanel::RebuildDrawCalls()
{
    for (int32_t i = 0; i < drawCallList->count; ++i)
        UIDrawCall::DestroyDrawCall((*drawCallList->buffer)[i]);
    drawCallList->Clear();
    CloseWidgetHoles();
    if (resortPending)
        ResortWidgets();
    reordered = false;
    const bool mayReorder = widgetList->count <= kReorderWidgetLimit;
    reorderedFacing = mayReorder && FacesOrthographicCamera(this);
    // Every widget written so far, in list order: what a widget joining an earlier draw call of
    // its batch would be drawn ahead of.
    const int32_t total = widgetList->count;
    int32_t written = 0;
    rt::Ref<WidgetList> order = mayReorder ? WidgetList::Make() : nullptr;
    bool runBroken = false; // a widget of no batch ends the run in list order
    for (int32_t i = 0; i < total; ++i)
    {
        UIWidgetBase* w = (*widgetList->buffer)[i].get();
        if (!Alive(w))
            continue;
        w->drawSeq = i;
        if (!w->IsVisible() || !w->HasVertices())
        {
            w->drawCall = nullptr;
            continue;
        }
        rt::Ref<OlvexEngine::Material> m = w->GetMaterial();
        rt::Ref<OlvexEngine::Texture> t = w->GetMainTexture();
        rt::Ref<OlvexEngine::Shader> s = w->GetShader();
        if (!m && !t && !s)
        {
            runBroken = true;
            continue;
        }
        if (mayReorder)
            MeasureDrawRect(w, reorderedFacing);
        // The last draw call of this batch: the run goes on in it, or, past draw calls of other
        // batches, when the widget overlaps none of their widgets.
        UIDrawCall* join = nullptr;
        const int32_t last = drawCallList->count - 1;
        for (int32_t k = last; k >= 0; --k)
        {
            UIDrawCall* c = (*drawCallList->buffer)[k].get();
            if (c->sourceMaterial.get() != m.get() || c->batchTexture.get() != t.get() || c->widgetShader.get() != s.get())
                continue;
            bool clear = mayReorder && w->drawRectKnown;
            for (int32_t j = written - 1; clear && j >= 0; --j)
            {
                UIWidgetBase* x = (*order->buffer)[j].get();
                if (x->drawCall->drawIndex > k && DrawRectsOverlap(w, x))
                    clear = false;
            }
            if (k == last ? !runBroken || clear : clear)
                join = c;
            break;
        }
        runBroken = false;
        // One mesh takes fewer than kMaxVertices: a run that would reach it goes on in a new draw
        // call of the same batch.
        if (join && join->positions->count + w->geometry->panelVertices->count >= UIDrawCall::kMaxVertices)
            join = nullptr;
        if (!join)
        {
            rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(rt::Ref<UIPanel>(this), m, t, s);
            dc->BeginFill();
            dc->SetRefillWalk(0);
            dc->firstDepth = w->depth;
            dc->lastDepth = w->depth;
            dc->clipPanel = rt::Ref<UIPanel>(this);
            dc->drawIndex = drawCallList->count;
            drawCallList->Add(dc);
            join = dc.get();
        }
        else
        {
            reordered = reordered || join->drawIndex != last;
            join->firstDepth = std::min(join->firstDepth, w->depth);
            join->lastDepth = std::max(join->lastDepth, w->depth);
        }
        w->drawCall = rt::Ref<UIDrawCall>(join);
        ++join->refillWidgets;
        WriteWidget(w, join, join->refillCallbacks);
        if (mayReorder)
        {
            order->Add(rt::Ref<UIWidgetBase>(w));
            ++written;
        }
    }
    // Each draw call's geometry and render callbacks, in drawing order; the first takes the
    // callbacks an emptied draw call passed on.
    for (int32_t k = 0; k < drawCallList->count; ++k)
    {
        rt::Ref<UIDrawCall> dc = (*drawCallList->buffer)[k];
        const int32_t n = dc->refillWidgets;
        rt::Ref<UIDrawCall::RenderCallback> callbacks = rt::Combine(pendingRenderCallbacks.get(), dc->refillCallbacks.get());
        pendingRenderCallbacks = nullptr;
        dc->SetRefillWalk(0);
        if (dc->positions->count == 0)
        {
            // Its widgets wrote no vertices: it draws nothing and passes its callbacks on.
            pendingRenderCallbacks = callbacks;
            UIDrawCall::DestroyDrawCall(dc);
            drawCallList->RemoveAt(k--);
            continue;
        }
        dc->UpdateGeometry(n);
        dc->onRenderCallback = callbacks;
    }
}

bool UIPanel::RefillDrawCall(UIDrawCall* dc)
{
    if (!Alive(dc))
        return false;
    GatherRefills(dc);
    return FinishRefill(dc);
}

void UIPanel::GatherRefills(UIDrawCall* only)
{
    const int64_t walk = ++lastRefillWalk;
    bool any = false;
    auto begin = [&](UIDrawCall* dc) {
        dc->BeginFill();
        dc->SetRefillWalk(walk);
        any = true;
    };
    if (only != nullptr)
    {
        begin(only);
    }
    else
    {
        for (int32_t i = 0; i < drawCallList->count; ++i)
            if (UIDrawCall* dc = (*drawCallList->buffer)[i].get(); Alive(dc) && dc->dirty)
                begin(dc);
    }
    if (!any)
        return;
    CloseWidgetHoles();
    const RefillReads reads{walk};
    const bool fetchAhead = widgetList->count >= kFetchAheadFrom;
    for (int32_t i = 0; i < widgetList->count;)
    {
        if (fetchAhead)
            PrefetchAhead(widgetList.get(), i, reads);
        UIWidgetBase* w = (*widgetList->buffer)[i].get();
        if (!Alive(w))
        {
            widgetList->RemoveAt(i);
            continue;
        }
        w->drawSeq = i;
        if (UIDrawCall* dc = w->drawCall.get(); dc != nullptr && dc->refillWalk == walk)
        {
            if (w->IsVisible() && w->HasVertices())
            {
                ++dc->refillWidgets;
                WriteWidget(w, dc, dc->refillCallbacks);
            }
            else
            {
                w->drawCall = nullptr;
            }
        }
        ++i;
    }
}

bool UIPanel::FinishRefill(UIDrawCall* dc)
{
    if (!Alive(dc))
        return false;
    if (dc->refillWalk == 0)
        GatherRefills(dc); // dirtied since the walk
    dc->dirty = false;
    const int32_t n = dc->refillWidgets;
    // A draw call left empty passes its callbacks on to the next one filled, as one shared list did.
    pendingRenderCallbacks = rt::Combine(pendingRenderCallbacks.get(), dc->refillCallbacks.get());
    dc->SetRefillWalk(0);
    if (dc->positions->count == 0)
        return false;
    if (dc->positions->count >= UIDrawCall::kMaxVertices)
    {
        // Grown past what one mesh takes: the rebuild splits the run; the draw call keeps its mesh
        // until then.
        dc->ClearLists();
        pendingRenderCallbacks = nullptr;
        dc->fillStamp = 0;
        rebuildPending = true;
        return true;
    }
    dc->UpdateGeometry(n);
    dc->onRenderCallback = pendingRenderCallbacks;
    pendingRenderCallbacks = nullptr;
    return true;
}

void UIPanel::DropGatheredRefills()
{
    for (int32_t i = 0; i < drawCallList->count; ++i)
    {
        UIDrawCall* dc = (*drawCallList->buffer)[i].get();
        if (dc == nullptr || dc->refillWalk == 0)
            continue;
        dc->SetRefillWalk(0);
        dc->ClearLists();
    }
}

rt::Ref<UIDrawCall> UIPanel::AssignDrawCall(UIWidgetBase* w)
{
    rt::Ref<OlvexEngine::Material> m = w->GetMaterial();
    rt::Ref<OlvexEngine::Texture> t = w->GetMainTexture();
    const int32_t d = w->depth;
    const int32_t count = drawCallList->count;
    w->drawSeq = -1; // until the next walk numbers it
    // A draw call's span runs from past the deepest widget of every draw call before it to short
    // of the shallowest of every one after it (the same as its neighbours' when nothing was drawn
    // out of list order).
    int32_t deepestBefore = -2147483647 - 1;
    for (int32_t i = 0; i < count; ++i)
    {
        UIDrawCall* dc = (*drawCallList->buffer)[i].get();
        const int32_t low = i == 0 ? -2147483647 - 1 : deepestBefore + 1;
        deepestBefore = std::max(deepestBefore, dc->lastDepth);
        if (d < low)
            continue;
        int32_t high = 2147483647;
        for (int32_t j = i + 1; j < count; ++j)
            high = std::min(high, (*drawCallList->buffer)[j]->firstDepth - 1);
        if (d > high)
            continue;
        if (dc->sourceMaterial.get() == m.get() && dc->batchTexture.get() == t.get())
        {
            if (!w->IsVisible())
                return nullptr;
            w->drawCall = rt::Ref<UIDrawCall>(dc);
            if (w->HasVertices())
                dc->dirty = true;
            return w->drawCall;
        }
        rebuildPending = true;
        return nullptr;
    }
    rebuildPending = true;
    return nullptr;
}

void UIPanel::PlaceDrawCalls()
{
    const bool ui = IsOrthographicUI();
    const Vector4 f = clippingMode != None ? finalClipRegion() : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    shaderClipRect = Vector4(f.x, f.y, f.z * 0.5f, f.w * 0.5f);
    const Vector2 screen = UITools::ScreenSize();
    if (shaderClipRect.z == 0.0f)
        shaderClipRect.z = screen.x * 0.5f;
    if (shaderClipRect.w == 0.0f)
        shaderClipRect.w = screen.y * 0.5f;
    if (halfPixelShift)
    {
        shaderClipRect.x -= 0.5f;
        shaderClipRect.y += 0.5f;
    }
    rt::Ref<Transform> t = GetCachedTransform();
    Vector3 p;
    if (ui)
    {
        p = t->get_localPosition();
        if (clippingMode != None)
            p = Vector3(RoundEven(p.x), RoundEven(p.y), p.z);
        if (rt::Ref<Transform> parent = t->get_parent(); Alive(parent.get()))
            p = parent->TransformPoint(p);
        const Vector3 shift = GetDrawCallOffset();
        p = Vector3(p.x + shift.x, p.y + shift.y, p.z + shift.z);
    }
    else
    {
        p = t->get_position();
    }
    const OlvexEngine::Quaternion rot = t->get_rotation();
    const Vector3 scale = t->get_lossyScale();
    for (int32_t i = 0; i < drawCallList->count; ++i)
    {
        UIDrawCall* dc = (*drawCallList->buffer)[i].get();
        rt::Ref<Transform> dt = dc->GetCachedTransform();
        dt->set_position(p);
        dt->set_rotation(rot);
        dt->set_localScale(scale);
        dc->SetRenderQueue(queueMode == Fixed ? firstRenderQueue : firstRenderQueue + i);
        dc->keepOnScreen = keepOnScreen && CullsNothing();
        dc->SetSortingOrder(sortingOrder);
        dc->clipMaskTexture = clipMaskTexture;
    }
}

OlvexEngine::Vector3 UIPanel::GetDrawCallOffset()
{
    OlvexEngine::Camera* camera = AnchorCamera(this);
    if (camera == nullptr || !camera->get_orthographic())
        return Vector3(0.0f, 0.0f, 0.0f);
    const Vector2 size = GetWindowSize();
    rt::Ref<UIRootScaler> root = FindRootScaler();
    const float adjustment = Alive(root.get()) ? root->GetPixelSizeAdjustment() : 1.0f;
    const float mod = adjustment / size.y / camera->get_orthographicSize();
    bool hx = halfPixelShift, hy = halfPixelShift;
    if ((Mathf::RoundToInt32(size.x) & 1) == 1)
        hx = !hx;
    if ((Mathf::RoundToInt32(size.y) & 1) == 1)
        hy = !hy;
    return Vector3(hx ? -mod : 0.0f, hy ? mod : 0.0f, 0.0f);
}
