/*
 * Moves command payloads and label strings between the writing client and the reading worker. Both
 * sides choose inline or streamed transfer by the same size test, so they must agree on the size
 * and on the list mode; otherwise the blocks that follow are misread.
 */
#include "Runtime/Device/Threaded/GfxCommandStream.h"

bool IsKnownGfxCommand(uint32_t code)
{
    switch (code)
    {
#define OLVEX_GFX_COMMAND_CASE(Code, Name) case Code:
        OLVEX_GFX_COMMANDS(OLVEX_GFX_COMMAND_CASE)
#undef OLVEX_GFX_COMMAND_CASE
        return true;
    default:
        return false;
    }
}

void GfxStreamWriter::WritePayload(const void* data, uint32_t size)
{
    if (StreamsPayload(size))
    {
        WriteStreamed(data, size);
        return;
    }
    // The reader may start on the record while the payload is copied.
    if (!m_RecordingList)
        Publish();
    WriteBytes(data, size);
}

void GfxStreamWriter::WriteStreamed(const void* data, uint32_t size)
{
    m_Ring->WriteStreamingData(data, size, kGfxStreamChunkAlignment, kGfxStreamChunkSize);
}

void GfxStreamWriter::WriteString(const char* text)
{
    uint32_t length = GfxStreamStringLength(text);
    char* block = static_cast<char*>(ReserveBlock(length));
    // A null text has length 1, so it is not read and travels as a lone terminator.
    if (length > 1)
        std::memcpy(block, text, length - 1);
    block[length - 1] = '\0';
}

const void* GfxStreamReader::ReadPayload(uint32_t size, std::vector<uint8_t>& scratch)
{
    if (StreamsPayload(size))
        return ReadStreamed(size, scratch);
    return ReadBlock(size);
}

const void* GfxStreamReader::ReadStreamed(uint32_t size, std::vector<uint8_t>& scratch)
{
    // Reusing the scratch vector overwrites the previous payload, so finish with one streamed
    // payload before reading the next.
    scratch.resize(size);
    m_Ring->ReadStreamingData(scratch.data(), size, kGfxStreamChunkAlignment, kGfxStreamChunkSize);
    return scratch.data();
}
