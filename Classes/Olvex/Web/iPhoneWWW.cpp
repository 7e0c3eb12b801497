/*
 * Runs each web request as one blocking libcurl transfer on its own thread while the main thread
 * watches through locks and atomics. InstallWebRequests sets the factory; a new iPhoneWWW starts
 * Run, and libcurl calls back from there: OnHeader gathers headers, EndOfHeaders decides whether a
 * response is the answer, OnData appends the body and OnProgress passes on a cancel. The body sits
 * behind the data lock, the error and header texts behind the state lock. Limits and trusted
 * certificates are process-wide, and a transfer copies them as it starts, so a change reaches only
 * transfers that start later.
 */
#include "Classes/Olvex/Web/iPhoneWWW.h"

#include "Platform/Foundation/Settings.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Services/Files/FileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Platform/Platform.h"
#include "Services/Threads/Threads.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Guards both settings below. Transfer threads read them while another thread may set them, so the
// getters return a copy made under the lock, never a reference.
Mutex gSettingsMutex;
std::string gTrustedPem;
WebRequestLimits gLimits;

std::string TrustedPem()
{
    ScopedMutexLock lock(gSettingsMutex);
    return gTrustedPem;
}

// The estimate counts in 32-bit byte counts; a longer answer counts as the longest.
int32_t ByteCount(uint64_t bytes)
{
    // The clamp comes before the cast: 3,000,000,000 bytes would not fit an int32_t and count as
    // 2,147,483,647.
    return static_cast<int32_t>(std::min<uint64_t>(bytes, std::numeric_limits<int32_t>::max()));
}

// Room for the response. A declared length is only a hint: it places the room at most a few MiB
// ahead of the bytes that came, and an honest one is met exactly; otherwise the room grows with
// the data.
constexpr uint64_t kReserveAhead = 4u << 20;
size_t ResponseRoom(size_t needed, size_t capacity, uint64_t declared)
{
    // Doubling keeps reallocations few for a body of unknown length: 100 bytes needed with room
    // for 80 gives 160. A declared length that covers the need raises the target and also caps it:
    // 16,384 needed of 8 MiB declared gives 4,210,688 (the need plus 4 MiB), while 400 needed of
    // 1,000 declared gives exactly 1,000. A declared length below the need, such as 0 for none, is
    // ignored.
    uint64_t target = std::max<uint64_t>(needed, 2 * static_cast<uint64_t>(capacity));
    if (declared >= needed)
        target = std::min(std::max(target, std::min<uint64_t>(declared, needed + kReserveAhead)), declared);
    return static_cast<size_t>(target);
}

// The standard reason texts, for a status line that carries none.
const char* StatusText(int status)
{
    switch (status)
    {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "";
    }
}
} // namespace

class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const uint8_t* postData, int32_t postLength, const WWWHeaders& headers, bool cached,
              const Hash128& hash, uint32_t crc)
        : WWW(cached, hash, crc), m_Url(url), m_StartTime(PlatformClockSeconds())
    {
        if (postData != nullptr && postLength > 0)
            m_Body.assign(postData, postData + postLength);
        // Null data or a length of 0 or less leaves the body empty, and such a request goes out as
        // a GET.
        m_IsPost = !m_Body.empty();
        for (const auto& header : headers)
            m_RequestHeaders.push_back(header.first + ": " + header.second);
        // Started last: Run reads the URL, the body and the request headers without a lock, so
        // they must be complete before the thread exists and stay unchanged afterwards.
        m_Thread = std::thread([this] { Run(); });
    }

    ~iPhoneWWW() override
    {
        // Sets the flag directly because Cancel does nothing once m_Done is set, and an error
        // status sets m_Done while its body may still be arriving. The join must finish before the
        // members go away, since the thread uses them to its last step; destroying a std::thread
        // that is still joinable would also end the program.
        m_ShouldAbort = true;
        m_Thread.join();
    }

    // The pointer goes stale when an append moves the vector's storage, so while bytes may still
    // arrive it holds only between LockPartialData and UnlockPartialData.
    const uint8_t* GetData() override { return m_Data.empty() ? nullptr : m_Data.data(); }
    int32_t GetSize() override { return static_cast<int32_t>(m_Data.size()); }
    void LockPartialData() override { m_DataMutex.Lock(); }
    void UnlockPartialData() override { m_DataMutex.Unlock(); }
    double GetETA() override { return m_Done.load() ? 0.0 : m_ETA.load(); }
    void Cancel() override
    {
        if (!m_Done.load())
            m_ShouldAbort = true;
    }
    float GetProgress() override
    {
        if (m_Done.load())
            return 1.0f;
        // With no declared length this is 0 and the progress stays 0 until the request is done;
        // 512 of 2,048 bytes gives 0.25.
        const uint64_t expected = m_Expected.load();
        return expected == 0 ? 0.0f : static_cast<float>(m_Received.load()) / static_cast<float>(expected);
    }
    float GetUploadProgress() override { return m_ResponseReceived.load() ? 1.0f : static_cast<float>(m_Upload.load()); }
    const char* GetError() override
    {
        {
            // The caller gets a raw pointer, which must not lead into m_Error while the transfer
            // thread may write it. The copy stays put until the next GetError call.
            ScopedMutexLock lock(m_StateMutex);
            m_ErrorRead = m_Error;
        }
        return m_ErrorRead.empty() ? WWW::GetError() : m_ErrorRead.c_str();
    }
    std::string GetUrl() override { return m_Url; }
    std::string GetResponseHeaders() override
    {
        ScopedMutexLock lock(m_StateMutex);
        return m_ResponseHeaders;
    }
    bool IsDataComplete() override { return m_Done.load(); }
    bool IsDownloadFinished() override { return m_Done.load(); }
    uint64_t GetExpectedSize() override
    {
        const uint64_t expected = m_Expected.load();
        return expected != 0 ? expected : WWW::GetExpectedSize();
    }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow);
    static int OnConnected(void* self, char*, char*, int, int);
    void Run();
    // False when the answer is refused (a declared length past the size limit).
    bool EndOfHeaders();
    // The first error stands: a status error is not replaced by a limit its body runs into.
    void SetErrorText(const std::string& text)
    {
        ScopedMutexLock lock(m_StateMutex);
        if (m_Error.empty())
            m_Error = text;
    }

    std::string m_Url;
    std::vector<uint8_t> m_Body;
    bool m_IsPost = false;
    std::vector<std::string> m_RequestHeaders;
    double m_StartTime; // on the clock the estimate reads
    // Endless until the first byte says how fast the answer comes.
    std::atomic<double> m_ETA{std::numeric_limits<double>::infinity()};
    std::atomic<double> m_Upload{0.0};
    std::atomic<uint64_t> m_Expected{0};
    std::atomic<uint64_t> m_Received{0};
    // Set when the transfer has ended, and already at the end of the headers for an error status.
    // The error text is stored first in both cases, so a reader that sees true can also find it.
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_ResponseReceived{false};
    // A request to stop, polled by OnData and OnProgress: another thread must not touch the curl
    // handle while a transfer runs on it.
    std::atomic<bool> m_ShouldAbort{false};
    // Guards m_Data. Where both locks are needed, this one is taken first and m_StateMutex inside
    // it, as OnData does when it reports the size limit; the reverse order could deadlock.
    Mutex m_DataMutex;
    std::vector<uint8_t> m_Data;
    // Guards m_Error and m_ResponseHeaders, the texts that pass from the transfer thread to the
    // main thread.
    Mutex m_StateMutex;
    std::string m_Error;
    std::string m_ErrorRead; // main thread's copy behind GetError's pointer
    std::string m_ResponseHeaders;
    // Transfer thread only.
    WebRequestLimits m_Limits; // in force when the transfer started
    int m_Status = 0;
    std::string m_Reason;
    std::string m_HeaderText;
    // 0 means no declared length. Each new status line resets it, so a redirect's length does not
    // count for the answer.
    uint64_t m_ContentLength = 0;
    bool m_HasLocation = false;
    // The connection of the current hop is up (TLS included): a timeout now is the low-speed one.
    bool m_HopConnected = false;
    bool m_HasCredentials = false;
    int m_RetryCount = 0;
    std::thread m_Thread;
};

size_t iPhoneWWW::OnHeader(char* data, size_t size, size_t count, void* userData)
{
    iPhoneWWW* self = static_cast<iPhoneWWW*>(userData);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new response begins (after an interim one or an authentication challenge).
        const size_t space = line.find(' ');
        // "HTTP/1.1 404 Not Found" gives status 404 and reason "Not Found"; "HTTP/2 404" has no
        // second space and takes its reason from StatusText. A line with no space gives status 0,
        // which EndOfHeaders reports as an error.
        self->m_Status = space != std::string::npos ? std::atoi(line.c_str() + space + 1) : 0;
        const size_t reasonAt = space != std::string::npos ? line.find(' ', space + 1) : std::string::npos;
        self->m_Reason = reasonAt != std::string::npos ? line.substr(reasonAt + 1) : std::string();
        if (self->m_Reason.empty())
            self->m_Reason = StatusText(self->m_Status);
        // Starts the text afresh, so headers of earlier hops are dropped. The version is written
        // as HTTP/1.1 whatever the line said.
        self->m_HeaderText = FormatToString("Status: HTTP/1.1 %d %s\n", self->m_Status, self->m_Reason.c_str());
        self->m_ContentLength = 0;
        self->m_HasLocation = false;
    }
    else if (line.empty())
    {
        // Any return other than the full byte count makes libcurl abort. EndOfHeaders has stored
        // the reason by then, so Run's text for the resulting write error does not replace it.
        if (!self->EndOfHeaders())
            return 0;
    }
    else
    {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            std::string value = line.substr(colon + 1);
            // For a value of blanks alone the search gives npos, and the erase then empties it.
            value.erase(0, value.find_first_not_of(" \t"));
            const std::string name = line.substr(0, colon);
            self->m_HeaderText += name + ": " + value + "\n";
            if (strcasecmp(name.c_str(), "Content-Length") == 0)
                self->m_ContentLength = std::strtoull(value.c_str(), nullptr, 10);
            else if (strcasecmp(name.c_str(), "Location") == 0)
                self->m_HasLocation = value.find_first_not_of(" \t") != std::string::npos;
        }
    }
    return size * count;
}

bool iPhoneWWW::EndOfHeaders()
{
    // An interim response such as 100 Continue decides nothing; the next status line starts the
    // record over.
    if (m_Status >= 100 && m_Status < 200)
        return true;
    // A redirect is a hop, not the answer: libcurl follows it (up to the hop limit) and the
    // answer it leads to is the one reported.
    if (m_Status >= 300 && m_Status < 400 && m_HasLocation)
    {
        // The next hop has to connect too, so a timeout before OnConnected runs again is put down
        // to the connect limit.
        m_HopConnected = false;
        return true;
    }
    // The first challenge is answered with the URL's credentials; a second one ends the request.
    if (m_Status == 401 && m_HasCredentials && m_RetryCount++ == 0)
    {
        // Only a 401 with credentials at hand reaches the counter, because the tests before it
        // stop the condition early. The first finds 0 and passes; the second finds 1 and goes on
        // to become "401: Unauthorized".
        m_HopConnected = false;
        return true;
    }
    if (m_Status < 200 || m_Status > 299)
    {
        // libcurl does not count an HTTP error status as a failure unless told to, so the text is
        // made here, for instance "404: Not Found". A redirect without a Location ends up here as
        // well.
        SetErrorText(FormatToString("%d: %s", m_Status, m_Reason.c_str()));
        m_Done = true;
    }
    // A body declared past the size limit is refused before any of it is taken.
    if (m_ContentLength > m_Limits.maxBytes)
    {
        SetErrorText(FormatToString("Too large: %llu bytes declared, more than %llu (size limit)",
                                    static_cast<unsigned long long>(m_ContentLength),
                                    static_cast<unsigned long long>(m_Limits.maxBytes)));
        return false;
    }
    m_Expected = m_ContentLength;
    {
        ScopedMutexLock lock(m_StateMutex);
        m_ResponseHeaders = m_HeaderText;
    }
    // Set after the expected size and the header text, so a reader that sees it finds both in
    // place.
    m_ResponseReceived = true;
    return true;
}

size_t iPhoneWWW::OnData(char* data, size_t size, size_t count, void* userData)
{
    iPhoneWWW* self = static_cast<iPhoneWWW*>(userData);
    if (self->m_ShouldAbort.load())
        return 0;
    const size_t n = size * count;
    {
        ScopedMutexLock lock(self->m_DataMutex);
        // Tested before the append, so m_Data never grows past maxBytes; a body of exactly that
        // size is accepted.
        const size_t needed = self->m_Data.size() + n;
        // The whole body is kept in memory: one without end, or longer than it said, stops here.
        if (needed > self->m_Limits.maxBytes)
        {
            self->SetErrorText(FormatToString("Too large: more than %llu bytes (size limit)",
                                              static_cast<unsigned long long>(self->m_Limits.maxBytes)));
            return 0;
        }
        if (needed > self->m_Data.capacity())
            self->m_Data.reserve(ResponseRoom(needed, self->m_Data.capacity(), self->m_Expected.load()));
        self->m_Data.insert(self->m_Data.end(), data, data + n);
        self->m_Received = self->m_Data.size();
    }
    self->m_ETA = EstimateRemainingSeconds(ByteCount(self->m_Received.load()), ByteCount(self->m_Expected.load()),
                                           self->m_StartTime);
    // Runs after the data lock is released, so readers of the body are not held up by it. The
    // argument is true only in Run's last call, once the transfer is over.
    self->FeedWebStream(false);
    return n;
}

int iPhoneWWW::OnProgress(void* userData, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow)
{
    iPhoneWWW* self = static_cast<iPhoneWWW*>(userData);
    // The total is 0 when there is nothing to upload, so the test also prevents a division by
    // zero.
    if (uploadTotal > 0)
        self->m_Upload = static_cast<double>(static_cast<int32_t>(uploadNow)) / static_cast<int32_t>(uploadTotal);
    // A nonzero return aborts the transfer. libcurl calls this even while no data moves, so a
    // cancel also gets through on a silent connection.
    return self->m_ShouldAbort.load() ? 1 : 0;
}

int iPhoneWWW::OnConnected(void* userData, char*, char*, int, int)
{
    static_cast<iPhoneWWW*>(userData)->m_HopConnected = true;
    return CURL_PREREQFUNC_OK;
}

void iPhoneWWW::Run()
{
    CURL* curl = curl_easy_init();
    char errorText[CURL_ERROR_SIZE] = {};
    std::string url = m_Url;
    std::string user;
    std::string password;
    // Credentials in the URL answer an authentication challenge; they are not sent before one.
    // The rest of the URL, its query included, is requested as given.
    if (CURLU* parsed = curl_url())
    {
        // With u:p@host in the URL, the user becomes u, the password p, and the request goes to
        // the URL with plain host. A URL that does not parse is handed to libcurl as it came, and
        // the transfer reports the error.
        if (curl_url_set(parsed, CURLUPART_URL, m_Url.c_str(), 0) == CURLUE_OK)
        {
            char* part = nullptr;
            if (curl_url_get(parsed, CURLUPART_USER, &part, CURLU_URLDECODE) == CURLUE_OK)
            {
                // curl_url_get allocates the part it returns, so it is copied and then released
                // with curl_free.
                user = part;
                curl_free(part);
                if (curl_url_get(parsed, CURLUPART_PASSWORD, &part, CURLU_URLDECODE) == CURLUE_OK)
                {
                    password = part;
                    curl_free(part);
                }
                curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
                curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
                if (curl_url_get(parsed, CURLUPART_URL, &part, 0) == CURLUE_OK)
                {
                    url = part;
                    curl_free(part);
                }
            }
            if (curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
            {
                if (strcasecmp(part, "http") == 0)
                    ConsolePrintf("You are using download over http. Currently olvex adds NSAllowsArbitraryLoads to "
                                  "Info.plist to simplify transition, but it will be removed soon. Please consider "
                                  "updating to https.\n");
                curl_free(part);
            }
        }
        curl_url_cleanup(parsed);
    }
    m_HasCredentials = !user.empty() && !password.empty();

    curl_slist* headers = nullptr;
    for (const std::string& header : m_RequestHeaders)
        headers = curl_slist_append(headers, header.c_str());
    const std::string pem = TrustedPem();
    m_Limits = GetWebRequestLimits();
    const WebRequestLimits& limits = m_Limits;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which do not mix with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // To libcurl -1 means no limit on redirects, so negative values are raised to 0, under which
    // the first redirect already fails.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(limits.maxRedirects, 0)));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytesPerSecond));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(limits.totalSeconds, 0)));
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &OnConnected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!pem.empty())
    {
        // The blob is copied, so it does not depend on the local string. When there is no PEM the
        // option stays unset and libcurl's default authorities apply.
        curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (m_HasCredentials)
    {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        // CURLAUTH_ANY makes libcurl ask without credentials first and then pick a method the
        // server offers, which is why EndOfHeaders lets one 401 pass.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (m_IsPost)
    {
        // The explicit size lets the body contain zero bytes. libcurl does not copy POSTFIELDS, so
        // m_Body must stay unchanged until the transfer ends; setting it also makes the request a
        // POST.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_Body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_Body.data());
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Progress callbacks are off by default; without this OnProgress would not run, and a cancel
    // would wait for the next body bytes.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const double started = PlatformSecondsSinceStartup();
    const CURLcode result = curl_easy_perform(curl);
    const double took = PlatformSecondsSinceStartup() - started;
    if (result != CURLE_OK && !m_ShouldAbort.load())
    {
        std::string text;
        // libcurl gives one code for every time limit: the one whose time has run out is named.
        // Its timers expire to the millisecond and can end the transfer a little before our own
        // clock reaches the limit.
        constexpr double kTimerSlack = 0.05;
        // The total limit is tested first because it can run out at any stage, even before a
        // connection. With a limit of 300 s, 299.96 s plus the slack counts as reached, while
        // 299.9 s does not; m_HopConnected then tells the connect limit from the low-speed one.
        if (result == CURLE_OPERATION_TIMEDOUT && limits.totalSeconds > 0 && took + kTimerSlack >= limits.totalSeconds)
            text = FormatToString("Timed out: longer than %d s in all (total time limit, libcurl error %d)",
                                  limits.totalSeconds, static_cast<int>(result));
        else if (result == CURLE_OPERATION_TIMEDOUT && !m_HopConnected)
            text = FormatToString("Timed out: no connection within %d s (connect limit, libcurl error %d)",
                                  limits.connectTimeoutSeconds, static_cast<int>(result));
        else if (result == CURLE_OPERATION_TIMEDOUT)
            text = FormatToString("Timed out: below %d byte/s for %d s (low-speed limit, libcurl error %d)",
                                  limits.lowSpeedBytesPerSecond, limits.lowSpeedSeconds, static_cast<int>(result));
        else if (result == CURLE_TOO_MANY_REDIRECTS)
            text = FormatToString("Too many redirects: more than %d hops (redirect limit, libcurl error %d)",
                                  limits.maxRedirects, static_cast<int>(result));
        else
            text = FormatToString("%s (libcurl error %d)", errorText[0] != 0 ? errorText : curl_easy_strerror(result),
                                  static_cast<int>(result));
        // A text stored by a callback stands, as it names the cause: a body over the size limit
        // reaches this point as a mere write error.
        ScopedMutexLock lock(m_StateMutex);
        if (m_Error.empty())
            m_Error = text;
    }
    // libcurl reads this list during the transfer without copying it, so it can be freed only now.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Raised after the error text is stored and before the last feed, so that feed runs with
    // IsDataComplete already true.
    m_Done = true;
    FeedWebStream(true);
}

namespace
{
WWW* CreateRequest(const char* url, const uint8_t* postData, int32_t postLength, const WWWHeaders& headers, bool cached,
                   const Hash128& hash, uint32_t crc)
{
    return new iPhoneWWW(url, postData, postLength, headers, cached, hash, crc);
}
} // namespace

void InstallWebRequests()
{
    // The static runs curl_global_init once, however often this is called, and before the factory
    // is set, so no transfer thread exists while libcurl is being set up.
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialized;
    WWW::SetFactory(&CreateRequest);
}

void SetWebRequestTrustedCertificates(const std::string& pem)
{
    ScopedMutexLock lock(gSettingsMutex);
    gTrustedPem = pem;
}

void TrustWebAuthorityFromSettings()
{
    const std::optional<std::string> path = LookupSetting(kWebAuthoritySetting);
    if (!path)
        return;
    std::string pem;
    // A failed read normally leaves no certificate marker in pem, so the one test below covers
    // both failures; the result of the read only picks the wording of the message.
    const bool read = FileSystemRegistryExists() && ReadStringFromFile(&pem, *path);
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
    {
        OLVEX_ERROR("The web authority %s named by the setting %s %s; the system's authorities stay trusted",
                    path->c_str(), kWebAuthoritySetting, read ? "holds no certificate" : "cannot be read");
        return;
    }
    SetWebRequestTrustedCertificates(pem);
}

void SetWebRequestLimits(const WebRequestLimits& limits)
{
    ScopedMutexLock lock(gSettingsMutex);
    gLimits = limits;
}

WebRequestLimits GetWebRequestLimits()
{
    ScopedMutexLock lock(gSettingsMutex);
    return gLimits;
}

namespace
{
// A setting that is a whole number from 1 to max; a value that is none is reported and the
// fallback stays.
uint64_t CountSetting(const char* name, uint64_t max, uint64_t fallback, const char* unit)
{
    const std::optional<std::string> text = LookupSetting(name);
    if (!text)
        return fallback;
    uint64_t value = 0;
    // 20 characters are enough for the largest uint64_t; longer text is refused even if it is only
    // leading zeros.
    bool ok = !text->empty() && text->size() <= 20;
    for (const char c : *text)
    {
        // Checks that the next digit fits before it is added, so value cannot overflow. With max
        // 2,147,483,647 and 214,748,364 read so far, a 7 passes, since (max - 7) / 10 is
        // 214,748,364, and an 8 fails, since the quotient drops by one. Once false, ok stays
        // false.
        ok = ok && c >= '0' && c <= '9' && value <= (max - static_cast<uint64_t>(c - '0')) / 10;
        if (ok)
            value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!ok || value == 0)
    {
        OLVEX_WARNING("The setting %s is not a whole number of %s from 1 to %llu, so %llu is used: %s", name, unit,
                      static_cast<unsigned long long>(max), static_cast<unsigned long long>(fallback), text->c_str());
        return fallback;
    }
    return value;
}
} // namespace

void ApplyWebRequestLimitsFromSettings()
{
    const WebRequestLimits defaults;
    // Starts from the limits in force, so the connect time and the redirect count keep their
    // values. The other four fall back to the built-in defaults when their setting is absent or
    // refused, not to the values in force.
    WebRequestLimits limits = GetWebRequestLimits();
    limits.maxBytes = CountSetting(kWebSizeLimitSetting, UINT64_MAX, defaults.maxBytes, "bytes");
    limits.totalSeconds = static_cast<int>(
        CountSetting(kWebTimeLimitSetting, INT32_MAX, static_cast<uint64_t>(defaults.totalSeconds), "seconds"));
    limits.lowSpeedBytesPerSecond = static_cast<int>(CountSetting(
        kWebLowSpeedLimitSetting, INT32_MAX, static_cast<uint64_t>(defaults.lowSpeedBytesPerSecond), "bytes a second"));
    limits.lowSpeedSeconds = static_cast<int>(
        CountSetting(kWebLowSpeedTimeSetting, INT32_MAX, static_cast<uint64_t>(defaults.lowSpeedSeconds), "seconds"));
    SetWebRequestLimits(limits);
}
