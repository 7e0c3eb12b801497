/*
 * Builds the lobby's bank, mail, ranking, info, feedback, task, phone, code, form and result
 * panels, their list rows and the entry buttons as prefabs in a WriterKit. Small helpers make the
 * shared pieces (labels, frames, buttons, grids, inputs), and one builder per prefab lays them out
 * and fills in the behaviour's fields. A builder returns its root object, or null once a piece
 * could not be made. AddBankScreenPrefabs runs the builders and pairs the roots with their content
 * paths. Row prefabs are separate roots, so their width, height and depth have to agree with the
 * grid and panel that will hold them.
 */
#include "Tools/DataWriter/Recipes/BankScreens.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/BankEntryButtons.h"
#include "Game/Screens/Lobby/BankPanel.h"
#include "Game/Screens/Lobby/FeedbackPanels.h"
#include "Game/Screens/Lobby/InfoCenter.h"
#include "Game/Screens/Lobby/MailBox.h"
#include "Game/Screens/Lobby/RankingPanel.h"
#include "Game/Screens/Lobby/TaskPanels.h"
#include "Game/Screens/Lobby/WebResultPanels.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;

// The base of the depth ladder. A panel frame sits at 60, its labels at 61, buttons and inputs at
// 62, text lists at 63, list rows at 65 and a row's contents at 66. A new widget needs a step
// above whatever it lies on, or it would not show in front of it.
constexpr int32_t kBankDepth = 60;
// Used both as the grid's cell width and as the width of the row prefabs, so the two stay equal.
// In a 900-unit panel it leaves 50 units on either side.
constexpr int32_t kBankRowWidth = 800;
// The big panels' size, and where their top row of tabs and their close button stand.
constexpr int32_t kBankPanelWidth = 900;
// Half of this is 310, so tabs at 250 stand 60 below the top edge and a close button at -256
// stands 54 above the bottom one. A change of height needs new values for kBankTabsY and
// kBankCloseY.
constexpr int32_t kBankPanelHeight = 620;
constexpr float kBankTabsY = 250.0f;
constexpr float kBankCloseY = -256.0f;
// The bank track's scale: its 760 local units span 600 of the frame's.
constexpr float kBankTrackScale = 600.0f / 760.0f;

using Objects = rt::Array<rt::Ref<OlvexEngine::GameObject>>;

// Turns the writer's native object into the managed reference that behaviour fields hold. The
// builders test their objects for null before they come here, and a new field should keep to that
// order.
rt::Ref<OlvexEngine::GameObject> BankManaged(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// Returns the label component instead of its object, because most behaviour fields and later
// tweaks such as alignment need the component. Null means that either the object or its UILabel
// could not be had, so callers have one thing to test. In this file `chinese` is true only on
// labels that start out empty; captions written here leave it false.
UILabel* BankLabel(WriterKit& kit, GameObject* parent, const char* name, const std::string& text, float x, float y,
                   int32_t size, int32_t width, int32_t depth, bool chinese = false)
{
    GameObject* go = kit.LabelObject(parent, name, text, x, y, size, width, depth, chinese);
    return go != nullptr ? kit.ScriptOn<UILabel>(go) : nullptr;
}

// A frame that takes the taps on it, so nothing behind it does.
GameObject* BankFrame(WriterKit& kit, GameObject* parent, const char* name, float x, float y, int32_t width,
                      int32_t height, int32_t depth)
{
    // The collider has the frame's exact size. A failed collider counts as a failed frame, since a
    // panel without one would let taps through to what lies behind. Rows that are not tapped use
    // kit.Frame directly and carry no collider.
    GameObject* frame = kit.Frame(parent, name, x, y, width, height, depth);
    return frame != nullptr && kit.Collider(frame, float(width), float(height)) ? frame : nullptr;
}

// The defaults suit a button that lies straight on a panel frame at kBankDepth. On a row or a
// raised panel the depth must be passed, and `active` is false for a tab that starts hidden.
GameObject* BankButton(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float x, float y,
                       int32_t width = 240, int32_t depth = kBankDepth + 2, bool active = true)
{
    return kit.Button(parent, name, caption, x, y, width, kButtonHeight, depth, false, active, kCaptionSize);
}

// A big panel's close button, centred along its bottom.
GameObject* BankClose(WriterKit& kit, GameObject* parent, int32_t depth = kBankDepth + 2)
{
    return BankButton(kit, parent, C::kBoxCloseButton, "Close", 0.0f, kBankCloseY, 240, depth);
}

// A vertical list of rows, the first `top` above the parent's centre.
GameObject* BankGrid(WriterKit& kit, GameObject* parent, float top, int32_t rowHeight = kRowHeight)
{
    // The grid object stays empty in the prefab: rows are prefabs of their own.
    GameObject* grid = kit.Object("Grid", parent, 0.0f, top);
    auto* layout = grid != nullptr ? kit.Script<UIGridLayout>(grid) : nullptr;
    if (layout == nullptr)
        return nullptr;
    layout->flow = UIGridLayout::Rows;
    // One cell per line makes the grid a single column.
    layout->lineLength = 1;
    layout->cellSizeX = float(kBankRowWidth);
    // Eight units of gap between rows. A 56-unit row gives a pitch of 64, so with `top` at 160 the
    // row centres fall at 160, 96, 32 and so on. `rowHeight` has to match the height of the row
    // prefab meant for this grid, or rows overlap or drift apart.
    layout->cellSizeY = float(rowHeight + 8);
    return grid;
}

// Mind the order of the arguments: `y` comes before `x`, unlike in the other helpers, because most
// inputs are centred and leave `x` at its default.
GameObject* BankInput(WriterKit& kit, GameObject* parent, const char* name, const char* placeholder, float y,
                      float x = 0.0f, int32_t width = 760)
{
    return kit.InputBox(parent, name, placeholder, x, y, width, kInputHeight, kBankDepth + 2);
}

// A label that wraps its text within `height` from the top (a scrolling text list's label).
UIScrollingTextList* BankTextList(WriterKit& kit, GameObject* parent, const char* name, float y, int32_t width,
                                  int32_t height)
{
    GameObject* go = kit.LabelObject(parent, name, "", 0.0f, y, kSmallTextSize, width, kBankDepth + 3);
    // The label and the list behaviour share one object: the label comes with LabelObject, and the
    // list is added beside it.
    UILabel* label = go ? kit.ScriptOn<UILabel>(go) : nullptr;
    auto* list = go ? kit.Script<UIScrollingTextList>(go) : nullptr;
    if (label == nullptr || list == nullptr)
        return nullptr;
    label->heightValue = height;
    // Text beyond the height is cut off instead of spilling over the neighbouring widgets.
    // InfoCenterPrefab stacks four of these lists 100 units apart and depends on it.
    label->overflowMethod = UILabel::ClipContent;
    label->alignment = UILabel::Left;
    list->textLabel = rt::Ref<UILabel>(label);
    return list;
}

// Makes a managed array of exactly the listed length and in the listed order. The position carries
// meaning for the callers, where index i of one array goes with index i of another. The objects
// must already be known to be non-null.
rt::Ref<Objects> BankObjects(std::initializer_list<GameObject*> objects)
{
    rt::Ref<Objects> out = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(int32_t(objects.size()));
    int32_t i = 0;
    for (GameObject* go : objects)
        (*out)[i++] = BankManaged(go);
    return out;
}

// Lays out the two amounts, a track with a draggable knob, and three buttons. Every piece is made
// only if its parent was, so a failed frame or track turns into nulls that the single check
// further down catches.
GameObject* BankPanelPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "Bank", 0.0f, 0.0f, 820, 540, kBankDepth);
    auto* panel = frame ? kit.Script<BankPanel>(frame) : nullptr;
    UILabel* title = frame ? BankLabel(kit, frame, C::kTitleLabel, "Bank", 0.0f, 220.0f, kTitleSize, 760, kBankDepth + 1) : nullptr;
    UILabel* handCaption = frame ? BankLabel(kit, frame, "HandCaption", "In hand", -200.0f, 150.0f, kTextSize, 320, kBankDepth + 1) : nullptr;
    UILabel* bankCaption = frame ? BankLabel(kit, frame, "BankCaption", "In the bank", 200.0f, 150.0f, kTextSize, 320, kBankDepth + 1) : nullptr;
    UILabel* hand = frame ? BankLabel(kit, frame, C::kBankHandLabel, "0", -200.0f, 100.0f, 40, 320, kBankDepth + 1) : nullptr;
    UILabel* bank = frame ? BankLabel(kit, frame, C::kBankAmountLabel, "0", 200.0f, 100.0f, 40, 320, kBankDepth + 1) : nullptr;
    // The track: local x 0 (all in hand) to 760 (all in the bank), scaled into the frame.
    GameObject* track = frame ? kit.Object("BankTrack", frame, -300.0f, -20.0f) : nullptr;
    // The scale sits on the track, so its children keep whole local units. The track starts at x
    // -300, and its right end at local 760 lands at -300 + 760 x 600/760 = 300, which centres it
    // in the frame. A knob position in local units therefore needs no conversion to the frame's.
    if (track != nullptr)
        static_cast<Transform*>(track->FindTransform())->SetLocalScale(Vector3f(kBankTrackScale, kBankTrackScale, kBankTrackScale));
    // The bar is placed by its centre, hence half the travel, while the two end markers are bare
    // objects at 0 and at full travel. The knob starts halfway along.
    GameObject* bar = track ? kit.Object("BankBar", track, BankPanel::kTravel / 2, 0.0f) : nullptr;
    GameObject* left = track ? kit.Object(C::kBankLeftEnd, track, 0.0f, 0.0f) : nullptr;
    GameObject* right = track ? kit.Object(C::kBankRightEnd, track, BankPanel::kTravel, 0.0f) : nullptr;
    GameObject* knob = track ? kit.Object(C::kBankKnob, track, BankPanel::kTravel / 2, 0.0f) : nullptr;
    // Three 240-unit buttons 260 apart leave gaps of 20 and reach from -380 to 380, within the
    // 820-unit frame.
    GameObject* confirm = frame ? BankButton(kit, frame, C::kBankConfirmButton, "OK", -260.0f, -196.0f) : nullptr;
    GameObject* allOut = frame ? BankButton(kit, frame, C::kBankAllToHandButton, "All out", 0.0f, -196.0f) : nullptr;
    GameObject* close = frame ? BankButton(kit, frame, C::kBankCloseButton, "Close", 260.0f, -196.0f) : nullptr;
    // The order of the tests matters: the null checks come first, so the sprites and the collider
    // are added only to objects that exist. The knob's collider, 150 units, is larger than its
    // 120-unit sprite, which makes it easier to grab; the track's scale shrinks both, to about 118
    // and 95 of the frame's units.
    if (panel == nullptr || !title || !handCaption || !bankCaption || !hand || !bank || !bar || !left || !right ||
        !knob || !confirm || !allOut || !close ||
        !kit.Sprite(bar, UIAssetNames::kFrame, int32_t(BankPanel::kTravel), 40, kBankDepth + 1) ||
        !kit.Sprite(knob, UIAssetNames::kButton, 120, 120, kBankDepth + 3) || !kit.Collider(knob, 150, 150))
        return nullptr;
    panel->knob = BankManaged(knob);
    panel->closeButton = BankManaged(close);
    panel->confirmButton = BankManaged(confirm);
    panel->allToHandButton = BankManaged(allOut);
    panel->handLabel = rt::Ref<UILabel>(hand);
    panel->bankLabel = rt::Ref<UILabel>(bank);
    panel->leftMarker = BankManaged(left);
    panel->rightMarker = BankManaged(right);
    return frame;
}

// The list and the detail view are sibling groups in one frame. The list starts active and the
// detail view inactive, so the two never show together at first. The back button belongs to the
// frame and not to either group, so it stays up whichever view is on.
GameObject* MailBoxPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "MailBox", 0.0f, 0.0f, kBankPanelWidth, kBankPanelHeight, kBankDepth);
    auto* panel = frame ? kit.Script<MailBoxPanel>(frame) : nullptr;
    UILabel* title = frame ? BankLabel(kit, frame, C::kTitleLabel, "Mail", 0.0f, kBankTabsY, kTitleSize, 800, kBankDepth + 1) : nullptr;
    GameObject* list = frame ? kit.Object("MailList", frame, 0.0f, 0.0f) : nullptr;
    // The grid hangs under the list group, so hiding the group hides the rows too. The default row
    // height is the one MailRowPrefab uses.
    GameObject* rows = list ? BankGrid(kit, list, 160.0f) : nullptr;
    GameObject* detail = frame ? kit.Object("MailDetail", frame, 0.0f, 0.0f, false) : nullptr;
    GameObject* detailTitle =
        detail ? kit.LabelObject(detail, C::kMailDetailTitle, "", 0.0f, 170.0f, 32, 800, kBankDepth + 2, true) : nullptr;
    GameObject* detailContent =
        detail ? kit.LabelObject(detail, C::kMailDetailContent, "", 0.0f, 20.0f, kTextSize, 800, kBankDepth + 2, true) : nullptr;
    GameObject* back = frame ? BankButton(kit, frame, C::kMailBackButton, "Back", 0.0f, kBankCloseY) : nullptr;
    // A popup of the lobby's that its back button closes from the list.
    auto* popup = frame ? kit.Script<PopupPanel>(frame) : nullptr;
    if (panel == nullptr || !title || !rows || !detailTitle || !detailContent || !back || popup == nullptr)
        return nullptr;
    // The content wraps within the detail view.
    if (UILabel* content = kit.ScriptOn<UILabel>(detailContent))
    {
        content->heightValue = 240;
        content->overflowMethod = UILabel::ClipContent;
    }
    // `rows` is the grid that takes the mail rows and `listView` is the group around it; swapping
    // the two would have rows added outside the grid's layout.
    panel->rows = BankManaged(rows);
    panel->listView = BankManaged(list);
    panel->detailView = BankManaged(detail);
    panel->backButton = BankManaged(back);
    panel->detailTitle = BankManaged(detailTitle);
    panel->detailContent = BankManaged(detailContent);
    return frame;
}

// The row is one large button: BankFrame gives it a collider over its full size, and `rowButton`
// points back at the row itself. Its depth of 65 puts it above the panel's own widgets.
GameObject* MailRowPrefab(WriterKit& kit)
{
    GameObject* row = BankFrame(kit, nullptr, C::kMailRowName, 0.0f, 0.0f, kBankRowWidth, kRowHeight, kBankDepth + 5);
    auto* item = row ? kit.Script<MailListItem>(row) : nullptr;
    UILabel* title = row ? BankLabel(kit, row, "Title", "", 0.0f, 17.0f, 28, 760, kBankDepth + 6, true) : nullptr;
    UILabel* second = row ? BankLabel(kit, row, "Second", "", 0.0f, -20.0f, 22, 760, kBankDepth + 6, true) : nullptr;
    if (item == nullptr || title == nullptr || second == nullptr)
        return nullptr;
    // Both lines share the same centre and the same 760-unit width, so with left alignment their
    // text starts at the same x, -380.
    title->alignment = UILabel::Left;
    second->alignment = UILabel::Left;
    item->rowButton = BankManaged(row);
    item->titleLabel = rt::Ref<UILabel>(title);
    item->secondLabel = rt::Ref<UILabel>(second);
    return row;
}

// Two tabs share one grid, so a change of tab means refilling the grid and not switching pages.
// The rows are 56 units high, as in RankingRowPrefab.
GameObject* RankingPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "Ranking", 0.0f, 0.0f, kBankPanelWidth, kBankPanelHeight, kBankDepth);
    auto* panel = frame ? kit.Script<RankingPanel>(frame) : nullptr;
    GameObject* first = frame ? BankButton(kit, frame, "WealthTab", "Coins", -150.0f, kBankTabsY, 260) : nullptr;
    GameObject* second = frame ? BankButton(kit, frame, "WinsTab", "Wins", 150.0f, kBankTabsY, 260) : nullptr;
    GameObject* close = frame ? BankClose(kit, frame) : nullptr;
    GameObject* grid = frame ? BankGrid(kit, frame, 160.0f, 56) : nullptr;
    // A popup of the lobby's that the panel's own close button closes.
    auto* popup = frame ? kit.Script<PopupPanel>(frame) : nullptr;
    if (panel == nullptr || !first || !second || !close || !grid || popup == nullptr)
        return nullptr;
    // The sprite names give the tabs a starting look that matches the first tab being the chosen
    // one. They come from RankingPanel's own constants, so the prefab and the panel cannot
    // disagree on them.
    kit.ScriptOn<UIAtlasSprite>(first)->spriteName = rt::NewStringUtf8(RankingPanel::kSelectedSprite);
    kit.ScriptOn<UIAtlasSprite>(second)->spriteName = rt::NewStringUtf8(RankingPanel::kUnselectedSprite);
    panel->firstTab = BankManaged(first);
    panel->secondTab = BankManaged(second);
    panel->closeButton = BankManaged(close);
    panel->grid = BankManaged(grid);
    return frame;
}

// The columns are given by centre and width and fit side by side in the 800-unit row: medal -382
// to -338, rank -330 to -270, name -250 to 70, value 100 to 300, unit 305 to 385. Widening one
// means moving its neighbours. The row has no collider, as it has no field for a tap target.
GameObject* RankingRowPrefab(WriterKit& kit)
{
    GameObject* row = kit.Frame(nullptr, C::kRankingRowName, 0.0f, 0.0f, kBankRowWidth, 56, kBankDepth + 5);
    auto* item = row ? kit.Script<RankingRow>(row) : nullptr;
    GameObject* medal = row ? kit.Object("Medal", row, -360.0f, 0.0f) : nullptr;
    UILabel* rank = row ? BankLabel(kit, row, "Rank", "", -300.0f, 0.0f, kTextSize, 60, kBankDepth + 6) : nullptr;
    UILabel* name = row ? BankLabel(kit, row, "Name", "", -90.0f, 0.0f, kTextSize, 320, kBankDepth + 6, true) : nullptr;
    UILabel* value = row ? BankLabel(kit, row, "Value", "", 200.0f, 0.0f, kTextSize, 200, kBankDepth + 6) : nullptr;
    UILabel* unit = row ? BankLabel(kit, row, "Unit", "", 345.0f, 0.0f, 22, 80, kBankDepth + 6) : nullptr;
    if (item == nullptr || !medal || !rank || !name || !value || !unit ||
        !kit.Sprite(medal, UIAssetNames::kBadgeMark, 44, 44, kBankDepth + 6))
        return nullptr;
    item->medal = BankManaged(medal);
    item->rankLabel = rt::Ref<UILabel>(rank);
    item->nameLabel = rt::Ref<UILabel>(name);
    item->unitLabel = rt::Ref<UILabel>(unit);
    item->valueLabel = rt::Ref<UILabel>(value);
    return row;
}

// Four tabs over four pages, each page with different content: a home page with sub-tabs, one text
// list, four short text lists, and a fixed line of text. The frame and the panel are checked at
// once here, because the loops below use the frame without testing it again.
GameObject* InfoCenterPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "InfoCenter", 0.0f, 0.0f, kBankPanelWidth, kBankPanelHeight, kBankDepth);
    auto* panel = frame ? kit.Script<InfoCenterPanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    const char* captions[4] = {"Home", "Rules", "Help", "More"};
    GameObject* tabs[4];
    GameObject* pages[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        // The centres are -315, -105, 105 and 315; with a width of 200 that leaves 10 units
        // between tabs. The names come from a content table that must hold at least four entries.
        tabs[i] = BankButton(kit, frame, C::kInfoTabNames[i], captions[i], -315.0f + 210.0f * float(i), kBankTabsY, 200);
        // All the pages start inactive, so none shows until one is switched on. Page names count
        // from 0, while the sub-tabs and sub-pages below count from 1.
        pages[i] = kit.Object("InfoPage" + std::to_string(i), frame, 0.0f, 0.0f, false);
        if (tabs[i] == nullptr || pages[i] == nullptr)
            return nullptr;
    }
    GameObject* close = BankClose(kit, frame);
    // The home page: four sub-tabs over four sub-pages, five labels.
    auto* home = kit.Script<InfoHomePage>(pages[0]);
    GameObject* subTabs[4];
    GameObject* subPages[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        // Sub-tab centres are -270, -90, 90 and 270, with gaps of 20 at a width of 160. They are
        // children of the home page, so they vanish with it.
        subTabs[i] = BankButton(kit, pages[0], ("SubTab" + std::to_string(i + 1)).c_str(), std::to_string(i + 1).c_str(),
                                -270.0f + 180.0f * float(i), 150.0f, 160);
        subPages[i] = kit.Object("SubPage" + std::to_string(i + 1), pages[0], 0.0f, 0.0f, false);
        if (subTabs[i] == nullptr || subPages[i] == nullptr ||
            kit.LabelObject(subPages[i], "Text", "Topic " + std::to_string(i + 1), 0.0f, -170.0f, kSmallTextSize, 800,
                            kBankDepth + 2) == nullptr)
            return nullptr;
    }
    UILabel* labels[5];
    // The labels are named HomeA to HomeE and stand at y 80, 36, -8, -52 and -96, between the
    // sub-tabs at 150 and the topic line at -170. They hang on the home page and not on a
    // sub-page, so they stay in view whichever sub-page is on.
    for (int32_t i = 0; i < 5; ++i)
        if ((labels[i] = BankLabel(kit, pages[0], ("Home" + std::string(1, char('A' + i))).c_str(), "", 0.0f,
                                   80.0f - 44.0f * float(i), 26, 800, kBankDepth + 2)) == nullptr)
            return nullptr;
    auto* textPage = kit.Script<InfoTextPage>(pages[1]);
    UIScrollingTextList* text = BankTextList(kit, pages[1], "Lines", 0.0f, 800, 400);
    auto* listsPage = kit.Script<InfoTextListsPage>(pages[2]);
    // Names run from Lines2 to Lines5. The lists stand at y 150, 50, -50 and -150, and at 90 units
    // high they leave 10 between them.
    UIScrollingTextList* lists[4];
    for (int32_t i = 0; i < 4; ++i)
        if ((lists[i] = BankTextList(kit, pages[2], ("Lines" + std::to_string(i + 2)).c_str(),
                                     150.0f - 100.0f * float(i), 800, 90)) == nullptr)
            return nullptr;
    UILabel* more = BankLabel(kit, pages[3], "Text", "Write to us through the feedback panel.", 0.0f, 60.0f, kTextSize,
                              800, kBankDepth + 2);
    // The pieces made since the loops are tested together here, before any field is set. `more` is
    // stored in no field: its text is fixed, and it is tested only so that an incomplete page
    // fails the prefab.
    if (close == nullptr || home == nullptr || textPage == nullptr || text == nullptr || listsPage == nullptr ||
        more == nullptr)
        return nullptr;
    // Tabs and pages go in with the same order, so index i names a tab and its page. The same
    // holds for the sub-tabs and sub-pages below.
    panel->tabs = BankObjects({tabs[0], tabs[1], tabs[2], tabs[3]});
    panel->pages = BankObjects({pages[0], pages[1], pages[2], pages[3]});
    panel->closeButton = BankManaged(close);
    home->subTabs = BankObjects({subTabs[0], subTabs[1], subTabs[2], subTabs[3]});
    home->subPages = BankObjects({subPages[0], subPages[1], subPages[2], subPages[3]});
    home->labelA = rt::Ref<UILabel>(labels[0]);
    home->labelB = rt::Ref<UILabel>(labels[1]);
    home->labelC = rt::Ref<UILabel>(labels[2]);
    home->labelD = rt::Ref<UILabel>(labels[3]);
    home->labelE = rt::Ref<UILabel>(labels[4]);
    textPage->textList = rt::Ref<UIScrollingTextList>(text);
    // The array has to exist before its elements are set; its order follows the lists from top to
    // bottom.
    listsPage->textLists = rt::NewArray<rt::Ref<UIScrollingTextList>>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*listsPage->textLists)[i] = rt::Ref<UIScrollingTextList>(lists[i]);
    return frame;
}

// The form and the history are two panes in one frame, with the form active at first. Each side
// has its own behaviour: FeedbackPanel on the frame, FeedbackHistoryPanel on the history pane. The
// tabs and the close button belong to the frame, so they stay up when the panes switch.
GameObject* FeedbackPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "Feedback", 0.0f, 0.0f, kBankPanelWidth, kBankPanelHeight, kBankDepth);
    auto* panel = frame ? kit.Script<FeedbackPanel>(frame) : nullptr;
    GameObject* formTab = frame ? BankButton(kit, frame, "FormTab", "Write", -150.0f, kBankTabsY, 260) : nullptr;
    GameObject* historyTab = frame ? BankButton(kit, frame, "HistoryTab", "Answers", 150.0f, kBankTabsY, 260) : nullptr;
    GameObject* form = frame ? kit.Object("FormPane", frame, 0.0f, 0.0f) : nullptr;
    GameObject* history = frame ? kit.Object("HistoryPane", frame, 0.0f, 0.0f, false) : nullptr;
    // An early check, because everything below is parented to the form, the history pane or the
    // frame and takes them as non-null.
    if (panel == nullptr || !formTab || !historyTab || !form || !history)
        return nullptr;
    const char* captions[4] = {"Game", "Pay", "Account", "Other"};
    GameObject* categories[4];
    for (int32_t i = 0; i < 4; ++i)
        if ((categories[i] = BankButton(kit, form, C::kFeedbackCategoryNames[i], captions[i],
                                        -315.0f + 210.0f * float(i), 150.0f, 200)) == nullptr)
            return nullptr;
    GameObject* message = BankInput(kit, form, "MessageInput", "Your message", 50.0f);
    GameObject* contact = BankInput(kit, form, "ContactInput", "How to reach you", -40.0f);
    GameObject* submit = BankButton(kit, form, "SubmitButton", "Send", 0.0f, -144.0f, 260);
    GameObject* close = BankClose(kit, frame);
    auto* historyPanel = kit.Script<FeedbackHistoryPanel>(history);
    GameObject* rows = BankGrid(kit, history, 150.0f);
    if (!message || !contact || !submit || !close || !historyPanel || !rows)
        return nullptr;
    // Starts the send button with the panel's sprite for the available state.
    kit.ScriptOn<UIAtlasSprite>(submit)->spriteName = rt::NewStringUtf8(FeedbackPanel::kAvailableSprite);
    panel->submitButton = BankManaged(submit);
    panel->formPaneButton = BankManaged(formTab);
    panel->historyPaneButton = BankManaged(historyTab);
    panel->formPane = BankManaged(form);
    panel->historyPane = BankManaged(history);
    panel->messageInput = BankManaged(message);
    panel->contactInput = BankManaged(contact);
    // The order is that of the captions above: game, pay, account, other. An index into this array
    // is thus an index into C::kFeedbackCategoryNames as well.
    panel->categoryButtons = BankObjects({categories[0], categories[1], categories[2], categories[3]});
    panel->closeButton = BankManaged(close);
    // The grid goes to the history pane's own behaviour and not to FeedbackPanel.
    historyPanel->rows = BankManaged(rows);
    return frame;
}

// Serves both the question row and the answer row, which differ only in the root's name and in the
// path they are registered at. A change to this layout alters both.
GameObject* FeedbackRowPrefab(WriterKit& kit, const char* name)
{
    GameObject* row = kit.Frame(nullptr, name, 0.0f, 0.0f, kBankRowWidth, kRowHeight, kBankDepth + 5);
    auto* item = row ? kit.Script<FeedbackHistoryRow>(row) : nullptr;
    UILabel* first = row ? BankLabel(kit, row, "First", "", 0.0f, 17.0f, 26, 760, kBankDepth + 6, true) : nullptr;
    UILabel* second = row ? BankLabel(kit, row, "Second", "", 0.0f, -20.0f, 22, 760, kBankDepth + 6) : nullptr;
    if (item == nullptr || first == nullptr || second == nullptr)
        return nullptr;
    item->firstLabel = rt::Ref<UILabel>(first);
    item->secondLabel = rt::Ref<UILabel>(second);
    return row;
}
// A title, a grid and a close button. The grid's row height of 96 is that of TaskRowPrefab, which
// gives a pitch of 104.
GameObject* TaskListPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "Tasks", 0.0f, 0.0f, kBankPanelWidth, kBankPanelHeight, kBankDepth);
    auto* panel = frame ? kit.Script<TaskListPanel>(frame) : nullptr;
    UILabel* title = frame ? BankLabel(kit, frame, C::kTitleLabel, "Tasks", 0.0f, kBankTabsY, kTitleSize, 800, kBankDepth + 1) : nullptr;
    GameObject* rows = frame ? BankGrid(kit, frame, 160.0f, 96) : nullptr;
    GameObject* close = frame ? BankClose(kit, frame) : nullptr;
    if (panel == nullptr || !title || !rows || !close)
        return nullptr;
    panel->rows = BankManaged(rows);
    panel->closeButton = BankManaged(close);
    return frame;
}

// The columns, from the left: title and detail -380 to 0, captions 10 to 130, numbers 135 to 225,
// claim button 235 to 395. The title, progress caption and progress share the upper line at 20;
// the detail, goal caption and goal share the lower one at -20.
GameObject* TaskRowPrefab(WriterKit& kit)
{
    GameObject* row = kit.Frame(nullptr, "TaskRow", 0.0f, 0.0f, kBankRowWidth, 96, kBankDepth + 5);
    auto* item = row ? kit.Script<TaskRow>(row) : nullptr;
    UILabel* title = row ? BankLabel(kit, row, "Title", "", -190.0f, 20.0f, 26, 380, kBankDepth + 6, true) : nullptr;
    UILabel* detail = row ? BankLabel(kit, row, "Detail", "", -190.0f, -20.0f, 22, 380, kBankDepth + 6, true) : nullptr;
    // The progress (up to the target) and the server's target, each after its caption.
    UILabel* currentCaption =
        row ? BankLabel(kit, row, "CurrentCaption", "Progress", 70.0f, 20.0f, 22, 120, kBankDepth + 6) : nullptr;
    UILabel* shownCaption = row ? BankLabel(kit, row, "ShownCaption", "Goal", 70.0f, -20.0f, 22, 120, kBankDepth + 6) : nullptr;
    UILabel* current = row ? BankLabel(kit, row, "Current", "", 180.0f, 20.0f, 26, 90, kBankDepth + 6) : nullptr;
    UILabel* shown = row ? BankLabel(kit, row, "Shown", "", 180.0f, -20.0f, 26, 90, kBankDepth + 6) : nullptr;
    // The depth is passed because the default, 62, would put the button behind the row's own frame
    // at 65.
    GameObject* claim = row ? BankButton(kit, row, "ClaimButton", "Claim", 315.0f, 0.0f, 160, kBankDepth + 6) : nullptr;
    // The mark stands at the button's place and starts inactive, so a row can swap one for the
    // other. It is a bare group with the "Done" label as its child, made in the check below once
    // the group is known to exist.
    GameObject* claimed = row ? kit.Object("ClaimedMark", row, 315.0f, 0.0f, false) : nullptr;
    if (item == nullptr || !title || !detail || !currentCaption || !shownCaption || !current || !shown || !claim || !claimed ||
        kit.LabelObject(claimed, "Text", "Done", 0.0f, 0.0f, kTextSize, 150, kBankDepth + 6) == nullptr)
        return nullptr;
    item->titleLabel = rt::Ref<UILabel>(title);
    item->detailLabel = rt::Ref<UILabel>(detail);
    item->currentLabel = rt::Ref<UILabel>(current);
    item->shownLabel = rt::Ref<UILabel>(shown);
    item->claimButton = BankManaged(claim);
    item->claimedMark = BankManaged(claimed);
    return row;
}

// The phone input and the button that asks for a code share a line: the input is centred at -120
// and 520 wide, so it ends at 140, and the 240-unit button centred at 270 starts at 150. The code
// input lies under the phone input with the same x and width.
GameObject* PhoneBindPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "PhoneBind", 0.0f, 0.0f, 860, 500, kBankDepth);
    auto* panel = frame ? kit.Script<PhoneBindPanel>(frame) : nullptr;
    UILabel* title = frame ? BankLabel(kit, frame, C::kTitleLabel, "Bind your phone", 0.0f, 200.0f, kTitleSize, 780, kBankDepth + 1) : nullptr;
    GameObject* phone = frame ? BankInput(kit, frame, "PhoneInput", "Phone number", 100.0f, -120.0f, 520) : nullptr;
    GameObject* request = frame ? BankButton(kit, frame, "RequestButton", "Send code", 270.0f, 100.0f, 240) : nullptr;
    GameObject* code = frame ? BankInput(kit, frame, "CodeInput", "Code", 0.0f, -120.0f, 520) : nullptr;
    GameObject* bind = frame ? BankButton(kit, frame, "BindButton", "Bind", -140.0f, -170.0f) : nullptr;
    GameObject* close = frame ? BankButton(kit, frame, C::kBoxCloseButton, "Close", 140.0f, -170.0f) : nullptr;
    if (panel == nullptr || !title || !phone || !request || !code || !bind || !close)
        return nullptr;
    panel->phoneInput = BankManaged(phone);
    panel->codeInput = BankManaged(code);
    panel->requestButton = BankManaged(request);
    panel->bindButton = BankManaged(bind);
    panel->closeButton = BankManaged(close);
    return frame;
}

// One input over two buttons. Centres of -140 and 140 with the default width of 240 leave 40 units
// between the buttons.
GameObject* RedeemCodePrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "RedeemCode", 0.0f, 0.0f, 760, 400, kBankDepth);
    auto* panel = frame ? kit.Script<RedeemCodePanel>(frame) : nullptr;
    UILabel* title = frame ? BankLabel(kit, frame, C::kTitleLabel, "Redeem a code", 0.0f, 150.0f, kTitleSize, 700, kBankDepth + 1) : nullptr;
    GameObject* code = frame ? BankInput(kit, frame, "CodeInput", "Code", 40.0f, 0.0f, 600) : nullptr;
    GameObject* redeem = frame ? BankButton(kit, frame, "RedeemButton", "Redeem", -140.0f, -120.0f) : nullptr;
    GameObject* close = frame ? BankButton(kit, frame, C::kBoxCloseButton, "Close", 140.0f, -120.0f) : nullptr;
    if (panel == nullptr || !title || !code || !redeem || !close)
        return nullptr;
    panel->codeInput = BankManaged(code);
    panel->redeemButton = BankManaged(redeem);
    panel->closeButton = BankManaged(close);
    return frame;
}

// Two full-width inputs, 760 units in an 860-unit frame, over a send and a close button.
GameObject* WebFormPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "WebForm", 0.0f, 0.0f, 860, 460, kBankDepth);
    auto* panel = frame ? kit.Script<WebFormPanel>(frame) : nullptr;
    UILabel* title = frame ? BankLabel(kit, frame, C::kTitleLabel, "Delivery", 0.0f, 180.0f, kTitleSize, 780, kBankDepth + 1) : nullptr;
    GameObject* first = frame ? BankInput(kit, frame, "FirstInput", "Name", 80.0f) : nullptr;
    GameObject* second = frame ? BankInput(kit, frame, "SecondInput", "Address", -10.0f) : nullptr;
    GameObject* submit = frame ? BankButton(kit, frame, "SubmitButton", "Send", -140.0f, -150.0f) : nullptr;
    GameObject* close = frame ? BankButton(kit, frame, C::kBoxCloseButton, "Close", 140.0f, -150.0f) : nullptr;
    if (panel == nullptr || !title || !first || !second || !submit || !close)
        return nullptr;
    // This panel's fields hold the UIInput components, while the phone, code and feedback panels
    // hold the input objects. The component is looked up on the object that BankInput returned.
    panel->firstInput = rt::Ref<UIInput>(kit.ScriptOn<UIInput>(first));
    panel->secondInput = rt::Ref<UIInput>(kit.ScriptOn<UIInput>(second));
    panel->submitButton = BankManaged(submit);
    panel->closeButton = BankManaged(close);
    return frame;
}

// The list half of the results. It uses the default row height, the same as ResultItemPrefab, and
// its details open in a panel of their own, built by ResultDetailPrefab.
GameObject* ResultListPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "Results", 0.0f, 0.0f, kBankPanelWidth, kBankPanelHeight, kBankDepth);
    auto* panel = frame ? kit.Script<ResultQueryPanel>(frame) : nullptr;
    UILabel* title = frame ? BankLabel(kit, frame, C::kTitleLabel, "Results", 0.0f, kBankTabsY, kTitleSize, 800, kBankDepth + 1) : nullptr;
    GameObject* grid = frame ? BankGrid(kit, frame, 160.0f) : nullptr;
    GameObject* close = frame ? BankClose(kit, frame) : nullptr;
    if (panel == nullptr || !title || !grid || !close)
        return nullptr;
    panel->grid = BankManaged(grid);
    panel->closeButton = BankManaged(close);
    return frame;
}

// The whole row takes the tap, so `button` is the row itself and BankFrame supplies its collider.
// The title spans -380 to 140 and the value 160 to 380.
GameObject* ResultItemPrefab(WriterKit& kit)
{
    GameObject* row = BankFrame(kit, nullptr, "ResultItem", 0.0f, 0.0f, kBankRowWidth, kRowHeight, kBankDepth + 5);
    auto* item = row ? kit.Script<ResultQueryItem>(row) : nullptr;
    UILabel* title = row ? BankLabel(kit, row, "Title", "", -120.0f, 0.0f, kTextSize, 520, kBankDepth + 6, true) : nullptr;
    UILabel* value = row ? BankLabel(kit, row, "Value", "", 270.0f, 0.0f, kTextSize, 220, kBankDepth + 6) : nullptr;
    if (item == nullptr || title == nullptr || value == nullptr)
        return nullptr;
    item->titleLabel = rt::Ref<UILabel>(title);
    item->valueLabel = rt::Ref<UILabel>(value);
    item->button = BankManaged(row);
    return row;
}

// Shown over the result list, so the frame starts at depth 80, above the list's row contents at
// 66. Everything in it keeps the usual steps from there: labels at 81, buttons at 82, rows at 85.
// The frame is 600 high, so the close button's y of -246 keeps the same 54 units from the bottom
// edge as in the big panels.
GameObject* ResultDetailPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "ResultDetail", 0.0f, 0.0f, 880, 600, kBankDepth + 20);
    auto* panel = frame ? kit.Script<ResultDetailPanel>(frame) : nullptr;
    GameObject* own = frame ? kit.Object("OwnResult", frame, 0.0f, 0.0f) : nullptr;
    GameObject* notFound = frame ? kit.Object("NoResult", frame, 0.0f, 0.0f, false) : nullptr;
    // "Mine" starts hidden because the player's own result is the view that starts active;
    // "Everyone" leads to the list page, which starts inactive. Starting states of tabs and groups
    // must be changed together.
    GameObject* firstTab = frame ? BankButton(kit, frame, "MineTab", "Mine", -150.0f, 240.0f, 260, kBankDepth + 22, false) : nullptr;
    GameObject* secondTab = frame ? BankButton(kit, frame, "AllTab", "Everyone", 150.0f, 240.0f, 260, kBankDepth + 22) : nullptr;
    GameObject* listPage = frame ? kit.Object("AllResults", frame, 0.0f, 0.0f, false) : nullptr;
    GameObject* grid = listPage ? BankGrid(kit, listPage, 150.0f, 56) : nullptr;
    GameObject* close = frame ? BankButton(kit, frame, C::kBoxCloseButton, "Close", 0.0f, -246.0f, 240, kBankDepth + 22) : nullptr;
    if (panel == nullptr || !own || !notFound || !firstTab || !secondTab || !listPage || !grid || !close ||
        kit.LabelObject(notFound, "Text", "You have no result here.", 0.0f, 80.0f, kTextSize, 800, kBankDepth + 21) == nullptr)
        return nullptr;
    // The four lines stand at y 140, 84, 28 and -28. They are children of the own-result group, so
    // hiding that group for the "no result" text hides them as well.
    UILabel* labels[4];
    const char* names[4] = {"Title", "Value", "Place", "Score"};
    for (int32_t i = 0; i < 4; ++i)
        if ((labels[i] = BankLabel(kit, own, names[i], "", 0.0f, 140.0f - 56.0f * float(i), kTextSize, 800,
                                   kBankDepth + 21, true)) == nullptr)
            return nullptr;
    panel->titleLabel = rt::Ref<UILabel>(labels[0]);
    panel->valueLabel = rt::Ref<UILabel>(labels[1]);
    // The fields do not carry the objects' names here: `firstLabel` is the object "Place" and
    // `secondLabel` is "Score". The order of `names` decides the match.
    panel->firstLabel = rt::Ref<UILabel>(labels[2]);
    panel->secondLabel = rt::Ref<UILabel>(labels[3]);
    panel->ownGroup = BankManaged(own);
    panel->notFoundGroup = BankManaged(notFound);
    panel->firstTab = BankManaged(firstTab);
    panel->secondTab = BankManaged(secondTab);
    panel->listPage = BankManaged(listPage);
    panel->listGrid = BankManaged(grid);
    panel->closeButton = BankManaged(close);
    return frame;
}

// Belongs in the detail panel's grid, hence the 56-unit height and the depths of 85 and 86. At the
// usual row depth of 65 it would lie behind that panel's frame at 80. The columns span -380 to 20,
// 75 to 225 and 235 to 385.
GameObject* ResultDetailRowPrefab(WriterKit& kit)
{
    GameObject* row = kit.Frame(nullptr, "ResultDetailRow", 0.0f, 0.0f, kBankRowWidth, 56, kBankDepth + 25);
    auto* item = row ? kit.Script<ResultDetailRow>(row) : nullptr;
    UILabel* name = row ? BankLabel(kit, row, "Name", "", -180.0f, 0.0f, 26, 400, kBankDepth + 26, true) : nullptr;
    UILabel* one = row ? BankLabel(kit, row, "One", "", 150.0f, 0.0f, 26, 150, kBankDepth + 26) : nullptr;
    UILabel* two = row ? BankLabel(kit, row, "Two", "", 310.0f, 0.0f, 26, 150, kBankDepth + 26) : nullptr;
    if (item == nullptr || !name || !one || !two)
        return nullptr;
    item->label1 = rt::Ref<UILabel>(name);
    item->label2 = rt::Ref<UILabel>(one);
    item->label3 = rt::Ref<UILabel>(two);
    return row;
}

// Two pages of text lines in one frame, with the first active. The tabs sit on the frame and lead
// to the other page, so the one for page one starts hidden.
GameObject* WebInfoPrefab(WriterKit& kit)
{
    GameObject* frame = BankFrame(kit, nullptr, "WebInfo", 0.0f, 0.0f, kBankPanelWidth, kBankPanelHeight, kBankDepth);
    auto* panel = frame ? kit.Script<WebInfoPanel>(frame) : nullptr;
    GameObject* first = frame ? kit.Object("InfoPage1", frame, 0.0f, 0.0f) : nullptr;
    GameObject* second = frame ? kit.Object("InfoPage2", frame, 0.0f, 0.0f, false) : nullptr;
    GameObject* firstTab = frame ? BankButton(kit, frame, "PageOneTab", "Back", -150.0f, kBankTabsY, 260, kBankDepth + 2, false) : nullptr;
    GameObject* secondTab = frame ? BankButton(kit, frame, "PageTwoTab", "More", 150.0f, kBankTabsY, 260) : nullptr;
    // Each page has a close button of its own, which goes away with the page, so the panel keeps
    // two references and not one.
    GameObject* closeOne = first ? BankClose(kit, first) : nullptr;
    GameObject* closeTwo = second ? BankClose(kit, second) : nullptr;
    if (panel == nullptr || !first || !second || !firstTab || !secondTab || !closeOne || !closeTwo)
        return nullptr;
    // The array runs on across both pages, so a field's index does not depend on the page it is
    // on.
    panel->labels = rt::NewArray<rt::Ref<UILabel>>(WebInfoPanel::kLabelCount);
    for (int32_t i = 0; i < WebInfoPanel::kLabelCount; ++i)
    {
        // Nine lines on the first page, five on the second.
        GameObject* page = i < 9 ? first : second;
        // The count starts again on the second page. Index 0 is at 180 and index 8 at 180 - 46 x 8
        // = -188; index 9 is back at 180, on page two, under the name Field10.
        const float y = 180.0f - 46.0f * float(i < 9 ? i : i - 9);
        UILabel* label = BankLabel(kit, page, ("Field" + std::to_string(i + 1)).c_str(), "", 0.0f, y, 26, 800,
                                   kBankDepth + 2, true);
        if (label == nullptr)
            return nullptr;
        (*panel->labels)[i] = rt::Ref<UILabel>(label);
    }
    panel->firstPage = BankManaged(first);
    panel->secondPage = BankManaged(second);
    panel->firstTab = BankManaged(firstTab);
    panel->secondTab = BankManaged(secondTab);
    panel->closeButton = BankManaged(closeOne);
    panel->otherCloseButton = BankManaged(closeTwo);
    return frame;
}

// The lobby's entry buttons: six to a row, in the order of the panels they open.
GameObject* BankEntriesPrefab(WriterKit& kit)
{
    // A bare holder without a frame or collider, so taps between the buttons are not taken.
    GameObject* holder = kit.Object("BankEntries", nullptr);
    auto* entries = holder ? kit.Script<BankEntryButtons>(holder) : nullptr;
    if (entries == nullptr)
        return nullptr;
    // Caption i goes with name i in C::kBankEntryButtons. The array is sized by the count and not
    // by its list, so a larger count without new captions would leave null pointers at its end.
    const char* captions[C::kBankEntryCount] = {"Bank",  "Mail",  "Ranks", "Info",    "Feedback", "Tasks",
                                                "Phone", "Code",  "Form",  "Results", "About"};
    entries->buttons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(C::kBankEntryCount);
    for (int32_t i = 0; i < C::kBankEntryCount; ++i)
    {
        // Column i % 6 and row i / 6: index 5 ends the first row at x 400, index 6 starts the
        // second at (-400, -96), and index 10 stands at (240, -96). At 150 units wide the buttons
        // are 10 apart. The depth of 20 keeps them behind the panels at 60.
        GameObject* button = BankButton(kit, holder, C::kBankEntryButtons[i], captions[i], -400.0f + 160.0f * float(i % 6),
                                        -96.0f * float(i / 6), 150, 20);
        if (button == nullptr)
            return nullptr;
        (*entries->buttons)[i] = BankManaged(button);
    }
    return holder;
}
} // namespace

// Appends to `paths` and leaves what is already there. On failure `error` names the first prefab
// in the table that came out null, and the entries before it stay in `paths`, so a caller should
// not use the list after a false.
bool AddBankScreenPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    // The builders run here, in the order of the table, before the loop looks at a result. One
    // that fails does not stop the later ones, so the kit may hold objects even when the function
    // returns false. A new prefab needs a builder above and a line here.
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kBankPanelPrefab, BankPanelPrefab(kit)},
        {C::kMailBoxPrefab, MailBoxPrefab(kit)},
        {C::kMailRowPrefab, MailRowPrefab(kit)},
        {C::kRankingPrefab, RankingPrefab(kit)},
        {C::kRankingRowPrefab, RankingRowPrefab(kit)},
        {C::kInfoCenterPrefab, InfoCenterPrefab(kit)},
        {C::kFeedbackPrefab, FeedbackPrefab(kit)},
        {C::kFeedbackQuestionRowPrefab, FeedbackRowPrefab(kit, "FeedbackQuestion")},
        {C::kFeedbackAnswerRowPrefab, FeedbackRowPrefab(kit, "FeedbackAnswer")},
        {C::kTaskListPrefab, TaskListPrefab(kit)},
        {C::kTaskRowPrefab, TaskRowPrefab(kit)},
        {C::kPhoneBindPrefab, PhoneBindPrefab(kit)},
        {C::kRedeemCodePrefab, RedeemCodePrefab(kit)},
        {C::kWebFormPrefab, WebFormPrefab(kit)},
        {C::kResultListPrefab, ResultListPrefab(kit)},
        {C::kResultItemPrefab, ResultItemPrefab(kit)},
        {C::kResultDetailPrefab, ResultDetailPrefab(kit)},
        {C::kResultDetailRowPrefab, ResultDetailRowPrefab(kit)},
        {C::kWebInfoPrefab, WebInfoPrefab(kit)},
        {C::kBankEntriesPrefab, BankEntriesPrefab(kit)},
    };
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            return false;
        }
        paths.emplace_back(path, root);
    }
    return true;
}
