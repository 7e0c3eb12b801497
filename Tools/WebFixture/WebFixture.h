#pragma once
// An HTTPS server on 127.0.0.1 (free port) for tests of web requests. Each fixture makes its own
// certificate authority and a server certificate for 127.0.0.1 signed by it.
//
// Threads: the server accepts on its own thread and answers each connection on a thread of its
// own, so answers run side by side as a real server's do (a slow answer holds up no other) and the
// handler may be called from several threads at once; SetHandler and SetSilent before requests
// arrive; Requests() (in arrival order) from any thread. Delays end early on Stop or when the
// client hangs up; Stop waits for every answer. Failures: Start answers false (no port, no
// certificate).

#include <cstdint>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct WebFixtureRequest
{
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

struct WebFixtureResponse
{
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent one after another; without sendLength the body ends when the connection closes.
    std::vector<std::string> pieces;
    bool sendLength = true;
    int pieceDelayMs = 0;
    // A pause before the status line (a server that accepted and is slow to answer).
    int headDelayMs = 0;
    // The pieces are sent over and over until the client hangs up (a body without end).
    bool endless = false;
};

// The server certificate a fixture shows, signed by its own authority: one a client trusting that
// authority accepts, one whose time ended, or one for another host than 127.0.0.1.
enum class WebFixtureCertificate
{
    Valid,
    Expired,
    OtherHost,
};

class WebFixture
{
public:
    typedef std::function<WebFixtureResponse(const WebFixtureRequest&)> Handler;

    WebFixture();
    ~WebFixture();
    WebFixture(const WebFixture&) = delete;
    WebFixture& operator=(const WebFixture&) = delete;

    // Listens on 127.0.0.1 at that port (0: any free one; Port() tells which).
    bool Start(int port = 0, WebFixtureCertificate certificate = WebFixtureCertificate::Valid);
    void Stop();
    void SetHandler(Handler handler);
    // A silent server takes connections and never answers them, not even the TLS handshake.
    void SetSilent(bool silent);
    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const;
    const std::string& CertificateAuthorityPem() const { return m_CaPem; }
    std::vector<WebFixtureRequest> Requests();

    // A certificate authority that signed nothing here.
    static std::string MakeUntrustedCertificateAuthorityPem();

private:
    void Serve();
    // Answers one connection and closes it (on its worker's thread).
    void Answer(int socket);
    void HandleConnection(int socket);
    // Joins the workers that are done (all of them with `all`, after the accept loop ended).
    void JoinWorkers(bool all);
    // Sleeps; false early when the fixture stops or the client hangs up.
    bool Pause(int socket, int milliseconds);

    struct Tls;
    Tls* m_Tls = nullptr;
    std::string m_CaPem;
    int m_Listen = -1;
    int m_Port = 0;
    bool m_Running = false;
    bool m_Silent = false;
    std::vector<int> m_SilentSockets;
    std::thread m_Thread;
    struct Worker
    {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::list<Worker> m_Workers; // the accept thread's alone, and Stop's once it has ended
    std::mutex m_Mutex;
    Handler m_Handler;
    std::vector<WebFixtureRequest> m_Requests;
};
