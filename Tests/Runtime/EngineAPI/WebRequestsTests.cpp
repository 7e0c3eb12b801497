// Web requests from scripts: form bodies and their escaping, the shared random draws of a form,
// the charset of a response's text, disposed requests, unfinished bytes, text assets.
// (Coroutines that yield a request run against the HTTPS fixture in the shell's tests.)

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Persistence/WebStreams/WWW.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
using namespace OlvexEngine;

// A request the test completes by hand.
class FakeRequest : public ::WWW
{
public:
    // The body is copied, so a test can read it after the form's own bytes are gone. The length is
    // kept as passed, apart from the body, because a request without one arrives with -1 and not
    // 0.
    FakeRequest(const std::string& url, const uint8_t* body, int32_t length, const WWWHeaders& headers)
        : ::WWW(false, Hash128(), 0), url(url), headers(headers)
    {
        if (body != nullptr)
            this->body.assign(body, body + length);
        postLength = length;
    }
    // An empty response gives null, not whatever data() returns for an empty vector.
    const uint8_t* GetData() override { return data.empty() ? nullptr : data.data(); }
    int32_t GetSize() override { return static_cast<int32_t>(data.size()); }
    double GetETA() override { return 0; }
    void Cancel() override { cancelled = true; }
    float GetProgress() override { return done ? 1.0f : 0.25f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return url; }
    std::string GetResponseHeaders() override { return responseHeaders; }
    bool IsDataComplete() override { return done; }
    bool IsDownloadFinished() override { return done; }

    std::string url;
    WWWHeaders headers;
    std::vector<uint8_t> body;
    int32_t postLength;
    std::string responseHeaders;
    std::vector<uint8_t> data;
    bool done = false;
    bool cancelled = false;
    // Points at the newest request without owning it. Nothing resets it when that request is
    // destroyed, so read it while the request lives, or take a Retain first as the dispose test
    // does.
    static inline FakeRequest* last = nullptr;
};

::WWW* CreateFake(const char* url, const uint8_t* body, int32_t length, const WWWHeaders& headers, bool, const Hash128&,
                  uint32_t)
{
    // Stands in as the request factory. The new object goes to the caller, and last lets the test
    // reach the same object to fill in its response.
    FakeRequest::last = new FakeRequest(url, body, length, headers);
    return FakeRequest::last;
}

std::string Text(rt::String* text)
{
    // A null string gets its own marker, so an expectation can tell null from empty.
    return text != nullptr ? rt::StringToUtf8(text) : std::string("<null>");
}

std::string Bytes(ByteArray* bytes)
{
    // Built from pointer and length, so a zero byte inside the array does not end the string.
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes->Items()), bytes->Length()) : "<null>";
}

// Runs the call and returns the message of the managed exception it raised. Any other C++
// exception passes through and fails the test. A call that raises nothing gives a marker text, so
// a missing exception shows up as a plain mismatch.
std::string RaisedMessage(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        return rt::StringToUtf8(thrown.get()->get_Message().get());
    }
    return "<nothing raised>";
}

class WebRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        RegisterWebRequestInternalCalls();
        RegisterScriptSupportInternalCalls();
        RegisterApplicationInternalCalls();
        ::WWW::SetFactory(&CreateFake);
    }
    // Removes the fake factory, so requests made after this test no longer reach CreateFake.
    void TearDown() override { ::WWW::SetFactory(nullptr); }

    // Makes a request that already has its answer. The order matters: constructing the script
    // object runs the factory, which sets last, and only then can headers, body and the done flag
    // be filled in. The caller disposes of it.
    rt::Ref<OlvexEngine::WWW> Finished(const std::string& headers, const std::string& body)
    {
        rt::Ref<OlvexEngine::WWW> request(rt::New<OlvexEngine::WWW>(rt::NewStringUtf8("https://127.0.0.1/x")));
        FakeRequest::last->responseHeaders = headers;
        FakeRequest::last->data.assign(body.begin(), body.end());
        FakeRequest::last->done = true;
        return request;
    }
};

TEST_F(WebRequests, AFormPostsItsFieldsUrlEncodedWithItsHeader)
{
    rt::Ref<WebForm> form(rt::New<WebForm>());
    form->AddField(rt::NewStringUtf8("n1"), rt::NewStringUtf8("v1"));
    form->AddField(rt::NewStringUtf8("n2"), rt::NewStringUtf8("v2"));
    // Pairs come out in the order they were added, joined by '&'.
    EXPECT_EQ(Bytes(form->get_data().get()), "n1=v1&n2=v2");

    // A space becomes '+', and other reserved or non-ASCII characters become lower-case hex for
    // each UTF-8 byte: '&' is 0x26 and gives %26, while the two bytes C3 A9 give %c3%a9. An empty
    // name with an empty value still writes its '='.
    const struct
    {
        const char *name, *value, *body;
    } cases[] = {
        {"a name", "a value", "a+name=a+value"},
        {"k", "\xC3\xA9", "k=%c3%a9"},
        {"q", "1&2=3/4", "q=1%262%3d3%2f4"},
        {"", "", "="},
    };
    for (const auto& c : cases)
    {
        rt::Ref<WebForm> one(rt::New<WebForm>());
        one->AddField(rt::NewStringUtf8(c.name), rt::NewStringUtf8(c.value));
        EXPECT_EQ(Bytes(one->get_data().get()), c.body) << c.name;
    }
    // A form without fields posts an empty body, not null, which Bytes would show as its marker.
    EXPECT_EQ(Bytes(rt::New<WebForm>()->get_data().get()), "");

    rt::Ref<OlvexEngine::WWW> post(rt::New<OlvexEngine::WWW>(rt::NewStringUtf8("https://127.0.0.1/form"), form));
    ASSERT_NE(FakeRequest::last, nullptr);
    EXPECT_EQ(std::string(FakeRequest::last->body.begin(), FakeRequest::last->body.end()), "n1=v1&n2=v2");
    EXPECT_EQ(FakeRequest::last->headers.at("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(FakeRequest::last->headers.at("X-Olvex-Version"), ::WWWEngineVersion());
    post->Dispose();
    // A null form must fail like any null reference. Comparing two raised messages avoids
    // repeating the text here.
    EXPECT_EQ(RaisedMessage([] { rt::New<OlvexEngine::WWW>(rt::NewStringUtf8("https://127.0.0.1/"), rt::Ref<WebForm>()); }),
              RaisedMessage([] { rt::ThrowNullReference(); }));
}

TEST_F(WebRequests, QuotedPrintableEscapesWithItsOwnTable)
{
    // This table differs from the form's: a space becomes '_', and the hex digits are upper-case.
    // '=' has to be escaped as =3D because it starts every escape.
    EXPECT_EQ(Text(WebTranscoder::QPEncode(rt::NewStringUtf8("a b=\xC3\xA9"), sys::Encoding::get_UTF8()).get()),
              "a_b=3D=C3=A9");
}

TEST_F(WebRequests, TwoFormsDrawEightyValuesFromTheSharedGenerator)
{
    // This is a reference to the one shared state, so building a form moves the random sequence
    // that other users of the generator see. Changing the number of draws would shift every later
    // value.
    RandomState& state = RandomStateInstance();
    SeedRandomState(state, 1234);
    rt::New<WebForm>();
    rt::New<WebForm>();
    // A copy is needed here, since the next line reseeds the state it was taken from.
    const RandomState afterForms = state;
    SeedRandomState(state, 1234);
    for (int i = 0; i < 80; ++i)
        StepRandomState(state);
    // Same seed and 80 plain steps must land on the same bytes, so two forms draw 80 values in
    // total.
    EXPECT_EQ(std::memcmp(&afterForms, &state, sizeof(state)), 0);
}

TEST_F(WebRequests, TextDecodesWithTheResponsesCharset)
{
    const std::string gb = "\xD6\xD0\xCE\xC4"; // two Chinese characters in code page 936
    // The same two characters in UTF-8. Each case must decode to these bytes, whatever charset its
    // body was in.
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    // The first two bodies are in the declared code page: quotes around the name are dropped, the
    // name ends at ';', and header and key match in any letter case. The last two have no usable
    // charset and fall back to UTF-8.
    const struct
    {
        const char* name;
        std::string headers, body;
    } cases[] = {
        {"single quotes", "HTTP/1.1 200 OK\nContent-Type: text/html; charset='gb2312'\n", gb},
        {"cut at ;", "HTTP/1.1 200 OK\ncontent-type: text/plain; Charset=gb2312; format=flowed\n", gb},
        {"none", "HTTP/1.1 200 OK\nServer: fixture\n", utf8},
        {"unknown", "HTTP/1.1 200 OK\nContent-Type: text/plain; charset=x-nothing\n", utf8},
    };
    for (const auto& c : cases)
    {
        rt::Ref<OlvexEngine::WWW> request = Finished(c.headers, c.body);
        EXPECT_EQ(Text(request->get_text().get()), utf8) << c.name;
        rt::Ref<HeaderTable> table = request->get_responseHeaders();
        // The first header line has no name of its own, so the table files it under STATUS.
        EXPECT_EQ(Text(table->get_Item(rt::NewStringUtf8("STATUS")).get()), "HTTP/1.1 200 OK") << c.name;
        request->Dispose();
    }
}

TEST_F(WebRequests, ADisposedRequestRaisesAndUnfinishedBytesAreEmpty)
{
    rt::Ref<OlvexEngine::WWW> request(rt::New<OlvexEngine::WWW>(rt::NewStringUtf8("https://127.0.0.1/slow")));
    // Bytes have arrived but done is still false, so the empty array below comes from the
    // unfinished state and not from a lack of data.
    FakeRequest::last->data = {1, 2, 3};
    EXPECT_FALSE(request->get_isDone());
    EXPECT_EQ(request->get_bytes()->Length(), 0) << "an unfinished download gives an empty array";
    EXPECT_EQ(Text(request->get_error().get()), "<null>");
    // Unlike the bytes, the text of an unfinished request raises instead of coming back empty.
    EXPECT_EQ(RaisedMessage([&] { request->get_text(); }), kWWWNotDoneMessage);
    FakeRequest* native = FakeRequest::last;
    // Dispose drops the script object's hold on the native request. The extra reference keeps it
    // alive long enough to read cancelled, and the Release below balances it.
    native->Retain();
    request->Dispose();
    EXPECT_TRUE(native->cancelled);
    native->Release();
    // Each of these getters has to check for disposal itself, because the native request behind it
    // is gone.
    const std::vector<std::function<void()>> calls = {
        [&] { request->get_isDone(); },   [&] { request->get_progress(); },
        [&] { request->get_error(); },    [&] { request->get_bytes(); },
        [&] { request->get_responseHeadersString(); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(RaisedMessage(call), "WWW class has already been disposed.");
    request->Dispose(); // the second finds nothing
}

TEST_F(WebRequests, HeaderPairsUseOnlyWholePairsAndLaterKeysWin)
{
    // Five entries make two pairs, A=1 and A=2, plus a leftover name without a value. The leftover
    // is dropped and the second pair replaces the first, so just A=2 remains.
    rt::Ref<StringArray> headers(rt::NewArray<rt::Ref<rt::String>>(5));
    const char* texts[] = {"A", "1", "A", "2", "odd"};
    for (int i = 0; i < 5; ++i)
        headers->Items()[i] = rt::NewStringUtf8(texts[i]);
    rt::Ref<OlvexEngine::WWW> request(rt::New<OlvexEngine::WWW>(rt::NewStringUtf8("file:///x")));
    // Disposing first lets InitWWW start a new request in the same script object. After that, last
    // points at the new request.
    request->Dispose();
    request->InitWWW(rt::NewStringUtf8("ftp://x"), rt::Ref<ByteArray>(), headers);
    EXPECT_EQ(FakeRequest::last->headers, (WWWHeaders{{"A", "2"}}));
    // A null byte array is passed on as length -1, which keeps "no body" distinct from an empty
    // one.
    EXPECT_EQ(FakeRequest::last->postLength, -1);
    request->Dispose();
}

// --- With a scripting manager ----------------------------------------------------------------------------

class WebScripts : public WebRequests
{
protected:
    // The base class starts the engine before the manager is built. TearDown goes the other way,
    // so the manager is gone before the base cleans up.
    void SetUp() override
    {
        WebRequests::SetUp();
        m_Manager.emplace();
    }
    void TearDown() override
    {
        m_Manager.reset();
        WebRequests::TearDown();
    }

    std::optional<ScopedScriptingManager> m_Manager; // made once the engine runs
};

TEST_F(WebScripts, TextAssetTextStopsAtNulWhileBytesKeepAll)
{
    ::TextAsset* asset = NewEngineObject<::TextAsset>(0, kMemBaseObject);
    // The explicit length 5 is needed: built from the bare literal, the string would end at the
    // zero byte and hold just "ab".
    asset->SetScriptText(std::string("ab\0cd", 5), 0);
    auto* wrapper = static_cast<OlvexEngine::TextAsset*>(ManagedWrapperOf(asset));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Text(wrapper->get_text().get()), "ab");
    EXPECT_EQ(Bytes(wrapper->get_bytes().get()), std::string("ab\0cd", 5));
    DestroyObjectNow(asset);
}

TEST_F(WebScripts, ResourcesLoadFindsLowerCasePathsAndAnswersComponentTypesWithTheComponent)
{
    // The slot is shared engine state. Its current manager is remembered here and put back at the
    // end of the test.
    constexpr int kResourceManagerSlot = 12;
    ::Object* previous = GetGameManagerAt(kResourceManagerSlot);
    ResourceManager* manager = NewEngineObject<ResourceManager>(0, kMemBaseObject);
    SetGameManagerAt(kResourceManagerSlot, manager);
    ::GameObject& prefab = CreateGameObjectFromScript("X");
    ::TextAsset* text = NewEngineObject<::TextAsset>(0, kMemBaseObject);
    // Container keys are written in lower case. The lookup lowers the path it is given, so
    // "Prefabs/X" finds "prefabs/x".
    manager->GetContainer().insert({"prefabs/x", PPtr<::Object>(&prefab)});
    manager->GetContainer().insert({"texts/a", PPtr<::Object>(text)});
    // Turns the script object back into its native pointer, so results compare by identity. No
    // result becomes null.
    auto load = [](const char* path, rt::Ref<rt::Type> type) {
        rt::Ref<OlvexEngine::Object> found = Resources::Load(rt::NewStringUtf8(path), type);
        return found ? static_cast<::Object*>(found->m_CachedPtr) : nullptr;
    };

    EXPECT_EQ(load("Prefabs/X", TypeOf<OlvexEngine::Object>()), &prefab);
    // The entry is a game object, yet asking for a component type answers with that component on
    // it.
    EXPECT_EQ(load("Prefabs/X", TypeOf<OlvexEngine::Transform>()), prefab.FindTransform());
    EXPECT_EQ(load("TEXTS/A", TypeOf<OlvexEngine::TextAsset>()), text);
    EXPECT_EQ(load("Texts/A", TypeOf<OlvexEngine::Transform>()), nullptr) << "no component to find on a text";
    EXPECT_EQ(load("prefabs/missing", TypeOf<OlvexEngine::Object>()), nullptr);
    EXPECT_EQ(RaisedMessage([] { Resources::Load(rt::NewStringUtf8("x"), rt::Ref<rt::Type>()); }), "(null)");

    // The generic form asks for its type and answers typed: a prefab's component, the asset, or null.
    rt::Ref<OlvexEngine::Transform> transform = Resources::Load<OlvexEngine::Transform>(rt::NewStringUtf8("Prefabs/X"));
    ASSERT_TRUE(transform);
    EXPECT_EQ(static_cast<::Object*>(transform->m_CachedPtr), prefab.FindTransform());
    rt::Ref<OlvexEngine::TextAsset> asset = Resources::Load<OlvexEngine::TextAsset>(rt::NewStringUtf8("texts/a"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(static_cast<::Object*>(asset->m_CachedPtr), text);
    EXPECT_FALSE(Resources::Load<OlvexEngine::TextAsset>(rt::NewStringUtf8("prefabs/x"))) << "a prefab is no text";
    EXPECT_FALSE(Resources::Load<OlvexEngine::GameObject>(rt::NewStringUtf8("prefabs/missing")));

    // The generic members end with the same cast to T: an engine answer of another class raises
    // InvalidCastException naming both classes; null stays null.
    rt::Ref<rt::Object> untyped(Resources::Load(rt::NewStringUtf8("texts/a")).get());
    // Stays null if the cast raises nothing, so the check after the block fails in that case too.
    const rt::ClassRecord* raised = nullptr;
    try
    {
        CastTo<OlvexEngine::GameObject>(untyped);
    }
    catch (const rt::ManagedThrow& thrown)
    {
        raised = thrown.get()->klass_;
        EXPECT_EQ(rt::StringToUtf8(thrown.get()->get_Message().get()),
                  "Specified cast is not valid: OlvexEngine.TextAsset to OlvexEngine.GameObject");
    }
    EXPECT_EQ(raised, rt::ClassOf<sys::InvalidCastException>());
    EXPECT_FALSE(CastTo<OlvexEngine::GameObject>(rt::Ref<rt::Object>()));
    EXPECT_EQ(CastTo<OlvexEngine::Object>(untyped).get(), untyped.get()) << "a TextAsset is an engine object";


    // The slot is restored before anything is destroyed, so it never points at a destroyed
    // manager.
    SetGameManagerAt(kResourceManagerSlot, previous);
    DestroyObjectImmediateChecked(&prefab, 0);
    DestroyObjectNow(text);
    DestroyObjectNow(manager);
}
} // namespace
