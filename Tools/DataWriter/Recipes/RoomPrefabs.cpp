/*
 * Builds the prefabs behind the room, table, match and chat screens, and the objects that stand in
 * the two room scenes. A builder makes a root through the writer kit, hangs scripts and child
 * objects on it, tests the results and then stores references to the children in the scripts'
 * fields; a null return is its sign of failure. AddRoomPrefabs turns such a null into an error
 * naming the path, and otherwise appends path and root to the caller's list, which the resources
 * recipe later enters in the path table. AddRoomScene works on a scene's root instead and shares
 * RoomList with the prefabs. The shared helpers at the top (frame, grid, button, corner close)
 * keep sizes and depths alike across the screens.
 */
#include "Tools/DataWriter/Recipes/RoomPrefabs.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/MatchController.h"
#include "Game/Screens/Rooms/RoomChat.h"
#include "Game/Screens/Rooms/RoomHeader.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/Screens/Rooms/TableList.h"
#include "Game/Screens/Rooms/TablePasswords.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cstring>

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;

// Depths: the scenes' own objects, popups (the popup layer), panels (the panel layer) and the
// match panels, which open straight under the root over all of them; boxes stand at 100.
constexpr int32_t kSceneDepth = 8;
// The gaps between layers leave room for the offsets added below. Popups and their items go up to
// 34 (a table's lock at +4), panels to 42, match panels to 72 (a result's buttons at +12), all
// under the boxes' 100. A larger offset must stay below the next layer's base, or a lower screen's
// widgets would be drawn through the one above it.
constexpr int32_t kPopupDepth = 30;
constexpr int32_t kPanelDepth = 40;
constexpr int32_t kMatchDepth = 60;

// A popup's or panel's frame with the collider that takes the taps meant for what lies beneath.
GameObject* RoomFrame(WriterKit& kit, GameObject* parent, const char* name, float y, int32_t width, int32_t height,
                      int32_t depth)
{
    // The collider gets exactly the frame's size, so taps are taken over the whole face and not
    // beyond it. A missing frame and a missing collider both come back as null, which leaves
    // callers one test to make.
    GameObject* frame = kit.Frame(parent, name, 0.0f, y, width, height, depth);
    return frame != nullptr && kit.Collider(frame, float(width), float(height)) ? frame : nullptr;
}

// A grid: one column (`perLine` 0) or rows of `perLine` cells.
GameObject* RoomGrid(WriterKit& kit, GameObject* parent, float x, float y, int32_t perLine, float cellX, float cellY)
{
    // The grid object carries the same name in each screen; screens reach it through the reference
    // stored in their script's `grid` field.
    GameObject* go = kit.Object(C::kRoomGrid, parent, x, y);
    auto* grid = kit.Script<UIGridLayout>(go);
    if (grid == nullptr)
        return nullptr;
    // `perLine` decides the flow as well as the line length: 3 gives rows of three cells, 0 gives
    // a column with a line length of 0. The cell sizes are steps from one item to the next, so
    // they have to exceed the item's own size to leave a gap.
    grid->flow = perLine > 0 ? UIGridLayout::Rows : UIGridLayout::Columns;
    grid->lineLength = perLine;
    grid->cellSizeX = cellX;
    grid->cellSizeY = cellY;
    return go;
}

// Fixes the height and caption size for the buttons of these screens, so a caller chooses only
// place, width and depth. `active` false makes a button that starts hidden, as the first tab of
// MatchInfo does.
GameObject* RoomButton(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float x, float y,
                       int32_t width, int32_t depth, bool active = true)
{
    return kit.Button(parent, name, caption, x, y, width, kButtonHeight, depth, false, active, kCaptionSize);
}

// A popup's close button in its upper right corner, a square of a finger's size.
GameObject* CornerClose(WriterKit& kit, GameObject* frame, int32_t width, int32_t height, int32_t depth)
{
    // Positions are centres measured from the frame's centre, so half the button and a margin of
    // 16 come off half the frame. On a 720 by 460 frame the button's right edge lies at 360 - 16 =
    // 344 and its top edge at 230 - 16 = 214, whatever kTapSide is.
    const float x = float(width) / 2.0f - kTapSide / 2.0f - 16.0f, y = float(height) / 2.0f - kTapSide / 2.0f - 16.0f;
    return kit.Button(frame, C::kRoomCloseButton, "X", x, y, kTapSide, kTapSide, depth, false, true, 40);
}

// ---- [Lists of rooms and servers] ----

// The room list: its grid, three room buttons to a row.
GameObject* RoomList(WriterKit& kit, GameObject* parent, float y)
{
    // With a null parent this is the prefab's root; AddRoomScene passes the scene's root and a
    // height instead, so a change here shows in both places.
    GameObject* list = kit.Object(C::kRoomListObject, parent, 0.0f, y);
    auto* panel = kit.Script<RoomListPanel>(list);
    // Three cells 320 apart, counted from the grid's own x of -320, stand at -320, 0 and 320,
    // which centres the row on the list. Changing the cell width or the count means moving the
    // start too: it is -(count - 1) * width / 2.
    GameObject* grid = RoomGrid(kit, list, -320.0f, 0.0f, 3, 320.0f, 136.0f);
    if (panel == nullptr || grid == nullptr)
        return nullptr;
    // The script holds the managed wrapper of the grid object, not the native pointer, and so does
    // every other object reference set in these builders.
    panel->grid = WriterKit::ManagedObject(grid);
    return list;
}

// The popup is split between two scripts on one frame: ServerListPanel knows the grid, PopupPanel
// knows the close button. The rows are not made here; ServerItem is a prefab of its own.
GameObject* ServerList(WriterKit& kit)
{
    // Null ends the builder at once, since a null parent is how this code asks for a root object
    // and the children need the frame as theirs.
    GameObject* frame = RoomFrame(kit, nullptr, "ServerList", 0.0f, 720, 620, kPopupDepth);
    if (frame == nullptr)
        return nullptr;
    auto* panel = kit.Script<ServerListPanel>(frame);
    auto* popup = kit.Script<PopupPanel>(frame);
    // A single column, as `perLine` is 0. The cell width of 620 leaves 20 beside a ServerItem 600
    // wide.
    GameObject* grid = RoomGrid(kit, frame, 0.0f, 160.0f, 0, 620.0f, kRowStep);
    GameObject* close = RoomButton(kit, frame, C::kRoomCloseButton, kCloseCaption, 0.0f, -256.0f, 240, kPopupDepth + 2);
    // The title is made inside the test because no script refers to it; its creation still has to
    // succeed for the popup to count as made.
    if (panel == nullptr || popup == nullptr || grid == nullptr || close == nullptr ||
        !kit.LabelObject(frame, C::kTitleLabel, kServerListTitle, 0.0f, 250.0f, kTitleSize, 640, kPopupDepth + 1))
        return nullptr;
    panel->grid = WriterKit::ManagedObject(grid);
    popup->closeButton = WriterKit::ManagedObject(close);
    return frame;
}

// A server: its name over a button face; the whole item takes the tap.
GameObject* ServerItem(WriterKit& kit)
{
    // The item is a bare object: sprite, collider and script all sit on the root, so the tap lands
    // on the object that carries ServerListItem. Only the name is a child.
    GameObject* item = kit.Object("ServerItem", nullptr);
    auto* view = kit.Script<ServerListItem>(item);
    // The label starts empty and lies one depth above the face at +2; at an equal depth the face
    // could cover the text.
    GameObject* name = kit.LabelObject(item, C::kTableNameLabel, "", 0.0f, 0.0f, kTextSize, 560, kPopupDepth + 3, true);
    if (view == nullptr || kit.Sprite(item, N::kButton, 600, kRowHeight, kPopupDepth + 2) == nullptr ||
        !kit.Collider(item, 600.0f, float(kRowHeight)) || name == nullptr)
        return nullptr;
    // The field takes the label script found on the object, while button and grid fields take the
    // object itself.
    view->nameLabel = kit.LabelOn(name);
    return item;
}

// ---- [Table list] ----

GameObject* TableList(WriterKit& kit)
{
    // The search along the top, four tables to a row, the three buttons along the bottom.
    GameObject* frame = RoomFrame(kit, nullptr, "TableList", 0.0f, 900, 620, kPopupDepth);
    if (frame == nullptr)
        return nullptr;
    // As in ServerList, PopupPanel gets only the close button; searching, private tables and the
    // quick button belong to LobbyController.
    auto* list = kit.Script<LobbyController>(frame);
    auto* popup = kit.Script<PopupPanel>(frame);
    // The box spans -400 to 160 and the search button beside it 190 to 390, which leaves 30
    // between them inside the 900 wide frame.
    GameObject* search = kit.InputBox(frame, C::kTableSearchInput, kSearchPlaceholder, -120.0f, 176.0f, 560, kInputHeight,
                                      kPopupDepth + 2);
    GameObject* find = RoomButton(kit, frame, C::kTableSearchButton, kSearchCaption, 290.0f, 176.0f, 200, kPopupDepth + 2);
    // Four cells 210 apart from -315 stand at -315, -105, 105 and 315, centred on the frame. A
    // TableItem measures 196 by 156, so the cells of 210 by 170 leave 14 between neighbours both
    // ways.
    GameObject* grid = RoomGrid(kit, frame, -315.0f, 40.0f, 4, 210.0f, 170.0f);
    GameObject* own = RoomButton(kit, frame, C::kPrivateTableButton, kPrivateCaption, -280.0f, -256.0f, 240, kPopupDepth + 2);
    GameObject* quick = RoomButton(kit, frame, "QuickButton", kQuickCaption, 0.0f, -256.0f, 240, kPopupDepth + 2);
    GameObject* close = RoomButton(kit, frame, C::kRoomCloseButton, kCloseCaption, 280.0f, -256.0f, 240, kPopupDepth + 2);
    if (list == nullptr || popup == nullptr || search == nullptr || find == nullptr || grid == nullptr ||
        own == nullptr || quick == nullptr || close == nullptr ||
        !kit.LabelObject(frame, C::kTitleLabel, kTableListTitle, 0.0f, 262.0f, kTitleSize, 800, kPopupDepth + 1))
        return nullptr;
    list->grid = WriterKit::ManagedObject(grid);
    // The script needs the UIInput itself, so it is looked up on the object the kit returned; this
    // must come after the null test on `search`.
    list->searchInput = rt::Ref<UIInput>(kit.ScriptOn<UIInput>(search));
    list->searchButton = WriterKit::ManagedObject(find);
    list->privateButton = WriterKit::ManagedObject(own);
    list->otherButton = WriterKit::ManagedObject(quick);
    popup->closeButton = WriterKit::ManagedObject(close);
    return frame;
}

// A table: number, seated players and game name over a frame (the search's result over a button
// face), with the lock in its corner; the whole item takes the tap.
GameObject* TableItem(WriterKit& kit, const char* name, const char* face)
{
    // Serves two prefabs that differ only in root name and face sprite, so both are read through
    // the same TableItemView fields.
    GameObject* item = kit.Object(name, nullptr);
    auto* view = kit.Script<TableItemView>(item);
    // Face, texts and lock take the depths +2, +3 and +4, so the lock stays on top. The collider
    // repeats the face's 196 by 156; change the two together, and the cell size in TableList with
    // them.
    UIAtlasSprite* back = kit.Sprite(item, face, 196, 156, kPopupDepth + 2);
    GameObject* number = kit.LabelObject(item, C::kTableNumberLabel, "", 0.0f, 42.0f, 40, 176, kPopupDepth + 3);
    GameObject* seated = kit.LabelObject(item, C::kTableSeatedLabel, "", 0.0f, -4.0f, kTextSize, 176, kPopupDepth + 3);
    GameObject* game = kit.LabelObject(item, C::kTableNameLabel, "", 0.0f, -46.0f, kSmallTextSize, 176, kPopupDepth + 3);
    // The lock is 36 wide and centred at (70, 52), so it reaches x 88 and y 70, inside the face's
    // right edge at 98 and top edge at 78. It is an object of its own so that the view can refer
    // to it apart from the item.
    GameObject* lock = kit.Object(C::kTableLock, item, 70.0f, 52.0f);
    if (view == nullptr || back == nullptr || !kit.Collider(item, 196.0f, 156.0f) || number == nullptr ||
        seated == nullptr || game == nullptr || kit.Sprite(lock, N::kLock, 36, 36, kPopupDepth + 4) == nullptr)
        return nullptr;
    view->numberLabel = kit.LabelOn(number);
    view->seatedLabel = kit.LabelOn(seated);
    view->nameLabel = kit.LabelOn(game);
    view->lockPicture = WriterKit::ManagedObject(lock);
    return item;
}

// The two password panels: a title, the password box, confirm and close.
template <class Panel>
GameObject* PasswordPanel(WriterKit& kit, const char* name, const char* title)
{
    GameObject* frame = RoomFrame(kit, nullptr, name, 0.0f, 720, 400, kPanelDepth);
    if (frame == nullptr)
        return nullptr;
    // `Panel` must be a script class with the fields passwordInput, confirmButton and closeButton;
    // nothing else about it is used here. The panels stand at the panel depth, so they cover the
    // table list from which a locked or private table is chosen.
    auto* panel = kit.Script<Panel>(frame);
    GameObject* input = kit.InputBox(frame, C::kTablePasswordInput, kPasswordPlaceholder, 0.0f, 30.0f, 600, kInputHeight,
                                     kPanelDepth + 2, true);
    GameObject* confirm = RoomButton(kit, frame, C::kRoomConfirmButton, kEnterCaption, -140.0f, -120.0f, 240, kPanelDepth + 2);
    GameObject* close = RoomButton(kit, frame, C::kRoomCloseButton, kCancelCaption, 140.0f, -120.0f, 240, kPanelDepth + 2);
    if (panel == nullptr || input == nullptr || confirm == nullptr || close == nullptr ||
        !kit.LabelObject(frame, C::kTitleLabel, title, 0.0f, 140.0f, kTitleSize, 640, kPanelDepth + 1))
        return nullptr;
    // The input is stored as its UIInput script and the two buttons as objects, matching the types
    // of the panel's fields.
    panel->passwordInput = rt::Ref<UIInput>(kit.ScriptOn<UIInput>(input));
    panel->confirmButton = WriterKit::ManagedObject(confirm);
    panel->closeButton = WriterKit::ManagedObject(close);
    return frame;
}

// ---- [Match panels] ----

GameObject* MatchWait(WriterKit& kit)
{
    GameObject* frame = RoomFrame(kit, nullptr, "MatchWait", 0.0f, 720, 340, kMatchDepth);
    if (frame == nullptr)
        return nullptr;
    auto* panel = kit.Script<MatchWaitPanel>(frame);
    GameObject* notice = kit.LabelObject(frame, "Notice", "", 0.0f, 60.0f, kTextSize, 640, kMatchDepth + 1, true);
    GameObject* leave = RoomButton(kit, frame, C::kRoomLeaveButton, kLeaveCaption, 0.0f, -90.0f, 240, kMatchDepth + 2);
    // Two lines of text with 8 of spacing each, for a notice that is filled in later and may wrap.
    // The guard is needed because the common null test only follows below.
    if (notice != nullptr)
        kit.ScriptOn<UILabel>(notice)->heightValue = 2 * (kTextSize + 8);
    if (panel == nullptr || notice == nullptr || leave == nullptr)
        return nullptr;
    panel->noticeLabel = kit.LabelOn(notice);
    panel->leaveButton = WriterKit::ManagedObject(leave);
    return frame;
}

// Two pages of four lines each, a tab button for each page (only the other page's shows), leave
// and sign up.
GameObject* MatchInfo(WriterKit& kit)
{
    GameObject* frame = RoomFrame(kit, nullptr, C::kMatchInfoName, 0.0f, 900, 620, kMatchDepth);
    if (frame == nullptr)
        return nullptr;
    auto* panel = kit.Script<MatchInfoPanel>(frame);
    // The second page is made inactive, which matches the tabs: the tab leading to page two shows
    // at first and the one leading to page one does not. The two states have to be changed
    // together.
    GameObject* pages[2] = {kit.Object("PageOne", frame), kit.Object("PageTwo", frame, 0.0f, 0.0f, false)};
    // Page one shows first: its own tab stays hidden.
    GameObject* tabOne = RoomButton(kit, frame, "TabOne", "Page 1", -150.0f, 250.0f, 260, kMatchDepth + 2, false);
    GameObject* tabTwo = RoomButton(kit, frame, "TabTwo", "Page 2", 150.0f, 250.0f, 260, kMatchDepth + 2);
    GameObject* leave = RoomButton(kit, frame, C::kRoomLeaveButton, kLeaveCaption, -150.0f, -256.0f, 260, kMatchDepth + 2);
    GameObject* signUp = RoomButton(kit, frame, "SignUpButton", "Sign up", 150.0f, -256.0f, 260, kMatchDepth + 2);
    if (panel == nullptr || tabOne == nullptr || tabTwo == nullptr || leave == nullptr || signUp == nullptr)
        return nullptr;
    // The script sees one flat array over both pages: entries 0 to 3 are page one's lines, 4 to 7
    // page two's. The array must exist before the loop stores into it.
    panel->labels = rt::NewArray<rt::Ref<UILabel>>(8);
    for (int32_t i = 0; i < 8; ++i)
    {
        GameObject* line = kit.LabelObject(pages[i / 4], "Line" + std::to_string(i), "", 0.0f, 130.0f - 80.0f * float(i % 4),
                                           kTextSize, 800, kMatchDepth + 1, true);
        if (line == nullptr)
            return nullptr;
        (*panel->labels)[i] = kit.LabelOn(line);
    }
    panel->pageOne = WriterKit::ManagedObject(pages[0]);
    panel->pageTwo = WriterKit::ManagedObject(pages[1]);
    panel->tabOne = WriterKit::ManagedObject(tabOne);
    panel->tabTwo = WriterKit::ManagedObject(tabTwo);
    panel->leaveButton = WriterKit::ManagedObject(leave);
    panel->signUpButton = WriterKit::ManagedObject(signUp);
    return frame;
}

// A result: the number of a ranked result, the picture of the others, close, play again, leave.
GameObject* MatchResult(WriterKit& kit, const char* name)
{
    // Ten above the other match panels, whose widgets reach +2, so a result covers a waiting or
    // info panel that is still open.
    GameObject* frame = RoomFrame(kit, nullptr, name, 0.0f, 720, 460, kMatchDepth + 10);
    if (frame == nullptr)
        return nullptr;
    auto* panel = kit.Script<MatchResultPanel>(frame);
    // Number and picture share the centre (0, 70), because a result shows one or the other. Both
    // are made here and handed to the script.
    GameObject* number = kit.LabelObject(frame, C::kTableNumberLabel, "", 0.0f, 70.0f, 56, 400, kMatchDepth + 11);
    GameObject* picture = kit.Object("Picture", frame, 0.0f, 70.0f);
    // The sizes passed must repeat the frame's 720 by 460, as the corner is worked out from them
    // and not read from the frame.
    GameObject* close = CornerClose(kit, frame, 720, 460, kMatchDepth + 12);
    GameObject* again = RoomButton(kit, frame, "AgainButton", "Again", -140.0f, -150.0f, 240, kMatchDepth + 12);
    GameObject* leave = RoomButton(kit, frame, C::kRoomLeaveButton, kLeaveCaption, 140.0f, -150.0f, 240, kMatchDepth + 12);
    if (panel == nullptr || number == nullptr || close == nullptr || again == nullptr || leave == nullptr ||
        kit.Sprite(picture, N::kFrame, 128, 128, kMatchDepth + 11) == nullptr)
        return nullptr;
    panel->numberLabel = kit.LabelOn(number);
    panel->picture = WriterKit::ManagedObject(picture);
    panel->closeButton = WriterKit::ManagedObject(close);
    panel->againButton = WriterKit::ManagedObject(again);
    panel->leaveButton = WriterKit::ManagedObject(leave);
    return frame;
}

// A popup the way back to the lobby opens: a line and its close button.
GameObject* MatchPopup(WriterKit& kit, const char* name, const char* text)
{
    // Stands at the popup depth, not the match depth, because it opens in the lobby after the
    // match panels are gone.
    GameObject* frame = RoomFrame(kit, nullptr, name, 0.0f, 720, 320, kPopupDepth);
    if (frame == nullptr)
        return nullptr;
    auto* popup = kit.Script<PopupPanel>(frame);
    GameObject* close = RoomButton(kit, frame, C::kRoomCloseButton, kCloseCaption, 0.0f, -86.0f, 240, kPopupDepth + 2);
    GameObject* line = kit.LabelObject(frame, C::kBoxText, text, 0.0f, 60.0f, kTextSize, 640, kPopupDepth + 1);
    if (popup == nullptr || close == nullptr || line == nullptr)
        return nullptr;
    // Room for two lines, as in MatchWait: the longer text given by AddRoomPrefabs may wrap at the
    // width of 640. The call comes after the null test, so the label is known to exist.
    kit.ScriptOn<UILabel>(line)->heightValue = 2 * (kTextSize + 8);
    popup->closeButton = WriterKit::ManagedObject(close);
    return frame;
}

// ---- [Room chat] ----

// A scrolling list over a label of the given size.
UIScrollingTextList* ChatList(WriterKit& kit, GameObject* parent, const char* name, float x, int32_t width, int32_t flow)
{
    // Label and list script sit on the same object, and the list is pointed at that label below.
    // The height of 400 is centred on y 10, so the text area runs from 210 down to -190, above the
    // input box at -250.
    GameObject* go = kit.Object(name, parent, x, 10.0f);
    UILabel* label = kit.Label(go, "", kSmallTextSize, width, 400, true);
    auto* list = kit.Script<UIScrollingTextList>(go);
    if (label == nullptr || list == nullptr)
        return nullptr;
    // This kit call takes no depth, so it is set by hand to one above the chat panel's frame.
    // ClipContent keeps lines beyond the fixed 400 from being drawn outside the area.
    label->depth = kPanelDepth + 1;
    label->alignment = UILabel::Left;
    label->overflowMethod = UILabel::ClipContent;
    list->textLabel = rt::Ref<UILabel>(label);
    list->flow = flow;
    // Bounds what a list keeps, so a long stay in a room does not let its text grow without end.
    list->historyLimit = 50;
    return list;
}

// The two lists are the same widget with different flows: Chat for the lines, Document for the
// players.
GameObject* RoomChat(WriterKit& kit)
{
    // The lines on the left, the players on the right, the box and send below them.
    GameObject* frame = RoomFrame(kit, nullptr, "RoomChat", 0.0f, 900, 620, kPanelDepth);
    if (frame == nullptr)
        return nullptr;
    auto* panel = kit.Script<RoomChatPanel>(frame);
    // The lines span -410 to 150 and the players 180 to 420, inside the frame's half width of 450.
    // The input box repeats the x and width of the lines, so both edges align.
    UIScrollingTextList* lines = ChatList(kit, frame, "Lines", -130.0f, 560, UIScrollingTextList::Chat);
    UIScrollingTextList* players = ChatList(kit, frame, "Players", 300.0f, 240, UIScrollingTextList::Document);
    GameObject* input = kit.InputBox(frame, "ChatInput", "", -130.0f, -250.0f, 560, kInputHeight, kPanelDepth + 2);
    GameObject* send = RoomButton(kit, frame, C::kRoomSendButton, kChatCaption, 300.0f, -250.0f, 220, kPanelDepth + 2);
    GameObject* close = CornerClose(kit, frame, 900, 620, kPanelDepth + 2);
    if (panel == nullptr || lines == nullptr || players == nullptr || input == nullptr || send == nullptr ||
        close == nullptr)
        return nullptr;
    panel->chatList = rt::Ref<UIScrollingTextList>(lines);
    panel->playerList = rt::Ref<UIScrollingTextList>(players);
    panel->input = rt::Ref<UIInput>(kit.ScriptOn<UIInput>(input));
    panel->sendButton = WriterKit::ManagedObject(send);
    panel->closeButton = WriterKit::ManagedObject(close);
    return frame;
}

// ---- [Scenes] ----

// The header bar under the notice strip: the notice, the known players' count, the leave button.
bool RoomHeader(WriterKit& kit, GameObject* root)
{
    // The bar is twice the safe half width, so it ends at the safe area's edges. With a height of
    // 104 around y 250 its lower edge is at 198.
    GameObject* bar = kit.Frame(root, C::kRoomHeaderObject, 0.0f, 250.0f, int32_t(2.0f * kSafeHalfWidth), 104, kSceneDepth);
    auto* header = bar != nullptr ? kit.Script<RoomHeaderBar>(bar) : nullptr;
    GameObject* notice = kit.LabelObject(bar, "Notice", "", -150.0f, 0.0f, 26, 580, kSceneDepth + 1, true);
    GameObject* count = kit.LabelObject(bar, "Count", "0", 235.0f, 0.0f, kTextSize, 120, kSceneDepth + 1);
    // Placed from the bar's right end: the centre is 100 inside it and half the button is 90,
    // which leaves a margin of 10 at any safe width. Notice (-440 to 140) and count (175 to 295)
    // have fixed places, so a narrower safe width would bring the button towards the count.
    GameObject* leave = RoomButton(kit, bar, C::kRoomLeaveButton, kLeaveCaption, kSafeHalfWidth - 100.0f, 0.0f, 180,
                                   kSceneDepth + 2);
    if (header == nullptr || notice == nullptr || count == nullptr || leave == nullptr)
        return false;
    header->noticeLabel = kit.LabelOn(notice);
    header->countLabel = kit.LabelOn(count);
    header->leaveButton = WriterKit::ManagedObject(leave);
    return true;
}

// The match rooms' counterpart to the room list: a controller object without a picture, and a
// button that opens a popup. The server list itself is not placed in the scene.
bool MatchRoomObjects(WriterKit& kit, GameObject* root)
{
    GameObject* controller = kit.Object(C::kMatchControllerObject, root);
    GameObject* open = RoomButton(kit, root, C::kServerListButton, kServerListTitle, 0.0f, 40.0f, 400, kSceneDepth);
    auto* opener = open != nullptr ? kit.Script<PopupOpenButton>(open) : nullptr;
    if (kit.Script<MatchController>(controller) == nullptr || opener == nullptr)
        return false;
    // The opener sits on the very button it listens to, so the reference points back at its own
    // object.
    opener->button = WriterKit::ManagedObject(open);
    return true;
}
} // namespace

bool AddRoomPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    // The whole table is built before any entry is tested, and in the order written, so the
    // objects are created in that order and a failed prefab does not keep the later ones from
    // being made.
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kRoomListPrefab, RoomList(kit, nullptr, 0.0f)},
        {C::kServerListPrefab, ServerList(kit)},
        {C::kServerItemPrefab, ServerItem(kit)},
        {C::kServerBackdropPrefab, kit.Object("ServerBackdrop", nullptr)},
        {C::kTableListPrefab, TableList(kit)},
        {C::kTableItemPrefab, TableItem(kit, "TableItem", N::kFrame)},
        {C::kSearchItemPrefab, TableItem(kit, "SearchItem", N::kButton)},
        {C::kTablePasswordPrefab, PasswordPanel<TablePasswordPanel>(kit, "TablePassword", kPasswordTitle)},
        {C::kPrivateTablePrefab, PasswordPanel<PrivateTablePanel>(kit, "PrivateTable", kPrivateTitle)},
        {C::kMatchWaitPrefab, MatchWait(kit)},
        {C::kMatchInfoPrefab, MatchInfo(kit)},
        {C::kMatchResultPrefabs[0], MatchResult(kit, C::kMatchResultNames[0])},
        {C::kMatchResultPrefabs[1], MatchResult(kit, C::kMatchResultNames[1])},
        {C::kMatchPopupPrefabs[0], MatchPopup(kit, "MatchPopupA", "Sign up for another match in the match rooms.")},
        {C::kMatchPopupPrefabs[1], MatchPopup(kit, "MatchPopupB", "The match has ended.")},
        {C::kRoomChatPrefab, RoomChat(kit)},
    };
    // Compares only the number of entries with the list of room paths; a path entered twice or
    // paired with the wrong root still compiles.
    static_assert(std::size(prefabs) == std::size(C::kRoomPrefabs), "one prefab per room path");
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            // The first null in table order is the one reported. Entries before it are already in
            // `paths`, so after false the caller must drop the list, as the resources recipe does
            // by giving up.
            return false;
        }
        paths.emplace_back(path, root);
    }
    return true;
}

// Exact, case-sensitive comparison; `scene` must not be null. It tells which scenes AddRoomScene
// is meant for.
bool IsRoomScene(const char* scene)
{
    return std::strcmp(scene, C::kRoomScene) == 0 || std::strcmp(scene, C::kMatchRoomScene) == 0;
}

// Any name other than kRoomScene is treated as the match room, so callers should ask IsRoomScene
// first.
bool AddRoomScene(WriterKit& kit, GameObject* root, const char* scene, std::string* error)
{
    // The header comes first, and if it fails the rest is not tried. The list stands at y 100:
    // room buttons 120 high reach up to 160 in a row there, clear of the header's lower edge at
    // 198.
    const bool made = RoomHeader(kit, root) && (std::strcmp(scene, C::kRoomScene) == 0
                                                     ? RoomList(kit, root, 100.0f) != nullptr
                                                     : MatchRoomObjects(kit, root));
    // `error` is written only on failure and is not tested for null, so the caller must pass a
    // valid string.
    if (!made)
        *error = std::string("the room objects of the scene ") + scene + " were not made";
    return made;
}
