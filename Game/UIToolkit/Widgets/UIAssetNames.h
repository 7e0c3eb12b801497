#pragma once
// The names of the game's own atlases, sprites and toolkit fonts, fixed once here for the screens
// and for the data writer that draws and packs them. A numbered sprite is its prefix followed by
// the number in decimal ("card_7", "action_288"); the ranges below say which numbers exist.
// The two card atlases hold the same names, so a table switches card style by switching atlas.

#include <cstdint>
#include <string_view>

namespace UIAssetNames
{
// Atlases.
inline constexpr const char* kCardAtlasStyle0 = "CardAtlas0";
inline constexpr const char* kCardAtlasStyle1 = "CardAtlas1";
inline constexpr const char* kCommonAtlas = "CommonAtlas";

// Cards: plain values 0..22, flagged entries 0..9. Card code 0 shows no sprite (the empty name).
inline constexpr const char* kCardPrefix = "card_";
inline constexpr int32_t kPlainCardCount = 23;
// A flagged card's sprite is the flagged prefix before its plain card's sprite ("flag_card_4").
inline constexpr const char* kFlaggedSpritePrefix = "flag_";
inline constexpr const char* kFlaggedCardPrefix = "flag_card_";
inline constexpr int32_t kFlaggedCardCount = 10;
// The back of a card, for cards a player is not shown (the wall).
inline constexpr const char* kCardBack = "card_back";
static_assert(std::string_view(kFlaggedCardPrefix).starts_with(kFlaggedSpritePrefix) &&
                  std::string_view(kFlaggedCardPrefix).substr(std::string_view(kFlaggedSpritePrefix).size()) == kCardPrefix,
              "a flagged sprite is the flagged prefix before the card's sprite");

// Action and announcement sprites, by action kind; the option labels of kinds 1, 2, 4 and 32
// reuse the sprites of kinds 1, 2, 4 and 288.
inline constexpr const char* kActionPrefix = "action_";
inline constexpr int32_t kActionKinds[] = {1, 2, 4, 16, 32, 288};

// Seat and table marks.
inline constexpr const char* kBankerMark = "mark_banker";
inline constexpr const char* kBadgeMark = "mark_badge";
inline constexpr const char* kReadyMark = "mark_ready";
inline constexpr const char* kFinishedMark = "mark_finished";
inline constexpr const char* kLock = "lock";
inline constexpr const char* kCountdownCounting = "countdown_counting";
inline constexpr const char* kCountdownFinished = "countdown_finished";
// A quarter of the counting clock (its top right, the outer corner rounded): the ring's four
// segments turn it about the ring's middle into one clock.
inline constexpr const char* kCountdownQuarter = "countdown_quarter";

// The notice ticker: its "showing" mark and the icon frames prefix + 0..count-1.
inline constexpr const char* kNoticeShowing = "notice_showing";
inline constexpr const char* kIconFramePrefix = "icon_frame_";
inline constexpr int32_t kIconFrameCount = 4;

// Switches: on/off state 0 and 1; the login view switch's two sprites.
inline constexpr const char* kSwitchPrefix = "switch_";
inline constexpr int32_t kSwitchStateCount = 2;
inline constexpr const char* kLoginViewSwitchPrefix = "login_view_";
inline constexpr int32_t kLoginViewSwitchCount = 2;

// Tabs of the info centre, the ranking, tab strips and tab pages.
inline constexpr const char* kTabSelected = "tab_selected";
inline constexpr const char* kTabUnselected = "tab_unselected";

// Sign-in: reward icons by kind (shared with the reward popup), highlight, stamp and hint.
inline constexpr const char* kRewardIconPrefix = "reward_";
inline constexpr int32_t kRewardIconKinds[] = {1001, 1002, 1003, 1004, 1005, 3000, 6000};
// The reward popup's spinning glow.
inline constexpr const char* kRewardGlow = "reward_glow";
inline constexpr const char* kSignInHighlight = "signin_highlight";
inline constexpr const char* kSignedStamp = "signin_signed";
inline constexpr const char* kSignHint = "signin_hint";

// User info: tiers 0..4, gender toggles 0 and 1; ranking medals of places 2 and 3.
inline constexpr const char* kTierPrefix = "tier_";
inline constexpr int32_t kTierCount = 5;
inline constexpr const char* kGenderPrefix = "gender_";
inline constexpr int32_t kGenderCount = 2;
inline constexpr const char* kMedalPrefix = "medal_";
inline constexpr int32_t kMedalPlaces[] = {2, 3};

// Record signs 0..2.
inline constexpr const char* kRecordSignPrefix = "record_sign_";
inline constexpr int32_t kRecordSignCount = 3;

// Prop kinds and card kinds.
inline constexpr const char* kPropPrefix = "prop_";
inline constexpr int32_t kPropKinds[] = {1001, 1002, 1003, 1004, 1005};
inline constexpr const char* kCardKindPrefix = "card_kind_";
inline constexpr int32_t kCardKinds[] = {1100, 1101, 1102};

// Match results: each prefix with 0 (lost) and 1 (won).
inline constexpr const char* kResultTitlePrefix = "result_title_";
inline constexpr const char* kResultPicturePrefix = "result_picture_";
inline constexpr int32_t kResultStateCount = 2;

// Gifts in flight, by gift kind.
inline constexpr const char* kGiftPrefix = "gift_";
inline constexpr int32_t kGiftKinds[] = {1001, 1002, 1003, 1004};
// Prop hits, by prop kind 1001..1004: frame prefix + 0..count-1; kind 1002 shows its prefix alone
// as one turning sprite, then the burst.
inline constexpr const char* kPropHitPrefixes[4] = {"hit_egg_", "hit_flower_", "hit_bomb_", "hit_brick_"};
inline constexpr int32_t kPropHitFrameCounts[4] = {7, 6, 6, 5};
inline constexpr const char* kPropHitBurst = "hit_burst";

// The dealt hand: suit faces 0..3 and the two jokers; ranks are the rank prefix, a colour text,
// then "0" and the rank below 10 or "" and the rank from 10 ("deal_rank_r_07", "deal_rank_b_12").
inline constexpr const char* kDealSuitSprites[6] = {"deal_suit_0", "deal_suit_1", "deal_suit_2",
                                                    "deal_suit_3", "deal_joker_0", "deal_joker_1"};
inline constexpr const char* kDealColourTexts[2] = {"r", "b"}; // suits 0 and 2 / suits 1 and 3
inline constexpr const char* kDealRankPrefix = "deal_rank_";
inline constexpr const char* kDealRankLowInfix = "_0";
inline constexpr const char* kDealRankHighInfix = "_";

// Feedback submit button.
inline constexpr const char* kSubmitAvailable = "submit_available";
inline constexpr const char* kSubmitUnavailable = "submit_unavailable";

// A plain panel frame and a sliced button background.
inline constexpr const char* kFrame = "frame";
inline constexpr const char* kButton = "button";

// Toolkit fonts over the engine's dynamic fonts: Latin text, and Chinese text (names, chat, mail).
inline constexpr const char* kLatinFont = "LatinFont";
inline constexpr const char* kChineseFont = "ChineseFont";
inline constexpr int32_t kDynamicFontSize = 24;

// A bitmap font of digits and signs for scores and counters, its glyphs drawn in one sprite of
// the common atlas; the symbol "[lock]" prints the lock sprite.
inline constexpr const char* kDigitFont = "DigitFont";
inline constexpr const char* kDigitFontSprite = "font_digits";
inline constexpr const char* kDigitFontCharacters = "0123456789+-:";
inline constexpr int32_t kDigitFontSize = 20;
inline constexpr const char* kLockSymbol = "[lock]";
} // namespace UIAssetNames
