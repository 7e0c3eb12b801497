#pragma once
// WWW: one reference-counted web request (an HTTP GET or POST) whose bytes, headers,
// progress and error the managed API, coroutine waits and the statistics report read. The
// transfer itself is an implementation the shell installs (SetWWWFactory); when the response
// turns out to be a web stream its bytes go to a WebStream as they arrive and the request is
// done as soon as the stream is ready.
//
// Threads: created, read and released on the main thread; an implementation may receive its
// bytes on its own thread and calls FeedWebStream there (one thread at a time). The reference
// count is atomic.
// Failures: texts through GetError (null when none); Create answers null without a factory.

#include "Runtime/Persistence/WebStreams/WebStream.h"

#include <atomic>
#include <map>
#include <string>

class Object;

typedef std::map<std::string, std::string> WWWHeaders;

class WWW
{
public:
    enum { kSecurityPolicyAllowed = 1 };
    enum Type { kTypePlain = 1, kTypeCached = 2 };

    typedef WWW* (*Factory)(const char* url, const uint8_t* postData, int32_t postLength, const WWWHeaders& headers,
                            bool cached, const Hash128& hash, uint32_t crc);

    // postLength -1 without data. A URL beginning with "http" gets the header "X-Olvex-Version".
    static WWW* Create(const char* url, const uint8_t* postData, int32_t postLength, const WWWHeaders& headers,
                       bool cached = false, const Hash128& hash = Hash128(), uint32_t crc = 0);
    static void SetFactory(Factory factory);

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() { return GetData(); }
    virtual int32_t GetSize() = 0;
    virtual int32_t GetPartialSize() { return GetSize(); }
    virtual double GetETA() = 0;
    virtual void LockPartialData() {}
    virtual void UnlockPartialData() {}
    virtual void Cancel() = 0;
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null when there is none.
    virtual const char* GetError();
    void SetError(const std::string& text) { m_ErrorCache = text; }
    virtual std::string GetUrl() = 0;
    virtual std::string GetResponseHeaders() { return m_Headers; }
    virtual bool IsDataComplete() = 0;
    virtual void WaitForWebStream();
    virtual int GetSecurityPolicy() { return kSecurityPolicyAllowed; }
    virtual int GetType() { return kTypePlain; }
    WebStream* GetWebStream() { return m_WebStream.load(); }
    bool IsCached();
    int GetThreadPriority() const { return m_ThreadPriority; }
    void SetThreadPriority(int priority);
    void* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(void* clip) { m_AudioClip = clip; }
    virtual bool IsDownloadFinished() = 0;
    virtual uint64_t GetExpectedSize();

    // Polls the request once per frame through the delayed-call manager; once it is done calls
    // callback(object, userData), then releases the request and runs cleanup(userData).
    static void CallWhenDone(WWW* request, void (*callback)(Object*, void*), Object* object, void* userData,
                             void (*cleanup)(void*));

protected:
    WWW(bool cached, const Hash128& hash, uint32_t crc);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // Hands the bytes received since the last call to the web stream (probing the response
    // for one first). Called by the implementation with the partial data locked or settled.
    void FeedWebStream(bool final);

    std::string m_Headers;

private:
    std::atomic<WebStream*> m_WebStream{nullptr};
    bool m_ProbeDone = false;
    int32_t m_BytesFed = 0;
    void* m_AudioClip = nullptr;
    std::string m_ErrorCache;
    bool m_Cached;
    Hash128 m_Hash;
    uint32_t m_CRC;
    int m_ThreadPriority = 2;
    std::atomic<int> m_RefCount{1};
};

// The engine version every request announces in "X-Olvex-Version".
const char* WWWEngineVersion();
