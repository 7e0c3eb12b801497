// The client against the loopback web side: the authority it trusts is a setting, the web side's
// canned replies read as JSON with status 0 (or 1 for an unknown path), and a setting naming
// another authority, or a file that is none, keeps the client from trusting the web side.
#include "Classes/Olvex/Web/iPhoneWWW.h"

#include "Platform/LitJson/JsonData.h"
#include "Tests/Platform/Foundation/ScopedEnvironment.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace web_authority_test
{
namespace web = olvex::gameserver::web;
using olvex::gameserver::LoopbackWebSide;

class WebAuthority : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        InstallWebRequests();
        ASSERT_TRUE(m_Web.Start(0, nullptr));
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Path().c_str());
    }
    void TearDown() override
    {
        SetWebRequestTrustedCertificates(std::string());
        m_Web.Stop();
    }

    // The request's error ("" for none; "<not done>" when it never ends) and body. An error status
    // marks the request done before its body arrives: with a body expected, wait for all of it.
    std::pair<std::string, std::string> Fetch(const std::string& path, bool expectBody)
    {
        const std::string url = "https://127.0.0.1:" + std::to_string(m_Web.Port()) + path;
        WWW* request = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
        std::string body;
        auto readBody = [&] {
            request->LockPartialData();
            body.assign(reinterpret_cast<const char*>(request->GetData()), request->GetData() ? request->GetSize() : 0);
            request->UnlockPartialData();
            return !body.empty() && body.back() == '}';
        };
        for (int i = 0; i < 2000 && !(request->IsDone() && (!expectBody || readBody())); ++i)
        {
            UpdateWebStreams();
            usleep(5000);
        }
        readBody();
        std::string error = "<not done>";
        if (request->IsDone())
            error = request->GetError() != nullptr ? request->GetError() : "";
        request->Release();
        return {error, body};
    }

    FileTestFolder m_Folder;
    ScopedEnvironment m_Environment;
    LoopbackWebSide m_Web;
};

TEST_F(WebAuthority, TheAuthorityNamedByTheSettingIsTrustedAndTheRepliesReadAsJson)
{
    m_Environment.Set("OLVEX_WEB_AUTHORITY", m_Folder.Write("authority.pem", m_Web.AuthorityPem()).c_str());
    TrustWebAuthorityFromSettings();

    const auto [error, body] = Fetch(std::string(web::kVersionCheckPath) + "?ver=1&vertext=1", true);
    ASSERT_EQ(error, "");
    rt::Ref<LitJson::JsonData> reply = LitJson::JsonMapper::ToObject(rt::NewStringUtf8(body));
    EXPECT_EQ(reply->get_Item(rt::NewStringUtf8(web::kStatusKey))->GetInt(), 0);
    rt::Ref<LitJson::JsonData> entry = reply->get_Item(rt::NewStringUtf8(web::kDataKey))->get_Item(0);
    EXPECT_EQ(rt::StringToUtf8(entry->get_Item(rt::NewStringUtf8(web::kVersionKey))->GetString().get()), "1");

    const auto [unknownError, unknownBody] = Fetch("/api/nothing-here", true);
    EXPECT_EQ(unknownError, "404: Not Found");
    rt::Ref<LitJson::JsonData> refused = LitJson::JsonMapper::ToObject(rt::NewStringUtf8(unknownBody));
    EXPECT_EQ(refused->get_Item(rt::NewStringUtf8(web::kStatusKey))->GetInt(), 1);
    EXPECT_FALSE(rt::StringToUtf8(refused->get_Item(rt::NewStringUtf8(web::kMessageKey))->GetString().get()).empty());
}

TEST_F(WebAuthority, AnotherAuthorityOrAFileThatIsNoneLeavesTheWebSideUntrusted)
{
    struct Case
    {
        const char* what;
        std::string fileText; // empty: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {"another authority", WebFixture::MakeUntrustedCertificateAuthorityPem(), nullptr},
        {"no certificate in the file", "not a certificate", "holds no certificate"},
        {"a missing file", "", "cannot be read"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetWebRequestTrustedCertificates(std::string());
        const std::string path = c.fileText.empty() ? m_Folder / "missing.pem" : m_Folder.Write("other.pem", c.fileText);
        m_Environment.Set("OLVEX_WEB_AUTHORITY", path.c_str());
        LogCapture log;
        TrustWebAuthorityFromSettings();
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.All().find(c.logged), std::string::npos) << log.All();
        }
        const auto [error, body] = Fetch(web::kAddressQueryPath, false);
        EXPECT_NE(error.find("libcurl error 60"), std::string::npos) << error;
        EXPECT_EQ(body, "");
    }
}
} // namespace web_authority_test
