#pragma once
// BitField: a 32-bit mask as stored ("BitField" holding "m_Bits"), one bit per layer. Cameras and
// lights keep their culling masks in it.
//
// Version 2. Data of version 1 had 16 layers: a mask with the then last user layer (bit 5) set
// reads with the layers added since (bits 16-31) set as well, so "everything from layer 5 on"
// keeps meaning that. Pure value; any thread.

#include "Runtime/Serialize/TransferFunctions.h"

#include <cstdint>

struct BitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
        {
            if (transfer.IsStoredVersionAtMost(1) && (m_Bits & (1u << 5)) != 0)
                m_Bits |= 0xFFFF0000u;
        }
    }
};
