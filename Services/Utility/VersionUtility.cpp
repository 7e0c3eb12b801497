/*
 * Reads a version text left to right through one moving pointer and packs its fields with the
 * major highest, so that plain integer comparison ranks versions, and absent numbers stay zero.
 */
#include "Services/Utility/VersionUtility.h"

namespace
{
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline uint32_t DigitOf(char c)
{
    return static_cast<uint32_t>(c - '0') & 0xF;
}

uint32_t ReleaseTypeCode(char letter)
{
    switch (letter)
    {
    case 'a': case 'A': return 4;
    case 'b': case 'B': return 6;
    case 'd': case 'D': return 2;
    case 'f': case 'F': return 8;
    case 'r': case 'R': return 8;
    case 'p': case 'P': return 10;
    default: return 0;
    }
}
} // namespace

uint32_t ParseVersionString(const char* version)
{
    if (version == nullptr || *version == '\0')
        return 0;

    const char* p = version;
    uint32_t majorTens = 0;
    uint32_t majorUnits = DigitOf(*p++);
    if (*p >= '0' && *p <= '8') // a '9' here is not read as part of the major
    {
        // A second digit moves the first up to the tens: "10.2.1f12" reads 1, then 0, and ends as
        // 0x10218012.
        majorTens = majorUnits;
        majorUnits = DigitOf(*p++);
    }

    uint32_t minor = 0, revision = 0, patch = 0;
    char letter = 'r';
    bool complete = true;
    uint32_t* fields[] = {&minor, &revision};
    for (uint32_t* field : fields)
    {
        if (*p != '.')
            break;
        ++p;
        if (!IsDigit(*p)) // a '.' without its digit ends the text early
        {
            complete = false;
            break;
        }
        *field = DigitOf(*p++);
    }
    // A text cut off after a '.' skips this and keeps the default letter, so "4." gives
    // 0x04008000.
    if (complete && *p != '\0')
    {
        letter = *p++;
        for (int i = 0; i < 3 && IsDigit(*p); ++i)
            patch = patch * 10 + DigitOf(*p++);
    }

    // At most three digits were read, so the patch stays below 1000 and fits twelve bits: 12
    // becomes 0x012.
    const uint32_t patchBcd = (patch / 100) << 8 | ((patch / 10) % 10) << 4 | (patch % 10);
    return majorTens << 28 | majorUnits << 24 | minor << 20 | revision << 16 | ReleaseTypeCode(letter) << 12 |
           patchBcd;
}
