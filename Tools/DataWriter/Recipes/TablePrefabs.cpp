#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/ChoicePanels.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/VoiceControls.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;
namespace P = TablePrefabNames;

constexpr int32_t kCardWidth = 60;
constexpr int32_t kCardHeight = 84;
// Popups draw in a panel of their own above the table's, so the depths their views give the cards
// they make (from 2 upwards) count only among the popup's widgets; the frame lies beneath them.
constexpr int32_t kPopupPanelDepth = 10;
constexpr int32_t kPopupDepth = 0;
// Where the table opens its popups (under its overlay), and where B opens its claim prompt.
constexpr float kPopupX = 0.0f, kPopupY = 120.0f;
constexpr float kClaimPromptX = 215.0f, kClaimPromptY = 0.0f;
// The round result's width: inside the top seats' names (x -274 and 274), which stay readable beside it.
constexpr int32_t kResultWidth = 540;
constexpr int32_t kSummaryWidth = 500;

rt::Ref<OlvexEngine::GameObject> TableWrapper(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

template <class T>
T* TableScriptInstance(::Object* object)
{
    auto* behaviour = dynamic_cast<ScriptBehaviour*>(object);
    return behaviour != nullptr ? rt::CastObject<T>(behaviour->Instance()) : nullptr;
}

// Moves the object's collider (the kit's, centred) so it covers what lies off its centre.
void SetColliderCentre(GameObject* go, float x, float y)
{
    if (auto* box = static_cast<BoxCollider*>(go->FindComponentDerivedFrom(kClassID_BoxCollider)))
        box->SetCenter(Vector3f(x, y, 0.0f));
}

void TableScale(GameObject* go, float scale)
{
    static_cast<Transform*>(go->FindTransform())->SetLocalScale(Vector3f(scale, scale, 1.0f));
}

// A popup's frame: a panel of its own above the table's, with a collider that keeps taps from
// the table beneath.
GameObject* PopupFrameUnder(WriterKit& kit, GameObject* parent, const char* name, int32_t width, int32_t height)
{
    GameObject* frame = kit.Frame(parent, name, 0.0f, 0.0f, width, height, kPopupDepth);
    auto* panel = frame != nullptr ? kit.Script<UIPanel>(frame) : nullptr;
    if (panel == nullptr || !kit.Collider(frame, float(width), float(height)))
        return nullptr;
    panel->depth = kPopupPanelDepth;
    return frame;
}

// The chat panels: their phrases two a row over the typed line and its send button.
constexpr int32_t kChatWidth = 760, kChatHeight = 420;
constexpr float kPhraseCellX = 360.0f, kPhraseCellY = 92.0f;
constexpr int32_t kPhraseWidth = 340;
constexpr float kPhrasesX = -180.0f, kPhrasesY = 140.0f; // the first phrase's place
constexpr float kChatLineY = -150.0f;

GameObject* ChatLine(WriterKit& kit, GameObject* frame, GameObject** send)
{
    *send = kit.Button(frame, P::kSendButton, kSendCaption, 290.0f, kChatLineY, 140, 88, kPopupDepth + 2);
    return kit.InputBox(frame, P::kTextInput, "", -80.0f, kChatLineY, 540, 72, kPopupDepth + 2);
}
} // namespace

GameObject* AddQuickChat(WriterKit& kit, GameObject* parent)
{
    GameObject* frame = PopupFrameUnder(kit, parent, "QuickChat", kChatWidth, kChatHeight);
    auto* panel = frame ? kit.Script<QuickChatPanel>(frame) : nullptr;
    GameObject* grid = frame ? kit.Object(P::kPhraseGrid, frame, kPhrasesX, kPhrasesY) : nullptr;
    auto* layout = grid ? kit.Script<UIGridLayout>(grid) : nullptr;
    GameObject* send = nullptr;
    GameObject* input = frame ? ChatLine(kit, frame, &send) : nullptr;
    if (panel == nullptr || layout == nullptr || input == nullptr || send == nullptr)
        return nullptr;
    layout->flow = UIGridLayout::Rows;
    layout->lineLength = 2;
    layout->cellSizeX = kPhraseCellX;
    layout->cellSizeY = kPhraseCellY;
    panel->sendButton = TableWrapper(send);
    panel->textInput = rt::Ref<UIInput>(kit.ScriptOn<UIInput>(input));
    panel->phraseGrid = TableWrapper(grid);
    return frame;
}

namespace
{
// What the prefabs draw with beyond the kit's pieces.
struct TableAssets
{
    UISpriteAtlas* cardAtlas = nullptr; // card-face style 0; the views switch atlases themselves
    UIFont* rowFont = nullptr;          // the settlement rows' toolkit font
};

class TablePrefabMaker
{
public:
    TablePrefabMaker(WriterKit& kit, const TableAssets& assets) : m_Kit(kit), m_Assets(assets) {}

    // A card sprite of the first card atlas.
    GameObject* CardSprite(GameObject* parent, const char* name, float x, float y, int32_t depth, float size = 1.0f,
                           bool active = true)
    {
        GameObject* go = m_Kit.Object(name, parent, x, y, active);
        UIAtlasSprite* sprite =
            m_Kit.Sprite(go, "", int32_t(float(kCardWidth) * size), int32_t(float(kCardHeight) * size), depth);
        if (sprite == nullptr)
            return nullptr;
        sprite->atlas = rt::Ref<UISpriteAtlas>(m_Assets.cardAtlas);
        sprite->spriteName = rt::NewStringUtf8(std::string(N::kCardPrefix) + "0");
        return go;
    }

    // A card view of either kind with its face and its second face, which lies beneath it.
    template <class View>
    GameObject* CardWithFaces(const char* name, View** made, bool secondActive = true)
    {
        GameObject* root = m_Kit.Object(name, nullptr);
        auto* view = m_Kit.Script<View>(root);
        GameObject* face = CardSprite(root, P::kFace, 0.0f, 0.0f, 2);
        GameObject* second = CardSprite(root, P::kSecondFace, 0.0f, 0.0f, 1, 1.0f, secondActive);
        if (view == nullptr || face == nullptr || second == nullptr)
            return nullptr;
        view->faceObject = TableWrapper(face);
        view->secondFaceObject = TableWrapper(second);
        *made = view;
        return root;
    }

    GameObject* Card()
    {
        CardView* view = nullptr;
        return CardWithFaces("Card", &view);
    }

    // The own hand's card, with the collider its drags and clicks need. Its second face stays
    // inactive: a tap goes to the card whose widgets lie in front, and an active second face at the
    // bottom would give every card of a column the same depth for it.
    GameObject* HandCard()
    {
        HandCardView* view = nullptr;
        GameObject* root = CardWithFaces("HandCard", &view, false);
        if (root == nullptr || !m_Kit.Collider(root, float(kCardWidth), float(kCardHeight)))
            return nullptr;
        view->restriction = UIDraggableItem::Free;
        return root;
    }

    GameObject* SelectionMark()
    {
        // A light veil over the picked card, which still shows through it.
        GameObject* root = m_Kit.Object(C::kSelectionMarkName, nullptr);
        UIAtlasSprite* veil = m_Kit.Sprite(root, N::kSignInHighlight, kCardWidth + 6, kCardHeight + 6, 3);
        if (veil == nullptr)
            return nullptr;
        veil->colorValue = OlvexEngine::Color(1.0f, 1.0f, 0.6f, 0.45f);
        return root;
    }

    // A popup's frame with the collider that takes the taps meant for the table beneath it.
    GameObject* PopupFrame(const char* name, int32_t width, int32_t height)
    {
        return PopupFrameUnder(m_Kit, nullptr, name, width, height);
    }

    // Its title, the entries in one row (each its cards over its words), the offered card (with a
    // shadow face) at their right, a pass button at the foot. Its buttons keep to the middle of the
    // table, clear of the seats and the top row's buttons.
    GameObject* ClaimOptions()
    {
        GameObject* frame = PopupFrame("ClaimOptions", 500, 224);
        auto* panel = frame ? m_Kit.Script<ClaimOptionsPanel>(frame) : nullptr;
        GameObject* title = frame ? m_Kit.LabelObject(frame, "Title", kOptionsTitle, -40.0f, 94.0f, 24, 360, kPopupDepth + 2) : nullptr;
        GameObject* header = frame ? m_Kit.Object(P::kHeader, frame, 200.0f, 45.0f) : nullptr;
        GameObject* shadow = header ? CardSprite(header, C::kClaimHeaderSprites[1], 3.0f, -3.0f, kPopupDepth + 1) : nullptr;
        GameObject* card = header ? CardSprite(header, C::kClaimHeaderSprites[0], 0.0f, 0.0f, kPopupDepth + 2) : nullptr;
        GameObject* options = frame ? m_Kit.Object(P::kOptions, frame, -200.0f, 28.0f) : nullptr;
        auto* grid = options ? m_Kit.Script<UIGridLayout>(options) : nullptr;
        GameObject* pass = frame ? m_Kit.Button(frame, P::kPassButton, kPassCaption, 195.0f, -58.0f, 100, 88, kPopupDepth + 12) : nullptr;
        if (panel == nullptr || title == nullptr || shadow == nullptr || card == nullptr || grid == nullptr || pass == nullptr)
            return nullptr;
        // Shadows are darker copies of the card.
        m_Kit.ScriptOn<UIAtlasSprite>(shadow)->colorValue = OlvexEngine::Color(0.2f, 0.2f, 0.2f, 0.6f);
        grid->cellSizeX = 92.0f;
        grid->cellSizeY = 100.0f;
        panel->passButton = TableWrapper(pass);
        panel->headerObject = TableWrapper(header);
        panel->optionsRoot = TableWrapper(options);
        return frame;
    }

    // One option entry: its kind's words under the stack the popup fills, where they cover none of
    // its cards and stay inside the popup's frame, and a collider to tap a finger wide.
    GameObject* ClaimOption()
    {
        GameObject* root = m_Kit.Object("ClaimOption", nullptr);
        auto* button = m_Kit.Script<ClaimOptionButton>(root);
        // The popup stacks the faces (84 high at 0.6) from y -74 upwards: the lowest one's foot is
        // at about -99, above the plate's top at -102.
        GameObject* label = m_Kit.Object(C::kClaimOptionLabel, root, 0.0f, -119.0f);
        UIAtlasSprite* sprite = label ? m_Kit.Sprite(label, (std::string(N::kActionPrefix) + "1").c_str(), 92, 34, kPopupDepth + 11) : nullptr;
        // The collider covers the words and the faces of up to five cards.
        if (button == nullptr || sprite == nullptr || !ActionWord(label, 1, 92, 34, kPopupDepth + 12) ||
            !m_Kit.Collider(root, 92.0f, 190.0f))
            return nullptr;
        SetColliderCentre(root, 0.0f, -43.0f);
        return root;
    }

    // A confirm prompt's two buttons side by side about (x, y) (y 0: one above the other at the
    // frame's right end, beside what the popup shows); it answers on sub 3 until told.
    bool ConfirmButtons(GameObject* frame, ClaimConfirmPrompt* prompt, float x, float y, int32_t height, int32_t depth)
    {
        const bool column = y == 0.0f;
        GameObject* confirm = m_Kit.Button(frame, P::kConfirmButton, kConfirmCaption, column ? 195.0f : x - 70.0f,
                                           column ? 42.0f : y, column ? 100 : 120, height, depth);
        GameObject* decline = m_Kit.Button(frame, P::kDeclineButton, kDeclineCaption, column ? 195.0f : x + 70.0f,
                                           column ? -58.0f : y, column ? 100 : 120, height, depth);
        if (prompt == nullptr || confirm == nullptr || decline == nullptr)
            return false;
        prompt->confirmButton = TableWrapper(confirm);
        prompt->declineButton = TableWrapper(decline);
        prompt->requestMode = 102;
        return true;
    }

    // Table B opens it at (215, 0), over its right edge's seats: its frame, title and buttons are
    // laid out around that place so that it shows where the other popups do, over the middle.
    GameObject* ClaimConfirm()
    {
        constexpr float kX = kPopupX - kClaimPromptX, kY = kPopupY - kClaimPromptY;
        constexpr int32_t kWidth = 320, kHeight = 200;
        GameObject* root = m_Kit.Object("ClaimConfirm", nullptr);
        auto* panel = root ? m_Kit.Script<UIPanel>(root) : nullptr;
        GameObject* frame = root ? m_Kit.Frame(root, "Frame", kX, kY, kWidth, kHeight, kPopupDepth) : nullptr;
        if (panel == nullptr || frame == nullptr || !m_Kit.Collider(root, float(kWidth), float(kHeight)))
            return nullptr;
        panel->depth = kPopupPanelDepth;
        SetColliderCentre(root, kX, kY);
        auto* prompt = m_Kit.Script<ClaimConfirmPrompt>(root);
        GameObject* title = m_Kit.LabelObject(root, "Title", kClaimTitle, kX, kY + 60.0f, 26, 290, kPopupDepth + 2);
        return title != nullptr && ConfirmButtons(root, prompt, kX, kY - 35.0f, 88, kPopupDepth + 2) ? root : nullptr;
    }

    // Table A, C and D's claim popup: the claimed card and two numbers on top, the claimed hand's
    // small cards beneath (columns from the left), the two buttons at the foot.
    GameObject* ClaimPopup()
    {
        GameObject* frame = PopupFrame("ClaimPopup", 500, 224);
        auto* popup = frame ? m_Kit.Script<TableChoicePopup>(frame) : nullptr;
        GameObject* title = frame ? m_Kit.LabelObject(frame, "Title", kClaimTitle, -40.0f, 94.0f, 24, 360, kPopupDepth + 2) : nullptr;
        GameObject* claimed = frame ? CardSprite(frame, "Claimed", -205.0f, 25.0f, kPopupDepth + 2, 0.8f) : nullptr;
        auto* view = claimed ? m_Kit.Script<CardView>(claimed) : nullptr;
        GameObject* numberA = nullptr;
        GameObject* numberB = nullptr;
        UILabel* a = frame ? PanelLabel(frame, "NumberA", -205.0f, -38.0f, 20, 70, &numberA) : nullptr;
        UILabel* b = frame ? PanelLabel(frame, "NumberB", -205.0f, -64.0f, 20, 70, &numberB) : nullptr;
        GameObject* cards = frame ? m_Kit.Object(P::kHandArea, frame, -150.0f, 55.0f) : nullptr;
        if (title == nullptr || view == nullptr || a == nullptr || b == nullptr || cards == nullptr ||
            !ConfirmButtons(frame, popup, 0.0f, 0.0f, 88, kPopupDepth + 12))
            return nullptr;
        // The face is the claimed card's own sprite; it has no second face to follow.
        view->faceObject = TableWrapper(claimed);
        view->secondFaceObject = TableWrapper(claimed);
        popup->claimedCardObject = TableWrapper(claimed);
        popup->numberLabelA = TableWrapper(numberA);
        popup->numberLabelB = TableWrapper(numberB);
        popup->cardContainer = TableWrapper(cards);
        return frame;
    }

    // The hand-choice panel: its groups in one row, a decline button at the foot.
    GameObject* ChoicePanel()
    {
        GameObject* frame = PopupFrame("ChoicePanel", 500, 224);
        auto* panel = frame ? m_Kit.Script<CardGroupChoicePanel>(frame) : nullptr;
        GameObject* title = frame ? m_Kit.LabelObject(frame, "Title", kGroupsTitle, -40.0f, 94.0f, 24, 360, kPopupDepth + 2) : nullptr;
        GameObject* groups = frame ? m_Kit.Object(P::kOptions, frame, -200.0f, 48.0f) : nullptr;
        auto* grid = groups ? m_Kit.Script<UIGridLayout>(groups) : nullptr;
        GameObject* decline = frame ? m_Kit.Button(frame, P::kPassButton, kPassCaption, 195.0f, -58.0f, 100, 88, kPopupDepth + 12) : nullptr;
        if (panel == nullptr || title == nullptr || grid == nullptr || decline == nullptr)
            return nullptr;
        grid->cellSizeX = 92.0f;
        grid->cellSizeY = 100.0f;
        panel->container = TableWrapper(groups);
        panel->declineButton = TableWrapper(decline);
        return frame;
    }

    // One group of the choice panel: the badge of its kind above the card column the panel fills.
    GameObject* ChoiceGroup()
    {
        GameObject* root = m_Kit.Object("ChoiceGroup", nullptr);
        auto* entry = m_Kit.Script<ClaimOptionButton>(root);
        GameObject* badge = m_Kit.Object(C::kChoiceBadge, root, 0.0f, 30.0f);
        UIAtlasSprite* sprite = badge ? m_Kit.Sprite(badge, (std::string(N::kActionPrefix) + "16").c_str(), 92, 40, kPopupDepth + 11) : nullptr;
        if (entry == nullptr || sprite == nullptr || !ActionWord(badge, 16, 92, 40, kPopupDepth + 12) ||
            !m_Kit.Collider(root, 92.0f, 210.0f))
            return nullptr;
        SetColliderCentre(root, 0.0f, -55.0f);
        return root;
    }

    // The words of an action plate of `width` x `height`: a label child over it, its text the kind's
    // key until the table sets the kind it shows (the prefab's texts turn into the player's language).
    UILabel* ActionWord(GameObject* plate, int32_t kind, int32_t width, int32_t height, int32_t depth)
    {
        GameObject* go = plate ? m_Kit.Object(C::kActionWordChild, plate) : nullptr;
        UILabel* label = go ? m_Kit.Label(go, C::ActionWordKey(kind), height / 2 + 2, width - 8, height - 8, true) : nullptr;
        if (label != nullptr)
        {
            // Dark ink: the plates are filled in middle to light tones.
            label->depth = depth;
            label->colorValue = OlvexEngine::Color(0.06f, 0.06f, 0.06f, 1.0f);
        }
        return label;
    }

    UILabel* PanelLabel(GameObject* parent, const char* name, float x, float y, int32_t size, int32_t width,
                        GameObject** made = nullptr)
    {
        GameObject* go = m_Kit.LabelObject(parent, name, std::string(), x, y, size, width, kPopupDepth + 2, true);
        if (made != nullptr)
            *made = go;
        return go != nullptr ? m_Kit.ScriptOn<UILabel>(go) : nullptr;
    }

    // The winner area on top (name, hand value, two card images), a row per chair, the count and
    // total, the winner's hand, three buttons at the foot; over the middle of the table and the side
    // seats' clocks, above the own seat's panel at the foot and between the top seats' names (every
    // seat's name stays readable beside it).
    // `width`: the tables' own is kResultWidth; table B's summary is narrower, to stand between the
    // names of its side seats.
    GameObject* RoundResult(int32_t width = kResultWidth)
    {
        GameObject* frame = PopupFrame("RoundResult", width, 416);
        auto* panel = frame ? m_Kit.Script<RoundResultPanel>(frame) : nullptr;
        if (panel == nullptr)
            return nullptr;
        GameObject *winner = nullptr, *handValue = nullptr, *summary = nullptr;
        // The right-hand pieces keep their distance to the frame's right edge at any width.
        const float right = float(width) / 2.0f;
        UILabel* count = PanelLabel(frame, P::kCount, right - 60.0f, 184.0f, 22, 100);
        UILabel* total = PanelLabel(frame, P::kTotal, 0.0f, -58.0f, 24, width - 40);
        if (!PanelLabel(frame, P::kWinnerName, -100.0f, 184.0f, 28, 320, &winner) ||
            !PanelLabel(frame, P::kHandValue, -100.0f, 156.0f, 22, 320, &handValue) ||
            !PanelLabel(frame, P::kSummary, 0.0f, -84.0f, 22, width - 40, &summary) || count == nullptr ||
            total == nullptr)
            return nullptr;
        GameObject* image1 = CardSprite(frame, P::kCardImages[0], right - 85.0f, 136.0f, kPopupDepth + 2, 0.6f);
        GameObject* image2 = CardSprite(frame, P::kCardImages[1], right - 35.0f, 136.0f, kPopupDepth + 2, 0.6f);
        GameObject* hand = m_Kit.Object(P::kHandArea, frame, -200.0f, 112.0f);
        if (image1 == nullptr || image2 == nullptr || hand == nullptr)
            return nullptr;
        for (int row = 0; row < kResultRowCount; ++row)
        {
            GameObject* line = m_Kit.Object(C::kResultRowPrefix + std::to_string(row), frame, 0.0f, 28.0f - 30.0f * float(row));
            const float columns[4] = {-180.0f, -50.0f, 60.0f, 180.0f};
            for (int column = 0; column < 4; ++column)
                if (line == nullptr || !PanelLabel(line, C::kResultRowLabels[column], columns[column], 0.0f, 24, 120))
                    return nullptr;
        }
        GameObject* buttons[3];
        for (int i = 0; i < 3; ++i)
        {
            buttons[i] = m_Kit.Button(frame, P::kResultButtons[i], kResultCaptions[i], -160.0f + 160.0f * float(i), -156.0f,
                                      140, 88, kPopupDepth + 4, false, true, kCaptionSize);
            if (buttons[i] == nullptr)
                return nullptr;
        }
        panel->button1 = TableWrapper(buttons[0]);
        panel->button2 = TableWrapper(buttons[1]);
        panel->button3 = TableWrapper(buttons[2]);
        panel->winnerNameLabel = TableWrapper(winner);
        panel->handValueLabel = TableWrapper(handValue);
        panel->countLabel = rt::Ref<UILabel>(count);
        panel->summaryLabel = TableWrapper(summary);
        panel->totalLabel = rt::Ref<UILabel>(total);
        panel->cardImage1 = TableWrapper(image1);
        panel->cardImage2 = TableWrapper(image2);
        panel->handArea = TableWrapper(hand);
        return frame;
    }

    // The rows are made at run time under the list root, whose scale brings their wide columns
    // (x -312 to 312, width 160) into the frame, eight rows down from its top; the total and the
    // buttons in a row at its foot. The frame keeps above the own seat's panel at the foot and
    // between the side seats' names and under the top seats' (every name stays readable).
    GameObject* Settlement()
    {
        GameObject* frame = PopupFrame("Settlement", 500, 380);
        auto* popup = frame ? m_Kit.Script<SettlementListPopup>(frame) : nullptr;
        GameObject* list = frame ? m_Kit.Object(P::kListRoot, frame, 0.0f, 58.0f) : nullptr;
        UILabel* total = frame ? PanelLabel(frame, P::kTotal, 0.0f, -78.0f, 24, 460) : nullptr;
        if (popup == nullptr || list == nullptr || total == nullptr)
            return nullptr;
        TableScale(list, 0.6f);
        GameObject* buttons[3];
        for (int i = 0; i < 3; ++i)
        {
            buttons[i] = m_Kit.Button(frame, P::kResultButtons[i], kResultCaptions[i], -160.0f + 160.0f * float(i), -140.0f,
                                      140, 88, kPopupDepth + 4, false, true, kCaptionSize);
            if (buttons[i] == nullptr)
                return nullptr;
        }
        popup->listRoot = TableWrapper(list);
        popup->button1 = TableWrapper(buttons[0]);
        popup->button2 = TableWrapper(buttons[1]);
        popup->button3 = TableWrapper(buttons[2]);
        popup->totalLabel = rt::Ref<UILabel>(total);
        popup->labelFont = rt::Ref<UIFont>(m_Assets.rowFont);
        return frame;
    }

    GameObject* ChatBubble() { return AddChatBubble(m_Kit, nullptr, "ChatBubble", 0.0f, 0.0f, 0); }

    GameObject* QuickChat() { return AddQuickChat(m_Kit, nullptr); }

    GameObject* QuickChatItem()
    {
        GameObject* root = m_Kit.Object("PhraseItem", nullptr);
        auto* item = m_Kit.Script<QuickChatPhraseItem>(root);
        UILabel* label = item ? m_Kit.Label(root, "", 26, kPhraseWidth, 40, true) : nullptr;
        if (label == nullptr || !m_Kit.Collider(root, float(kPhraseWidth), 88.0f))
            return nullptr;
        label->depth = kPopupDepth + 2;
        item->label = rt::Ref<UILabel>(label);
        return root;
    }

    // Named as the panel finds itself to close; its four phrase buttons carry their phrase on their
    // own label.
    GameObject* Bugle()
    {
        GameObject* frame = PopupFrame(BuglePanel::kObjectName, kChatWidth, kChatHeight);
        auto* panel = frame ? m_Kit.Script<BuglePanel>(frame) : nullptr;
        GameObject* send = nullptr;
        GameObject* input = frame ? ChatLine(m_Kit, frame, &send) : nullptr;
        if (panel == nullptr || input == nullptr || send == nullptr)
            return nullptr;
        auto phrases = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
        for (int i = 0; i < 4; ++i)
        {
            GameObject* phrase = m_Kit.LabelObject(frame, BuglePanel::kPhraseButtonNames[i], kBuglePhrases[i],
                                                   kPhrasesX + kPhraseCellX * float(i % 2),
                                                   kPhrasesY - kPhraseCellY * float(i / 2), 26, kPhraseWidth, kPopupDepth + 2);
            if (phrase == nullptr || !m_Kit.Collider(phrase, float(kPhraseWidth), 88.0f))
                return nullptr;
            (*phrases)[i] = TableWrapper(phrase);
        }
        panel->sendButton = TableWrapper(send);
        panel->textInput = rt::Ref<UIInput>(m_Kit.ScriptOn<UIInput>(input));
        panel->phraseButtons = phrases;
        return frame;
    }

    GameObject* VoiceMark()
    {
        GameObject* root = m_Kit.Object("VoiceMark", nullptr);
        auto* mark = m_Kit.Script<VoiceMuteIndicator>(root);
        GameObject* muted = m_Kit.Object(P::kMutedMark, root, 0.0f, 0.0f, false);
        if (mark == nullptr || m_Kit.Sprite(root, (std::string(N::kSwitchPrefix) + "1").c_str(), 88, 88, 20) == nullptr ||
            m_Kit.Sprite(muted, N::kLock, 32, 32, 21) == nullptr || !m_Kit.Collider(root, 88.0f, 88.0f))
            return nullptr;
        mark->mutedMark = TableWrapper(muted);
        mark->voiceOn = true;
        return root;
    }

    GameObject* VoicePanel()
    {
        GameObject* frame = PopupFrame("VoicePanel", 400, 360);
        auto* panel = frame ? m_Kit.Script<VoiceTalkPanel>(frame) : nullptr;
        GameObject* talk = frame ? m_Kit.Button(frame, P::kTalkButton, kTalkCaption, 0.0f, 20.0f, 180, 100, kPopupDepth + 2) : nullptr;
        GameObject* mute = frame ? m_Kit.Button(frame, P::kMuteButton, VoiceTalkPanel::kMuteOnText, -90.0f, -115.0f, 160, 88, kPopupDepth + 2) : nullptr;
        GameObject* close = frame ? m_Kit.Button(frame, P::kCloseButton, "Close", 90.0f, -115.0f, 160, 88, kPopupDepth + 2) : nullptr;
        UILabel* status = frame ? PanelLabel(frame, P::kStatus, 0.0f, 130.0f, 24, 360) : nullptr;
        if (panel == nullptr || talk == nullptr || mute == nullptr || close == nullptr || status == nullptr)
            return nullptr;
        // The kit's button has one child, its caption.
        auto* muteTransform = static_cast<Transform*>(mute->FindTransform());
        GameObject* caption = muteTransform->GetChildrenCount() == 1 ? muteTransform->GetChild(0)->GetGameObjectPtr() : nullptr;
        auto* muteLabel = caption != nullptr ? m_Kit.ScriptOn<UILabel>(caption) : nullptr;
        if (muteLabel == nullptr)
            return nullptr;
        panel->talkButton = TableWrapper(talk);
        panel->closeButton = TableWrapper(close);
        panel->muteButton = TableWrapper(mute);
        panel->statusLabel = rt::Ref<UILabel>(status);
        panel->muteButtonLabel = rt::Ref<UILabel>(muteLabel);
        return frame;
    }

    // ---- Seat widgets: hidden until the table shows them.
    GameObject* TurnClock()
    {
        GameObject* root = m_Kit.Object("TurnClock", nullptr, 0.0f, 0.0f, false);
        auto* clock = m_Kit.Script<TurnCountdown>(root);
        GameObject* seconds = m_Kit.LabelObject(root, P::kSeconds, "", 0.0f, 0.0f, 34, 60, 11);
        if (clock == nullptr || seconds == nullptr || m_Kit.Sprite(root, N::kCountdownCounting, 64, 64, 10) == nullptr)
            return nullptr;
        clock->labelObject = TableWrapper(seconds);
        clock->warnAt = 5;
        clock->warningSound = rt::NewStringUtf8(C::kCountdownWarning);
        clock->hideWhenDone = true;
        return root;
    }

    GameObject* ReadyClock()
    {
        GameObject* root = m_Kit.Object("ReadyCountdown", nullptr);
        auto* ready = m_Kit.Script<ReadyCountdown>(root);
        UIAtlasSprite* sprite = m_Kit.Sprite(root, N::kCountdownCounting, 72, 72, 10);
        GameObject* count = m_Kit.LabelObject(root, P::kSeconds, "", 0.0f, 0.0f, 36, 64, 11);
        if (ready == nullptr || sprite == nullptr || count == nullptr)
            return nullptr;
        ready->countingSprite = rt::Ref<UIAtlasSprite>(sprite);
        ready->label = rt::Ref<UILabel>(m_Kit.ScriptOn<UILabel>(count));
        ready->startCount = 5;
        return root;
    }

    GameObject* DiscardRow()
    {
        GameObject* root = m_Kit.Object("DiscardRow", nullptr);
        auto* pile = m_Kit.Script<DiscardPileView>(root);
        if (pile == nullptr)
            return nullptr;
        pile->nextX = DiscardPileView::kFirstX;
        return root;
    }

    GameObject* MeldRow()
    {
        GameObject* root = m_Kit.Object("MeldRow", nullptr);
        return m_Kit.Script<MeldRowView>(root) != nullptr ? root : nullptr;
    }

    GameObject* Announcement()
    {
        GameObject* root = m_Kit.Object("Announcement", nullptr, 0.0f, 0.0f, false);
        auto* announcement = m_Kit.Script<ClaimAnnouncement>(root);
        UIAtlasSprite* sprite = m_Kit.Sprite(root, (std::string(N::kActionPrefix) + "1").c_str(), 150, 60, 25);
        UILabel* word = ActionWord(root, 1, 150, 60, 26);
        if (announcement == nullptr || sprite == nullptr || word == nullptr)
            return nullptr;
        announcement->sprite = rt::Ref<UIAtlasSprite>(sprite);
        announcement->word = rt::Ref<UILabel>(word);
        return root;
    }

    GameObject* SeatCounter()
    {
        GameObject* root = m_Kit.Object("SeatCounter", nullptr);
        return m_Kit.Script<SeatCounterLabel>(root) != nullptr &&
                       m_Kit.LabelObject(root, SeatCounterLabel::kLabelChild, "0", 0.0f, 0.0f, 22, 60, 12) != nullptr
                   ? root
                   : nullptr;
    }

    GameObject* RoomBar()
    {
        GameObject* frame = m_Kit.Frame(nullptr, "RoomInfoBar", 0.0f, 0.0f, 250, 88, 15);
        auto* bar = frame ? m_Kit.Script<RoomInfoBar>(frame) : nullptr;
        UILabel* counters = frame ? PanelLabel(frame, "Counters", 44.0f, 0.0f, 20, 150) : nullptr;
        GameObject* toggle = frame ? m_Kit.Button(frame, P::kToggleButton, "<", -80.0f, 0.0f, 88, 88, 17) : nullptr;
        if (bar == nullptr || counters == nullptr || toggle == nullptr)
            return nullptr;
        counters->depth = 16;
        bar->countersLabel = rt::Ref<UILabel>(counters);
        bar->toggleButton = TableWrapper(toggle);
        return frame;
    }

    // A ribbon at the right of the result panel, under the right seat and above the auto-play
    // button, where nothing of the table lies; it takes no taps.
    GameObject* SpareOverlay()
    {
        // The root comes under the overlay root at its centre.
        GameObject* root = m_Kit.Object(C::kSpareOverlayName, nullptr);
        GameObject* ribbon = root ? m_Kit.Frame(root, "Ribbon", 372.0f, -15.0f, 190, 72, kPopupDepth + 5) : nullptr;
        return ribbon != nullptr &&
                       m_Kit.LabelObject(ribbon, "Text", "Round over", 0.0f, 0.0f, 30, 170, kPopupDepth + 6) != nullptr
                   ? root
                   : nullptr;
    }

    GameObject* WaitingDots()
    {
        GameObject* root = m_Kit.LabelObject(nullptr, "WaitingDots", "", 0.0f, 0.0f, 30, 90, 12);
        auto* dots = root ? m_Kit.Script<WaitingDotsLabel>(root) : nullptr;
        if (dots == nullptr)
            return nullptr;
        dots->label = rt::Ref<UILabel>(m_Kit.ScriptOn<UILabel>(root));
        return root;
    }

private:
    WriterKit& m_Kit;
    TableAssets m_Assets;
};

bool FindTableAssets(ObjectFileBuilder& builder, TableAssets* assets, std::string* error)
{
    ObjectFileBuilder* mainData = FilledDataFile("mainData", error);
    ObjectFileBuilder* fonts = mainData != nullptr ? FilledDataFile("fonts.assets", error) : nullptr;
    if (fonts == nullptr)
        return false;
    builder.ReferToFile("mainData", *mainData);
    builder.ReferToFile("fonts.assets", *fonts);
    assets->cardAtlas =
        TableScriptInstance<UISpriteAtlas>(mainData->FindObjectNamed(N::kCardAtlasStyle0, kClassID_ScriptBehaviour));
    assets->rowFont = TableScriptInstance<UIFont>(fonts->FindObjectNamed(N::kLatinFont, kClassID_ScriptBehaviour));
    if (assets->cardAtlas == nullptr || assets->rowFont == nullptr)
    {
        *error = "the table's prefabs need the first card atlas and the Latin toolkit font";
        return false;
    }
    return true;
}
} // namespace

GameObject* AddChatBubble(WriterKit& kit, GameObject* parent, const std::string& name, float x, float y,
                          int32_t seatPosition)
{
    GameObject* root = kit.Frame(parent, name, x, y, 200, 48, 20);
    auto* bubble = root ? kit.Script<::ChatBubble>(root) : nullptr;
    // The text takes the width of what it shows, but lays out only from a width of its own: one
    // of no width prints nothing.
    GameObject* textObject = root ? kit.LabelObject(root, P::kBubbleText, std::string(), 0.0f, 0.0f, 22, 180, 21, true) : nullptr;
    auto* text = textObject ? kit.ScriptOn<UILabel>(textObject) : nullptr;
    if (bubble == nullptr || text == nullptr)
        return nullptr;
    text->overflowMethod = UILabel::ResizeToText;
    bubble->textLabel = rt::Ref<UILabel>(text);
    bubble->seatPosition = seatPosition;
    return root;
}

bool AddTablePrefabs(ObjectFileBuilder& builder, WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths,
                     std::string* error)
{
    TableAssets assets;
    if (!FindTableAssets(builder, &assets, error))
        return false;
    TablePrefabMaker make(kit, assets);
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kCardPrefab, make.Card()},
        {C::kHandCardPrefab, make.HandCard()},
        {C::kSelectionMarkPrefab, make.SelectionMark()},
        {C::kClaimOptionsPrefab, make.ClaimOptions()},
        {C::kClaimOptionPrefab, make.ClaimOption()},
        {C::kClaimConfirmPrefab, make.ClaimConfirm()},
        {C::kRoundResultPrefab, make.RoundResult()},
        {C::kSettlementPrefab, make.Settlement()},
        {C::kChatBubblePrefab, make.ChatBubble()},
        {C::kQuickChatPrefab, make.QuickChat()},
        {C::kQuickChatItemPrefab, make.QuickChatItem()},
        {C::kBuglePrefab, make.Bugle()},
        {C::kVoiceMarkPrefab, make.VoiceMark()},
        {C::kVoicePanelPrefab, make.VoicePanel()},
        {C::kTurnClockPrefab, make.TurnClock()},
        {C::kReadyCountdownPrefab, make.ReadyClock()},
        {C::kDiscardRowPrefab, make.DiscardRow()},
        {C::kMeldRowPrefab, make.MeldRow()},
        {C::kAnnouncementPrefab, make.Announcement()},
        {C::kSeatCounterPrefab, make.SeatCounter()},
        {C::kRoomBarPrefab, make.RoomBar()},
        {C::kWaitingDotsPrefab, make.WaitingDots()},
        {C::kClaimPopupPrefab, make.ClaimPopup()},
        {C::kChoicePanelPrefab, make.ChoicePanel()},
        {C::kChoiceGroupPrefab, make.ChoiceGroup()},
        {C::kSpareOverlayPrefab, make.SpareOverlay()},
        {C::kSummaryPanelPrefab, make.RoundResult(kSummaryWidth)},
    };
    static_assert(sizeof(prefabs) / sizeof(prefabs[0]) == sizeof(C::kTablePrefabs) / sizeof(C::kTablePrefabs[0]),
                  "every table prefab is made");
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
