#pragma once
// The procedural-texture kit: a linker that instantiates the graphs of packages into one linked
// block, and a renderer that evaluates a linked block's graphs into real pixels.
//
// Package bytes (our own format, little-endian, read through a bounded reader):
//   "OSBP", u32 version 1, u32 graph count, then per graph:
//     string prototype name (u16 length + bytes)
//     u32 input count, per input:  u32 identifier, u8 kit type 0-10, 4 x f32 default, string name
//     u32 node count, per node:    u8 kind, u32 source A, u32 source B (node index or kNoNode),
//                                  8 x f32 parameters, u32 bound input identifier (0 none), u8 first
//                                  parameter the input's four components replace
//     u32 output count, per output: u32 identifier, u32 node index, u8 kind (0 colour, 1 normal)
// Nodes are evaluated in order; a node reads only nodes before it. Node kinds (parameters):
//   0 value noise     (cells, octaves)                  grey lattice noise, seeded, tiling
//   1 gradient noise  (cells, octaves)                  grey gradient noise, seeded, tiling
//   2 weave           (cells, thread width, checker)    grey over/under weave (checker 1: a checker)
//   3 blend           (factor, mode)                    A mixed with B (mode 0) or A times B (mode 1)
//   4 levels          (low, high, rgb low, rgb high)    A's grey from [low, high] onto two colours
// A graph's inputs named "$outputsize" (two integers, log2 width and height, default 9) and
// "$randomseed" (one integer) size and seed every render of that graph.
//
// Threads: a context, a linker handle and a render handle each belong to one thread at a time;
// the failure switches are safe from any thread.
// Failures: every call answers 0 or a kit error code; a switch makes any call fail on demand.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SubstanceKit
{

enum ErrorCode : unsigned
{
    kOk = 0,
    kErrorInvalidArgument = 1,
    kErrorDamagedData = 2,
    kErrorUnknownIdentifier = 3,
    kErrorIndexOutOfRange = 4,
    kErrorWrongType = 5,
    kErrorOutOfMemory = 6,
    kErrorUnsupportedFormat = 7,
    kErrorInjected = 99,
};

// Every call of the facade, for the failure switches.
enum KitCall : int
{
    kCallCreateLinkerContext,
    kCallSetLinkerCallback,
    kCallCreateLinkerHandle,
    kCallPushAssemblyMemory,
    kCallShuffleOutput,
    kCallSetConstantInput,
    kCallSelectOutputs,
    kCallLink,
    kCallHandleInit,
    kCallGetInputDesc,
    kCallPushInput,
    kCallPushOutputs,
    kCallCompute,
    kCallSetResources,
    kCallCount,
};

// From now on, the call fails with the code `count` times (-1: every time); 0 clears it.
void FailCall(KitCall call, unsigned code, int count = -1);
void ClearFailures();
// Calls made since the last ClearFailures (tests count pushes and links).
int CallCount(KitCall call);

enum NodeKind : uint8_t
{
    kNodeValueNoise = 0,
    kNodeGradientNoise = 1,
    kNodeWeave = 2,
    kNodeBlend = 3,
    kNodeLevels = 4,
};
constexpr uint32_t kNoNode = 0xFFFFFFFFu;

enum InputType : int
{
    kInputFloat1 = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInteger1 = 4,
    kInputImage = 5,
    kInputString = 6,
    kInputFont = 7,
    kInputInteger2 = 8,
    kInputInteger3 = 9,
    kInputInteger4 = 10,
};

// The pixel layouts the renderer writes (SubstanceOutputImage's pixel-format byte).
enum PixelFormat : uint8_t
{
    kPixelRGBA8 = 0,
};

// ---------------------------------------------------------------- contexts

struct Context;
struct LinkerContext;
struct LinkerHandle;
struct Handle;

// One rendered output, handed to the output callback; the pixels come from the context's
// allocator and belong to the callback from then on.
struct OutputImage
{
    void* data;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelOrder;
    uint8_t mipCount;
};

struct ContextCallbacks
{
    void* (*allocate)(size_t size, size_t alignment); // may answer null: the output is dropped
    void (*release)(void* data);
    void (*outputReady)(Handle* handle, unsigned outputIdentifier, const OutputImage& image);
};

unsigned CreateContext(Context** out, const ContextCallbacks& callbacks);
void ReleaseContext(Context* context);

// ---------------------------------------------------------------- linker

// Called when an instance's identifier collided with one pushed before: kind 0 output, 1 input.
typedef void (*LinkerCollisionCallback)(unsigned kind, unsigned oldIdentifier, unsigned newIdentifier);

unsigned CreateLinkerContext(LinkerContext** out, unsigned apiVersion, unsigned platform);
unsigned SetLinkerCallback(LinkerContext* context, int kind, LinkerCollisionCallback callback);
unsigned CreateLinkerHandle(LinkerHandle** out, LinkerContext* context);
void ReleaseLinkerHandle(LinkerHandle* handle);
void ReleaseLinkerContext(LinkerContext* context);

// One destination channel of a shuffled output: value = weightA * (1 - v) + weightB * v when the
// description gives weights, v (the source channel) otherwise.
struct ChannelSource
{
    unsigned sourceOutput;
    int sourceChannel;
    float weightA;
    float weightB;
};
struct ChannelDescription
{
    ChannelSource channels[4]; // destination red, green, blue, alpha
    bool weights;
};

unsigned LinkerShuffleOutput(LinkerHandle* handle, unsigned* outIdentifier, int formatCode, int mipCount, int kind,
                             const ChannelDescription& description);
unsigned LinkerSetConstantInput(LinkerHandle* handle, unsigned inputIdentifier, const int32_t values[4]);
// What the linker recorded, for tests: the description of a shuffled output (false when unknown).
bool LinkerShuffleDescription(const LinkerHandle* handle, unsigned identifier, ChannelDescription* out);

// ---------------------------------------------------------------- render handle

struct InputDesc
{
    unsigned identifier;
    int type;
    const float* defaultValue; // four components
};

unsigned GetInputDesc(Handle* handle, unsigned index, InputDesc* out);
constexpr unsigned kPushHint = 0x800;
// value: four floats for types 0-3, four int32 for 4 and 8-10, an ImageDesc for 5.
unsigned PushInput(Handle* handle, unsigned flags, unsigned index, int type, const void* value, void* reserved);
unsigned PushOutputs(Handle* handle, unsigned flags, const unsigned* identifiers, unsigned count, void* reserved);
unsigned Compute(Handle* handle, int flags);
unsigned StopCompute(Handle* handle);
void ReleaseHandle(Handle* handle);

// The kit's 48-byte description of an input image.
struct ImageDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t rowBytes;
    uint32_t reserved[4];
    void* image;  // the engine's image object
    void* pixels; // its pixel block
};
static_assert(sizeof(ImageDesc) == 48);

// The 112-byte resources record.
struct Resources
{
    int32_t reserved0;
    uint8_t processors[32];
    uint8_t reserved1[36];
    uint64_t memoryBudget;
    uint8_t reserved2[32];
};
static_assert(sizeof(Resources) == 112);
static_assert(offsetof(Resources, processors) == 4 && offsetof(Resources, memoryBudget) == 72);

unsigned SetResources(Handle* handle, int reserved, const Resources& resources, void* reserved2, int reserved3);
// The last record SetResources took (tests).
bool LastResources(const Handle* handle, Resources* out);
// Hints and values pushed since the last Compute (tests): count of pushes with the hint flag.
int PushedHintCount(const Handle* handle);
// The last image pushed for a visible input and a copy of its rows taken then (tests).
bool PushedImage(const Handle* handle, unsigned index, ImageDesc* desc, std::vector<uint8_t>* pixels);

} // namespace SubstanceKit

// The kit's C-style entry points.
unsigned substanceLinkerHandlePushAssemblyMemory(SubstanceKit::LinkerHandle* handle, const void* bytes, size_t count);
enum SubstanceLinkerSelect : int
{
    Substance_Linker_Select_Select = 1,
    Substance_Linker_Select_UnselectAll = 2,
};
unsigned substanceLinkerHandleSelectOutputs(SubstanceKit::LinkerHandle* handle, int kind, unsigned identifier);
unsigned substanceLinkerHandleLink(SubstanceKit::LinkerHandle* handle, const unsigned char** outData, size_t* outSize);
unsigned substanceHandleInit(SubstanceKit::Handle** out, SubstanceKit::Context* context, const unsigned char* data,
                             size_t size, void* reserved);

// ---------------------------------------------------------------- package writer

// Builds package bytes of the format above (the data writer and the tests use it).
namespace SubstanceKit
{
struct PackageInput
{
    unsigned identifier;
    int type;
    float defaultValue[4];
    const char* name;
};
struct PackageNode
{
    uint8_t kind;
    uint32_t sourceA = kNoNode;
    uint32_t sourceB = kNoNode;
    float params[8] = {};
    uint32_t boundInput = 0;
    uint8_t boundParam = 0;
};
struct PackageOutput
{
    unsigned identifier;
    uint32_t node;
    uint8_t kind; // 0 colour, 1 normal from the node's grey
};
struct PackageGraph
{
    const char* prototypeName;
    const PackageInput* inputs;
    size_t inputCount;
    const PackageNode* nodes;
    size_t nodeCount;
    const PackageOutput* outputs;
    size_t outputCount;
};
// The package bytes of the graphs.
std::vector<unsigned char> WritePackage(const PackageGraph* graphs, size_t graphCount);
} // namespace SubstanceKit
