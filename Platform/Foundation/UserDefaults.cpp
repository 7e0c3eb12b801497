/*
 * Keeps typed values in a map and moves them to and from one checksummed file. Load reads the
 * whole file, and Decode builds a separate map that replaces the current one only when every check
 * has passed. The setters go through Put, which marks the store dirty; Synchronize then has
 * SaveLocked encode the map into a temporary file and rename it into place. One mutex guards the
 * map and both flags, and methods ending in "Locked" expect the caller to hold it. A file that
 * Decode refuses is moved aside before a save may take its name.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/SystemFolders.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"
#include "Services/Utility/PathOperations.h"
#include "Services/Utility/PathUtility.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// File layout, little-endian:
//   8 bytes  magic "OlvexDf1"
//   4 bytes  record count
//   records: kind (1), encoding (1), key length (4), key, value length (4), value
//            (numbers: 8 bytes, the int64 or the double's bits)
//   4 bytes  CRC-32 of everything before it
// The count and the checksum catch a file cut short or damaged by something other than
// our own save, which never leaves a partial file.
namespace
{
const char kMagic[8] = {'O', 'l', 'v', 'e', 'x', 'D', 'f', '1'};

// Shifting puts the lowest byte first whatever the machine's byte order: 0x01020304 is stored as
// 04 03 02 01.
void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((char)((value >> (8 * i)) & 0xff));
}

void PutU64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back((char)((value >> (8 * i)) & 0xff));
}

// Bounds-checked reader over the file's bytes: an overrun sets the error and says where.
struct DefaultsReader
{
    // Only a reference, so the string must outlive the reader.
    const std::string& bytes;
    size_t position = 0;
    const char* error = nullptr;
    size_t errorAt = 0;

    // After the first error every further Take fails too, so a caller may read several fields in a
    // row and test error once at the end.
    bool Take(size_t count, const char** out)
    {
        if (error != nullptr)
            return false;
        // position never passes the size, so the subtraction cannot wrap, whereas position + count
        // could for a huge count.
        if (count > bytes.size() - position)
        {
            error = "data ends early";
            errorAt = position;
            return false;
        }
        *out = bytes.data() + position;
        position += count;
        return true;
    }
    // Gives 0 when the bytes run out; only error tells that apart from a stored 0.
    uint64_t Unsigned(size_t width)
    {
        const char* p = nullptr;
        if (!Take(width, &p))
            return 0;
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= (uint64_t)(uint8_t)p[i] << (8 * i);
        return value;
    }
    std::string Text()
    {
        const uint32_t length = (uint32_t)Unsigned(4);
        const char* p = nullptr;
        // The length from the file is checked against the bytes left before a string of that size
        // is made.
        if (!Take(length, &p))
            return std::string();
        return std::string(p, length);
    }
    void Fail(const char* what)
    {
        // Keeps the first failure, since later ones would only follow from it.
        if (error == nullptr)
        {
            error = what;
            errorAt = position;
        }
    }
};

// The map iterates in key order, so equal contents always encode to the same bytes.
std::string Encode(const std::map<std::string, DefaultsValue>& values)
{
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, (uint32_t)values.size());
    for (const auto& [key, value] : values)
    {
        out.push_back((char)value.kind);
        out.push_back(value.encoding);
        PutU32(out, (uint32_t)key.size());
        out += key;
        if (value.IsNumber())
        {
            uint64_t bits = 0;
            // The double's bit pattern is copied, not converted, so it comes back from Decode
            // exactly.
            if (value.kind == DefaultsKind::Integer)
                bits = (uint64_t)value.integer;
            else
                memcpy(&bits, &value.real, sizeof(bits));
            // Numbers carry a length as well, which gives all records one shape. An integer under
            // the key "ab" takes 1 + 1 + 4 + 2 + 4 + 8 = 20 bytes.
            PutU32(out, 8);
            PutU64(out, bits);
        }
        else
        {
            PutU32(out, (uint32_t)value.bytes.size());
            out += value.bytes;
        }
    }
    // The checksum is computed before PutU32 appends it, so it does not cover itself.
    PutU32(out, Crc32End(Crc32Update(Crc32Begin(), out.data(), out.size())));
    return out;
}

// Fills values only on success; on failure why holds the reason and values is untouched.
bool Decode(const std::string& bytes, std::map<std::string, DefaultsValue>& values, std::string& why)
{
    DefaultsReader reader{bytes};
    const char* magic = nullptr;
    if (!reader.Take(sizeof(kMagic), &magic) || memcmp(magic, kMagic, sizeof(kMagic)) != 0)
    {
        why = "not a defaults file";
        return false;
    }
    // Magic, count and checksum make 16 bytes, the size of an empty store. Anything shorter would
    // let the checksum overlap the count or the magic.
    if (bytes.size() < sizeof(kMagic) + 8)
    {
        why = "data ends early at byte 8";
        return false;
    }
    const size_t bodySize = bytes.size() - 4;
    DefaultsReader tail{bytes, bodySize};
    const uint32_t stored = (uint32_t)tail.Unsigned(4);
    if (stored != Crc32End(Crc32Update(Crc32Begin(), bytes.data(), bodySize)))
    {
        why = "checksum mismatch";
        return false;
    }
    // Without the last four bytes, so no record can run into the checksum.
    const std::string body = bytes.substr(0, bodySize);
    DefaultsReader in{body, sizeof(kMagic)};
    // The count only bounds the loop and reserves no memory; a count that is too high ends at the
    // first record that cannot be read.
    const uint32_t count = (uint32_t)in.Unsigned(4);
    std::map<std::string, DefaultsValue> read;
    for (uint32_t i = 0; i < count && in.error == nullptr; ++i)
    {
        DefaultsValue value;
        value.kind = (DefaultsKind)in.Unsigned(1);
        value.encoding = (char)in.Unsigned(1);
        std::string key = in.Text();
        std::string payload = in.Text();
        if (in.error != nullptr)
            break;
        switch (value.kind)
        {
        case DefaultsKind::Integer:
        case DefaultsKind::Float:
        {
            if (payload.size() != 8)
            {
                // The break leaves only the switch. The unfinished value still enters the local
                // map, but the error ends the loop and that map is dropped.
                in.Fail("number of the wrong size");
                break;
            }
            DefaultsReader number{payload};
            const uint64_t bits = number.Unsigned(8);
            if (value.kind == DefaultsKind::Integer)
                value.integer = (int64_t)bits;
            else
                memcpy(&value.real, &bits, sizeof(bits));
            break;
        }
        case DefaultsKind::String:
        case DefaultsKind::Data:
            value.bytes = std::move(payload);
            break;
        default:
            in.Fail("unknown value kind");
            break;
        }
        // If a key occurs twice, the later record wins.
        read[std::move(key)] = std::move(value);
    }
    // Catches a count that is lower than the number of records present.
    if (in.error == nullptr && in.position != body.size())
        in.Fail("bytes after the last record");
    if (in.error != nullptr)
    {
        why = FormatToString("%s at byte %zu", in.error, in.errorAt);
        return false;
    }
    values = std::move(read);
    return true;
}

// write may take only part of the bytes, so the loop goes on from where it stopped. A result of 0
// counts as failure, or the loop might never end.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}
} // namespace

UserDefaults::UserDefaults(std::string filePath) : m_FilePath(std::move(filePath)) {}

UserDefaults& UserDefaults::Standard()
{
    // The static's initialiser runs once even when several threads arrive together. The object is
    // never deleted, so it can still be used while other statics are destroyed at exit. If Load
    // fails, the store starts empty.
    static UserDefaults* standard = [] {
        auto* defaults = new UserDefaults(JoinPath(SystemFolder(SystemFolderKind::Preferences), "Defaults"));
        defaults->Load();
        return defaults;
    }();
    return *standard;
}

void UserDefaults::Put(const std::string& key, DefaultsValue value)
{
    ScopedMutexLock lock(m_Mutex);
    m_Values[key] = std::move(value);
    // Set even when the new value equals the old one, so the next Synchronize writes in either
    // case.
    m_Dirty = true;
}

void UserDefaults::SetInteger(const std::string& key, int64_t value, char encoding)
{
    Put(key, DefaultsValue{DefaultsKind::Integer, encoding, value, 0.0, {}});
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    // Every float fits a double exactly; the encoding 'f' records that it came in as a float.
    Put(key, DefaultsValue{DefaultsKind::Float, 'f', 0, value, {}});
}

void UserDefaults::SetDouble(const std::string& key, double value)
{
    Put(key, DefaultsValue{DefaultsKind::Float, 'd', 0, value, {}});
}

void UserDefaults::SetString(const std::string& key, const std::string& utf8)
{
    Put(key, DefaultsValue{DefaultsKind::String, '@', 0, 0.0, utf8});
}

void UserDefaults::SetData(const std::string& key, const std::string& bytes)
{
    Put(key, DefaultsValue{DefaultsKind::Data, '@', 0, 0.0, bytes});
}

std::optional<DefaultsValue> UserDefaults::Lookup(const std::string& key) const
{
    ScopedMutexLock lock(m_Mutex);
    auto found = m_Values.find(key);
    if (found == m_Values.end())
        return std::nullopt;
    // A copy, which stays valid after the lock is released and the entry changes.
    return found->second;
}

bool UserDefaults::Remove(const std::string& key)
{
    ScopedMutexLock lock(m_Mutex);
    // Removing an absent key leaves the store clean and causes no write.
    if (m_Values.erase(key) == 0)
        return false;
    m_Dirty = true;
    return true;
}

size_t UserDefaults::Count() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Values.size();
}

bool UserDefaults::Load()
{
    std::string bytes;
    const int fd = open(m_FilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
        {
            ScopedMutexLock lock(m_Mutex);
            m_Values.clear();
            m_Dirty = false;
            return true;
        }
        OLVEX_ERROR("Could not open the user defaults %s: %s", m_FilePath.c_str(), strerror(errno));
        return false;
    }
    char buffer[4096];
    for (;;)
    {
        // The file is read and decoded without the mutex, so other threads can use the old values
        // meanwhile; the lock is taken only to change the members.
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            OLVEX_ERROR("Could not read the user defaults %s: %s", m_FilePath.c_str(), strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, (size_t)n);
    }
    close(fd);

    std::map<std::string, DefaultsValue> values;
    std::string why;
    if (!Decode(bytes, values, why))
    {
        // The next save would replace the damaged file: it goes aside first, as the one copy a
        // person may look into (an older copy gives way to it).
        ScopedMutexLock lock(m_Mutex);
        // Cleared before the attempt, because SetDamagedAsideLocked returns at once while the flag
        // is true. If the rename fails, it stays false and SaveLocked tries again.
        m_DamagedAside = false;
        std::string reason;
        if (SetDamagedAsideLocked(&reason))
            OLVEX_ERROR("The user defaults %s are damaged (%s); they are not loaded, the file is kept as %s",
                        m_FilePath.c_str(), why.c_str(), DamagedPath().c_str());
        else
            OLVEX_ERROR("The user defaults %s are damaged (%s); they are not loaded, and they could not be kept as "
                        "%s (%s): nothing is saved over them",
                        m_FilePath.c_str(), why.c_str(), DamagedPath().c_str(), reason.c_str());
        return false;
    }
    ScopedMutexLock lock(m_Mutex);
    m_Values = std::move(values);
    m_Dirty = false;
    // A good file now lies at the path, so nothing has to be moved before the next save.
    m_DamagedAside = true;
    return true;
}

std::string UserDefaults::DamagedPath() const
{
    return m_FilePath + ".damaged";
}

// Called with m_Mutex held, by Load when it refuses a file and by SaveLocked before each write.
// The reason is filled only on failure.
bool UserDefaults::SetDamagedAsideLocked(std::string* reason)
{
    if (m_DamagedAside)
        return true;
    // ENOENT counts as success: with no file at the path there is nothing left to protect.
    if (rename(m_FilePath.c_str(), DamagedPath().c_str()) != 0 && errno != ENOENT)
    {
        *reason = strerror(errno);
        return false;
    }
    m_DamagedAside = true;
    return true;
}

bool UserDefaults::Synchronize()
{
    // Held through the whole save, so no Put can slip in between encoding the map and clearing
    // m_Dirty and then be missed by the next save.
    ScopedMutexLock lock(m_Mutex);
    if (!m_Dirty)
        return true;
    // On failure m_Dirty stays set, and the next call tries again.
    if (!SaveLocked())
        return false;
    m_Dirty = false;
    return true;
}

// Needs m_Mutex held. Each step that can fail comes before the final rename, so a failure leaves
// the file at m_FilePath as it was, apart from a damaged one already moved aside.
bool UserDefaults::SaveLocked()
{
    const std::string folder = DeleteLastPathComponent(m_FilePath);
    std::string reason;
    if (!SetDamagedAsideLocked(&reason))
    {
        OLVEX_ERROR("Could not save the user defaults %s: the damaged file could not be kept as %s first (%s)",
                    m_FilePath.c_str(), DamagedPath().c_str(), reason.c_str());
        return false;
    }
    if (!FileSystemRegistryExists())
    {
        OLVEX_ERROR("Could not save the user defaults %s: the file system is not started", m_FilePath.c_str());
        return false;
    }
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
    {
        OLVEX_ERROR("Could not create the folder of the user defaults %s", m_FilePath.c_str());
        return false;
    }
    // Placed in the same folder because rename replaces a file atomically only within one file
    // system. mkostemp writes the chosen name over the X's, and the rename and unlink below use
    // that name.
    std::string temporary = m_FilePath + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        OLVEX_ERROR("Could not save the user defaults %s: %s", m_FilePath.c_str(), strerror(errno));
        return false;
    }
    const std::string bytes = Encode(m_Values);
    // The data must be on the device before the rename, or a crash could leave the new name on
    // incomplete contents.
    bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    // close may change errno, so the value left by a failed write or fsync is kept for the
    // message.
    const int savedErrno = errno;
    // close stands first in the condition so that it runs even when writing failed.
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), m_FilePath.c_str()) == 0)
    {
        // The rename itself must reach the disk too, or a crash could bring back the old file.
        const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // By now the new file is in place, so a folder that cannot be opened or flushed does not
        // turn the save into a failure.
        if (dir >= 0)
        {
            fsync(dir);
            close(dir);
        }
        return true;
    }
    // If written is still true, only the rename can have failed and errno is its own; otherwise
    // the saved value is used.
    OLVEX_ERROR("Could not save the user defaults %s: %s", m_FilePath.c_str(), strerror(written ? errno : savedErrno));
    unlink(temporary.c_str());
    return false;
}
