/*
 * Adds a GUISkin script object to the builder and fills in its built-in styles from a constant
 * table. The order matters: AddScriptObject makes the object, Refresh makes its styles, and the
 * loop then writes through each slot's native style. The table carries layout alone, while the
 * text colours come from the loop and are the same for every style.
 */
#include "Tools/DataWriter/GUISkinAsset.h"

#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Tools/DataWriter/ScriptObjectAssets.h"

namespace
{
// One built-in style's look; slots count from 1 (box) in the skin's fixed order.
struct StyleLook
{
    int slot;
    RectOffset padding;
    RectOffset margin;
    int32_t alignment; // 0 upper left, 1 upper centre, 4 middle centre
    bool wordWrap;
    float fixedWidth;
    float fixedHeight;
};

constexpr RectOffset kMargin{4, 4, 4, 4};
constexpr RectOffset kNone{0, 0, 0, 0};

const StyleLook kLooks[] = {
    {1, {4, 4, 4, 4}, kMargin, 1, false, 0, 0},        // box
    {2, {6, 6, 3, 3}, kMargin, 4, false, 0, 0},        // button
    {3, {16, 0, 3, 0}, kMargin, 0, false, 0, 0},       // toggle
    {4, {2, 2, 3, 3}, kMargin, 0, true, 0, 0},         // label
    {5, {3, 3, 3, 3}, kMargin, 0, false, 0, 0},        // textfield
    {6, {3, 3, 3, 3}, kMargin, 0, true, 0, 0},         // textarea
    {7, {8, 8, 18, 8}, kNone, 1, false, 0, 0},         // window
    {8, kNone, kMargin, 0, false, 0, 12},              // horizontalslider
    {9, kNone, kNone, 0, false, 10, 12},               // horizontalsliderthumb
    {10, kNone, kMargin, 0, false, 12, 0},             // verticalslider
    {11, kNone, kNone, 0, false, 12, 10},              // verticalsliderthumb
    {12, kNone, {4, 4, 1, 4}, 0, false, 0, 15},        // horizontalscrollbar
    {13, {6, 6, 0, 0}, kNone, 0, false, 0, 13},        // horizontalscrollbarthumb
    {14, kNone, kNone, 0, false, 0, 0},                // horizontalscrollbarleftbutton
    {15, kNone, kNone, 0, false, 0, 0},                // horizontalscrollbarrightbutton
    {16, kNone, {1, 4, 4, 4}, 0, false, 15, 0},        // verticalscrollbar
    {17, {0, 0, 6, 6}, kNone, 0, false, 13, 0},        // verticalscrollbarthumb
    {18, kNone, kNone, 0, false, 0, 0},                // verticalscrollbarupbutton
    {19, kNone, kNone, 0, false, 0, 0},                // verticalscrollbardownbutton
    {20, kNone, kNone, 0, false, 0, 0},                // scrollview
};
// Stops the build when the table and the engine's style count differ. It compares the number of
// rows and does not check that the slots are distinct or in order.
static_assert(std::size(kLooks) == OlvexEngine::GUISkin::kBuiltinStyleCount);
} // namespace

bool AddBuiltinGUISkin(ObjectFileBuilder& builder, std::string* error)
{
    int16_t scriptType = -1;
    ScriptBehaviour* behaviour = AddScriptObject(builder, OlvexEngine::GUISkin::StaticClass(), "GameSkin", &scriptType,
                                                 error, kBuiltinGUISkinLocalIdentifier);
    if (behaviour == nullptr)
        return false;
    // The builder call returns a general behaviour, so the cast proves that the instance is a
    // GUISkin before its styles are touched.
    auto* skin = rt::CastObject<OlvexEngine::GUISkin>(behaviour->Instance());
    if (skin == nullptr)
    {
        *error = "the skin's script object is not a GUISkin";
        return false;
    }
    skin->Refresh(); // makes and names the 20 built-in styles
    const ColorRGBA normalText(0.9f, 0.9f, 0.9f, 1.0f);
    const ColorRGBA brightText(1.0f, 1.0f, 1.0f, 1.0f);
    for (const StyleLook& look : kLooks)
    {
        ::GUIStyle& style = *skin->Slot(look.slot)->Native();
        // Slots count from 1 and the name array from 0: slot 2, the button, takes
        // kBuiltinStyleNames[1].
        style.m_Name = OlvexEngine::GUISkin::kBuiltinStyleNames[look.slot - 1];
        // Normal and on-normal text is a little dimmer than hovered, pressed and focused text.
        for (int state = 0; state < ::GUIStyle::kStateCount; ++state)
            style.m_States[state].m_TextColor = state == 0 || state == 4 ? normalText : brightText;
        style.m_Padding = look.padding;
        style.m_Margin = look.margin;
        style.m_Alignment = look.alignment;
        style.m_WordWrap = look.wordWrap;
        style.m_FixedWidth = look.fixedWidth;
        style.m_FixedHeight = look.fixedHeight;
    }
    return true;
}
