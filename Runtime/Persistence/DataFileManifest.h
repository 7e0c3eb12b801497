#pragma once
// The list of a build's data files: each file's name (relative to the data folder), length and
// sum, written by the data writer beside the files as "dataFiles.sums" and checked at start-up, so
// damage anywhere in a file (not only in the head its reader checks) stops the player with the
// file named.
//
// Its form, a text file of lines ending in '\n':
//     olvex data files 1
//     <sum: 16 lower-case hex digits> <length: decimal> <name: the rest of the line>
//     ...
//     end <sum of every byte before this line: 16 hex digits>
// Names are unique, never empty and hold no line break. The sum (DataFileSum) is a 64-bit hash
// of our own over four lanes of 64-bit words, fast enough to read every file at each start:
// every step is a bijection of what it takes in, so a file differing from the listed one in one
// word (or one byte of its tail) always sums differently, and other damage nearly always; the
// length is listed besides, so a cut or a longer file differs whatever its sum.
//
// Threads: any; nothing is shared. Failures: a read answers false with the problem said; a
// write answers false with the error said and leaves any earlier list in place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kDataFileManifestName = "dataFiles.sums";

struct DataFileManifestEntry
{
    std::string name;
    uint64_t length = 0;
    uint64_t sum = 0;
};

struct DataFileManifest
{
    std::vector<DataFileManifestEntry> entries;
    // The entry of that name; null when it is not listed.
    const DataFileManifestEntry* Find(const std::string& name) const;
};

// A sum taken over bytes given in pieces of any size: the same bytes answer the same sum.
class DataFileSummer
{
public:
    DataFileSummer();
    void Add(const void* data, size_t size);
    uint64_t Sum() const;
    uint64_t Length() const; // the bytes added so far

private:
    uint64_t m_Lanes[4];
    uint8_t m_Pending[32];
    size_t m_PendingSize = 0;
    uint64_t m_Length = 0;
};
uint64_t DataFileSum(const void* data, size_t size);

// The length and sum of the file at `path`, read once from start to end; false when it cannot be
// read (missing, a folder, a read error).
bool SumDataFile(const std::string& path, uint64_t* length, uint64_t* sum);

// The list's text, and the list read back from one; a text not of the form above (a line cut,
// a field out of form, a name twice, the closing sum wrong) is refused with the problem said.
std::string FormatDataFileManifest(const DataFileManifest& manifest);
bool ParseDataFileManifest(const std::string& text, DataFileManifest* out, std::string* problem);

// The list of the data folder; `missing` says whether it failed because there is no list.
bool ReadDataFileManifest(const std::string& folder, DataFileManifest* out, bool* missing, std::string* problem);

// Sums the files `names` of `folder` as they are now and lists them, keeping the entries of the
// folder's earlier list for the other files that are still there (a writer asked for some files
// keeps the rest listed); the list is written whole through a temporary file. False with `error`
// when a file cannot be read or the list cannot be written.
bool UpdateDataFileManifest(const std::string& folder, const std::vector<std::string>& names, std::string* error);
