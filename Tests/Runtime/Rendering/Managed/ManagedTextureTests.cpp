// The managed texture API over a started engine: script-made textures, sizes through the
// virtual getters, pixel blocks of mip levels, the readable check of every pixel call, JPEG
// quality limits, the screen-reading lock and destroyed receivers; textures of downloads.

#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/EngineAPI/Web/WebRequestNatives.h"
#include "Runtime/Rendering/Textures/Texture2DPixels.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Drives the managed texture classes against a recording graphics device and checks the native
// texture behind each wrapper. The fixture starts the engine once, installs the device for each
// test and remembers created textures by id so its destructor can destroy those still loaded.
// Pixel tests write through the wrapper and read back natively, or compare encoded bytes. The
// download tests put a hand-controlled download behind a managed WWW object and look at the
// resulting texture. Whether the screen may be read is global state, so it is reset after each
// test.
void PublishTexturesWithCalls()
{
    PublishRenderingClasses();
    AddInternalCallRegistration(&RegisterTextureInternalCalls);
}


// Element i has green i / 255, which becomes the byte value i in an 8-bit texture, so a misplaced
// pixel shows. This holds up to 256 elements; the tests use at most 64.
rt::Ref<rt::Array<OlvexEngine::Color>> Colors(int count, float red)
{
    rt::Ref<rt::Array<OlvexEngine::Color>> colors = rt::NewArray<OlvexEngine::Color>(count);
    for (int i = 0; i < count; ++i)
        (*colors)[i] = OlvexEngine::Color(red, i / 255.0f, 0.0f, 1.0f);
    return colors;
}

// A device that keeps the rectangles read from the target (and fills nothing in).
class ReadRecordingDevice : public RecordingGfxDevice
{
public:
    bool ReadTargetIntoImage(ImageView&, int x, int y, int width, int height, int, int) override
    {
        // Stored as x, y, width, height, so reads[n][0] is the left edge of a read.
        reads.push_back({x, y, width, height});
        return true;
    }
    std::vector<std::vector<int>> reads;
};

// Makes its device the current one for its lifetime and gives the capabilities known values.
struct DeviceScope
{
    DeviceScope()
    {
        // Starts from the defaults so that nothing set by an earlier test leaks in; the two values
        // below are then set on top.
        ResetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().gles.npotSupport = 2;
        SetCurrentGfxDevice(&device);
    }
    ~DeviceScope()
    {
        // A destructor's body runs before its members are destroyed, so the current device pointer
        // is cleared while the device still exists.
        SetCurrentGfxDevice(nullptr);
        ResetGraphicsCaps();
    }
    ReadRecordingDevice device;
};

// Shares one engine between the tests but gives each its own device and its own list of textures
// to destroy.
class ManagedTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool s_Ready = false;
        if (!s_Ready)
        {
            // Set before the start, so the engine is not started a second time even if the first
            // attempt throws.
            s_Ready = true;
            StartManagedEngineForTests(&PublishTexturesWithCalls, nullptr);
        }
    }
    // Tests may forbid screen reading for the whole process, which would make pixel reads in later
    // tests raise.
    void TearDown() override { ResetScreenReading(); }

    // A script-made texture and its engine object.
    ::Texture2D* Made(rt::Ref<OlvexEngine::Texture2D>& managed, int width, int height, int format, bool mips)
    {
        // The managed constructor creates the engine texture as well; the pointer cached in the
        // wrapper leads to it and is null if none was made.
        managed = rt::New<OlvexEngine::Texture2D>(width, height, format, mips);
        ::Texture2D* native = static_cast<::Texture2D*>(ScriptApi::GetCachedPtr(managed.get()));
        if (native != nullptr)
            m_Made.push_back(native->GetInstanceID());
        return native;
    }
    // Cleans up here and not after the members are gone: m_Scope is still alive in this body, so
    // textures are destroyed with their device current. Looking them up by id skips those a test
    // has already destroyed.
    ~ManagedTextures() override
    {
        for (InstanceID id : m_Made)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
    }

    // The device scope is built with the fixture object, so it is in effect before SetUp and the
    // test body run.
    DeviceScope m_Scope;
    std::vector<InstanceID> m_Made;
};
} // namespace

TEST_F(ManagedTextures, ConstructorsCreateAndBindTheEngineTexture)
{
    // Uses the short constructor, which Made does not cover, so the texture is recorded by hand
    // below. A side of 76 is not a power of two, and the width must still come back as 76.
    rt::Ref<OlvexEngine::Texture2D> managed = rt::New<OlvexEngine::Texture2D>(76, 76);
    ::Texture2D* native = static_cast<::Texture2D*>(ScriptApi::GetCachedPtr(managed.get()));
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    EXPECT_EQ(native->GetFormat(), OlvexEngine::Texture2D::kDefaultFormat);
    EXPECT_TRUE(native->HasMipMap());
    EXPECT_EQ(native->GetStoredColorSpace(), 1); // never linear from these constructors
    EXPECT_EQ(managed->get_width(), 76);
    // The binding works both ways: the wrapper leads to the texture and the texture to the same
    // wrapper.
    EXPECT_EQ(ManagedWrapperOf(native), managed.get());

    rt::Ref<OlvexEngine::Texture2D> plain;
    ::Texture2D* noMips = Made(plain, 16, 8, kTexFormatAlpha8, false);
    ASSERT_NE(noMips, nullptr);
    EXPECT_FALSE(noMips->HasMipMap());
    EXPECT_EQ(plain->get_height(), 8);
}

TEST_F(ManagedTextures, InvalidParametersRaiseAndLeaveNoTexture)
{
    // One bad value per case: a zero width, a negative height, an unknown format and a width
    // beyond the device limit of 4096.
    const struct
    {
        int width, height, format;
    } cases[] = {{0, 16, kTexFormatRGBA32}, {16, -1, kTexFormatRGBA32}, {16, 16, 999}, {16385, 4, kTexFormatRGBA32}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        // The object is made first and the constructor called on it separately, so that it can
        // still be inspected after the exception. A constructor that raised inside rt::New would
        // leave nothing to check.
        rt::Ref<OlvexEngine::Texture2D> managed = rt::New<OlvexEngine::Texture2D>();
        LogCapture log; // the texture's own check reports too
        const Raised raised = RaisedBy([&] { managed->ctor(c.width, c.height, c.format, false); });
        EXPECT_EQ(raised.klass, rt::ClassOf<OlvexEngine::OlvexException>());
        EXPECT_EQ(raised.message, "Failed to create texture because of invalid parameters.");
        // A failed constructor must leave the wrapper unbound, not pointing to a half-made
        // texture.
        EXPECT_EQ(ScriptApi::GetCachedPtr(managed.get()), nullptr);
    }
}

TEST_F(ManagedTextures, RenderTexturesAnswerTheirOwnSizeThroughTheBaseClass)
{
    ::RenderTexture* native = NewEngineObject<::RenderTexture>(4, kMemBaseObject);
    native->SetWidth(640);
    native->SetHeight(360);
    m_Made.push_back(native->GetInstanceID());
    // The wrapper is held as the base class on purpose. The size getters are called through it and
    // have to reach the render texture's own version.
    rt::Ref<OlvexEngine::Texture> asTexture(rt::CastObject<OlvexEngine::Texture>(ManagedWrapperOf(native)));
    ASSERT_NE(asTexture.get(), nullptr);
    EXPECT_NE(rt::CastObject<OlvexEngine::RenderTexture>(asTexture.get()), nullptr);
    EXPECT_EQ(asTexture->get_width(), 640);
    EXPECT_EQ(asTexture->get_height(), 360);
}

TEST_F(ManagedTextures, WholeMipLevelPixelsGoToThatLevel)
{
    rt::Ref<OlvexEngine::Texture2D> managed;
    ::Texture2D* native = Made(managed, 16, 4, kTexFormatRGBA32, true);
    ASSERT_NE(native, nullptr);
    // Level 3 of 16 x 4 is 2 x 1.
    managed->SetPixels(Colors(2, 1.0f), 3);
    // The levels are 16 x 4, 8 x 2, 4 x 1 and 2 x 1, so the whole of level 3 takes exactly two
    // colours.
    PackedColor32 level3[2];
    ASSERT_TRUE(native->GetPixels(0, 0, 2, 1, 3, level3, 0));
    EXPECT_EQ(level3[0], PackedColor32(255, 0, 0, 255));
    // Green is 1 because the second colour was made with 1 / 255; swapped or repeated pixels would
    // fail here.
    EXPECT_EQ(level3[1], PackedColor32(255, 1, 0, 255));
    // Level 0 was left alone.
    PackedColor32 level0;
    ASSERT_TRUE(native->GetPixels(0, 0, 1, 1, 0, &level0, 0));
    EXPECT_NE(level0, PackedColor32(255, 0, 0, 255));
    // Too few colours for the level are the engine's to refuse.
    LogCapture log;
    // Level 0 has 16 x 4 = 64 pixels and gets 3 colours. This is reported in the log and does not
    // raise, unlike the readable check.
    managed->SetPixels(Colors(3, 0.5f));
    EXPECT_NE(log.All().find("Array size must be at least width*height"), std::string::npos);
}

TEST_F(ManagedTextures, PixelCallsOnAnUnreadableTextureRaiseWithItsName)
{
    rt::Ref<OlvexEngine::Texture2D> managed;
    ::Texture2D* native = Made(managed, 8, 8, kTexFormatRGBA32, false);
    ASSERT_NE(native, nullptr);
    // The name is part of the expected message, so it has to be set before the calls.
    native->SetObjectName("Locked");
    native->SetIsReadable(false);
    // Writing, uploading, reading the target and encoding are separate entry points, and each has
    // to make the check itself.
    const std::function<void()> calls[] = {
        [&] { managed->SetPixel(1, 1, OlvexEngine::Color(1, 1, 1, 1)); },
        [&] { managed->SetPixels(Colors(64, 0.0f)); },
        [&] { managed->Apply(); },
        [&] { managed->ReadPixels(OlvexEngine::Rect(0, 0, 4, 4), 0, 0); },
        [&] { managed->EncodeToJPG(); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        // The index is printed with a failure, as the calls have no names.
        const Raised raised = RaisedBy(calls[i]);
        EXPECT_EQ(raised.klass, rt::ClassOf<OlvexEngine::OlvexException>()) << i;
        EXPECT_EQ(raised.message, "Texture 'Locked' is not readable, the texture memory can not be accessed from "
                                  "scripts. You can make the texture readable in the Texture Import Settings.")
            << i;
    }
}

TEST_F(ManagedTextures, JpegQualityIsClampedIntoRange)
{
    rt::Ref<OlvexEngine::Texture2D> managed;
    ::Texture2D* native = Made(managed, 16, 16, kTexFormatRGBA32, false);
    ASSERT_NE(native, nullptr);
    // Gives the image some varied content along its diagonal, so there is more to encode than one
    // flat colour.
    for (int i = 0; i < 16; ++i)
        managed->SetPixel(i, i, OlvexEngine::Color(i / 16.0f, 0.5f, 1.0f - i / 16.0f, 1.0f));
    // Out-of-range requests move to the nearest end: 150 becomes 100 and -5 becomes 0, while 75
    // passes unchanged.
    const struct
    {
        int requested, used;
    } cases[] = {{150, 100}, {-5, 0}, {75, 75}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        dynamic_array<uint8_t> expected;
        // The reference bytes come from the native encoder at the quality that should be used.
        // Equal bytes show the clamping without decoding the image.
        ASSERT_TRUE(native->EncodeTo(expected, 1, c.used));
        rt::Ref<rt::Array<uint8_t>> bytes = managed->EncodeToJPG(c.requested);
        ASSERT_NE(bytes.get(), nullptr);
        // The lengths must agree before the comparison, which walks the managed array without
        // checking its end.
        ASSERT_EQ(static_cast<size_t>(bytes->Length()), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes->begin()));
    }
    // The short form is quality 75.
    rt::Ref<rt::Array<uint8_t>> standard = managed->EncodeToJPG();
    rt::Ref<rt::Array<uint8_t>> at75 = managed->EncodeToJPG(75);
    ASSERT_EQ(standard->Length(), at75->Length());
    EXPECT_TRUE(std::equal(at75->begin(), at75->end(), standard->begin()));
}

TEST_F(ManagedTextures, ScreenReadsStopOnceADownloadWasRefused)
{
    rt::Ref<OlvexEngine::Texture2D> managed;
    ASSERT_NE(Made(managed, 8, 8, kTexFormatARGB32, false), nullptr);
    // The reads take place inside a frame, which is closed again at the end of the test.
    m_Scope.device.BeginFrame();
    // The rectangle starts 5 pixels left of the target, and the device must see it begin at 0.
    managed->ReadPixels(OlvexEngine::Rect(-5, 0, 20, 4), 0, 0);
    ASSERT_EQ(m_Scope.device.reads.size(), 1u);
    EXPECT_EQ(m_Scope.device.reads[0][0], 0);
    ForbidScreenReading();
    const Raised raised = RaisedBy([&] { managed->ReadPixels(OlvexEngine::Rect(0, 0, 4, 4), 0, 0); });
    EXPECT_EQ(raised.klass, rt::ClassOf<sys::SecurityException>());
    EXPECT_EQ(raised.message, "Reading from the screen is not allowed when you have used a downloaded texture "
                              "without proper crossdomain.xml authorization");
    // The count is still 1, so the refusal comes before the device is asked to read anything.
    EXPECT_EQ(m_Scope.device.reads.size(), 1u);
    m_Scope.device.EndFrame();
}

TEST_F(ManagedTextures, DestroyedReceiversRaiseNullReference)
{
    rt::Ref<OlvexEngine::Texture2D> managed;
    ::Texture2D* native = Made(managed, 8, 8, kTexFormatRGBA32, false);
    ASSERT_NE(native, nullptr);
    // The wrapper outlives its engine object. The id stays in m_Made, but the fixture no longer
    // finds an object for it and skips it.
    DestroyObjectNow(native);
    // A size getter, a pixel write and an upload are tried, as each resolves its receiver
    // separately.
    EXPECT_TRUE(RaisesNullReference([&] { managed->get_width(); }));
    EXPECT_TRUE(RaisesNullReference([&] { managed->SetPixel(0, 0, OlvexEngine::Color(0, 0, 0, 0)); }));
    EXPECT_TRUE(RaisesNullReference([&] { managed->Apply(false, false); }));
}

// ------------------------------------------------------------------ textures of downloads

namespace
{
// A download the test finishes by hand, with the policy answer and kind it chooses.
class FinishedDownload : public ::WWW
{
public:
    FinishedDownload() : ::WWW(false, Hash128(), 0) {}
    // An empty download answers null and size 0, so callers get a consistent pair.
    const uint8_t* GetData() override { return data.empty() ? nullptr : data.data(); }
    int32_t GetSize() override { return static_cast<int32_t>(data.size()); }
    double GetETA() override { return 0; }
    void Cancel() override {}
    // An unfinished download reports half, in line with the two completion queries below, which
    // follow the same flag.
    float GetProgress() override { return done ? 1.0f : 0.5f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return "https://127.0.0.1/image"; }
    bool IsDataComplete() override { return done; }
    bool IsDownloadFinished() override { return done; }
    int GetSecurityPolicy() override { return policy; }
    int GetType() override { return type; }

    // The defaults describe a complete, allowed, plain download; a test changes just the field it
    // is about.
    std::vector<uint8_t> data;
    bool done = true;
    int policy = kSecurityPolicyAllowed;
    int type = kTypePlain;
};

std::vector<uint8_t> PngOf16x8()
{
    // The size differs from the 8-pixel width expected of the placeholder, so the width tells
    // whether the data was decoded.
    ImageBuffer image(16, 8, kTexFormatRGBA32);
    ClearImageView(image, PackedColor32(10, 20, 30, 255), 0xF);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    EXPECT_TRUE(EncodeImageToPNG(image, png));
    // Copies the bytes out of the temporary array, which ends with this function.
    return std::vector<uint8_t>(png.begin(), png.end());
}
} // namespace

TEST_F(ManagedTextures, DownloadsBecomeTexturesAndRefusedOnesLockTheScreen)
{
    struct Case
    {
        const char* name;
        bool done;
        int policy;
        bool markNonReadable;
        int width, format;
        bool readable, screenAllowed;
    };
    // A refused download is still decoded to its full width of 16. It differs in being unreadable
    // and in closing the screen, since drawing it and reading the target back would reveal its
    // pixels.
    const Case cases[] = {
        {"allowed", true, ::WWW::kSecurityPolicyAllowed, false, 16, kTexFormatARGB32, true, true},
        {"asked unreadable", true, ::WWW::kSecurityPolicyAllowed, true, 16, kTexFormatARGB32, false, true},
        {"not finished: placeholder", false, ::WWW::kSecurityPolicyAllowed, false, 8, kTexFormatRGB24, true, true},
        {"refused by the policy", true, 0, false, 16, kTexFormatARGB32, false, false},
    };
    const std::vector<uint8_t> png = PngOf16x8();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with reading allowed, so the flag checked below was set by this case
        // alone.
        ResetScreenReading();
        FinishedDownload* download = new FinishedDownload();
        download->data = png;
        download->done = c.done;
        download->policy = c.policy;
        rt::Ref<OlvexEngine::WWW> managed = rt::New<OlvexEngine::WWW>();
        // Stands in for a started request: the managed object works on whatever download it points
        // to.
        managed->nativePtr = download;
        rt::Ref<OlvexEngine::Texture2D> texture;
        {
            LogCapture log; // the placeholder says it decoded nothing
            texture = managed->GetTexture(c.markNonReadable);
        }
        ASSERT_NE(texture.get(), nullptr);
        ::Texture2D* native = static_cast<::Texture2D*>(ScriptApi::GetCachedPtr(texture.get()));
        ASSERT_NE(native, nullptr);
        m_Made.push_back(native->GetInstanceID());
        EXPECT_EQ(texture->get_width(), c.width);
        EXPECT_EQ(native->GetFormat(), c.format);
        EXPECT_EQ(native->IsReadable(), c.readable);
        EXPECT_EQ(IsScreenReadingAllowed(), c.screenAllowed);
        // Detached before the release, so the managed object is never left pointing to a download
        // that may be gone.
        managed->nativePtr = nullptr;
        download->Release();
    }
}

TEST_F(ManagedTextures, CachedOrDisposedDownloadsGiveNoTexture)
{
    FinishedDownload* download = new FinishedDownload();
    download->type = ::WWW::kTypeCached;
    rt::Ref<OlvexEngine::WWW> managed = rt::New<OlvexEngine::WWW>();
    managed->nativePtr = download;
    {
        LogCapture log;
        // A cached download gives null with a log message, not an exception.
        EXPECT_EQ(managed->get_texture().get(), nullptr);
        EXPECT_NE(log.All().find("WWWCached data can only be accessed using the assetBundle property!"),
                  std::string::npos);
    }
    // A null pointer is how the managed class recognises a disposed object, so the same getter now
    // raises.
    managed->nativePtr = nullptr;
    download->Release();
    const Raised raised = RaisedBy([&] { managed->get_texture(); });
    EXPECT_EQ(raised.klass, rt::ClassOf<sys::NullReferenceException>());
    EXPECT_EQ(raised.message, "WWW class has already been disposed.");
}
