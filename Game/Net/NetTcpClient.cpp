#include "Game/Net/NetTcpClient.h"

#include <cstring>
#include <mutex>
#include <string>

#include "Game/Net/HostBridges.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(NetReadState, "", rt::kGameImageName);
OLX_DEFINE_CLASS(NetTcpClient, "", rt::kGameImageName);

namespace {

// Configuration texts.
constexpr const char* kConnectLog = "connect ";
constexpr const char* kPortLog = " port ";
constexpr const char* kReceivedLog = "received ";
constexpr const char* kSendLog = "send ";
constexpr const char* kConnectedText = "connected";
constexpr const char* kNoConnectionText = "connect completed without a connection";
constexpr const char* kConnectStartText = "connect could not start";
constexpr const char* kConnectErrorText = "connect error";
constexpr const char* kReadErrorText = "read error";
constexpr const char* kPeerClosedText = "the server closed the connection";
constexpr const char* kRefusedText = "received bytes refused";
constexpr const char* kWriteErrorText = "write error";

rt::Ref<rt::String> Utf8(const std::string& text) { return rt::NewStringUtf8(text); }

std::string MessageOf(rt::ManagedThrow& error)
{
    rt::Ref<rt::String> message = error.get()->get_Message();
    return message ? rt::StringToUtf8(message.get()) : std::string();
}

rt::Ref<sys::ManualResetEvent> gConnectDone;
std::once_flag gConnectDoneOnce;

// Guards every client's Stream and the closing that drops it: Close runs on the main thread
// while the connect completion takes the stream on a worker. Never held while a report runs.
std::mutex gStreamLock;

// Held by a report from its closed check to the callback's end, and by Close: a completion that
// found the client open cannot deliver after Close returned (and be taken for news of the next
// connection). Recursive, so a callback may close a client itself.
std::recursive_mutex gReportLock;

// The network stream an operation ran on: completions use it instead of the client's field.
sys::NetworkStream* StreamOf(const rt::Ref<sys::AsyncResult>& result)
{
    return static_cast<sys::NetworkStream*>(result->owner_.get());
}

}  // namespace

void NetReadState::ctor(rt::Ref<NetTcpClient> client)
{
    Buffer = rt::NewArray<uint8_t>(kBufferSize);
    Client = client;
}

rt::Ref<sys::ManualResetEvent> NetTcpClient::ConnectDone()
{
    std::call_once(gConnectDoneOnce, [] { gConnectDone = rt::New<sys::ManualResetEvent>(false); });
    return gConnectDone;
}

void NetTcpClient::Connect(rt::Ref<rt::String> host, int32_t port)
{
    Engine().Log(kConnectLog + rt::StringToUtf8(host.get()) + kPortLog + std::to_string(port));
    Host = host;
    Port = port;
    try
    {
        set_SendTimeout(10);
        set_SendBufferSize(5120);
        set_ReceiveBufferSize(2048);
        set_NoDelay(true);
        rt::Ref<sys::ManualResetEvent> done = ConnectDone();
        done->Reset();
        BeginConnect(Host, Port,
                     rt::MakeDelegate<void(rt::Ref<sys::AsyncResult>)>([](rt::Ref<sys::AsyncResult> result) {
                         static_cast<NetTcpClient*>(result->asyncState_.get())->OnConnect(result);
                     }),
                     this);
        if (!done->WaitOne(kConnectWaitMs))
            return;  // the completion reports when the platform finishes or gives up
        if (ConnectSucceeded)
            return;
        ReportMessage(Utf8(kNoConnectionText));
        ReportState(kStateNoConnection);
    }
    catch (rt::ManagedThrow&)
    {
        ReportMessage(Utf8(kConnectStartText));
        ReportState(kStateConnectNotStarted);
        throw;
    }
}

void NetTcpClient::OnConnect(rt::Ref<sys::AsyncResult> result)
{
    try
    {
        EndConnect(result);
        const bool connected = get_Connected();
        rt::Ref<sys::NetworkStream> stream = connected ? GetStream() : nullptr;  // allocates: not under the lock
        {
            // Set together with the closed check, so a Close on the main thread either comes
            // first (and this attempt was given up) or finds the stream to close.
            std::lock_guard<std::mutex> guard(gStreamLock);
            if (disposed_)
                return;  // an attempt that was given up: its outcome must not reach the current connection
            if (connected)
                Stream = stream;
        }
        if (connected)
        {
            ConnectSucceeded = true;
            ReportState(kStateConnected);
            BeginReceive(this);
            ReportMessage(Utf8(kConnectedText));
        }
        else
        {
            ConnectSucceeded = false;
            ReportState(kStateConnectFailed);
            ReportMessage(Utf8(kNoConnectionText));
        }
    }
    catch (rt::ManagedThrow& error)
    {
        if (disposed_)
            return;
        ConnectSucceeded = false;
        ReportError(kConnectErrorText, error, kStateConnectFailed);
    }
    ConnectDone()->Set();
}

rt::Ref<sys::NetworkStream> NetTcpClient::CurrentStream()
{
    std::lock_guard<std::mutex> guard(gStreamLock);
    return Stream;
}

void NetTcpClient::BeginReceive(rt::Ref<NetTcpClient> client)
{
    rt::Ref<NetReadState> state = rt::New<NetReadState>(client);
    rt::Ref<sys::NetworkStream> stream = client->CurrentStream();
    if (!stream || !stream->get_CanRead())
        return;
    try
    {
        StartRead(stream, state);
    }
    catch (rt::ManagedThrow& error)
    {
        if (!error.as<sys::SocketException>())
            throw;
        client->ReportError(kReadErrorText, error, kStateReadError);
    }
}

void NetTcpClient::StartRead(rt::Ref<sys::NetworkStream> stream, rt::Ref<NetReadState> state)
{
    stream->BeginRead(
        state->Buffer, 0, NetReadState::kBufferSize,
        rt::MakeDelegate<void(rt::Ref<sys::AsyncResult>)>([](rt::Ref<sys::AsyncResult> result) {
            static_cast<NetReadState*>(result->asyncState_.get())->Client->OnReceive(result);
        }),
        state);
}

void NetTcpClient::OnReceive(rt::Ref<sys::AsyncResult> result)
{
    rt::Ref<NetReadState> state = static_cast<NetReadState*>(result->asyncState_.get());
    rt::Ref<NetTcpClient> client = state->Client;
    rt::Ref<sys::NetworkStream> stream = StreamOf(result);
    // Closed on this side: the end of its reads is no news to anyone. (A read that ends the
    // stream also clears the platform's connected flag, so that flag cannot tell the two apart.)
    if (!client || client->disposed_)
    {
        try
        {
            stream->EndRead(result);
        }
        catch (rt::ManagedThrow&)
        {
        }
        return;
    }
    try
    {
        const int32_t n = stream->EndRead(result);
        if (n < 1)
        {
            client->ReportMessage(Utf8(kPeerClosedText));
            client->ReportState(kStateReadError);
            return;
        }
        Engine().Log(kReceivedLog + std::to_string(n));
        rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(n);
        std::memcpy(bytes->Items(), state->Buffer->Items(), size_t(n));
        client->ReportReceived(bytes, n);
        StartRead(stream, state);
    }
    catch (rt::ManagedThrow& error)
    {
        if (client->disposed_)
            return;  // the close on this side ended the read
        // A socket error, or the receiver refusing what came (a frame head out of range): the
        // stream cannot go on either way.
        client->ReportError(error.as<sys::SocketException>() ? kReadErrorText : kRefusedText, error, kStateReadError);
    }
}

void NetTcpClient::Send(rt::Ref<ByteArray> frame)
{
    LogLineOncePerRun(kSendLog + std::to_string(frame->Length()));
    rt::Ref<sys::NetworkStream> stream = CurrentStream();
    try
    {
        stream->BeginWrite(frame, 0, frame->Length(),
                           rt::MakeDelegate<void(rt::Ref<sys::AsyncResult>)>([](rt::Ref<sys::AsyncResult> result) {
                               static_cast<NetTcpClient*>(StreamOf(result)->client_.get())->OnSent(result);
                           }),
                           nullptr);
    }
    catch (rt::ManagedThrow& error)
    {
        if (!error.as<sys::SocketException>())
            throw;
        ReportError(kWriteErrorText, error, kStateWriteError);
    }
}

void NetTcpClient::OnSent(rt::Ref<sys::AsyncResult> result)
{
    try
    {
        StreamOf(result)->EndWrite(result);
        ReportSent();
    }
    catch (rt::ManagedThrow& error)
    {
        if (!disposed_)
            ReportError(kWriteErrorText, error, kStateWriteError);
    }
}

void NetTcpClient::Close()
{
    std::lock_guard<std::recursive_mutex> reporting(gReportLock);
    std::lock_guard<std::mutex> guard(gStreamLock);
    if (Stream)
    {
        Stream->Close();
        Stream = nullptr;
    }
    sys::TcpClient::Close();
}

void NetTcpClient::ReportMessage(rt::Ref<rt::String> text)
{
    if (rt::Ref<NetMessageHandler> callback = MessageCallback)
        callback->Invoke(text);
}

void NetTcpClient::ReportState(int32_t code)
{
    std::lock_guard<std::recursive_mutex> reporting(gReportLock);
    if (disposed_)
        return;
    rt::Ref<NetStateHandler> callback = OwnState ? OwnState : rt::Ref<NetStateHandler>(StateCallback);
    if (callback)
        callback->Invoke(code);
}

void NetTcpClient::ReportReceived(rt::Ref<ByteArray> bytes, int32_t count)
{
    std::lock_guard<std::recursive_mutex> reporting(gReportLock);
    if (disposed_)
        return;
    rt::Ref<NetReceiveHandler> callback = OwnReceive ? OwnReceive : rt::Ref<NetReceiveHandler>(ReceiveCallback);
    if (callback)
        callback->Invoke(bytes, count);
}

void NetTcpClient::ReportSent()
{
    if (rt::Ref<NetSentHandler> callback = SentCallback)
        callback->Invoke();
}

void NetTcpClient::ReportError(const char* text, rt::ManagedThrow& error, int32_t code)
{
    std::string line = std::string("[") + text + "] " + MessageOf(error);
    if (sys::SocketException* socket = error.as<sys::SocketException>())
        line += " socket error " + std::to_string(socket->get_SocketErrorCode()) + " native " +
                std::to_string(socket->get_NativeErrorCode()) + " code " + std::to_string(socket->get_ErrorCode());
    ReportMessage(Utf8(line));
    ReportState(code);
}
