#pragma once
// Utf16String: UTF-16 text handed to the managed runtime. It either owns its
// code units (under kMemUTF16String) or points into a script-runtime string it
// does not own. Not thread-safe; one owner.

#include <cstdint>

class Utf16String
{
public:
    Utf16String() = default;
    // Converts NUL-terminated UTF-8; the empty text (or illegal UTF-8) gives the
    // empty value, which owns nothing.
    explicit Utf16String(const char* utf8);
    // Copies the code units into a new owned buffer.
    Utf16String(const Utf16String& other);
    Utf16String& operator=(const Utf16String& other);
    ~Utf16String();

    // Points at a script-runtime string's characters without owning them; a
    // null or empty string gives the empty value.
    void AssignExternal(const uint16_t* characters, int length);

    const uint16_t* Characters() const { return m_Characters; }
    int32_t Length() const { return m_Length; }
    bool Owns() const { return m_Owns != 0; }

private:
    void Release();
    void CopyFrom(const uint16_t* characters, int32_t length);

    uint16_t* m_Characters = nullptr;
    int32_t m_Length = 0;
    uint8_t m_Owns = 0;
};
