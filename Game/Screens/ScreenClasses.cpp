/*
 * Names the screens' script components in code, so that a program which meets them only in its
 * data still has their classes. `PublishScreenClasses` first runs the lists kept by four screen
 * groups, then asks for the remaining classes one by one, and on the way installs the links of the
 * table controllers and seat widgets. `PublishClientProgramClasses` puts the toolkit and the
 * bootstrap in front of that and the toolkit's widget answers behind it.
 */
#include "Game/Screens/ScreenClasses.h"

#include "Game/App/AppClasses.h"
#include "Game/UIToolkit/ToolkitClasses.h"
#include "Game/UIToolkit/ToolkitWidgets.h"

#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/DiagnosticOverlays.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/LoadingScreen.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/AccountForms.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Game/Screens/Lobby/LobbyClasses.h"
#include "Game/Screens/Lobby/AccountClasses.h"
#include "Game/Screens/Lobby/BankEntryButtons.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/Screens/Rooms/RoomClasses.h"
#include "Game/Screens/Shop/Exchange.h"
#include "Game/Screens/Shop/LobbyPopups.h"
#include "Game/Screens/Shop/PropCards.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/ChoicePanels.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropShop.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/SeatWidgetLinks.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/Screens/Table/VoiceChat.h"
#include "Game/Screens/Table/VoiceControls.h"
#include "Game/Screens/Web/WebList.h"
#include "Game/Screens/Web/WebOffers.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"

// The results of `rt::ClassOf` are dropped: the calls are made for their effect and for the
// reference to each type. A linker can leave out an object file of a static library that nothing
// refers to, and its registration with it. A new component that only a scene or prefab names
// therefore needs a line here or in one of the group lists, along with the header that declares
// it.
void PublishScreenClasses()
{
    // These four groups keep lists of their own. A class that seems to be absent below, such as
    // `LobbyController`, has to be looked for there before a line is added.
    PublishRoomClasses();
    PublishLobbyClasses();
    PublishAccountClasses();
    PublishBankScreenClasses();
    rt::ClassOf<PanelManager>();
    rt::ClassOf<SceneLoadingScreen>();
    rt::ClassOf<GrowingBarPanel>();
    rt::ClassOf<DebugTextOverlay>();
    rt::ClassOf<FrameRateDisplay>();
    rt::ClassOf<WebListScreen>();
    rt::ClassOf<WebListItem>();
    rt::ClassOf<DetailTextPanel>();
    rt::ClassOf<WebOfferItem>();
    rt::ClassOf<WebOfferList>();
    rt::ClassOf<WebOrderSender>();
    rt::ClassOf<WebOfferTabs>();
    rt::ClassOf<WebRecordItem>();
    rt::ClassOf<WebRecordList>();
    rt::ClassOf<WebEntryButtons>();
    rt::ClassOf<InAppPurchasePanel>();
    rt::ClassOf<ShopPanel>();
    rt::ClassOf<WebPayPanel>();
    rt::ClassOf<PayResultReceiver>();
    rt::ClassOf<RechargeItem>();
    rt::ClassOf<RechargeListPanel>();
    rt::ClassOf<ShopWindow>();
    rt::ClassOf<PropItem>();
    rt::ClassOf<PropListPanel>();
    rt::ClassOf<PropBuyPanel>();
    rt::ClassOf<CardItem>();
    rt::ClassOf<CardListPanel>();
    // The exchange page needs all three: its rows are fetched with `GetComponent<ExchangeItem>`
    // from a prefab, and `ExchangeItem` reaches `ExchangeRequest` only through its live instance,
    // without creating one.
    rt::ClassOf<ExchangeItem>();
    rt::ClassOf<ExchangeListPanel>();
    rt::ClassOf<ExchangeRequest>();
    rt::ClassOf<PropInfoPanel>();
    rt::ClassOf<PropBoxPanel>();
    rt::ClassOf<RecordListRow>();
    rt::ClassOf<RecordListPanel>();
    rt::ClassOf<TabPagesPanel>();
    // A different class from the `InstanceMarker` beside the table password panels; a line for one
    // does not cover the other.
    rt::ClassOf<SceneInstanceMarker>();
    rt::ClassOf<MessageBoxPanel>();
    rt::ClassOf<ConfirmBoxPanel>();
    rt::ClassOf<InfoBoxPanel>();
    rt::ClassOf<PopupPanel>();
    rt::ClassOf<NoticeTicker>();
    rt::ClassOf<ScreenTexts>();
    rt::ClassOf<GameSoundPlayer>();
    rt::ClassOf<OnOffSwitch>();
    rt::ClassOf<ComponentInstaller>();
    rt::ClassOf<HandCardView>();
    rt::ClassOf<CardView>();
    rt::ClassOf<TurnCountdown>();
    rt::ClassOf<ReadyCountdown>();
    rt::ClassOf<WaitingDotsLabel>();
    rt::ClassOf<CountdownRing>();
    rt::ClassOf<TableControllerA>();
    rt::ClassOf<TableControllerB>();
    rt::ClassOf<TableControllerC>();
    rt::ClassOf<TableControllerD>();
    // This call and the next install links instead of naming a class. Without them the controllers
    // would still be known as classes, but could not answer whether a table exists or reach their
    // seat widgets.
    InstallTableControllers();
    InstallScreenSeatWidgets();
    rt::ClassOf<DiscardPileView>();
    rt::ClassOf<SeatCounterLabel>();
    rt::ClassOf<ClaimAnnouncement>();
    rt::ClassOf<MeldRowView>();
    rt::ClassOf<RoomInfoBar>();
    rt::ClassOf<ClaimOptionsPanel>();
    rt::ClassOf<ClaimOptionButton>();
    rt::ClassOf<ClaimConfirmPrompt>();
    rt::ClassOf<CardGroupChoicePanel>();
    rt::ClassOf<TableChoicePopup>();
    rt::ClassOf<RoundResultPanel>();
    rt::ClassOf<SettlementListPopup>();
    rt::ClassOf<VoiceMuteIndicator>();
    rt::ClassOf<VoiceTalkPanel>();
    rt::ClassOf<ChatBubble>();
    rt::ClassOf<QuickChatPanel>();
    rt::ClassOf<QuickChatPhraseItem>();
    rt::ClassOf<ObjectToggleButton>();
    rt::ClassOf<BuglePanel>();
    rt::ClassOf<BuglePhraseItem>();
    rt::ClassOf<VoiceChat>();
    rt::ClassOf<RewardPopup>();
    rt::ClassOf<PropShopPanel>();
    // Separate from the shop's `PropBuyPanel` above, in spite of the similar name; each type needs
    // its own line.
    rt::ClassOf<PropBuyDialog>();
    rt::ClassOf<PlayerInfoPanel>();
    rt::ClassOf<SeatAvatarButton>();
    rt::ClassOf<SpriteFrameLoop>();
    rt::ClassOf<SpriteFrameOnce>();
    rt::ClassOf<FloatingScore>();
    rt::ClassOf<EffectAutoRemover>();
    rt::ClassOf<PersistentObject>();
    rt::ClassOf<StartupCheckScreen>();
    rt::ClassOf<StartupFailurePanel>();
    rt::ClassOf<LoginPanel>();
    rt::ClassOf<UpdatePromptPanel>();
    rt::ClassOf<AccountMenuPanel>();
    rt::ClassOf<TwoInputFormPanel>();
    rt::ClassOf<TabStrip>();
    rt::ClassOf<AccountRegisterPanel>();
    rt::ClassOf<IdentityRegisterPanel>();
    rt::ClassOf<PasswordResetPanel>();
    rt::ClassOf<PhoneResetPanel>();
}

// `PublishScreenClasses` alone covers neither the toolkit's nor the bootstrap's classes, so a
// program that runs the client calls this one. It has to finish before the engine starts, since
// scene data refers to classes from all three groups.
void PublishClientProgramClasses()
{
    PublishToolkitClasses();
    PublishAppClasses();
    PublishScreenClasses();
    // Adds no class list: it supplies the toolkit's side of the widget calls made by game code, so
    // dropping it would leave those calls without their answers even though every class is
    // published.
    InstallToolkitWidgets();
}
