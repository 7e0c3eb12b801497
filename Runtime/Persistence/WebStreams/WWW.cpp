/*
 * Passes new requests to the installed factory and hands a response's bytes to a WebStream once
 * they prove to be one. From then on the done state, the cached state and, unless a text is
 * already set, the error come from that stream, which FeedWebStream publishes through the atomic
 * m_WebStream. Waits form a separate path: CallWhenDone stores a reference to the request in a
 * record, PollRequest tests it repeatedly, and CleanupWait gives the reference back.
 */
#include "Runtime/Persistence/WebStreams/WWW.h"

#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Persistence/SerializedFile.h"

#include <cstring>

namespace
{
WWW::Factory gFactory = nullptr;

struct WaitRecord
{
    WWW* request;
    void (*callback)(Object*, void*);
    void* userData;
    void (*cleanup)(void*);
    InstanceID object;
};

// Does nothing until the request is done, so the manager's next call tries again. The cancel
// matches on the record's address, so other waits of the same object keep running.
void PollRequest(Object* object, void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    if (!record->request->IsDone())
        return;
    // The callback may end the call itself (its object destroyed): afterwards the record is only
    // compared, never read.
    const InstanceID id = record->object;
    record->callback(object, record->userData);
    // Ending the repeating call runs its cleanup, which releases the request.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->Cancel(id, &PollRequest,
                        [](void* data, void* target) { return data == target; }, record);
}

void CleanupWait(void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}
} // namespace

const char* WWWEngineVersion()
{
    return kEngineVersionString;
}

void WWW::SetFactory(Factory factory)
{
    gFactory = factory;
}

// The prefix test is case-sensitive and also matches "https"; other URLs keep the caller's headers
// unchanged. The version goes into a copy and replaces any value the caller set under that name.
WWW* WWW::Create(const char* url, const uint8_t* postData, int32_t postLength, const WWWHeaders& headers, bool cached,
                 const Hash128& hash, uint32_t crc)
{
    if (gFactory == nullptr || url == nullptr)
        return nullptr;
    if (std::strlen(url) >= 4 && std::strncmp(url, "http", 4) == 0)
    {
        WWWHeaders withVersion = headers;
        withVersion["X-Olvex-Version"] = WWWEngineVersion();
        return gFactory(url, postData, postLength, withVersion, cached, hash, crc);
    }
    return gFactory(url, postData, postLength, headers, cached, hash, crc);
}

WWW::WWW(bool cached, const Hash128& hash, uint32_t crc) : m_Cached(cached), m_Hash(hash), m_CRC(crc) {}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream.load()->Release();
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

bool WWW::IsDone()
{
    if (m_WebStream != nullptr)
        return m_WebStream.load()->IsReady();
    return IsDownloadFinished();
}

// The text is kept in a member so that the returned pointer outlives the call. A text already set
// through SetError wins over the stream's own.
const char* WWW::GetError()
{
    if (m_ErrorCache.empty() && m_WebStream != nullptr && m_WebStream.load()->HasError())
        m_ErrorCache = m_WebStream.load()->GetError() + " URL: " + GetUrl();
    return m_ErrorCache.empty() ? nullptr : m_ErrorCache.c_str();
}

void WWW::WaitForWebStream()
{
    if (m_WebStream != nullptr)
        m_WebStream.load()->WaitForThread();
}

bool WWW::IsCached()
{
    return m_WebStream != nullptr ? m_WebStream.load()->IsCached() : m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    // Remembered even without a stream: FeedWebStream applies it to one created later.
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream.load()->ChangeThreadPriority(priority);
}

uint64_t WWW::GetExpectedSize()
{
    if (m_WebStream != nullptr && m_WebStream.load()->IsHeaderParsed())
        return m_WebStream.load()->GetHeader().completeFileSize;
    return 0;
}

// The partial size counts from the start of the response. With calls at 20, 5000 and 9000 bytes,
// where 20 are too few for the header, the second call creates the stream and feeds bytes 0 to
// 5000, header included, and the third feeds the remaining 4000.
void WWW::FeedWebStream(bool final)
{
    LockPartialData();
    const uint8_t* data = GetPartialData();
    const int32_t size = GetPartialSize();
    if (!m_ProbeDone && data != nullptr)
    {
        WebStreamHeader header;
        const int result = WebStreamHeader::Parse(header, data, data + size);
        if (result == WebStreamHeader::kNotWebStream)
            m_ProbeDone = true;
        else if (result == WebStreamHeader::kParsed)
        {
            const std::string url = GetUrl();
            WebStream* stream = WebStream::Create(m_Cached ? url.c_str() : nullptr, m_Cached ? m_Hash : Hash128(), m_CRC);
            stream->ChangeThreadPriority(m_ThreadPriority);
            stream->Retain();
            m_WebStream = stream;
            m_ProbeDone = true;
        }
    }
    // Equality must pass too: a last call without new bytes still has to deliver the final flag.
    if (m_WebStream != nullptr && size >= m_BytesFed)
    {
        m_WebStream.load()->Feed(data + m_BytesFed, size - m_BytesFed, final);
        m_BytesFed = size;
    }
    UnlockPartialData();
}

void WWW::CallWhenDone(WWW* request, void (*callback)(Object*, void*), Object* object, void* userData,
                       void (*cleanup)(void*))
{
    request->Retain();
    WaitRecord* record = new WaitRecord{request, callback, userData, cleanup, object != nullptr ? object->GetInstanceID() : InstanceID()};
    DelayedCallManager* manager = GetDelayedCallManager();
    // Without a manager nothing could poll, so the wait is cleaned up at once and the callback
    // never runs.
    if (manager == nullptr)
    {
        CleanupWait(record);
        return;
    }
    manager->Schedule(&PollRequest, record->object, record, &CleanupWait, 10, 0.0f, -1.0f);
}
