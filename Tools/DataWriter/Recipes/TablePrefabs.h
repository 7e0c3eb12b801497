#pragma once
// The card tables' widget prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h
// (kTablePrefabs): the table card and the own hand's card (both faces in the first card atlas,
// which the views switch by card-face style; the hand card's second face off), the selection mark,
// the claim options popup with its entry and the confirm prompt, the claim popup with the claimed
// hand, the hand-choice panel and its group, the round result and the settlement list, the seat chat bubble, the
// quick-chat panel with its phrase item, the bugle panel, the voice mark and talk panel, and the
// seat widgets the table scenes place (turn clock, ready countdown, discard row, meld stack, claim
// announcement, seat counter, room bar, waiting dots). Each carries its behaviour with the fields
// set to its own children; popups have a collider that keeps taps from the table beneath.
//
// Threads: main thread. Failures: false with `error` set.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GameObject;
class Object;
class ObjectFileBuilder;
class WriterKit;

// Children the prefabs name; the scripts find the others by ContentNames.
namespace TablePrefabNames
{
inline constexpr const char* kFace = "Face";
inline constexpr const char* kSecondFace = "SecondFace";
inline constexpr const char* kHeader = "Header";
inline constexpr const char* kOptions = "Options";
inline constexpr const char* kPassButton = "PassButton";
inline constexpr const char* kConfirmButton = "ConfirmButton";
inline constexpr const char* kDeclineButton = "DeclineButton";
inline constexpr const char* kResultButtons[3] = {"Button1", "Button2", "Button3"};
inline constexpr const char* kWinnerName = "WinnerName";
inline constexpr const char* kHandValue = "HandValue";
inline constexpr const char* kCount = "Count";
inline constexpr const char* kSummary = "Summary";
inline constexpr const char* kTotal = "Total";
inline constexpr const char* kCardImages[2] = {"CardImage1", "CardImage2"};
inline constexpr const char* kHandArea = "HandArea";
inline constexpr const char* kListRoot = "ListRoot";
inline constexpr const char* kBubbleText = "Text";
inline constexpr const char* kSendButton = "SendButton";
inline constexpr const char* kTextInput = "TextInput";
inline constexpr const char* kPhraseGrid = "PhraseGrid";
inline constexpr const char* kTalkButton = "TalkButton";
inline constexpr const char* kCloseButton = "CloseButton";
inline constexpr const char* kMuteButton = "MuteButton";
inline constexpr const char* kStatus = "Status";
inline constexpr const char* kMutedMark = "Muted";
inline constexpr const char* kSeconds = "Seconds";
inline constexpr const char* kToggleButton = "ToggleButton";
// The table scene's object its popups, chat bubbles and quick chat open under: each of its children
// is a panel of its own.
inline constexpr const char* kOverlay = "Overlay";
} // namespace TablePrefabNames

// The round result's chairs (tables A, C and D seat three).
inline constexpr int kResultRowCount = 3;
// Button captions and texts the prefabs show until their views fill them.
inline constexpr const char* kPassCaption = "Pass";
inline constexpr const char* kConfirmCaption = "Claim the win";
// What the popups offer, in words over their options.
inline constexpr const char* kOptionsTitle = "Meld the card?";
inline constexpr const char* kClaimTitle = "Claim: your hand is done";
inline constexpr const char* kGroupsTitle = "Show a group?";
inline constexpr const char* kDeclineCaption = "No";
// In the buttons' order: continue (ready again), change table, leave.
inline constexpr const char* kResultCaptions[3] = {"Again", "Change", "Leave"};
inline constexpr const char* kSendCaption = "Send";
inline constexpr const char* kTalkCaption = "Talk";
inline constexpr const char* kBuglePhrases[4] = {"Good game!", "Well played.", "Join my table!", "See you."};

// A seat's chat bubble under `parent` (the prefab's root when null) for view position
// `seatPosition`: its own widget is the background whose width follows the text.
GameObject* AddChatBubble(WriterKit& kit, GameObject* parent, const std::string& name, float x, float y,
                          int32_t seatPosition);

// The quick-chat panel under `parent` (the prefab's root when null): the phrase grid its items
// fill, the typed line and its send button; it hides itself when it starts.
GameObject* AddQuickChat(WriterKit& kit, GameObject* parent);

// Adds the prefabs to the kit and their paths to `paths`. `builder` is the kit's: the card atlases
// (in mainData) and the toolkit font of the settlement rows (in "fonts.assets") are found through
// it.
bool AddTablePrefabs(ObjectFileBuilder& builder, WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths,
                     std::string* error);
