#pragma once
// UserDefaults: the application's persistent key-value store of integers, floats,
// strings and raw data, kept in one file under the preferences folder.
//
// Owns: the values in memory and the file they are saved to. Any thread may call any
// operation (one mutex). Values change in memory at once; Synchronize writes them to
// disk: into a temporary file beside the store, flushed to the device, then renamed over
// the old one, so a crash or a failed write never leaves a half-written store behind.
// Failures: Load and Synchronize report through the log and return false; the values in
// memory stay as they were.

#include "Services/Threads/Threads.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

enum class DefaultsKind : uint8_t
{
    Integer = 'i',
    Float = 'f',
    String = 's',
    Data = 'd',
};

// One stored value. Numbers keep the type encoding of the writer ("i", "q", "c" for a
// boolean, "f", "d", ...) so readers can tell integers from floats without converting.
struct DefaultsValue
{
    DefaultsKind kind = DefaultsKind::Integer;
    char encoding = 'i';
    int64_t integer = 0;
    double real = 0.0;
    std::string bytes; // String (UTF-8) and Data

    bool IsNumber() const { return kind == DefaultsKind::Integer || kind == DefaultsKind::Float; }
    bool operator==(const DefaultsValue&) const = default;
};

class UserDefaults
{
public:
    // A store saved to filePath; nothing is read until Load.
    explicit UserDefaults(std::string filePath);

    // The application's store: "<preferences folder>/Defaults" (see SystemFolders.h),
    // loaded on first use.
    static UserDefaults& Standard();

    const std::string& FilePath() const { return m_FilePath; }

    void SetInteger(const std::string& key, int64_t value, char encoding = 'q');
    void SetBool(const std::string& key, bool value) { SetInteger(key, value ? 1 : 0, 'c'); }
    void SetFloat(const std::string& key, float value);
    void SetDouble(const std::string& key, double value);
    void SetString(const std::string& key, const std::string& utf8);
    void SetData(const std::string& key, const std::string& bytes);

    std::optional<DefaultsValue> Lookup(const std::string& key) const;
    bool Remove(const std::string& key);
    size_t Count() const;

    // Replaces the values in memory with the file's. A missing file is an empty store
    // (true); an unreadable or malformed one reports and leaves the values unchanged. A
    // malformed file is renamed to "<file>.damaged" (replacing an older one) before anything
    // can be saved over it; while that rename fails, Synchronize refuses to write.
    bool Load();
    // Writes the values when they changed since the last load or save.
    bool Synchronize();

private:
    void Put(const std::string& key, DefaultsValue value);
    bool SaveLocked();
    std::string DamagedPath() const;
    // Moves a damaged file that the last Load refused out of the way of the next save.
    bool SetDamagedAsideLocked(std::string* reason);

    std::string m_FilePath;
    mutable Mutex m_Mutex;
    std::map<std::string, DefaultsValue> m_Values;
    bool m_Dirty = false;
    // False while a damaged file the last Load refused still lies where the next save writes.
    bool m_DamagedAside = true;
};
