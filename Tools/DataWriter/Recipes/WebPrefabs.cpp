/*
 * Builds the web screens' object trees through the writer kit and hands their roots to the caller
 * with the content paths they are stored under. Each builder works in the same order: make the
 * root, make the pieces under it, return null if one of them failed, and only then fill the script
 * fields. The fields that name objects or widgets are set here, so a piece that is renamed or
 * moved must stay the one its script is given. Rows are roots of their own rather than children of
 * the grids. The entry-button builder is also callable from outside, to put the same pair under a
 * parent at a chosen place.
 */
#include "Tools/DataWriter/Recipes/WebPrefabs.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/Screens/Web/WebList.h"
#include "Game/Screens/Web/WebOffers.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;

// The base of one depth ladder shared by these prefabs: a frame's own pieces are given 40 to 43,
// rows 45 and 46, the contact popup 50 to 52 and the detail panel 60 to 62. A new piece has to fit
// within its own band, or it mixes with the pieces of the next one.
constexpr int32_t kWebDepth = 40;
// Both the width of a row and the cell width of the grids that hold rows; it leaves 100 units of
// the 900-wide frames free.
constexpr int32_t kWebRowWidth = 800;

// Script fields hold references to the managed wrapper, not the native object, so each object put
// in such a field passes through here. The builders call it only after their null checks.
rt::Ref<OlvexEngine::GameObject> WebManaged(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// Gives the label's script rather than its object, because that is what the label fields take.
// Null means that the object was not made, or that no label script was found on it, and callers
// treat both alike.
UILabel* WebLabel(WriterKit& kit, GameObject* parent, const char* name, const std::string& text, float x, float y,
                  int32_t size, int32_t width, int32_t depth)
{
    GameObject* go = kit.LabelObject(parent, name, text, x, y, size, width, depth);
    return go != nullptr ? kit.ScriptOn<UILabel>(go) : nullptr;
}

// A vertical list: one row per line of the grid.
GameObject* ListGrid(WriterKit& kit, GameObject* parent, float y)
{
    return kit.ListGrid(parent, "Grid", 0.0f, y, float(kWebRowWidth), kRowStep);
}

// Fixes the height, caption size and flags that the web buttons share, so that callers choose only
// name, caption, place, width and depth.
GameObject* WebButton(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float x, float y,
                      int32_t width, int32_t depth)
{
    return kit.Button(parent, name, caption, x, y, width, kButtonHeight, depth, false, true, kCaptionSize);
}

GameObject* OffersFrame(WriterKit& kit)
{
    // The two tabs and close along the top, the balance under them, the rows below.
    GameObject* frame = kit.TapFrame(nullptr, C::kWebOffersName, 0.0f, 0.0f, 900, 620, kWebDepth);
    // A null parent is how this file asks for a root object, so a failed frame must stop here and
    // not be passed on as a parent. The other builders guard their child calls with a conditional
    // for the same reason.
    if (frame == nullptr)
        return nullptr;
    auto* tabs = kit.Script<WebOfferTabs>(frame);
    auto* sender = kit.Script<WebOrderSender>(frame);
    GameObject* offersTab = WebButton(kit, frame, "OffersTab", "Offers", -300.0f, 250.0f, 240, kWebDepth + 2);
    GameObject* recordsTab = WebButton(kit, frame, "RecordsTab", "Orders", -40.0f, 250.0f, 240, kWebDepth + 2);
    GameObject* close = WebButton(kit, frame, C::kBoxCloseButton, "Close", 310.0f, 250.0f, 200, kWebDepth + 2);
    // The tabs light their first mark for page 1 (the orders) and their second for page 0 (the
    // offers): the first mark lies under Orders, the second under Offers.
    GameObject* firstMark = kit.Object("RecordsMark", frame, -40.0f, 198.0f);
    // Each mark has the x and the width of its tab (-300 and 240 for this one), so moving or
    // widening a tab means changing its mark as well.
    GameObject* secondMark = kit.Object("OffersMark", frame, -300.0f, 198.0f);
    UIAtlasSprite* firstSprite = firstMark ? kit.Sprite(firstMark, C::kWebTabSelectedSprite, 240, 10, kWebDepth + 3) : nullptr;
    UIAtlasSprite* secondSprite = secondMark ? kit.Sprite(secondMark, C::kWebTabSelectedSprite, 240, 10, kWebDepth + 3) : nullptr;
    UILabel* balance = WebLabel(kit, frame, "Balance", "0", 0.0f, 160.0f, kTextSize, 800, kWebDepth + 1);
    GameObject* offerPage = kit.Object("OfferPage", frame, 0.0f, 0.0f);
    GameObject* recordPage = kit.Object("RecordPage", frame, 0.0f, 0.0f, false);
    // The grids start at 90, lower than the 170 of the plain list frame, because the balance line
    // at 160 takes the space above them.
    GameObject* offerGrid = offerPage ? ListGrid(kit, offerPage, 90.0f) : nullptr;
    GameObject* recordGrid = recordPage ? ListGrid(kit, recordPage, 90.0f) : nullptr;
    auto* offers = offerPage ? kit.Script<WebOfferList>(offerPage) : nullptr;
    auto* records = recordPage ? kit.Script<WebRecordList>(recordPage) : nullptr;
    // Neither page is tested by name: a grid exists only if its page does, so the grid checks
    // cover the pages too.
    if (tabs == nullptr || sender == nullptr || offersTab == nullptr || recordsTab == nullptr || close == nullptr ||
        firstSprite == nullptr || secondSprite == nullptr || balance == nullptr || offerGrid == nullptr ||
        recordGrid == nullptr || offers == nullptr || records == nullptr)
        return nullptr;
    // The position in the array is the meaning: 0 is the offers tab, 1 the orders tab and 2 the
    // close button. The first two match the page indices below, so tabs and pages must be
    // reordered together.
    tabs->buttons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(3);
    (*tabs->buttons)[0] = WebManaged(offersTab);
    (*tabs->buttons)[1] = WebManaged(recordsTab);
    (*tabs->buttons)[2] = WebManaged(close);
    tabs->pages = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(2);
    (*tabs->pages)[0] = WebManaged(offerPage);
    (*tabs->pages)[1] = WebManaged(recordPage);
    // The names run against the page order: firstTab takes the mark under Orders, which is page 1,
    // and secondTab the one under Offers, page 0. Swapping them would light the mark of the page
    // that is not shown.
    tabs->firstTab = rt::Ref<UIAtlasSprite>(firstSprite);
    tabs->secondTab = rt::Ref<UIAtlasSprite>(secondSprite);
    tabs->balanceLabel = rt::Ref<UILabel>(balance);
    offers->grid = WebManaged(offerGrid);
    records->grid = WebManaged(recordGrid);
    return frame;
}

// The name and cost labels share the 800 units of the row. Taking x as a label's centre, the name
// spans -380 to 120 and the cost 160 to 380, which leaves 40 between them.
GameObject* OfferItem(WriterKit& kit)
{
    GameObject* row = kit.TapFrame(nullptr, "OfferItem", 0.0f, 0.0f, kWebRowWidth, kRowHeight, kWebDepth + 5);
    auto* item = row ? kit.Script<WebOfferItem>(row) : nullptr;
    UILabel* name = row ? WebLabel(kit, row, "Name", "-", -130.0f, 0.0f, kTextSize, 500, kWebDepth + 6) : nullptr;
    UILabel* cost = row ? WebLabel(kit, row, "Cost", "-", 270.0f, 0.0f, kTextSize, 220, kWebDepth + 6) : nullptr;
    if (item == nullptr || name == nullptr || cost == nullptr)
        return nullptr;
    item->nameLabel = rt::Ref<UILabel>(name);
    item->costLabel = rt::Ref<UILabel>(cost);
    // The whole row is the button, which is why it is made as a tap frame.
    item->button = WebManaged(row);
    return row;
}

// Unlike an offer row, this one is a plain frame and its script is given no tap target.
GameObject* RecordItem(WriterKit& kit)
{
    GameObject* row = kit.Frame(nullptr, "RecordItem", 0.0f, 0.0f, kWebRowWidth, kRowHeight, kWebDepth + 5);
    auto* item = row ? kit.Script<WebRecordItem>(row) : nullptr;
    if (item == nullptr)
        return nullptr;
    // Pointers to the five separate label fields let one loop fill them in order.
    rt::Ref<UILabel>* labels[5] = {&item->label1, &item->label2, &item->label3, &item->label4, &item->label5};
    for (int32_t i = 0; i < 5; ++i)
    {
        // Columns are 160 apart and 150 wide, which leaves 10 between neighbours. For i = 2 the
        // label is "Text3" at x = -320 + 320 = 0, and it goes to label3.
        UILabel* label = WebLabel(kit, row, ("Text" + std::to_string(i + 1)).c_str(), "-", -320.0f + 160.0f * float(i),
                                  0.0f, kSmallTextSize, 150, kWebDepth + 6);
        if (label == nullptr)
            return nullptr;
        *labels[i] = rt::Ref<UILabel>(label);
    }
    return row;
}

// Only the close button is handed to the script; the text label is still required, and carries the
// shared box-text name.
GameObject* ContactPopup(WriterKit& kit)
{
    GameObject* frame = kit.TapFrame(nullptr, "Contact", 0.0f, 0.0f, 700, 300, kWebDepth + 10);
    auto* popup = frame ? kit.Script<PopupPanel>(frame) : nullptr;
    UILabel* text = frame ? WebLabel(kit, frame, C::kBoxText, "Leave a contact on your profile page.", 0.0f, 60.0f,
                                     kTextSize, 640, kWebDepth + 11)
                          : nullptr;
    GameObject* close = frame ? WebButton(kit, frame, C::kBoxCloseButton, "Close", 0.0f, -80.0f, 240, kWebDepth + 12)
                              : nullptr;
    if (popup == nullptr || text == nullptr || close == nullptr)
        return nullptr;
    popup->closeButton = WebManaged(close);
    return frame;
}

GameObject* ListFrame(WriterKit& kit)
{
    GameObject* frame = kit.TapFrame(nullptr, "WebList", 0.0f, 0.0f, 900, 620, kWebDepth);
    auto* screen = frame ? kit.Script<WebListScreen>(frame) : nullptr;
    UILabel* title = frame ? WebLabel(kit, frame, C::kTitleLabel, "Notices", 0.0f, 260.0f, kTitleSize, 800, kWebDepth + 1)
                           : nullptr;
    GameObject* grid = frame ? ListGrid(kit, frame, 170.0f) : nullptr;
    // The panel manager's panel: its close button closes it.
    GameObject* close = frame ? WebButton(kit, frame, C::kBoxCloseButton, "Close", 0.0f, -256.0f, 240, kWebDepth + 2)
                              : nullptr;
    // The close script is added as the last test of this condition, so it is reached only when the
    // button and the other pieces exist.
    if (screen == nullptr || title == nullptr || grid == nullptr || close == nullptr ||
        kit.Script<PanelCloseButton>(close) == nullptr)
        return nullptr;
    screen->listParent = WebManaged(grid);
    return frame;
}

// Taking x as the centre, the three columns span -380 to 40, 50 to 290 and 290 to 390. The second
// and third touch, so widening either makes them overlap.
GameObject* ListRow(WriterKit& kit)
{
    GameObject* row = kit.TapFrame(nullptr, "ListRow", 0.0f, 0.0f, kWebRowWidth, kRowHeight, kWebDepth + 5);
    auto* item = row ? kit.Script<WebListItem>(row) : nullptr;
    UILabel* first = row ? WebLabel(kit, row, "First", "", -170.0f, 0.0f, kTextSize, 420, kWebDepth + 6) : nullptr;
    UILabel* second = row ? WebLabel(kit, row, "Second", "", 170.0f, 0.0f, kSmallTextSize, 240, kWebDepth + 6) : nullptr;
    UILabel* third = row ? WebLabel(kit, row, "Third", "", 340.0f, 0.0f, kSmallTextSize, 100, kWebDepth + 6) : nullptr;
    if (item == nullptr || first == nullptr || second == nullptr || third == nullptr)
        return nullptr;
    item->tapTarget = WebManaged(row);
    item->firstLabel = rt::Ref<UILabel>(first);
    item->secondLabel = rt::Ref<UILabel>(second);
    item->thirdLabel = rt::Ref<UILabel>(third);
    return row;
}

GameObject* DetailPanel(WriterKit& kit)
{
    GameObject* frame = kit.TapFrame(nullptr, "Detail", 0.0f, 0.0f, 820, 580, kWebDepth + 20);
    auto* panel = frame ? kit.Script<DetailTextPanel>(frame) : nullptr;
    // The list keeps its label's upper left corner in place: the label stands there already, and its
    // collider (the drag's area) covers the label's rectangle below and right of it.
    constexpr int32_t width = 740, height = 400;
    // One object carries the label, the scrolling list and the drag collider, so all three share
    // its origin at (-370, 250). With a height of 400 the text ends at -150, above the close
    // button centred at -220.
    GameObject* lines = frame ? kit.LabelObject(frame, "Lines", "", -width / 2.0f, 250.0f, kTextSize, width, kWebDepth + 21)
                              : nullptr;
    UILabel* label = lines ? kit.ScriptOn<UILabel>(lines) : nullptr;
    auto* list = lines ? kit.Script<UIScrollingTextList>(lines) : nullptr;
    auto* drag = lines ? static_cast<BoxCollider*>(kit.Native(lines, kClassID_BoxCollider)) : nullptr;
    GameObject* close = frame ? WebButton(kit, frame, C::kBoxCloseButton, "Close", 0.0f, -220.0f, 240, kWebDepth + 22)
                              : nullptr;
    if (panel == nullptr || label == nullptr || list == nullptr || close == nullptr || drag == nullptr)
        return nullptr;
    drag->SetIsTrigger(true);
    drag->SetSize(Vector3f(float(width), float(height), 1.0f));
    // The centre is relative to the label's object: (370, -200) with size 740 by 400 covers x 0 to
    // 740 and y 0 to -400. That matches the text only while the label's pivot is its top left
    // corner, as set below.
    drag->SetCenter(Vector3f(width / 2.0f, -height / 2.0f, 0.0f));
    // The lines fill the panel from the top and wrap within it.
    label->heightValue = height;
    label->pivotPoint = UIWidgetBase::TopLeft;
    label->overflowMethod = UILabel::ClipContent;
    label->alignment = UILabel::Left;
    // The list and the panel must refer to the same label: the list is given it as its text label,
    // and the panel keeps it next to the object that holds the list.
    list->textLabel = rt::Ref<UILabel>(label);
    panel->label = rt::Ref<UILabel>(label);
    panel->textListObject = WebManaged(lines);
    panel->closeButton = WebManaged(close);
    return frame;
}

} // namespace

// Depth 20 puts these buttons below kWebDepth, where the web frames begin. Their centres are 100
// apart around the holder's origin, so (x, y) is the middle of the pair.
GameObject* AddWebEntryButtons(WriterKit& kit, GameObject* parent, float x, float y)
{
    GameObject* holder = kit.Object("WebEntries", parent, x, y);
    auto* entries = holder ? kit.Script<WebEntryButtons>(holder) : nullptr;
    // One above the other.
    GameObject* offers = holder ? WebButton(kit, holder, C::kWebOffersButton, "Offers", 0.0f, 50.0f, 260, 20) : nullptr;
    GameObject* list = holder ? WebButton(kit, holder, C::kWebListButton, "Notices", 0.0f, -50.0f, 260, 20) : nullptr;
    if (entries == nullptr || offers == nullptr || list == nullptr)
        return nullptr;
    entries->offersButton = WebManaged(offers);
    entries->listButton = WebManaged(list);
    return holder;
}

namespace
{
// The stored prefab is the same pair as a root at the origin.
GameObject* EntryButtons(WriterKit& kit)
{
    return AddWebEntryButtons(kit, nullptr, 0.0f, 0.0f);
}
} // namespace

bool AddWebPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    // All eight builders run here, in list order, before the first result is looked at. A failure
    // in one therefore doesn't stop the later ones from being built.
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kWebOffersPrefab, OffersFrame(kit)},   {C::kWebOfferItemPrefab, OfferItem(kit)},
        {C::kWebRecordItemPrefab, RecordItem(kit)}, {C::kWebContactPrefab, ContactPopup(kit)},
        {C::kWebListPrefab, ListFrame(kit)},        {C::kWebListRowPrefab, ListRow(kit)},
        {C::kWebDetailPrefab, DetailPanel(kit)},    {C::kWebEntriesPrefab, EntryButtons(kit)},
    };
    for (const auto& [path, root] : prefabs)
    {
        // The first null in list order is the one reported. Paths added before it stay in the
        // list: if the list row fails, five entries are already there, so after false the caller
        // can't take `paths` as complete. `error` must not be null.
        if (root == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            return false;
        }
        paths.emplace_back(path, root);
    }
    return true;
}
