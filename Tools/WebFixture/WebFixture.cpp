/*
 * Runs a small HTTPS server on OpenSSL for tests. Start makes the certificates, binds a loopback
 * socket and launches the accept loop in Serve, which hands each connection to a worker unless the
 * server is silent. The worker does the handshake, reads one request, records it, asks the handler
 * and writes the answer in pieces. The accept loop and the workers take m_Mutex to read the flags
 * and the handler and to record requests. Stop clears the running flag, which also cuts pauses
 * short, and joins the accept thread before the workers.
 */
#include "Tools/WebFixture/WebFixture.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cctype>

namespace
{
// The caller owns the key and frees it with EVP_PKEY_free; null means that none could be made.
EVP_PKEY* NewKey()
{
    return EVP_EC_gen("P-256");
}

// Builds an extension from its text form. When OpenSSL cannot build it, the certificate goes
// without.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context gives the extension code its subject certificate; the "hash" key identifier is
    // computed from that certificate's public key, so the key must be set first.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value))
    {
        // X509_add_ext stores a copy (-1 appends it), so this one is still ours to free.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
}

// A server certificate names `host` (an IP address or a DNS name); valid from an hour ago for a day,
// or, `expired`, for a day that ended an hour ago.
X509* NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority,
                     const char* host = "IP:127.0.0.1", bool expired = false)
{
    // Counter plus current time: certificates made within the same second still get different
    // serials.
    static long serial = 1;
    X509* certificate = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++ + static_cast<long>(time(nullptr)));
    // Offsets are seconds from now. Expired runs from 25 hours ago to 1 hour ago; otherwise the
    // start lies an hour back, which tolerates a slightly different clock, and the end 24 hours
    // ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), expired ? -90000 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), expired ? -3600 : 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Without an issuer the certificate names itself, so its subject must be filled in by now.
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : certificate;
    if (authority)
    {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    else
    {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients check the host against this extension, so the address needs the "IP:" form and a
        // name the "DNS:" form.
        AddExtension(certificate, signer, NID_subject_alt_name, host);
        AddExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
    }
    AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    // Signed last, because the signature covers every field and extension set above.
    X509_sign(certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

std::string ToPem(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO and are copied before it is freed.
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string Lower(std::string text)
{
    // Takes unsigned char because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Tested before each read of up to 4096 bytes, so a buffer of exactly 65536 bytes may still grow
// to 69632.
constexpr size_t kMaxHeadBytes = 64 * 1024;

// Decimal digits only, at most 1 GiB.
bool ParseLength(const std::string& text, size_t& length)
{
    // Ten digits are enough for 1 GiB (1073741824) and keep the sum below far from overflowing a
    // 64-bit size_t. 1073741825 passes here and is refused at the end.
    if (text.empty() || text.size() > 10)
        return false;
    length = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    return length <= (size_t{1} << 30);
}

// Repeats until all bytes are taken; false means the connection is of no more use. Empty data
// succeeds without a call to SSL_write.
bool WriteAll(SSL* ssl, const std::string& data)
{
    size_t at = 0;
    while (at < data.size())
    {
        const int n = SSL_write(ssl, data.data() + at, static_cast<int>(data.size() - at));
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

struct WebFixture::Tls
{
    SSL_CTX* context = nullptr;
};

WebFixture::WebFixture() = default;

WebFixture::~WebFixture()
{
    // Workers create their sessions from the context, so they must have ended before it is freed.
    Stop();
    if (m_Tls != nullptr)
    {
        SSL_CTX_free(m_Tls->context);
        delete m_Tls;
    }
}

std::string WebFixture::MakeUntrustedCertificateAuthorityPem()
{
    EVP_PKEY* key = NewKey();
    X509* authority = NewCertificate(key, "Untrusted Test CA", nullptr, nullptr, true);
    std::string pem = ToPem(authority);
    X509_free(authority);
    EVP_PKEY_free(key);
    return pem;
}

bool WebFixture::Start(int port, WebFixtureCertificate kind)
{
    EVP_PKEY* caKey = NewKey();
    EVP_PKEY* serverKey = NewKey();
    if (caKey == nullptr || serverKey == nullptr)
        return false;
    // Each fixture's authority has a name of its own: a client trusting several fixtures' authorities
    // picks a certificate's issuer by name, and one of the same name but another key fails its
    // signature check instead of answering.
    static std::atomic<int> authorities{0};
    const std::string authorityName = "Olvex Test CA " + std::to_string(getpid()) + "-" + std::to_string(++authorities);
    X509* authority = NewCertificate(caKey, authorityName.c_str(), nullptr, nullptr, true);
    const bool otherHost = kind == WebFixtureCertificate::OtherHost;
    X509* server = NewCertificate(serverKey, otherHost ? "elsewhere.invalid" : "127.0.0.1", authority, caKey, false,
                                  otherHost ? "DNS:elsewhere.invalid" : "IP:127.0.0.1",
                                  kind == WebFixtureCertificate::Expired);
    m_CaPem = ToPem(authority);
    m_Tls = new Tls;
    m_Tls->context = SSL_CTX_new(TLS_server_method());
    // The context takes its own references, so certificates and keys are freed below whether or
    // not this worked.
    const bool ok = SSL_CTX_use_certificate(m_Tls->context, server) == 1 &&
                    SSL_CTX_use_PrivateKey(m_Tls->context, serverKey) == 1;
    X509_free(server);
    X509_free(authority);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    if (!ok)
        return false;

    // A client that hangs up early must not end the test process.
    signal(SIGPIPE, SIG_IGN);
    m_Listen = socket(AF_INET, SOCK_STREAM, 0);
    // Lets a fixed port be bound again while old connections on it linger in TIME_WAIT.
    const int reuse = 1;
    if (m_Listen >= 0)
        setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof(address);
    if (m_Listen < 0 || bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_Listen, 16) != 0 || getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    // getsockname has overwritten the address, so this is the real port even when 0 was asked for.
    m_Port = ntohs(address.sin_port);
    // Set before the thread starts, since Serve returns as soon as it finds it false.
    m_Running = true;
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void WebFixture::Stop()
{
    // Makes Stop harmless before Start or when repeated; the destructor relies on that.
    if (!m_Running)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Running = false;
    }
    // Only shut down here: closing would free the descriptor number for reuse while the accept
    // thread may still poll it.
    shutdown(m_Listen, SHUT_RDWR);
    m_Thread.join();
    JoinWorkers(true);
    close(m_Listen);
    m_Listen = -1;
    // These were held open unanswered. The accept thread fills the list without a lock, so it is
    // touched only after the join.
    for (int socket : m_SilentSockets)
        close(socket);
    m_SilentSockets.clear();
}

void WebFixture::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handler = std::move(handler);
}

void WebFixture::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Silent = silent;
}

// Waits in slices of at most 50 ms, so a Stop is noticed about that soon. With 0 milliseconds it
// only tests whether the fixture still runs.
bool WebFixture::Pause(int socket, int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Running)
                return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return true;
        // A client that gave up ends its answer at once.
        pollfd poller{socket, POLLRDHUP, 0};
        if (poll(&poller, 1, static_cast<int>(std::min<long long>(left, 50))) > 0 &&
            (poller.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return false;
    }
}

std::string WebFixture::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::vector<WebFixtureRequest> WebFixture::Requests()
{
    // Answers a copy, so a test can walk it while workers add more.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

void WebFixture::Serve()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Running)
                return;
        }
        pollfd poller{m_Listen, POLLIN, 0};
        // The timeout brings the loop back to the running flag even when nobody connects.
        if (poll(&poller, 1, 50) <= 0)
            continue;
        const int connection = accept(m_Listen, nullptr, nullptr);
        if (connection < 0)
            continue;
        bool silent;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            silent = m_Silent;
        }
        if (silent)
        {
            m_SilentSockets.push_back(connection);
            continue;
        }
        // Finished threads are collected at each new connection, so they do not pile up until
        // Stop.
        JoinWorkers(false);
        // A list keeps its elements in place, so the reference the thread captures stays valid
        // while other workers are added and erased.
        Worker& worker = m_Workers.emplace_back();
        worker.thread = std::thread([this, connection, &worker] {
            Answer(connection);
            // Set as the thread's last step, so joining a done worker hardly waits.
            worker.done = true;
        });
    }
}

void WebFixture::Answer(int socket)
{
    HandleConnection(socket);
    // SSL_set_fd leaves the descriptor to its caller, so SSL_free does not close it; closing here
    // covers every return of HandleConnection.
    close(socket);
}

void WebFixture::JoinWorkers(bool all)
{
    for (auto it = m_Workers.begin(); it != m_Workers.end();)
    {
        if (!all && !it->done)
        {
            ++it;
            continue;
        }
        it->thread.join();
        it = m_Workers.erase(it);
    }
}

void WebFixture::HandleConnection(int socket)
{
    SSL* ssl = SSL_new(m_Tls->context);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) != 1)
    {
        SSL_free(ssl);
        return;
    }
    std::string buffer;
    for (;;)
    {
        size_t headerEnd;
        // Searches the whole buffer after each read, because the blank line may arrive split over
        // two reads.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
        {
            // A head that never ends is not read into memory without bound.
            if (buffer.size() > kMaxHeadBytes)
            {
                SSL_free(ssl);
                return;
            }
            char chunk[4096];
            const int n = SSL_read(ssl, chunk, sizeof(chunk));
            if (n <= 0)
            {
                SSL_free(ssl);
                return;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
        WebFixtureRequest request;
        const std::string head = buffer.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 6 - 3 - 1 = 2
        // characters from 4 on: "/a".
        const size_t space1 = requestLine.find(' ');
        const size_t space2 = requestLine.find(' ', space1 + 1);
        request.method = requestLine.substr(0, space1);
        request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        while (lineEnd != std::string::npos && lineEnd < head.size())
        {
            const size_t next = head.find("\r\n", lineEnd + 2);
            // The head was cut before the blank line, so its last header has no line break after
            // it: next is npos, the line is the rest, and the loop ends.
            const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                // Only leading spaces are dropped. A repeated header replaces the earlier value.
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers[Lower(line.substr(0, colon))] = value;
            }
            lineEnd = next;
        }
        // Skips the blank line too; what stays is the part of the body that came along with the
        // head.
        buffer.erase(0, headerEnd + 4);
        // A length that is no number ends the connection rather than the server.
        size_t bodyLength = 0;
        if (request.headers.count("content-length") && !ParseLength(request.headers["content-length"], bodyLength))
            break;
        while (buffer.size() < bodyLength)
        {
            char chunk[4096];
            const int n = SSL_read(ssl, chunk, sizeof(chunk));
            if (n <= 0)
                break;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        // A client that stops early leaves a shorter body, and the request is still recorded and
        // answered.
        request.body = buffer.substr(0, std::min(bodyLength, buffer.size()));
        buffer.erase(0, request.body.size());

        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Recorded before the handler runs, so a test sees the request while its answer is
            // still delayed. The handler is copied and called outside the lock: a slow one blocks
            // nobody, and it may itself call Requests().
            m_Requests.push_back(request);
            handler = m_Handler;
        }
        WebFixtureResponse response = handler ? handler(request) : WebFixtureResponse{404, "Not Found", {}, {}, true, 0, 0};
        size_t total = 0;
        for (const std::string& piece : response.pieces)
            total += piece.size();
        std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& header : response.headers)
            text += header.first + ": " + header.second + "\r\n";
        // One request per connection: every answer ends with its connection.
        if (response.sendLength)
            text += "Content-Length: " + std::to_string(total) + "\r\n";
        text += "Connection: close\r\n";
        text += "\r\n";
        // From here on ok carries the first failed pause or write forward, and nothing more is
        // sent after it.
        bool ok = response.headDelayMs <= 0 || Pause(socket, response.headDelayMs);
        ok = ok && WriteAll(ssl, text);
        // Runs once unless the answer is endless. Pause with 0 lets Stop end the repetition, a
        // hang-up shows as a failed write, and an empty list is excluded because it would spin
        // without sending.
        do
        {
            for (const std::string& piece : response.pieces)
            {
                if (!ok)
                    break;
                if (response.pieceDelayMs > 0)
                    ok = Pause(socket, response.pieceDelayMs);
                ok = ok && WriteAll(ssl, piece);
            }
        } while (ok && response.endless && !response.pieces.empty() && Pause(socket, 0));
        break;
    }
    // Sends the TLS closing notice, by which a client can tell a finished body from a cut
    // connection. A refused length also ends here, without an answer.
    SSL_shutdown(ssl);
    SSL_free(ssl);
}
