#pragma once
// The native values behind the managed RectOffset and GUIStyle wrappers, as script fields store
// them. A style keeps its texture and font references as instance ids. The serialized order of a
// style is fixed (name, the eight states, the four offsets, font, sizes and flags) and is written
// by the field serializer (ManagedFieldSerialization.cpp), whatever the member order here.
// Plain values; they own nothing but the name's text.

#include "Runtime/Serialize/ObjectReferenceHooks.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <string>

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left", 0);
        transfer.Transfer(m_Right, "m_Right", 0);
        transfer.Transfer(m_Top, "m_Top", 0);
        transfer.Transfer(m_Bottom, "m_Bottom", 0);
    }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

struct GUIStyleState
{
    InstanceID m_Background = 0;
    ColorRGBA m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};
};

struct GUIStyle
{
    // m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused.
    static constexpr int kStateCount = 8;

    std::string m_Name;
    GUIStyleState m_States[kStateCount];
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    InstanceID m_Font = 0;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    Vector2f clipOffset; // not serialized: where clipped content is cut, moved with the content
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
};
