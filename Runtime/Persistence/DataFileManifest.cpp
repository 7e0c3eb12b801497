/*
 * Hashes a folder's data files and keeps the results in a text list that vouches for itself
 * through its closing sum. Reading goes from ReadDataFileManifest through ReadWholeFile to
 * ParseDataFileManifest; updating starts with that same read, sums the named files, formats the
 * list and swaps it in by a rename. Files read in pieces and texts held in memory both pass
 * through DataFileSummer, so they are hashed alike. Formatter and parser share constants and fixed
 * field widths and must change together.
 */
#include "Runtime/Persistence/DataFileManifest.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// These are odd, which Round and Sum need for their multiplications to be reversible modulo 2^64.
// The values belong to the file form: with one changed, lists already written no longer match
// their files or their own closing line.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;
constexpr const char* kFirstLine = "olvex data files 1\n";
constexpr const char* kLastLineStart = "end ";

// bits must lie within 1 to 63, since at 0 the right shift would be by 64, which is undefined.
inline uint64_t RotateLeft(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

// Words are read little-endian, so a list written on one machine checks on any other.
inline uint64_t ReadWord(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// Adding an odd multiple of a word, turning and multiplying by an odd number: a bijection of the
// lane for a given word, and of the word for a given lane.
inline uint64_t Round(uint64_t lane, uint64_t word)
{
    return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Exactly 16 lower-case hex digits at `at`.
bool ParseSum(const std::string& text, size_t at, uint64_t* out)
{
    if (at + 16 > text.size())
        return false;
    uint64_t value = 0;
    for (size_t i = at; i < at + 16; ++i)
    {
        const char c = text[i];
        if (!IsHexDigit(c))
            return false;
        value = (value << 4) | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    *out = value;
    return true;
}

std::string SumText(uint64_t sum)
{
    // Sixteen digits and the terminator. The zero padding keeps the width the parser counts on:
    // 255 becomes "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, sum);
    return text;
}

// Decimal digits without a sign or a leading zero (but "0"), fitting 64 bits.
bool ParseLength(const std::string& text, size_t from, size_t to, uint64_t* out)
{
    if (from >= to || to - from > 20 || (text[from] == '0' && to - from > 1))
        return false;
    uint64_t value = 0;
    for (size_t i = from; i < to; ++i)
    {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, as the product could wrap. After 1844674407370955161 a digit
        // 5 is accepted and gives UINT64_MAX, while a 6 lowers the bound to 1844674407370955160
        // and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *out = value;
    return true;
}

// Sets *missing for ENOENT alone, so a file that exists but cannot be read is told apart. After a
// read error out may hold the part read so far.
bool ReadWholeFile(const std::string& path, std::string* out, bool* missing)
{
    *missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        *missing = errno == ENOENT;
        return false;
    }
    out->clear();
    char buffer[16384];
    bool ok = true;
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        out->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}
} // namespace

const DataFileManifestEntry* DataFileManifest::Find(const std::string& name) const
{
    for (const DataFileManifestEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

DataFileSummer::DataFileSummer()
    : m_Lanes{kPrime1 + kPrime2, kPrime2, 0, 0ull - kPrime1}
{
}

uint64_t DataFileSummer::Length() const
{
    return m_Length;
}

// Feeds the lanes whole 32-byte blocks whatever the piece sizes and keeps the rest in m_Pending,
// so m_PendingSize is below 32 between calls. After 20 bytes, a piece of 50 gives 12 to fill the
// pending block, 32 to the loop and leaves 6 pending, just as one piece of 70 would.
void DataFileSummer::Add(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Length += size;
    if (m_PendingSize > 0)
    {
        const size_t taken = std::min(size, sizeof(m_Pending) - m_PendingSize);
        std::memcpy(m_Pending + m_PendingSize, bytes, taken);
        m_PendingSize += taken;
        bytes += taken;
        size -= taken;
        // Without this return the copy at the end would set m_PendingSize to 0 and lose the bytes
        // gathered so far.
        if (m_PendingSize < sizeof(m_Pending))
            return;
        for (int lane = 0; lane < 4; ++lane)
            m_Lanes[lane] = Round(m_Lanes[lane], ReadWord(m_Pending + 8 * lane));
        m_PendingSize = 0;
    }
    // Four lanes in step: their multiplications do not wait on each other.
    uint64_t a = m_Lanes[0], b = m_Lanes[1], c = m_Lanes[2], d = m_Lanes[3];
    for (; size >= 32; bytes += 32, size -= 32)
    {
        a = Round(a, ReadWord(bytes));
        b = Round(b, ReadWord(bytes + 8));
        c = Round(c, ReadWord(bytes + 16));
        d = Round(d, ReadWord(bytes + 24));
    }
    m_Lanes[0] = a, m_Lanes[1] = b, m_Lanes[2] = c, m_Lanes[3] = d;
    std::memcpy(m_Pending, bytes, size);
    m_PendingSize = size;
}

// Changes no member, so more bytes can be added afterwards and a later call sums the longer input.
uint64_t DataFileSummer::Sum() const
{
    // A chain of bijections: for the others fixed, each lane, each tail word and byte changes the
    // sum when it changes.
    uint64_t sum = kPrime5 + m_Length;
    for (uint64_t lane : m_Lanes)
        sum = Round(sum, lane);
    size_t at = 0;
    for (; at + 8 <= m_PendingSize; at += 8)
        sum = RotateLeft(sum ^ Round(0, ReadWord(m_Pending + at)), 27) * kPrime1 + kPrime4;
    for (; at < m_PendingSize; ++at)
        sum = RotateLeft(sum ^ (m_Pending[at] * kPrime5), 11) * kPrime1;
    // Multiplying carries a difference only towards the higher bits; the shifts bring it back down
    // to the low ones. Each step can be undone, so two different values cannot become equal here.
    sum ^= sum >> 33;
    sum *= kPrime2;
    sum ^= sum >> 29;
    sum *= kPrime3;
    sum ^= sum >> 32;
    return sum;
}

uint64_t DataFileSum(const void* data, size_t size)
{
    DataFileSummer summer;
    summer.Add(data, size);
    return summer.Sum();
}

bool SumDataFile(const std::string& path, uint64_t* length, uint64_t* sum)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // Opening for reading also succeeds on a folder, hence the type test. It asks the descriptor,
    // not the path, so the test and the reads concern the same file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return false;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // One buffer for the whole file, small enough to stay in the cache between the copy and the sum.
    constexpr size_t kBufferSize = 256 * 1024;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBufferSize]);
    DataFileSummer summer;
    bool ok = true;
    for (;;)
    {
        const ssize_t n = read(fd, buffer.get(), kBufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        // A read may fill only part of the buffer, which Add accepts. The length is counted from
        // these bytes, not taken from st_size, so length and sum describe the same data.
        summer.Add(buffer.get(), static_cast<size_t>(n));
    }
    close(fd);
    if (!ok)
        return false;
    *sum = summer.Sum();
    *length = summer.Length();
    return true;
}

std::string FormatDataFileManifest(const DataFileManifest& manifest)
{
    std::string text = kFirstLine;
    for (const DataFileManifestEntry& entry : manifest.entries)
        text += SumText(entry.sum) + " " + std::to_string(entry.length) + " " + entry.name + "\n";
    // The right side is computed before anything is appended, so the sum covers the first line and
    // the entries but not "end ". An empty manifest still gets a closing line, over 19 bytes.
    text += kLastLineStart + SumText(DataFileSum(text.data(), text.size())) + "\n";
    return text;
}

// Checks the frame first, then the closing sum, then the entries. On a refusal out may hold the
// entries before the bad line, so it is usable only after true.
bool ParseDataFileManifest(const std::string& text, DataFileManifest* out, std::string* problem)
{
    out->entries.clear();
    const size_t firstLength = std::strlen(kFirstLine);
    if (text.compare(0, firstLength, kFirstLine) != 0)
    {
        *problem = "its first line is not \"olvex data files 1\"";
        return false;
    }
    // The closing line: "end " and the sum of everything before it.
    const size_t lastLength = std::strlen(kLastLineStart) + 16 + 1;
    uint64_t closing = 0;
    // The size is tested first: the closing line takes 4 + 16 + 1 = 21 bytes, and subtracting that
    // from a shorter text would wrap.
    if (text.size() < firstLength + lastLength || text.back() != '\n' ||
        text.compare(text.size() - lastLength, 4, kLastLineStart) != 0 ||
        !ParseSum(text, text.size() - lastLength + 4, &closing))
    {
        *problem = "it does not end with its closing line";
        return false;
    }
    const size_t body = text.size() - lastLength;
    if (closing != DataFileSum(text.data(), body))
    {
        *problem = "its closing sum does not match its lines";
        return false;
    }
    std::set<std::string> names;
    size_t line = 2;
    for (size_t at = firstLength; at < body; ++line)
    {
        const size_t end = text.find('\n', at);
        DataFileManifestEntry entry;
        const size_t lengthEnd = end == std::string::npos ? end : text.find(' ', at + 17);
        // The order matters: text[at + 16] is read only after ParseSum found 16 digits. An end
        // beyond body means the last entry lacks its own line break and runs into the closing
        // line; a lengthEnd past end is a space from a later line. Spaces after the length's
        // belong to the name.
        if (end == std::string::npos || end > body || !ParseSum(text, at, &entry.sum) || text[at + 16] != ' ' ||
            lengthEnd == std::string::npos || lengthEnd >= end || !ParseLength(text, at + 17, lengthEnd, &entry.length) ||
            lengthEnd + 1 >= end)
        {
            *problem = "line " + std::to_string(line) + " is not \"<sum> <length> <name>\"";
            return false;
        }
        entry.name = text.substr(lengthEnd + 1, end - lengthEnd - 1);
        if (!names.insert(entry.name).second)
        {
            *problem = "line " + std::to_string(line) + " lists '" + entry.name + "' again";
            return false;
        }
        out->entries.push_back(std::move(entry));
        at = end + 1;
    }
    return true;
}

bool ReadDataFileManifest(const std::string& folder, DataFileManifest* out, bool* missing, std::string* problem)
{
    std::string text;
    if (!ReadWholeFile(folder + "/" + kDataFileManifestName, &text, missing))
    {
        *problem = *missing ? "there is none" : "it cannot be read";
        return false;
    }
    return ParseDataFileManifest(text, out, problem);
}

bool UpdateDataFileManifest(const std::string& folder, const std::vector<std::string>& names, std::string* error)
{
    DataFileManifest manifest;
    bool missing = false;
    std::string ignored;
    // An earlier list that does not read is replaced: the files of this run are listed anew.
    if (!ReadDataFileManifest(folder, &manifest, &missing, &ignored))
        manifest.entries.clear();
    DataFileManifest updated;
    for (const DataFileManifestEntry& entry : manifest.entries)
    {
        struct stat info;
        // Names about to be summed are dropped here so that they are not listed twice. The others
        // keep their earlier length and sum without being read again, so damage since then still
        // shows against the list.
        const bool again = std::find(names.begin(), names.end(), entry.name) != names.end();
        if (!again && stat((folder + "/" + entry.name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            updated.entries.push_back(entry);
    }
    for (const std::string& name : names)
    {
        if (name.empty() || name.find('\n') != std::string::npos)
        {
            *error = "the name '" + name + "' cannot be listed";
            return false;
        }
        DataFileManifestEntry entry;
        entry.name = name;
        if (!SumDataFile(folder + "/" + name, &entry.length, &entry.sum))
        {
            *error = "'" + name + "' cannot be read to sum it";
            return false;
        }
        updated.entries.push_back(std::move(entry));
    }
    const std::string text = FormatDataFileManifest(updated);
    const std::string path = folder + "/" + kDataFileManifestName;
    // Placed in the same folder, so the rename stays within one file system and replaces the list
    // in a single step.
    const std::string temporary = path + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because it flushes the buffered bytes.
    if (file != nullptr)
        written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        *error = "the list '" + path + "' cannot be written";
        return false;
    }
    return true;
}
