#pragma once
// Table chat:
// - `ChatBubble`: one per seat position; shows what the player there said for 3 s (a later
//   message does not move an earlier hide), its background 30 wide per character plus 100. A stock
//   phrase arrives as a phrase code ("[phrase:<index>]") and shows as the receiver's own phrase
//   text, with the phrase voice of the sender's gender.
// - `QuickChatPanel`: six stock phrases (the list by the own gender) as items of a grid, and a
//   typed line; either goes out as a table chat (401/200) and hides the panel.
// - `ObjectToggleButton`: a click shows its target when hidden and hides it otherwise.
// Failures: a message from a sender the room does not list raises KeyNotFoundException in the
// listener and shows nothing; a phrase code before any quick-chat panel woke ends the listener.
// Threads: main thread only.
#include "Game/Net/RoomRecords.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>
#include <string>

class ChatBubble : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ChatBubble, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kShowSeconds = 3.0f;
    static inline const char* kHideMethod = "Hide";

    int32_t seatPosition;
    rt::Ref<UILabel> textLabel;

    void Start();
    void OnDestroy();
    void OnUserChat(rt::Ref<CMD_GR_UserChat> record);
    void Hide();
    // The background width for a text of that many characters.
    static int32_t WidthFor(int32_t characters) { return characters * 30 + 100; }
};

class QuickChatPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(QuickChatPanel, OlvexEngine::ScriptBehaviour)
public:
    using Texts = rt::Array<rt::Ref<rt::String>>;
    static constexpr int32_t kPhraseCount = 6;
    // Lists A (gender 0) and B (any other gender): the first five are shared, the sixth differs.
    static inline const char* kPhrasesA[kPhraseCount] = {"Hello, everyone!", "Hurry up, please.",
                                                         "Nice play!",       "Sorry, I have to go.",
                                                         "Good luck!",       "You play like a lady!"};
    static inline const char* kPhrasesB[kPhraseCount] = {"Hello, everyone!", "Hurry up, please.",
                                                         "Nice play!",       "Sorry, I have to go.",
                                                         "Good luck!",       "You play like a gentleman!"};
    static inline const char* kCodeOpening = "[phrase:";
    static inline const char* kCodeClosing = "]";
    static inline const char* kCodePattern = R"(\[phrase:\d+\])";
    static inline const char* kNumberPattern = R"(\d+)";
    // A typed line's line breaks go out as spaces.
    static inline const char* kTypedFrom = "\n";
    static inline const char* kTypedTo = " ";

    rt::Ref<OlvexEngine::GameObject> sendButton;
    rt::Ref<UIInput> textInput;
    rt::Ref<OlvexEngine::GameObject> phraseGrid;

    static inline rt::Ref<QuickChatPanel> Instance;
    static inline rt::Ref<Texts> CurrentPhrases;
    static rt::Ref<QuickChatPanel> get_Instance() { return Instance; }

    void Awake();
    void Start();
    rt::Ref<rt::String> TypedText() { return textInput->get_value(); }
    void Hide();
    void SendText(rt::Ref<rt::String> text);
    void SendTyped(rt::Ref<OlvexEngine::GameObject>);
    void OnBackground(rt::Ref<OlvexEngine::GameObject>) { Hide(); }
    static std::string PhraseCode(int32_t index);
    // A typed line as it goes out: the replaced text in place of every kTypedFrom.
    static rt::Ref<rt::String> CleanTyped(rt::Ref<rt::String> typed);
    // The phrase index of a received text, or -1 when it is no phrase code.
    static int32_t PhraseIndexOf(const std::string& text);
    // The own gender: the own user's entry in the room list, 0 when it has none.
    static int32_t OwnGender();
};

class QuickChatPhraseItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(QuickChatPhraseItem, OlvexEngine::ScriptBehaviour)
public:
    int32_t index;
    rt::Ref<rt::String> phrase;
    rt::Ref<UILabel> label;

    void SetIndex(int32_t value);
    void Start();
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
};

// The bugle: a typed line or one of four phrase buttons goes out as a broadcast (402/2) while
// connected; the panel (found by its object name, which it takes when it wakes, so a copy of its
// prefab is found too) is destroyed after every send, connected or not.
// At a card table the panel shows at half its scale (z 0); its phrase items too, at table C only.
class BuglePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(BuglePanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kObjectName = "BuglePanel";
    static inline const char* kPhraseButtonNames[4] = {"BuglePhrase0", "BuglePhrase1", "BuglePhrase2", "BuglePhrase3"};

    rt::Ref<OlvexEngine::GameObject> sendButton;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> phraseButtons;
    rt::Ref<rt::String> lastPhrase;
    rt::Ref<UIInput> textInput;

    static inline rt::Ref<BuglePanel> Instance;
    static rt::Ref<BuglePanel> get_Instance() { return Instance; }

    void ctor();
    void Awake();
    void Start();
    void SendTyped(rt::Ref<OlvexEngine::GameObject>);
    void SendPhrase(rt::Ref<OlvexEngine::GameObject> button);
    void OnBackground(rt::Ref<OlvexEngine::GameObject>) { Close(); }
    static void Send(rt::Ref<rt::String> text);
    static void Close();
};

class BuglePhraseItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(BuglePhraseItem, OlvexEngine::ScriptBehaviour)
public:
    int32_t index;

    void Start();
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
};

class ObjectToggleButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ObjectToggleButton, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> target;

    void Start();
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
};
