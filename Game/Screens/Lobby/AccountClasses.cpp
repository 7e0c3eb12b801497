/*
 * Asks the runtime for the class of each account panel in turn; a further panel component of these
 * screens needs its own line here to be published.
 */
#include "Game/Screens/Lobby/AccountClasses.h"

#include "Game/Screens/Lobby/AvatarPanels.h"
#include "Game/Screens/Lobby/PasswordPanels.h"
#include "Game/Screens/Lobby/SettingsPanel.h"
#include "Game/Screens/Lobby/UserInfoPanel.h"

void PublishAccountClasses()
{
    rt::ClassOf<UserInfoPanel>();
    rt::ClassOf<NicknamePanel>();
    rt::ClassOf<AvatarUploadPanel>();
    rt::ClassOf<AvatarCropPanel>();
    rt::ClassOf<SettingsPanel>();
    rt::ClassOf<PasswordChangePanel>();
    rt::ClassOf<PasswordChangeSavePanel>();
    rt::ClassOf<IdentityVerifyPanel>();
}
