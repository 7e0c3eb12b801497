/*
 * Asks for the class record of nine lobby components in one call, so each type is referenced here
 * even if no other code names it.
 */
#include "Game/Screens/Lobby/LobbyClasses.h"

#include "Game/Screens/Lobby/AvatarBars.h"
#include "Game/Screens/Lobby/HomeEntry.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/SignIn.h"

void PublishLobbyClasses()
{
    rt::ClassOf<LobbyHomePanel>();
    rt::ClassOf<AvatarTransferBar>();
    rt::ClassOf<AvatarDownloadBar>();
    rt::ClassOf<AvatarUploadBar>();
    rt::ClassOf<SignInPanel>();
    rt::ClassOf<SignInDayItem>();
    rt::ClassOf<GameIdTag>();
    rt::ClassOf<ExternalLinkPanel>();
    rt::ClassOf<GameListLoader>();
}
