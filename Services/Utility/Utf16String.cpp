/*
 * Holds UTF-16 text either in a labelled allocation of its own or as a borrowed pointer, with
 * m_Owns telling the two apart. Every change of an existing value goes through Release first, and
 * the functions that fill it set the three fields only once they have a usable buffer, so failed
 * allocation or conversion leaves the empty value. No terminator is added, so readers must use
 * Length().
 */
#include "Services/Utility/Utf16String.h"

#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/UnicodeConversion.h"

#include <cstring>

Utf16String::Utf16String(const char* utf8)
{
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // One unit per input byte is always enough, surrogate pairs included.
    uint16_t* buffer = static_cast<uint16_t*>(LabelAlloc(bytes * sizeof(uint16_t), kMemUTF16String, 0, 16, "", __LINE__));
    if (buffer == nullptr)
        return;
    unsigned count = 0;
    // A count of 0 arises when the text holds nothing but an incomplete sequence, such as the
    // single byte 0xC3. The buffer is then freed, so the empty value never owns memory.
    if (!UTF8ToUTF16(utf8, static_cast<int>(bytes), buffer, &count) || count == 0)
    {
        LabelFree(buffer, kMemUTF16String);
        return;
    }
    m_Characters = buffer;
    m_Length = static_cast<int32_t>(count);
    m_Owns = 1;
}

Utf16String::Utf16String(const Utf16String& other)
{
    // A copy of borrowed text owns its units and no longer depends on the original memory.
    CopyFrom(other.m_Characters, other.m_Length);
}

Utf16String& Utf16String::operator=(const Utf16String& other)
{
    // Without this test, self-assignment would free the characters before copying them.
    if (this != &other)
    {
        Release();
        CopyFrom(other.m_Characters, other.m_Length);
    }
    return *this;
}

Utf16String::~Utf16String()
{
    Release();
}

void Utf16String::AssignExternal(const uint16_t* characters, int length)
{
    Release();
    if (characters == nullptr || length <= 0)
        return;
    // The const is cast away only to fit the field. The class neither writes through this pointer
    // nor frees it while m_Owns is 0, and the caller must keep the characters alive.
    m_Characters = const_cast<uint16_t*>(characters);
    m_Length = length;
    m_Owns = 0;
}

void Utf16String::Release()
{
    if (m_Owns)
        LabelFree(m_Characters, kMemUTF16String);
    m_Characters = nullptr;
    m_Length = 0;
    m_Owns = 0;
}

void Utf16String::CopyFrom(const uint16_t* characters, int32_t length)
{
    if (characters == nullptr || length <= 0)
        return;
    uint16_t* buffer = static_cast<uint16_t*>(
        LabelAlloc(static_cast<size_t>(length) * sizeof(uint16_t), kMemUTF16String, 0, 16, "", __LINE__));
    if (buffer == nullptr)
        return;
    std::memcpy(buffer, characters, static_cast<size_t>(length) * sizeof(uint16_t));
    m_Characters = buffer;
    m_Length = length;
    m_Owns = 1;
}
