#include "Game/Net/NetTcpClient.h"

#include <cstring>
#include <mutex>
#include <string>

#include "Game/Net/HostBridges.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(NetReadState, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(NetTcpClient, "", "Assembly - Game.dll");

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
constexpr const char* kWriteErrorText = "write error";

rt::Ref<rt::String> Utf8(const std::string& text) { return rt::NewStringUtf8(text); }

std::string MessageOf(rt::ManagedThrow& error)
{
    rt::Ref<rt::String> message = error.get()->get_Message();
    return message ? rt::StringToUtf8(message.get()) : std::string();
}

rt::Ref<sys::ManualResetEvent> gConnectDone;
std::once_flag gConnectDoneOnce;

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
    if (disposed_)
    {
        // An attempt that was given up: its outcome must not reach the current connection.
        try
        {
            EndConnect(result);
        }
        catch (rt::ManagedThrow&)
        {
        }
        return;
    }
    try
    {
        EndConnect(result);
        if (get_Connected())
        {
            ConnectSucceeded = true;
            ReportState(kStateConnected);
            Stream = GetStream();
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
        ConnectSucceeded = false;
        ReportError(kConnectErrorText, error, kStateConnectFailed);
    }
    ConnectDone()->Set();
}

void NetTcpClient::BeginReceive(rt::Ref<NetTcpClient> client)
{
    rt::Ref<NetReadState> state = rt::New<NetReadState>(client);
    if (!client->Stream || !client->Stream->get_CanRead())
        return;
    try
    {
        StartRead(state);
    }
    catch (rt::ManagedThrow& error)
    {
        if (!error.as<sys::SocketException>())
            throw;
        ReportError(kReadErrorText, error, kStateReadError);
    }
}

void NetTcpClient::StartRead(rt::Ref<NetReadState> state)
{
    state->Client->Stream->BeginRead(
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
    if (!client || client->disposed_ || !client->get_Connected())
    {
        try
        {
            if (Stream)
                Stream->EndRead(result);
        }
        catch (rt::ManagedThrow&)
        {
        }
        return;
    }
    try
    {
        const int32_t n = client->Stream->EndRead(result);
        if (n < 1)
            return;  // the peer closed
        Engine().Log(kReceivedLog + std::to_string(n));
        rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(n);
        std::memcpy(bytes->Items(), state->Buffer->Items(), size_t(n));
        ReportReceived(bytes, n);
        StartRead(state);
    }
    catch (rt::ManagedThrow& error)
    {
        // Any other error (the receive buffer's size check) ends the loop without a report.
        if (error.as<sys::SocketException>())
            ReportError(kReadErrorText, error, kStateReadError);
    }
}

void NetTcpClient::Send(rt::Ref<ByteArray> frame)
{
    Engine().Log(kSendLog + std::to_string(frame->Length()));
    try
    {
        Stream->BeginWrite(frame, 0, frame->Length(),
                           rt::MakeDelegate<void(rt::Ref<sys::AsyncResult>)>([](rt::Ref<sys::AsyncResult> result) {
                               NetTcpClient* self = static_cast<NetTcpClient*>(
                                   static_cast<sys::NetworkStream*>(result->owner_.get())->client_.get());
                               self->OnSent(result);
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
        Stream->EndWrite(result);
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
    if (rt::Ref<NetStateHandler> callback = StateCallback)
        callback->Invoke(code);
}

void NetTcpClient::ReportReceived(rt::Ref<ByteArray> bytes, int32_t count)
{
    if (rt::Ref<NetReceiveHandler> callback = ReceiveCallback)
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
