#pragma once
// Packs files into "OlvexWeb" (LZMA, 8 MiB dictionary) and "OlvexRaw" web streams, for the
// client's data and for test fixtures. Single-threaded; failures return an empty stream.

#include <cstdint>
#include <string>
#include <vector>

struct WebStreamFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct WebStreamOptions
{
    bool compressed = true;
    uint32_t streamVersion = 3;
    // Offsets in the unpacked payload at which each level is complete; empty: one level
    // ending with the payload.
    std::vector<uint32_t> levelEnds;
    uint32_t levelsBeforeStart = 1;
    // Extra bytes in the second header text (to build large headers).
    size_t headerPadding = 0;
};

// The unpacked payload: the directory followed by the files, back to back.
std::vector<uint8_t> BuildWebStreamPayload(const std::vector<WebStreamFile>& files);
// The payload in the LZMA SDK's framing (5 property bytes, 8-byte little-endian size, data).
std::vector<uint8_t> CompressWebStreamPayload(const std::vector<uint8_t>& payload);
std::vector<uint8_t> WriteWebStream(const std::vector<WebStreamFile>& files, const WebStreamOptions& options);
// Packs an unpacked payload as it is given (test fixtures build damaged directories this way).
std::vector<uint8_t> WriteWebStreamPayload(const std::vector<uint8_t>& payload, const WebStreamOptions& options);
