// The ads bridge's managed end: handlers combined and removed per callback, the raisers, and the
// answers of a platform without an ad service.
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/System/AdsBridge.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OlvexEngine::Advertisements::AdsCallback;
using OlvexEngine::Advertisements::AdsMessageCallback;
using OlvexEngine::Advertisements::OlvexAdsInternal;

namespace
{
// Plain function handlers can capture nothing, so what they hear goes into this shared list.
// Entries are appended, so it keeps the order of the calls and any repeats.
std::vector<std::string> g_Calls;

void Heard0() { g_Calls.push_back("0"); }
void Heard5() { g_Calls.push_back("5"); }

class AdsBridge : public ::testing::Test
{
protected:
    // The handler chains are static and outlive a test, so they are emptied before and after each
    // one. The list of calls is cleared too, as tests compare it whole.
    void SetUp() override
    {
        rt::StartRuntime();
        RegisterMathInternalCalls();
        OlvexAdsInternal::RemoveAllCallbacks();
        g_Calls.clear();
    }
    void TearDown() override { OlvexAdsInternal::RemoveAllCallbacks(); }
};
} // namespace

TEST_F(AdsBridge, WithoutAnAdServiceNothingCanShow)
{
    for (const char* placement : {"", "video", "rewardedVideo"})
        EXPECT_FALSE(OlvexAdsInternal::CanShowAds(rt::NewStringUtf8(placement))) << placement;
    EXPECT_FALSE(OlvexAdsInternal::CanShowAds(nullptr));
    EXPECT_FALSE(OlvexAdsInternal::Show(rt::NewStringUtf8("video"), nullptr, rt::NewStringUtf8("{}")));
    // The other calls reach their natives and change nothing.
    OlvexAdsInternal::RegisterNative();
    OlvexAdsInternal::Init(rt::NewStringUtf8("game"), true, false, nullptr);
    OlvexAdsInternal::SetLogLevel(3);
    OlvexAdsInternal::SetCampaignDataURL(rt::NewStringUtf8("file:///none"));
    EXPECT_FALSE(OlvexAdsInternal::CanShowAds(rt::NewStringUtf8("video")));
}

TEST_F(AdsBridge, AHandlerAddedTwiceIsCalledTwiceAndRemovedOnceOnce)
{
    rt::Ref<AdsCallback> heard0 = rt::MakeDelegate<void()>(&Heard0);
    rt::Ref<AdsCallback> heard5 = rt::MakeDelegate<void()>(&Heard5);
    OlvexAdsInternal::add_onCallback0(heard0);
    // Adding combines without looking for duplicates: the chain is now heard0, heard0, and one
    // raise records "0" twice. The removal further down takes out one of the two, so the next
    // raise records "0" once.
    OlvexAdsInternal::add_onCallback0(heard0);
    OlvexAdsInternal::add_onCallback5(heard5);
    OlvexAdsInternal::RaiseCallback0();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"0", "0"}));
    OlvexAdsInternal::remove_onCallback0(heard0);
    g_Calls.clear();
    OlvexAdsInternal::RaiseCallback0();
    OlvexAdsInternal::RaiseCallback5();
    // Callbacks 1 to 3 have no handler: raising them does nothing.
    OlvexAdsInternal::RaiseCallback1();
    OlvexAdsInternal::RaiseCallback2();
    OlvexAdsInternal::RaiseCallback3();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"0", "5"}));
    OlvexAdsInternal::RemoveAllCallbacks();
    g_Calls.clear();
    // One heard0 and one heard5 were still attached before the removal, so silence here shows that
    // it empties more than one callback's chain.
    OlvexAdsInternal::RaiseCallback0();
    OlvexAdsInternal::RaiseCallback5();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(AdsBridge, CallbackFourGetsItsStringAndBoolUnchanged)
{
    OlvexAdsInternal::RaiseCallback4(rt::NewStringUtf8("nobody listens"), true);
    EXPECT_TRUE(g_Calls.empty());
    rt::Ref<AdsMessageCallback> heard = rt::MakeDelegate<void(rt::Ref<rt::String>, bool)>([](rt::Ref<rt::String> text, bool flag) {
        // Null is tested before the conversion, so a null text is recorded as a marker of its own
        // and cannot pass for an empty string.
        g_Calls.push_back((text.is_null_ref() ? std::string("<null>") : rt::StringToUtf8(text.get())) + (flag ? "|true" : "|false"));
    });
    OlvexAdsInternal::add_onCallback4(heard);
    // The escapes are two three-byte UTF-8 sequences, so the comparison holds only if the text
    // survives the way into a managed string and back.
    OlvexAdsInternal::RaiseCallback4(rt::NewStringUtf8("zone \xe5\xb9\xbf\xe5\x91\x8a"), true);
    OlvexAdsInternal::RaiseCallback4(nullptr, false);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"zone \xe5\xb9\xbf\xe5\x91\x8a|true", "<null>|false"}));
}
