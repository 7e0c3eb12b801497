/*
 * Asks the runtime for the class of each room component in one place, which ties their
 * registrations into the program.
 */
#include "Game/Screens/Rooms/RoomClasses.h"

#include "Game/Screens/Rooms/MatchController.h"
#include "Game/Screens/Rooms/RoomChat.h"
#include "Game/Screens/Rooms/RoomHeader.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/Screens/Rooms/TableList.h"
#include "Game/Screens/Rooms/TablePasswords.h"

void PublishRoomClasses()
{
    // A new room component needs its own line here, along with the include of its header, to be
    // published with the others.
    rt::ClassOf<RoomListPanel>();
    rt::ClassOf<ServerListPanel>();
    rt::ClassOf<ServerListItem>();
    rt::ClassOf<PanelCloseButton>();
    rt::ClassOf<PopupOpenButton>();
    rt::ClassOf<TableSlot>();
    rt::ClassOf<LobbyController>();
    rt::ClassOf<TableItemView>();
    rt::ClassOf<TablePasswordPanel>();
    rt::ClassOf<PrivateTablePanel>();
    rt::ClassOf<InstanceMarker>();
    rt::ClassOf<RoomHeaderBar>();
    rt::ClassOf<RoomModeButton>();
    rt::ClassOf<RoomChatPanel>();
    rt::ClassOf<MatchController>();
    rt::ClassOf<MatchInfoPanel>();
    rt::ClassOf<MatchWaitPanel>();
    rt::ClassOf<MatchResultPanel>();
}
