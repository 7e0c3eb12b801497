#include "Tools/DataWriter/Recipes/TableSidePrefabs.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Table/HandDealer.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/Screens/Table/PropShop.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;

using GORef = rt::Ref<OlvexEngine::GameObject>;

// Panels stand above the table's widgets and below the panel manager's boxes.
constexpr int32_t kPanelDepth = 60;
constexpr int32_t kEffectDepth = 80;

GORef TableSideObject(GameObject* go)
{
    return GORef(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

std::string PropSprite(int32_t kind)
{
    return N::kPropPrefix + std::to_string(kind);
}

// A panel's frame with the collider that takes the taps meant for the table beneath it.
GameObject* PanelFrame(WriterKit& kit, const char* name, int32_t width, int32_t height)
{
    GameObject* frame = kit.Frame(nullptr, name, 0.0f, 0.0f, width, height, kPanelDepth);
    return frame != nullptr && kit.Collider(frame, float(width), float(height)) ? frame : nullptr;
}

UILabel* PanelLabel(WriterKit& kit, GameObject* parent, const std::string& name, const std::string& text, float x,
                    float y, int32_t size, int32_t width, bool chinese = false)
{
    GameObject* go = kit.LabelObject(parent, name, text, x, y, size, width, kPanelDepth + 2, chinese);
    return go != nullptr ? kit.ScriptOn<UILabel>(go) : nullptr;
}

// The panels are laid out for the landscape screen's 640 units of height, each within the narrow
// screen's 960 of width; every button a finger wide and high.
constexpr int32_t kTap = 88;
constexpr int32_t kWideButton = 200;

// A button showing a prop's icon.
GameObject* PropButton(WriterKit& kit, GameObject* parent, const char* name, int32_t kind, float x, float y)
{
    GameObject* button = kit.Button(parent, name, "", x, y, 96, 96, kPanelDepth + 1);
    GameObject* icon = button ? kit.Object("Icon", button, 0.0f, 0.0f) : nullptr;
    return icon != nullptr && kit.Sprite(icon, PropSprite(kind).c_str(), 76, 76, kPanelDepth + 2) ? button : nullptr;
}

GameObject* PlayerInfoPrefab(WriterKit& kit)
{
    // The face with the player's name and numbers beside it, the five props to throw with the own
    // counts under them, the two buttons at the foot.
    GameObject* frame = PanelFrame(kit, "PlayerInfo", 600, 470);
    auto* panel = frame ? kit.Script<PlayerInfoPanel>(frame) : nullptr;
    GameObject* avatarObject = frame ? kit.Object("Avatar", frame, -180.0f, 120.0f) : nullptr;
    auto* avatar = avatarObject ? kit.Script<UITextureWidget>(avatarObject) : nullptr;
    if (panel == nullptr || avatar == nullptr)
        return nullptr;
    avatar->widthValue = 150;
    avatar->heightValue = 150;
    avatar->depth = kPanelDepth + 1;
    panel->avatar = rt::Ref<UITextureWidget>(avatar);
    panel->nameLabel = rt::Ref<UILabel>(PanelLabel(kit, frame, "Name", "", 80.0f, 175.0f, 36, 320, true));
    panel->numberLabel = rt::Ref<UILabel>(PanelLabel(kit, frame, "Number", "", 80.0f, 135.0f, 28, 320));
    panel->scoreLabel = rt::Ref<UILabel>(PanelLabel(kit, frame, "Score", "", 80.0f, 100.0f, 28, 320));
    panel->secondLabel = rt::Ref<UILabel>(PanelLabel(kit, frame, "Second", "", 80.0f, 65.0f, 28, 320));
    panel->propButtons = rt::NewArray<GORef>(5);
    panel->countLabels = rt::NewArray<rt::Ref<UILabel>>(5);
    for (int32_t i = 0; i < 5; ++i)
    {
        const float x = -220.0f + 110.0f * float(i);
        GameObject* button = PropButton(kit, frame, PlayerInfoPanel::kButtonNames[i], 1001 + i, x, -20.0f);
        UILabel* count = PanelLabel(kit, frame, "Count" + std::to_string(i), "", x, -88.0f, 24, 100);
        if (button == nullptr || count == nullptr)
            return nullptr;
        (*panel->propButtons)[i] = TableSideObject(button);
        (*panel->countLabels)[i] = rt::Ref<UILabel>(count);
    }
    GameObject* getProps =
        kit.Button(frame, "GetProps", "Get props", -120.0f, -170.0f, kWideButton, kTap, kPanelDepth + 1, false, true,
                   kCaptionSize);
    GameObject* close = kit.Button(frame, "Close", "Close", 120.0f, -170.0f, kWideButton, kTap, kPanelDepth + 1);
    if (getProps == nullptr || close == nullptr || !panel->nameLabel || !panel->numberLabel || !panel->scoreLabel ||
        !panel->secondLabel)
        return nullptr;
    panel->getPropsButton = TableSideObject(getProps);
    panel->closeButton = TableSideObject(close);
    return frame;
}

GameObject* PropShopPrefab(WriterKit& kit)
{
    // A column per prop: its icon, price and value, and its buy button; the close button at the foot.
    GameObject* frame = PanelFrame(kit, "PropShop", 640, 460);
    auto* shop = frame ? kit.Script<PropShopPanel>(frame) : nullptr;
    if (shop == nullptr)
        return nullptr;
    shop->propButtons = rt::NewArray<GORef>(PropKinds::kCount);
    shop->icons = rt::NewArray<rt::Ref<UIAtlasSprite>>(PropKinds::kCount);
    shop->priceLabels = rt::NewArray<rt::Ref<UILabel>>(PropKinds::kCount);
    shop->valueLabels = rt::NewArray<rt::Ref<UILabel>>(PropKinds::kCount);
    for (int32_t i = 0; i < PropKinds::kCount; ++i)
    {
        const float x = -240.0f + 120.0f * float(i);
        GameObject* button = kit.Button(frame, PropShopPanel::kButtonNames[i], "Buy", x, -80.0f, 104, kTap, kPanelDepth + 1);
        GameObject* iconObject = kit.Object("Icon" + std::to_string(i), frame, x, 90.0f);
        UIAtlasSprite* icon =
            iconObject ? kit.Sprite(iconObject, PropSprite(PropKinds::kFirst + i).c_str(), 80, 80, kPanelDepth + 1) : nullptr;
        UILabel* price = PanelLabel(kit, frame, "Price" + std::to_string(i), "", x, 26.0f, 24, 110);
        UILabel* value = PanelLabel(kit, frame, "Value" + std::to_string(i), "", x, -6.0f, 24, 110);
        if (button == nullptr || icon == nullptr || price == nullptr || value == nullptr)
            return nullptr;
        (*shop->propButtons)[i] = TableSideObject(button);
        (*shop->icons)[i] = rt::Ref<UIAtlasSprite>(icon);
        (*shop->priceLabels)[i] = rt::Ref<UILabel>(price);
        (*shop->valueLabels)[i] = rt::Ref<UILabel>(value);
    }
    GameObject* close = kit.Button(frame, "Close", "Close", 0.0f, -172.0f, kWideButton, kTap, kPanelDepth + 1);
    if (close == nullptr || PanelLabel(kit, frame, "Title", "Props", 0.0f, 185.0f, 36, 400) == nullptr)
        return nullptr;
    shop->closeButton = TableSideObject(close);
    return frame;
}

GameObject* PropBuyPrefab(WriterKit& kit)
{
    // The prop's icon, the quantity between its two buttons, the buy button at the foot.
    GameObject* frame = PanelFrame(kit, "PropBuy", 480, 360);
    auto* dialog = frame ? kit.Script<PropBuyDialog>(frame) : nullptr;
    if (dialog == nullptr)
        return nullptr;
    dialog->icons = rt::NewArray<GORef>(PropKinds::kCount);
    for (int32_t i = 0; i < PropKinds::kCount; ++i)
    {
        GameObject* icon = kit.Object("Icon" + std::to_string(i), frame, 0.0f, 100.0f, false);
        if (icon == nullptr || !kit.Sprite(icon, PropSprite(PropKinds::kFirst + i).c_str(), 96, 96, kPanelDepth + 1))
            return nullptr;
        (*dialog->icons)[i] = TableSideObject(icon);
    }
    GameObject* decrease = kit.Button(frame, "Decrease", "-", -150.0f, -10.0f, kTap, kTap, kPanelDepth + 1);
    GameObject* increase = kit.Button(frame, "Increase", "+", 150.0f, -10.0f, kTap, kTap, kPanelDepth + 1);
    GameObject* buy = kit.Button(frame, "Buy", "Buy", 0.0f, -122.0f, kWideButton, kTap, kPanelDepth + 1);
    UILabel* quantity = PanelLabel(kit, frame, "Quantity", PropBuyDialog::kInitialQuantity, 0.0f, -10.0f, 40, 160);
    if (decrease == nullptr || increase == nullptr || buy == nullptr || quantity == nullptr)
        return nullptr;
    dialog->decreaseButton = TableSideObject(decrease);
    dialog->increaseButton = TableSideObject(increase);
    dialog->buyButton = TableSideObject(buy);
    dialog->quantityLabel = rt::Ref<UILabel>(quantity);
    return frame;
}

GameObject* RewardPopupPrefab(WriterKit& kit)
{
    // The reward's icon in its turning glow, the amount beneath.
    GameObject* frame = PanelFrame(kit, "RewardPopup", 480, 360);
    auto* popup = frame ? kit.Script<RewardPopup>(frame) : nullptr;
    GameObject* spinner = frame ? kit.Object("Glow", frame, 0.0f, 40.0f) : nullptr;
    if (popup == nullptr || spinner == nullptr || !kit.Sprite(spinner, N::kRewardGlow, 192, 192, kPanelDepth + 1))
        return nullptr;
    popup->spinner = TableSideObject(spinner);
    popup->icons = rt::NewArray<GORef>(RewardPopup::kIconCount);
    for (int32_t i = 0; i < RewardPopup::kIconCount; ++i)
    {
        const int32_t kind = N::kRewardIconKinds[i];
        GameObject* icon = kit.Object("Reward" + std::to_string(kind), frame, 0.0f, 40.0f, false);
        if (icon == nullptr ||
            !kit.Sprite(icon, (N::kRewardIconPrefix + std::to_string(kind)).c_str(), 96, 96, kPanelDepth + 2))
            return nullptr;
        (*popup->icons)[i] = TableSideObject(icon);
    }
    UILabel* amount = PanelLabel(kit, frame, "Amount", "", 0.0f, -115.0f, 36, 400);
    if (amount == nullptr)
        return nullptr;
    popup->amountLabel = rt::Ref<UILabel>(amount);
    return frame;
}

GameObject* PropFlyPrefab(WriterKit& kit)
{
    GameObject* root = kit.Object("PropFly", nullptr);
    auto* fly = root ? kit.Script<PropFlyEffect>(root) : nullptr;
    if (fly == nullptr)
        return nullptr;
    fly->ctor();
    fly->icons = rt::NewArray<GORef>(PropHitKinds::kCount);
    for (int32_t i = 0; i < PropHitKinds::kCount; ++i)
    {
        GameObject* icon = kit.Object("Icon" + std::to_string(PropHitKinds::kFirst + i), root, 0.0f, 0.0f, false);
        if (icon == nullptr || !kit.Sprite(icon, PropSprite(PropHitKinds::kFirst + i).c_str(), 96, 96, kEffectDepth))
            return nullptr;
        (*fly->icons)[i] = TableSideObject(icon);
    }
    return root;
}

GameObject* PropHitPrefab(WriterKit& kit)
{
    GameObject* root = kit.Object("PropHit", nullptr);
    auto* hit = root ? kit.Script<PropHitAnimation>(root) : nullptr;
    GameObject* frames = root ? kit.Object("Frames", root) : nullptr;
    GameObject* burst = root ? kit.Object("Burst", root, 0.0f, 0.0f, false) : nullptr;
    UIAtlasSprite* sprite =
        frames ? kit.Sprite(frames, (std::string(N::kPropHitPrefixes[0]) + "0").c_str(), 128, 128, kEffectDepth) : nullptr;
    if (hit == nullptr || sprite == nullptr || burst == nullptr ||
        !kit.Sprite(burst, N::kPropHitBurst, 192, 192, kEffectDepth - 1))
        return nullptr;
    hit->ctor();
    hit->sprite = rt::Ref<UIAtlasSprite>(sprite);
    hit->burst = TableSideObject(burst);
    return root;
}

GameObject* PropHitLabelPrefab(WriterKit& kit)
{
    GameObject* root = kit.Object("PropHitLabel", nullptr);
    auto* text = root ? kit.Script<PropHitLabel>(root) : nullptr;
    // As wide as its longest word needs: the table moves it in from the screen's edge by its width.
    GameObject* label = root ? kit.LabelObject(root, "Text", "", 0.0f, 0.0f, 36, 200, kEffectDepth) : nullptr;
    if (text == nullptr || label == nullptr)
        return nullptr;
    text->ctor();
    UILabel* words = kit.ScriptOn<UILabel>(label);
    // Warm and dark-edged: it floats over the receiver's panel (its name, coins) and the felt.
    words->colorValue = OlvexEngine::Color(1.0f, 0.85f, 0.2f, 1.0f);
    words->effect = UILabel::Outline;
    words->effectColor = OlvexEngine::Color(0.1f, 0.05f, 0.0f, 1.0f);
    words->effectDistance = OlvexEngine::Vector2(2.0f, 2.0f);
    text->label = rt::Ref<UILabel>(words);
    return root;
}

// A card of the practice hand: a frame with the suit and rank children the card fills in, taken
// by taps. Both sit in the card's left part, which the next card of the fanned hand leaves showing;
// a joker's tall strip, in the suit's place, stays inside the card.
GameObject* DealtCardPrefab(WriterKit& kit)
{
    GameObject* card = kit.Frame(nullptr, "DealtCard", 0.0f, 0.0f, 60, 84, 0);
    GameObject* face = card ? kit.Object(C::kDealtCardFace, card, -10.0f, -4.0f) : nullptr;
    GameObject* number = card ? kit.Object(C::kDealtCardNumber, card, -18.0f, 28.0f) : nullptr;
    if (face == nullptr || number == nullptr || !kit.Collider(card, 60.0f, 84.0f) ||
        !kit.Sprite(face, N::kDealSuitSprites[0], 20, 20, 1) ||
        !kit.Sprite(number, (std::string(N::kDealRankPrefix) + N::kDealColourTexts[0] + N::kDealRankLowInfix + "1").c_str(),
                    14, 18, 2) ||
        kit.Script<HandCard>(card) == nullptr)
        return nullptr;
    return card;
}
// A seat's floating score: a label shown by its score, in the Latin font for a gain and the
// Chinese one for a loss, stored hidden until shown. It rises from the top edge of the seat's panel
// (the table puts the score at the seat's centre) rather than over its texts. The table scales the
// score up by its pop-up scale, so the text is laid out at the inverse of that scale: on screen it
// stands 56 units above the seat's centre at 18 units high, as the panels are measured.
GameObject* FloatingScorePrefab(WriterKit& kit)
{
    constexpr float kShrink = 1.0f / TableController::kScorePopupScale;
    GameObject* root = kit.Object("FloatingScore", nullptr);
    GameObject* text = root != nullptr ? kit.Object("Text", root, 0.0f, 56.0f * kShrink) : nullptr;
    UILabel* label = text != nullptr ? kit.Label(text, "", 18, 90, 24) : nullptr;
    auto* score = root != nullptr ? kit.Script<FloatingScore>(root) : nullptr;
    if (label == nullptr || score == nullptr)
        return nullptr;
    static_cast<Transform*>(text->FindTransform())->SetLocalScale(Vector3f(kShrink, kShrink, 1.0f));
    label->depth = kEffectDepth;
    score->label = rt::Ref<UILabel>(label);
    score->positiveFont = rt::Ref<OlvexEngine::Object>(rt::CastObject<OlvexEngine::Object>(ManagedWrapperOf(kit.Assets().latinFont)));
    score->negativeFont = rt::Ref<OlvexEngine::Object>(rt::CastObject<OlvexEngine::Object>(ManagedWrapperOf(kit.Assets().chineseFont)));
    score->gainColor = OlvexEngine::Color(1.0f, 0.85f, 0.2f, 1.0f);
    score->lossColor = OlvexEngine::Color(0.9f, 0.25f, 0.2f, 1.0f);
    return root;
}
// The effect beside a seat's gained score: the flower frames played once, then gone.
GameObject* ScoreGainPrefab(WriterKit& kit)
{
    GameObject* root = kit.Object("ScoreGain", nullptr);
    auto* once = root ? kit.Script<SpriteFrameOnce>(root) : nullptr;
    GameObject* frames = root ? kit.Object("Frames", root) : nullptr;
    if (once == nullptr || frames == nullptr ||
        kit.Sprite(frames, (std::string(N::kPropHitPrefixes[1]) + "0").c_str(), 64, 64, kEffectDepth) == nullptr)
        return nullptr;
    once->ctor();
    once->spriteObject = TableSideObject(frames);
    once->prefix = rt::NewStringUtf8(N::kPropHitPrefixes[1]);
    once->startFrame = 0;
    once->endFrame = N::kPropHitFrameCounts[1];
    return root;
}
} // namespace

bool AddTableSidePrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kPlayerInfoPrefab, PlayerInfoPrefab(kit)},   {C::kPropShopPrefab, PropShopPrefab(kit)},
        {C::kPropBuyPrefab, PropBuyPrefab(kit)},         {C::kRewardPopupPrefab, RewardPopupPrefab(kit)},
        {C::kPropFlyPrefab, PropFlyPrefab(kit)},         {C::kPropHitPrefab, PropHitPrefab(kit)},
        {C::kPropHitLabelPrefab, PropHitLabelPrefab(kit)}, {C::kDealtCardPrefab, DealtCardPrefab(kit)},
        {C::kFloatingScorePrefab, FloatingScorePrefab(kit)}, {C::kScoreGainPrefab, ScoreGainPrefab(kit)},
    };
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
        {
            *error = std::string("the table-side prefab ") + path + " was not made";
            return false;
        }
        paths.emplace_back(path, root);
    }
    return true;
}
