// Arriving remote calls decoded into a script method's parameters.

#include "Platform/Corlib/System/Exceptions.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/PeerNetworking/RemoteCallInvoke.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

namespace RemoteCallFixtures
{
struct Received
{
    int calls = 0;
    bool flag = false;
    int32_t number = 0;
    float real = 0;
    std::string text;
    float vector[3] = {};
    float rotation[4] = {};
    std::vector<float> reals;
    std::vector<int32_t> numbers;
};
// Global because Invoke makes its target object itself and does not hand it back; the called
// methods leave their arguments here for the test to read.
Received s_Received;

// The parameter lists are what matter: the decoder picks how to read the stream from each method's
// declared types.
class Target : public rt::Object
{
    // Of the rotation only x and w are stored, so elements 1 and 2 stay 0 whatever arrives.
    OLX_CLASS(Target, rt::Object)
    void Scalars(bool flag, int32_t number, float real, rt::Ref<rt::String> text, OlvexEngine::Vector3 vector,
                 OlvexEngine::Quaternion rotation)
    {
        ++s_Received.calls;
        s_Received.flag = flag;
        s_Received.number = number;
        s_Received.real = real;
        s_Received.text = rt::StringToUtf8(text.get());
        s_Received.vector[0] = vector.x;
        s_Received.vector[1] = vector.y;
        s_Received.vector[2] = vector.z;
        s_Received.rotation[0] = rotation.x;
        s_Received.rotation[3] = rotation.w;
    }
    // Clears both lists first, so they hold the latest call and not a running total.
    void Arrays(rt::Ref<rt::Array<float>> reals, rt::Ref<rt::Array<int32_t>> numbers)
    {
        ++s_Received.calls;
        s_Received.reals.clear();
        for (int32_t i = 0; i < reals->Length(); ++i)
            s_Received.reals.push_back(static_cast<float*>(reals->Data())[i]);
        s_Received.numbers.clear();
        for (int32_t i = 0; i < numbers->Length(); ++i)
            s_Received.numbers.push_back(static_cast<int32_t*>(numbers->Data())[i]);
    }
    // Exists for its signature, an array of strings, which the decoder must turn down. A call that
    // got through would show in the counter.
    void Texts(rt::Ref<rt::Array<rt::Ref<rt::String>>>) { ++s_Received.calls; }
    void Throws(int32_t) { rt::ThrowNew<sys::InvalidOperationException>("refused"); }
};
} // namespace RemoteCallFixtures

// Methods are looked up by these names, so one left out here could not be found by Invoke.
// \"RemoteCallTarget\" is also the class name that appears in the mismatch log line.
OLX_REGISTER_NAMED(RemoteCallFixtures::Target, "RemoteCallTarget", "", "Assembly - Game.dll")
{
    c.method("Scalars", &RemoteCallFixtures::Target::Scalars);
    c.method("Arrays", &RemoteCallFixtures::Target::Arrays);
    c.method("Texts", &RemoteCallFixtures::Target::Texts);
    c.method("Throws", &RemoteCallFixtures::Target::Throws);
}

class RemoteCallInvoke : public ::testing::Test
{
protected:
    // The engine must be up before a target is created or a class looked up. The fresh Received
    // keeps one test's call count out of the next.
    void SetUp() override
    {
        EnsureNetworkEngine();
        RemoteCallFixtures::s_Received = RemoteCallFixtures::Received();
    }
    // Finds the method by name and parameter count, makes a new target and decodes the written
    // stream into the call. The result is false when nothing was called and also when the method
    // threw. 77 is the instance id an exception is logged with.
    bool Invoke(const char* name, int parameters, RakNet::BitStream& written)
    {
        ScriptMethod method = ScriptApi::FindMethod(rt::ClassOf<RemoteCallFixtures::Target>(), name, parameters);
        EXPECT_FALSE(method.IsNull()) << name;
        // A second stream over the same data reads from the start and leaves the written one
        // untouched. Its length is in whole bytes, so a last partial byte comes with its padding
        // bits.
        RakNet::BitStream in(written.GetData(), written.GetNumberOfBytesUsed());
        rt::Object* target = rt::New<RemoteCallFixtures::Target>();
        return InvokeRemoteCall(*manager, target, method, in, 77);
    }
    static void WriteText(RakNet::BitStream& out, const char* text)
    {
        RakNet::StringCompressor::Instance().EncodeString(text, std::strlen(text), out);
    }
    TestManager manager;
};

TEST_F(RemoteCallInvoke, ParametersAreReadInOrderAsTheyWereWritten)
{
    RakNet::BitStream out;
    // A bool takes a single bit, so everything after it lies off the byte boundaries; reader and
    // writer have to agree on every width.
    out.Write1();
    out.WriteI32(-12);
    out.WriteFloat(2.5f);
    WriteText(out, "hello");
    // The first three floats are the vector, the next four the rotation in the order x, y, z, w.
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        out.WriteFloat(v);
    ASSERT_TRUE(Invoke("Scalars", 6, out));
    // A reference and not a copy, so it also shows what the Arrays call further down stores.
    const RemoteCallFixtures::Received& got = RemoteCallFixtures::s_Received;
    EXPECT_EQ(got.calls, 1);
    EXPECT_TRUE(got.flag);
    EXPECT_EQ(got.number, -12);
    EXPECT_EQ(got.real, 2.5f);
    EXPECT_EQ(got.text, "hello");
    EXPECT_EQ(got.vector[2], 3.0f);
    EXPECT_EQ(got.rotation[3], 1.0f);

    RakNet::BitStream arrays;
    // An array is a 32-bit count of elements, not bytes, followed by the raw elements.
    arrays.WriteU32(2);
    const float reals[] = {0.5f, -1.5f};
    arrays.WriteBytes(reals, sizeof reals);
    arrays.WriteU32(3);
    const int32_t numbers[] = {7, 8, 9};
    arrays.WriteBytes(numbers, sizeof numbers);
    ASSERT_TRUE(Invoke("Arrays", 2, arrays));
    EXPECT_EQ(got.reals, (std::vector<float>{0.5f, -1.5f}));
    EXPECT_EQ(got.numbers, (std::vector<int32_t>{7, 8, 9}));
}

// Each stream disagrees with its method in another way. In every case the method must stay
// uncalled, even when its first parameters were readable, and the error must name method and
// class.
TEST_F(RemoteCallInvoke, AnythingThatDoesNotMatchCallsNothing)
{
    struct Case
    {
        const char* name;
        const char* method;
        int parameters;
        std::function<void(RakNet::BitStream&)> write;
    };
    // The string array is refused for its type, even with a count of 0. The count 0x40000000 times
    // 4 bytes is 2 to the power of 32, which becomes 0 in 32 bits, so a size computed that
    // narrowly would seem to fit the single float sent. In the last case 900 stands where the
    // string's length is read, and no text follows.
    const Case cases[] = {
        {"an array of strings", "Texts", 1, [](RakNet::BitStream& out) { out.WriteU32(0); }},
        {"a stream cut short", "Scalars", 6, [](RakNet::BitStream& out) { out.Write1(); out.WriteI32(1); }},
        {"an array count beyond the data", "Arrays", 2,
         [](RakNet::BitStream& out) { out.WriteU32(0x40000000u); out.WriteFloat(1); }},
        {"a string longer than it carries", "Scalars", 6,
         [](RakNet::BitStream& out) { out.Write1(); out.WriteI32(1); out.WriteFloat(1); out.WriteU16(900); }},
    };
    for (const Case& c : cases)
    {
        NetLogRecorder log;
        RakNet::BitStream out;
        c.write(out);
        EXPECT_FALSE(Invoke(c.method, c.parameters, out)) << c.name;
        // The counter is not reset between cases, so one wrong call would fail the cases after it
        // as well.
        EXPECT_EQ(RemoteCallFixtures::s_Received.calls, 0) << c.name;
        const std::string mismatch = std::string("Failed to invoke arriving RPC method because the parameters didn't "
                                                 "match the function declaration. '") +
                                     c.method + "' of 'RemoteCallTarget'.";
        EXPECT_TRUE(log.Contains(mismatch, kLogModeError)) << c.name;
    }
}

namespace
{
struct ExceptionEntry
{
    std::string message;
    int instanceId;
};
// The writer is a plain function that captures nothing, so its entries need static storage; the
// test clears them before use.
std::vector<ExceptionEntry> s_Exceptions;
void RecordException(const char* message, const char*, const char*, int, const char*, int, int, int instanceId, int,
                     void*)
{
    s_Exceptions.push_back(ExceptionEntry{message, instanceId});
}
} // namespace

TEST_F(RemoteCallInvoke, AnExceptionIsLoggedWithTheBehavioursObject)
{
    RakNet::BitStream out;
    out.WriteI32(1);
    s_Exceptions.clear();
    SetManagedExceptionLogWriter(&RecordException);
    const bool ran = Invoke("Throws", 1, out);
    // The writer is taken out before the first ASSERT, which could otherwise leave the test with
    // it still installed.
    SetManagedExceptionLogWriter(nullptr);
    EXPECT_FALSE(ran);
    ASSERT_EQ(s_Exceptions.size(), 1u);
    EXPECT_NE(s_Exceptions[0].message.find("refused"), std::string::npos) << s_Exceptions[0].message;
    EXPECT_EQ(s_Exceptions[0].instanceId, 77);
}

// A round trip: what PackRemoteCallArguments writes must be just what InvokeRemoteCall reads.
// After that come the argument kinds the packer accepts or refuses.
TEST_F(RemoteCallInvoke, AScriptsArraysArriveAsTheMethodDeclaresThem)
{
    // Sent as a script passes them (boxed in the argument array), read back by the arriving side.
    rt::Ref<rt::Array<float>> reals(rt::NewArray<float>(2));
    static_cast<float*>(reals->Data())[0] = 0.25f;
    static_cast<float*>(reals->Data())[1] = -8.0f;
    // Filled with 40, 41 and 42, so a shifted or dropped element would show.
    rt::Ref<rt::Array<int32_t>> numbers(rt::NewArray<int32_t>(3));
    for (int32_t i = 0; i < 3; ++i)
        static_cast<int32_t*>(numbers->Data())[i] = 40 + i;
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> arguments(rt::NewArray<rt::Ref<rt::Object>>(2));
    arguments->Items()[0] = reals.get();
    arguments->Items()[1] = numbers.get();
    RakNet::BitStream out;
    std::string refused;
    ASSERT_TRUE(PackRemoteCallArguments(arguments.get(), out, &refused)) << refused;
    ASSERT_TRUE(Invoke("Arrays", 2, out));
    EXPECT_EQ(RemoteCallFixtures::s_Received.reals, (std::vector<float>{0.25f, -8.0f}));
    EXPECT_EQ(RemoteCallFixtures::s_Received.numbers, (std::vector<int32_t>{40, 41, 42}));

    // An empty array is a count of 0; an array of strings is no kind the wire carries.
    struct Case
    {
        const char* name;
        rt::Object* argument;
        bool sent;
        const char* refusal;
    };
    rt::Ref<rt::Array<rt::Ref<rt::String>>> texts(rt::NewArray<rt::Ref<rt::String>>(1));
    rt::Ref<rt::Array<int64_t>> longs(rt::NewArray<int64_t>(1));
    // A refusal names the argument's index and its type, so \"0 (String[])\" is the first
    // argument. 64-bit integers are refused although 32-bit ones pass.
    const Case cases[] = {
        {"an empty float array", rt::NewArray<float>(0), true, ""},
        {"an array of strings", texts.get(), false, "0 (String[])"},
        {"an array of longs", longs.get(), false, "0 (Int64[])"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<rt::Array<rt::Ref<rt::Object>>> one(rt::NewArray<rt::Ref<rt::Object>>(1));
        one->Items()[0] = c.argument;
        RakNet::BitStream packed;
        std::string why;
        EXPECT_EQ(PackRemoteCallArguments(one.get(), packed, &why), c.sent) << c.name;
        // On success the text must still be empty, as it was before the call.
        EXPECT_EQ(why, c.refusal) << c.name;
        if (c.sent)
        {
            // Starts at 99 so that the 0 checked below can only come from the stream.
            uint32_t count = 99;
            ASSERT_TRUE(packed.ReadU32(count)) << c.name;
            EXPECT_EQ(count, 0u) << c.name;
        }
    }
}
