/*
 * Turns a list of files into a web stream in three steps: a payload with its directory, an
 * optional LZMA pass over the whole payload, and a header placed in front. Directory and header
 * integers are big-endian, while the size inside the LZMA framing is little-endian. Header fields
 * that depend on the final header length are written as zero and patched once it is known.
 */
#include "Tools/DataWriter/WebStreamWriter.h"

#include <lzma.h>

namespace
{
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace

std::vector<uint8_t> BuildWebStreamPayload(const std::vector<WebStreamFile>& files)
{
    // The directory's length must be known first, because file offsets count from the payload's
    // start. It is 4 bytes for the count, then per file the name, its zero byte and two 32-bit
    // numbers. One file "a" of 3 bytes gives 4 + 1 + 1 + 8 = 14, so its data starts at 14 and the
    // payload is 17 bytes.
    size_t directorySize = 4;
    for (const WebStreamFile& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(files.size()));
    uint32_t offset = static_cast<uint32_t>(directorySize);
    for (const WebStreamFile& file : files)
    {
        PutText(out, file.name);
        PutU32(out, offset);
        PutU32(out, static_cast<uint32_t>(file.bytes.size()));
        offset += static_cast<uint32_t>(file.bytes.size());
    }
    for (const WebStreamFile& file : files)
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    return out;
}

std::vector<uint8_t> CompressWebStreamPayload(const std::vector<uint8_t>& payload)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        return {};
    options.dict_size = 0x800000;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return {};
    std::vector<uint8_t> out(payload.size() + payload.size() / 2 + 4096);
    stream.next_in = payload.data();
    stream.avail_in = payload.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK)
    {
        // All input is present from the first call, so LZMA_OK here means the encoder wants more
        // output room. Doubling may move the buffer, so next_out is set again from the new data
        // pointer.
        if (stream.avail_out == 0)
        {
            const size_t used = out.size();
            out.resize(used * 2);
            stream.next_out = out.data() + used;
            stream.avail_out = out.size() - used;
        }
        result = lzma_code(&stream, LZMA_FINISH);
    }
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END || out.size() < 13)
        return {};
    // The framing's size field: the reader takes the unpacked total from it.
    const uint64_t size = payload.size();
    // The encoder leaves this field marked as unknown, so the real size is written over bytes 5 to
    // 12.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}

std::vector<uint8_t> WriteWebStream(const std::vector<WebStreamFile>& files, const WebStreamOptions& options)
{
    return WriteWebStreamPayload(BuildWebStreamPayload(files), options);
}

std::vector<uint8_t> WriteWebStreamPayload(const std::vector<uint8_t>& payload, const WebStreamOptions& options)
{
    const std::vector<uint8_t> body = options.compressed ? CompressWebStreamPayload(payload) : payload;
    // An empty body stands for a failed compression, so an empty payload in raw form also gives an
    // empty stream.
    if (body.empty())
        return {};
    std::vector<uint32_t> levels = options.levelEnds;
    if (levels.empty())
        levels.push_back(static_cast<uint32_t>(payload.size()));

    std::vector<uint8_t> head;
    PutText(head, options.compressed ? "OlvexWeb" : "OlvexRaw");
    PutU32(head, options.streamVersion);
    PutText(head, "3.x.x");
    PutText(head, std::string(options.headerPadding, 'p'));
    PutU32(head, 0);
    const size_t headerSizeAt = head.size();
    PutU32(head, 0);
    PutU32(head, options.levelsBeforeStart);
    PutU32(head, static_cast<uint32_t>(levels.size()));
    for (uint32_t end : levels)
    {
        PutU32(head, 0);
        PutU32(head, end);
    }
    const size_t completeSizeAt = head.size();
    if (options.streamVersion >= 2)
        PutU32(head, 0);
    if (options.streamVersion >= 3)
        PutU32(head, 0);
    const uint32_t headerSize = static_cast<uint32_t>(head.size());
    const uint32_t complete = headerSize + static_cast<uint32_t>(body.size());
    auto patch = [&head](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    patch(headerSizeAt, headerSize);
    // This test must match the one that reserved the field: in version 1 completeSizeAt equals the
    // header's length, and patching there would write past its end.
    if (options.streamVersion >= 2)
        patch(completeSizeAt, complete);
    head.insert(head.end(), body.begin(), body.end());
    return head;
}
