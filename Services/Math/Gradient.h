#pragma once
// Gradient: up to eight colour keys and eight alpha keys over a normalised time range,
// stored compactly (packed colours, 16-bit times where 0..65535 stand for 0..1).
// Key i carries colour key i in r, g, b and alpha key i in a. The type owns nothing.

#include <cstdint>

#include "Services/Math/Color.h"

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    PackedColor32 m_Keys[kMaxKeys];
    std::uint16_t m_ColorTime[kMaxKeys];
    std::uint16_t m_AlphaTime[kMaxKeys];
    std::uint8_t m_NumColorKeys;
    std::uint8_t m_NumAlphaKeys;

    // Two opaque white keys at times 0 and 1 for colour and alpha.
    Gradient()
    {
        for (int i = 0; i < kMaxKeys; ++i)
        {
            m_Keys[i] = PackedColor32(0, 0, 0, 0);
            m_ColorTime[i] = m_AlphaTime[i] = 0;
        }
        m_Keys[0] = m_Keys[1] = PackedColor32(255, 255, 255, 255);
        m_ColorTime[1] = m_AlphaTime[1] = 65535;
        m_NumColorKeys = m_NumAlphaKeys = 2;
    }

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], kMathFieldMetaFlags);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTime[i], kColorTimeNames[i], kMathFieldMetaFlags);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTime[i], kAlphaTimeNames[i], kMathFieldMetaFlags);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kMathFieldMetaFlags);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kMathFieldMetaFlags);
        transfer.Align();
        if (transfer.IsReading())
            RepairKeyCounts();
    }

    // Data with fewer than two keys of a kind gets a flat two-key ramp of key 0.
    void RepairKeyCounts()
    {
        if (m_NumColorKeys < 2)
        {
            m_NumColorKeys = 2;
            m_Keys[1].r = m_Keys[0].r;
            m_Keys[1].g = m_Keys[0].g;
            m_Keys[1].b = m_Keys[0].b;
            m_ColorTime[0] = 0;
            m_ColorTime[1] = 65535;
        }
        if (m_NumAlphaKeys < 2)
        {
            m_NumAlphaKeys = 2;
            m_Keys[1].a = m_Keys[0].a;
            m_AlphaTime[0] = 0;
            m_AlphaTime[1] = 65535;
        }
    }
};
