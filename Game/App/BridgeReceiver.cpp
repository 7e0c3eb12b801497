#include "Game/App/BridgeReceiver.h"

#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(BridgeReceiver, "", rt::kGameImageName)
{
    // The engine and the shell call these by name.
    c.method("Awake", &BridgeReceiver::Awake);
    c.method("OnDestroy", &BridgeReceiver::OnDestroy);
    c.method("Callback", &BridgeReceiver::Callback);
    c.method("WechatCallback", &BridgeReceiver::WechatCallback);
    c.method("PhotoCallBack", &BridgeReceiver::PhotoCallBack);
    c.method("OnLinkedLoginResult", &BridgeReceiver::OnLinkedLoginResult);
}

namespace {

// "k=v" → v; a part without '=' has no value.
bool ValueOf(const std::string& part, std::string& value)
{
    const size_t eq = part.find('=');
    if (eq == std::string::npos)
        return false;
    const size_t end = part.find('=', eq + 1);
    value = part.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
    return true;
}

bool IsCredential(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

void ShowBox(const std::string& text)
{
    Screens().ShowMessageBox("", text, true, BridgeReceiver::kButtonCaption, {});
}

}  // namespace

void BridgeReceiver::Awake()
{
    // One receiver for the whole run: one that wakes later (its scene loaded again) goes.
    if (Instance && Instance.get() != this)
    {
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(get_gameObject()));
        return;
    }
    Instance = this;
    get_gameObject()->set_name(rt::NewStringUtf8(kObjectName));
    OlvexEngine::Object::DontDestroyOnLoad(rt::Ref<OlvexEngine::Object>(get_gameObject()));
}

void BridgeReceiver::OnDestroy()
{
    if (LinkedLoginListener)
        NetEvents::RemoveWebResult(LinkedLoginListener.get());
    LinkedLoginListener = nullptr;
}

void BridgeReceiver::Callback(rt::Ref<rt::String> query)
{
    Engine().Log("launch link received");
    // "account|password": the first two parts at the separator; a text without it is no link.
    const std::string q = rt::StringToUtf8(query);
    const size_t bar = q.find(kSeparator);
    if (bar == std::string::npos)
    {
        Engine().Log("launch link ignored: not an account and a password");
        return;
    }
    const std::string account = q.substr(0, bar);
    const std::string password = q.substr(bar + 1, q.find(kSeparator, bar + 1) - bar - 1);
    UrlAccountText = rt::NewStringUtf8(account);
    GameGlobals::UrlAccount = UrlAccountText;
    if (account.empty() || password.empty() || account == kPlaceholder || password == kPlaceholder)
        return;
    Engine().Log("launch link account " + account);

    // Nothing from a link is kept: the digest lives in the box's button only.
    rt::Handle<rt::String> handleAccount(UrlAccountText);
    rt::Handle<rt::String> digest(GameUtil::Md5Hex(rt::NewStringUtf8(password)));
    if (!Screens().ControllerExists(SceneController::LobbyHome))
    {
        Screens().ShowConfirmBox("", kLogOnQuestion + account,
                                 [handleAccount, digest] { LogOn(handleAccount.get(), digest.get()); }, {});
        return;
    }
    rt::Ref<GameData> data = GameData::get_Instance();
    if (data && data->SelfUser && rt::StringToUtf8(data->SelfUser->Account) == account)
        return;
    rt::Handle<BridgeReceiver> self(this);
    Screens().ShowConfirmBox("", kSwitchQuestion, [self, handleAccount, digest] {
        // The login scene logs on with these once it starts.
        GameGlobals::UrlAccount = handleAccount.get();
        GameGlobals::UrlPasswordDigest = digest.get();
        if (self.get())
            self.get()->SwitchAccount(nullptr);
    }, {});
}

void BridgeReceiver::LogOn(rt::Ref<rt::String> account, rt::Ref<rt::String> passwordDigest)
{
    rt::Ref<NetManager> manager = NetManager::get_Instance();
    if (!manager)
        return;
    manager->ConnectDefault();
    NetProtocol::SendAccountLogon(account, passwordDigest);
}

void BridgeReceiver::SwitchAccount(rt::Ref<rt::Object>)
{
    GameGlobals::SwitchingAccount = true;
    if (rt::Ref<NetManager> manager = NetManager::get_Instance())
        manager->Disconnect();
    for (const char* name : ContentNames::kLoginPersistentObjects)
        Screens().DestroyNamedObject(name);
    Engine().LoadLevel(kLoginScene);
}

rt::Ref<WebParameters> BridgeReceiver::ParseQuery(rt::Ref<rt::String> text)
{
    const std::string t = rt::StringToUtf8(text);
    if (t.find(kQueryMarker) == std::string::npos)
        return nullptr;
    rt::Ref<WebParameters> map = rt::New<WebParameters>();
    size_t at = 0;
    while (at <= t.size())
    {
        size_t end = t.find('&', at);
        if (end == std::string::npos)
            end = t.size();
        const std::string item = t.substr(at, end - at);
        std::string value;
        if (ValueOf(item, value))
            map->set_Item(rt::NewStringUtf8(item.substr(0, item.find('='))), rt::NewStringUtf8(value));
        at = end + 1;
    }
    return map;
}

void BridgeReceiver::WechatCallback(rt::Ref<rt::String> text)
{
    Engine().Log("messaging-app login result received");
    rt::Ref<WebParameters> query = ParseQuery(text);
    rt::Ref<rt::String> action;
    if (!query || !query->TryGetValue(rt::NewStringUtf8(kActionKey), action))
    {
        Engine().Log("messaging-app login result ignored: no action");
        return;
    }
    const std::string a = rt::StringToUtf8(action);
    if (a == kRefusalAction)
    {
        ShowBox(kRefusalText);
        return;
    }
    if (a != kLoginAction)
        return;

    rt::Ref<rt::String> code;
    if (!query->TryGetValue(rt::NewStringUtf8(kCodeKey), code))
        code = rt::NewStringUtf8("");
    rt::Ref<WebParameters> request = rt::New<WebParameters>();
    request->set_Item(rt::NewStringUtf8(kCodeKey), code);
    request->set_Item(rt::NewStringUtf8(kFixedKey), rt::NewStringUtf8(kFixedValue));
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    if (!runner)
    {
        ShowBox(kErrorText);
        return;
    }
    LinkedLoginListener = rt::Bind(this, &BridgeReceiver::OnLinkedLoginResult);
    NetEvents::SetWebResult(LinkedLoginListener.get());
    runner->Get(rt::NewStringUtf8(rt::StringToUtf8(ServerConfig::get_WebBase()) + kLinkedLoginPath), request);
}

void BridgeReceiver::OnLinkedLoginResult(rt::Ref<rt::String> reply)
{
    // One answer per request: a later web result is someone else's.
    OnDestroy();
    if (!reply)
    {
        ShowBox(kErrorText);
        return;
    }
    rt::Ref<rt::String> account, credential;
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(reply);
        if (json->get_Item(rt::NewStringUtf8(kStatusKey))->GetInt() != 0)
        {
            ShowBox(kFailurePrefix + rt::StringToUtf8(json->get_Item(rt::NewStringUtf8(kMessageKey))->GetString()));
            return;
        }
        account = json->get_Item(rt::NewStringUtf8(kAccountKey))->GetString();
        credential = json->get_Item(rt::NewStringUtf8(kCredentialKey))->GetString();
        GameGlobals::LinkedProfileValue = json->get_Item(rt::NewStringUtf8(kProfileKey))->GetString();
    }
    catch (rt::ManagedThrow&)
    {
        Engine().Log("linked login answer unreadable");
        ShowBox(kErrorText);
        return;
    }
    if (sys::Str::IsNullOrEmpty(account) || !IsCredential(rt::StringToUtf8(credential)))
    {
        Engine().Log("linked login answer without an account or a credential");
        ShowBox(kErrorText);
        return;
    }
    Engine().Log("linked login account " + rt::StringToUtf8(account));
    if (rt::Ref<NetManager> manager = NetManager::get_Instance())
        manager->Disconnect();
    LogOn(account, credential);
}

void BridgeReceiver::PhotoCallBack(rt::Ref<rt::String> base64)
{
    Engine().Log("picked photo received");
    rt::Ref<AvatarCache> cache = AvatarCache::get_Instance();
    if (!OlvexEngine::Object::op_Implicit(cache.get()))
    {
        Engine().Log("picked photo dropped: no avatar cache");
        return;
    }
    rt::Ref<ByteArray> bytes;
    try
    {
        bytes = sys::Convert::FromBase64String(base64);
    }
    catch (rt::ManagedThrow&)
    {
        Engine().Log("picked photo ignored: not base64");
        return;
    }
    sys::File::WriteAllBytes(cache->PickedPhotoPath(), bytes);
    if (!Screens().UploadPickedPhoto())
        Engine().Log("picked photo kept: no avatar panel is open");
}
