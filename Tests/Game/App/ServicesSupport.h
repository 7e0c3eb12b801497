#pragma once
// The game's services against both loopback peers: the scripted game server (with the linked
// account and a password account added to its world) and its web side over HTTPS that the
// client trusts, with the network manager, game data and flow controller on one game object and
// the services under test on another, stepped frame by frame.
#include "Tests/Game/App/FlowSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Game/Net/WebRequestRunner.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/WebSide.h"

namespace services_test {

using namespace flow_test;

inline std::string Md5Text(const std::string& text)
{
    return rt::StringToUtf8(GameUtil::Md5Hex(S(text.c_str())).get());
}

inline gs::ScriptConfig World()
{
    gs::ScriptConfig config = gs::DefaultScriptConfig();
    gs::ScriptUser linked = config.users[0];
    linked.account = gs::web::kLinkedAccount;
    linked.digest = gs::web::kLinkedCredential;
    linked.userId = 1001;
    config.users.push_back(linked);
    gs::ScriptUser typed = config.users[0];
    typed.account = "a";
    typed.digest = Md5Text("123456");
    typed.userId = 1002;
    config.users.push_back(typed);
    return config;
}

inline gs::ServerOptions WorldOptions(const gs::ScriptConfig& world = World())
{
    gs::ServerOptions options = gs::OptionsFor(world);
    options.probePeriodMs = 0;
    return options;
}

// A listener on 127.0.0.1 that accepts and answers nothing, made the game server
// (ServerConfig::GamePort); its socket, which the test closes, or -1 when it could not listen.
inline int SilentGameServer()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(listener);
        return -1;
    }
    ServerConfig::GamePort = ntohs(address.sin_port);
    return listener;
}

// The account text (32 bytes at 4) and digest text (33 at 36) of an account logon.
inline std::string TextAt(const gs::Bytes& payload, size_t at, size_t size)
{
    std::string text;
    for (size_t i = at; i < at + size && i < payload.size() && payload[i] != 0; ++i)
        text += char(payload[i]);
    return text;
}

// The toolkit's widgets as the services see them: label texts, sprite names and click handlers
// kept per scene object (the test's objects stay alive, so their addresses name them).
struct FakeWidgets : WidgetBridge
{
    std::map<OlvexEngine::GameObject*, std::string> labels;
    std::map<OlvexEngine::GameObject*, std::string> sprites;
    std::map<OlvexEngine::GameObject*, rt::Handle<ClickHandler>> clicks;
    void SetClickHandler(OlvexEngine::GameObject* target, ClickHandler* handler) override { clicks[target] = handler; }
    void SetLabelText(OlvexEngine::GameObject* target, const std::string& text) override
    {
        if (target)
            labels[target] = text;
    }
    std::string GetLabelText(OlvexEngine::GameObject* target) override { return labels[target]; }
    void SetSpriteName(OlvexEngine::GameObject* target, const std::string& name) override { sprites[target] = name; }
    std::map<OlvexEngine::GameObject*, rt::Handle<OlvexEngine::Texture2D>> textures;
    void SetWidgetTexture(OlvexEngine::GameObject* target, OlvexEngine::Texture2D* texture) override
    {
        textures[target] = texture;
    }
    // A tap on the object: its click handler, as the toolkit's input hook runs it.
    void Tap(OlvexEngine::GameObject* target)
    {
        ASSERT_TRUE(clicks.count(target)) << "no click handler";
        clicks[target].get()->Invoke(rt::Ref<OlvexEngine::GameObject>(target));
    }
};

class Services : public Flow
{
protected:
    Services() : Services(World()) {}
    // Over another world (its rooms, users), for the tests that need one.
    explicit Services(const gs::ScriptConfig& config) : Flow(WorldOptions(config)), world(server, config) {}

    gs::GameScript world;
    gs::LoopbackWebSide web;
    FakeWidgets widgets;
    std::vector<rt::Handle<OlvexEngine::GameObject>> sceneObjects;
    // The services object's components (their handles keep them for the checks).
    std::vector<rt::Handle<rt::Object>> components;

    void SetUp() override
    {
        Flow::SetUp();
        RegisterApplicationInternalCalls();
        RegisterWebRequestInternalCalls();
        InstallWebRequests();
        world.Install();
        InstallWidgets(&widgets);
        std::string error;
        ASSERT_TRUE(web.Start(0, &error)) << error;
        SetWebRequestTrustedCertificates(web.AuthorityPem());
        ServerConfig::WebBase = S(("https://127.0.0.1:" + std::to_string(web.Port())).c_str());
        WebRequestRunner::Instance = nullptr;
    }
    void TearDown() override
    {
        for (auto& go : sceneObjects)
            if (go.get())
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()));
        InstallWidgets(nullptr);
        web.Stop();
        SetWebRequestTrustedCertificates(std::string());
        ServerConfig::WebBase = nullptr;
        WebRequestRunner::Instance = nullptr;
        Flow::TearDown();
    }
    // The services object with these components, woken and started.
    void CreateServices(std::initializer_list<ScriptClass> classes)
    {
        for (rt::Object* instance : engine.CreateWith("Services", classes))
            components.emplace_back(instance);
        engine.Frame();
    }
    // The services object's component of that class (null when none).
    template <class T>
    rt::Ref<T> Component()
    {
        for (const rt::Handle<rt::Object>& c : components)
            if (T* found = rt::As<T>(c.get()))
                return found;
        return nullptr;
    }
    // A plain scene object (destroyed after the test).
    OlvexEngine::GameObject* SceneObject(const char* name)
    {
        rt::Ref<OlvexEngine::GameObject> go = rt::New<OlvexEngine::GameObject>(S(name));
        sceneObjects.emplace_back(go);
        return go.get();
    }
    // Logs "player" on at the plaza and waits for the server lists.
    void LogOn()
    {
        static int notices;
        notices = 0;
        NetEvents::AddServerNotice(rt::MakeDelegate<void(int32_t, rt::Ref<rt::String>)>(
            [](int32_t code, rt::Ref<rt::String>) { notices += code == 110; }));
        ConnectTo(server.PlazaPort());
        NetProtocol::SendAccountLogon(S("player"), GameUtil::Md5Hex(S("any")));
        ASSERT_TRUE(Frames([&] { return notices == 1 && data->ServersByKind->get_Count() == 4; }));
    }
    // Frames (with a short real pause each) until `done` holds or about 10 s passed.
    template <class F>
    bool Frames(F done, int ms = 10000)
    {
        for (int waited = 0; !done(); waited += 5)
        {
            if (waited > ms)
                return false;
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The account logons the plaza received, on any connection.
    std::vector<gs::ReceivedFrame> Logons()
    {
        std::vector<gs::ReceivedFrame> out;
        for (const gs::ReceivedFrame& f : server.Frames())
            if (f.main == 101 && f.sub == 101)
                out.push_back(f);
        return out;
    }
    // No engine log line holds any of these texts.
    void ExpectLogsFreeOf(const std::vector<std::string>& secrets)
    {
        std::lock_guard<std::mutex> g(bridges.engine.lock);
        for (const std::string& line : bridges.engine.logs)
            for (const std::string& secret : secrets)
                EXPECT_EQ(line.find(secret), std::string::npos) << "log line \"" << line << "\" holds " << secret;
    }
};

}  // namespace services_test
