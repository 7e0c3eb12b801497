/*
 * Links procedural image graphs into one block of bytes and renders chosen outputs of it on the
 * CPU as RGBA images. Packages pushed into a LinkerHandle are parsed and renumbered where
 * identifiers collide; shuffles, constants and selections are added, and the link writes a block
 * that substanceHandleInit parses into a separate Handle. Input values and output identifiers are
 * then pushed there, and Compute delivers the pictures. Packages must come before the calls that
 * name their identifiers, and a selection before the link. The failure switches are global and
 * locked; the handles have no lock of their own.
 */
#include "Platform/Substance/SubstanceKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

// Sections: failure switches; graphs and their bounded reader and writer; linker; render
// handle and the graph evaluation.

namespace SubstanceKit
{

// ---------------------------------------------------------------- failure switches

namespace
{
// Guards the three arrays below, which are indexed by KitCall. A failure count of 0 means the call
// works normally, a positive one fails that many calls, a negative one fails without end.
std::mutex g_FailureLock;
unsigned g_FailureCode[kCallCount] = {};
int g_FailureCount[kCallCount] = {};
int g_Calls[kCallCount] = {};

// Counts the call and answers the code it must fail with (0: go on).
unsigned Enter(KitCall call)
{
    std::lock_guard<std::mutex> lock(g_FailureLock);
    ++g_Calls[call];
    if (g_FailureCount[call] == 0)
        return kOk;
    // Only a positive count runs down: with a count of 2 the next two calls fail and the third
    // goes through. A negative count stays until FailCall or ClearFailures changes it.
    if (g_FailureCount[call] > 0)
        --g_FailureCount[call];
    return g_FailureCode[call];
}
} // namespace

void FailCall(KitCall call, unsigned code, int count)
{
    std::lock_guard<std::mutex> lock(g_FailureLock);
    g_FailureCode[call] = code;
    // Code 0 switches the failure off whatever count was given, so a pending count never goes with
    // a success code.
    g_FailureCount[call] = code == 0 ? 0 : count;
}

// Resets the call counters as well as the failures, so CallCount starts again from 0.
void ClearFailures()
{
    std::lock_guard<std::mutex> lock(g_FailureLock);
    for (int i = 0; i < kCallCount; ++i)
        g_FailureCode[i] = 0, g_FailureCount[i] = 0, g_Calls[i] = 0;
}

int CallCount(KitCall call)
{
    std::lock_guard<std::mutex> lock(g_FailureLock);
    // Calls that were made to fail are included, because Enter counts before it looks at the
    // failure.
    return g_Calls[call];
}

// ---------------------------------------------------------------- graphs

namespace
{
// The value is four floats for every type. Integer inputs are converted to float when stored, so
// evaluation reads just one representation.
struct Input
{
    unsigned identifier = 0;
    int type = 0;
    std::array<float, 4> value{};
    std::string name;
    bool constant = false; // made a constant of the link
};

// The sources are indices into the nodes of the same graph, or kNoNode for none. A boundInput of 0
// means no binding; otherwise the value of the input with that identifier replaces parameters from
// boundParam on.
struct Node
{
    uint8_t kind = 0;
    uint32_t sourceA = kNoNode, sourceB = kNoNode;
    float params[8] = {};
    uint32_t boundInput = 0;
    uint8_t boundParam = 0;
};

// Kind 0 delivers the node's texels as they are; kind 1 turns the first channel into a normal map.
// The node field is an index into the graph's nodes.
struct Output
{
    unsigned identifier = 0;
    uint32_t node = 0;
    uint8_t kind = 0;
};

struct Graph
{
    std::string prototype;
    std::vector<Input> inputs;
    std::vector<Node> nodes;
    std::vector<Output> outputs;
};

// An output put together from up to four others, one source channel for each target channel. A
// mipCount of 0 asks for the full chain down to 1 x 1.
struct Shuffle
{
    unsigned identifier;
    int formatCode;
    int mipCount;
    ChannelDescription description;
};

// What a link produces and a render handle reads.
struct LinkedSet
{
    std::vector<Graph> graphs;
    std::vector<Shuffle> shuffles;
    // Identifiers of plain outputs and shuffles alike. A render handle accepts only these in
    // PushOutputs.
    std::vector<unsigned> selected;
};

constexpr uint32_t kPackageMagic = 0x5042534Fu; // "OSBP"
constexpr uint32_t kLinkedMagic = 0x4C42534Fu;  // "OSBL"
// Bounds on what a package may declare, checked before anything is sized from it.
constexpr uint32_t kMaxItems = 4096;

bool IsIntegerType(int type) { return type == kInputInteger1 || (type >= kInputInteger2 && type <= kInputInteger4); }
bool IsKnownType(int type) { return type >= 0 && type <= kInputInteger4; }

// Failure sticks: after the first bad read every later Read returns a zero value and moves
// nothing. Callers can therefore read a whole record and ask Ok once at the end, and can use Fail
// to refuse a value that was readable but out of range. The bytes are borrowed and must outlive
// the reader.
class Reader
{
public:
    Reader(const unsigned char* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Ok() const { return m_Ok; }
    bool AtEnd() const { return m_Position == m_Size; }
    size_t Left() const { return m_Size - m_Position; }

    template <class T>
    T Read()
    {
        T value{};
        // The position never passes the size, so Left cannot wrap around and this one comparison
        // bounds the copy.
        if (!m_Ok || Left() < sizeof(T))
        {
            m_Ok = false;
            return value;
        }
        // Values are packed without padding and may lie at any address, so they are copied out and
        // not read through a cast pointer.
        std::memcpy(&value, m_Data + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return value;
    }
    std::string ReadString()
    {
        const uint16_t length = Read<uint16_t>();
        if (!m_Ok || Left() < length)
        {
            m_Ok = false;
            return std::string();
        }
        std::string text(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length;
        return text;
    }
    // A count the following items of at least itemSize bytes each must fit in.
    uint32_t ReadCount(size_t itemSize)
    {
        const uint32_t count = Read<uint32_t>();
        // Stops a small block from causing a large allocation. A count of 100 items of 23 bytes
        // needs 2300 bytes; with 2000 left it fails and answers 0, so the caller's loop does not
        // run.
        if (count > kMaxItems || static_cast<size_t>(count) * itemSize > Left())
        {
            m_Ok = false;
            return 0;
        }
        return count;
    }
    void Fail() { m_Ok = false; }

private:
    const unsigned char* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Ok = true;
};

// Appends values in the machine's own byte order with no padding, the form Reader takes apart.
// Callers cast to fixed-width types so that the width in the block is explicit.
class Writer
{
public:
    template <class T>
    void Write(const T& value)
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof(T));
    }
    void WriteString(const std::string& text)
    {
        Write(static_cast<uint16_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    std::vector<unsigned char> bytes_;
};

// Field order and widths must stay in step with ReadGraph. The linked form has one more byte per
// input, the constant flag, so both sides must be given the same value of linked.
void WriteGraph(Writer& out, const Graph& graph, bool linked)
{
    out.WriteString(graph.prototype);
    out.Write(static_cast<uint32_t>(graph.inputs.size()));
    for (const Input& input : graph.inputs)
    {
        out.Write(static_cast<uint32_t>(input.identifier));
        out.Write(static_cast<uint8_t>(input.type));
        for (float v : input.value)
            out.Write(v);
        out.WriteString(input.name);
        if (linked)
            out.Write(static_cast<uint8_t>(input.constant ? 1 : 0));
    }
    out.Write(static_cast<uint32_t>(graph.nodes.size()));
    for (const Node& node : graph.nodes)
    {
        out.Write(node.kind);
        out.Write(node.sourceA);
        out.Write(node.sourceB);
        for (float p : node.params)
            out.Write(p);
        out.Write(node.boundInput);
        out.Write(node.boundParam);
    }
    out.Write(static_cast<uint32_t>(graph.outputs.size()));
    for (const Output& output : graph.outputs)
    {
        out.Write(static_cast<uint32_t>(output.identifier));
        out.Write(output.node);
        out.Write(output.kind);
    }
}

bool ReadGraph(Reader& in, Graph& graph, bool linked)
{
    graph.prototype = in.ReadString();
    // The least an input can take: identifier 4, type 1, four floats 16, name length 2, together
    // 23 bytes. The name's text and the linked form's flag only add to it, so the bound holds for
    // both forms.
    const uint32_t inputCount = in.ReadCount(4 + 1 + 16 + 2);
    graph.inputs.resize(inputCount);
    for (Input& input : graph.inputs)
    {
        input.identifier = in.Read<uint32_t>();
        input.type = in.Read<uint8_t>();
        for (float& v : input.value)
            v = in.Read<float>();
        input.name = in.ReadString();
        if (linked)
            input.constant = in.Read<uint8_t>() != 0;
        if (!IsKnownType(input.type))
            in.Fail();
    }
    // A node has a fixed size of 46 bytes: kind 1, two sources 8, eight floats 32, bound input 4,
    // bound parameter 1.
    const uint32_t nodeCount = in.ReadCount(1 + 4 + 4 + 32 + 4 + 1);
    graph.nodes.resize(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        Node& node = graph.nodes[i];
        node.kind = in.Read<uint8_t>();
        node.sourceA = in.Read<uint32_t>();
        node.sourceB = in.Read<uint32_t>();
        for (float& p : node.params)
            p = in.Read<float>();
        node.boundInput = in.Read<uint32_t>();
        node.boundParam = in.Read<uint8_t>();
        // Sources come before the node that reads them, so evaluation is one pass in order.
        const bool sourcesOk = (node.sourceA == kNoNode || node.sourceA < i) && (node.sourceB == kNoNode || node.sourceB < i);
        // EvaluateNode indexes the planes and the eight parameters with these fields and does not
        // check them again. For node 0 no index is smaller than i, so its sources can only be
        // kNoNode.
        if (node.kind > kNodeLevels || !sourcesOk || node.boundParam >= 8)
            in.Fail();
    }
    const uint32_t outputCount = in.ReadCount(4 + 4 + 1);
    graph.outputs.resize(outputCount);
    for (Output& output : graph.outputs)
    {
        output.identifier = in.Read<uint32_t>();
        output.node = in.Read<uint32_t>();
        output.kind = in.Read<uint8_t>();
        // RenderOutput uses the node index unchecked. A graph without nodes can therefore have no
        // outputs.
        if (output.node >= nodeCount || output.kind > 1)
            in.Fail();
    }
    return in.Ok();
}

bool ReadPackage(const unsigned char* data, size_t size, std::vector<Graph>& graphs)
{
    if (data == nullptr)
        return false;
    Reader in(data, size);
    if (in.Read<uint32_t>() != kPackageMagic || in.Read<uint32_t>() != 1)
        return false;
    // The smallest graph is an empty name's 2-byte length and three counts of 4 bytes each.
    const uint32_t count = in.ReadCount(2 + 12);
    graphs.resize(count);
    for (Graph& graph : graphs)
        if (!ReadGraph(in, graph, false))
            return false;
    // Bytes left over after the last graph make the package invalid, and so does a package with no
    // graphs.
    return in.Ok() && in.AtEnd() && count > 0;
}

// Writes graphs, then shuffles, then selected identifiers, each list behind its count. ReadLinked
// reads them in the same order.
std::vector<unsigned char> WriteLinked(const LinkedSet& set)
{
    Writer out;
    out.Write(kLinkedMagic);
    out.Write(static_cast<uint32_t>(0)); // the whole block's size, filled in below
    out.Write(static_cast<uint32_t>(set.graphs.size()));
    for (const Graph& graph : set.graphs)
        WriteGraph(out, graph, true);
    out.Write(static_cast<uint32_t>(set.shuffles.size()));
    for (const Shuffle& shuffle : set.shuffles)
    {
        out.Write(static_cast<uint32_t>(shuffle.identifier));
        out.Write(static_cast<int32_t>(shuffle.formatCode));
        out.Write(static_cast<int32_t>(shuffle.mipCount));
        for (const ChannelSource& channel : shuffle.description.channels)
        {
            out.Write(static_cast<uint32_t>(channel.sourceOutput));
            out.Write(static_cast<int32_t>(channel.sourceChannel));
            out.Write(channel.weightA);
            out.Write(channel.weightB);
        }
        out.Write(static_cast<uint8_t>(shuffle.description.weights ? 1 : 0));
    }
    out.Write(static_cast<uint32_t>(set.selected.size()));
    for (unsigned id : set.selected)
        out.Write(static_cast<uint32_t>(id));
    const uint32_t size = static_cast<uint32_t>(out.bytes_.size());
    // The size is known only now. It goes to byte 4, right after the magic number, where
    // ReadLinked compares it and substanceHandleInit finds it when called without a size.
    std::memcpy(out.bytes_.data() + 4, &size, 4);
    // The explicit move is needed because a member of a local object is not moved automatically on
    // return and would be copied.
    return std::move(out.bytes_);
}

bool ReadLinked(const unsigned char* data, size_t size, LinkedSet& set)
{
    Reader in(data, size);
    // The stored size must equal the given one exactly, so a truncated or extended block is
    // refused before its contents are read.
    if (in.Read<uint32_t>() != kLinkedMagic || in.Read<uint32_t>() != size)
        return false;
    const uint32_t graphCount = in.ReadCount(2 + 12);
    set.graphs.resize(graphCount);
    for (Graph& graph : set.graphs)
        if (!ReadGraph(in, graph, true))
            return false;
    // A shuffle has a fixed size of 77 bytes: three 4-byte fields, four channels of 16 bytes and
    // the weights flag.
    const uint32_t shuffleCount = in.ReadCount(12 + 64 + 1);
    set.shuffles.resize(shuffleCount);
    for (Shuffle& shuffle : set.shuffles)
    {
        shuffle.identifier = in.Read<uint32_t>();
        shuffle.formatCode = in.Read<int32_t>();
        shuffle.mipCount = in.Read<int32_t>();
        for (ChannelSource& channel : shuffle.description.channels)
        {
            channel.sourceOutput = in.Read<uint32_t>();
            channel.sourceChannel = in.Read<int32_t>();
            channel.weightA = in.Read<float>();
            channel.weightB = in.Read<float>();
            // Compute uses this number as an index into a texel's four floats, so only 0 to 3 may
            // pass.
            if (channel.sourceChannel < 0 || channel.sourceChannel > 3)
                in.Fail();
        }
        shuffle.description.weights = in.Read<uint8_t>() != 0;
    }
    const uint32_t selectedCount = in.ReadCount(4);
    set.selected.resize(selectedCount);
    for (unsigned& id : set.selected)
        id = in.Read<uint32_t>();
    return in.Ok() && in.AtEnd();
}
} // namespace

// Copies the caller's arrays into Graph values so that packages and linked blocks share one
// writer. Nothing is validated here: a source index out of order is written as given and refused
// later by ReadPackage.
std::vector<unsigned char> WritePackage(const PackageGraph* graphs, size_t graphCount)
{
    Writer out;
    out.Write(kPackageMagic);
    out.Write(static_cast<uint32_t>(1));
    out.Write(static_cast<uint32_t>(graphCount));
    for (size_t g = 0; g < graphCount; ++g)
    {
        const PackageGraph& source = graphs[g];
        Graph graph;
        graph.prototype = source.prototypeName;
        for (size_t i = 0; i < source.inputCount; ++i)
        {
            Input input;
            input.identifier = source.inputs[i].identifier;
            input.type = source.inputs[i].type;
            std::copy(source.inputs[i].defaultValue, source.inputs[i].defaultValue + 4, input.value.begin());
            input.name = source.inputs[i].name;
            graph.inputs.push_back(input);
        }
        for (size_t i = 0; i < source.nodeCount; ++i)
        {
            Node node;
            node.kind = source.nodes[i].kind;
            node.sourceA = source.nodes[i].sourceA;
            node.sourceB = source.nodes[i].sourceB;
            std::copy(source.nodes[i].params, source.nodes[i].params + 8, node.params);
            node.boundInput = source.nodes[i].boundInput;
            node.boundParam = source.nodes[i].boundParam;
            graph.nodes.push_back(node);
        }
        for (size_t i = 0; i < source.outputCount; ++i)
            graph.outputs.push_back({source.outputs[i].identifier, source.outputs[i].node, source.outputs[i].kind});
        WriteGraph(out, graph, false);
    }
    return std::move(out.bytes_);
}

// ---------------------------------------------------------------- linker

struct LinkerContext
{
    // Called with the kind (0 for outputs, 1 for inputs), the old identifier and the new one.
    // While it is null, renumbering still happens but nobody is told.
    LinkerCollisionCallback callback = nullptr;
};

// The context is borrowed: it must outlive the handle, and releasing the handle leaves it alive.
// The constants are kept apart from the graphs by input identifier and are merged in only at link
// time.
struct LinkerHandle
{
    LinkerContext* context;
    LinkedSet set;
    std::map<unsigned, std::array<int32_t, 4>> constants;
    // Owns the bytes that substanceLinkerHandleLink hands out.
    std::vector<unsigned char> linked;
    unsigned nextIdentifier = 1;
};

namespace
{
// Every identifier in use in the handle, of one kind (0 outputs and shuffles, 1 inputs).
bool IdentifierUsed(const LinkerHandle& handle, int kind, unsigned id)
{
    // Inputs and outputs are numbered separately, so an input and an output may both be 7 without
    // a collision.
    for (const Graph& graph : handle.set.graphs)
    {
        if (kind == 0)
        {
            for (const Output& output : graph.outputs)
                if (output.identifier == id)
                    return true;
        }
        else
        {
            for (const Input& input : graph.inputs)
                if (input.identifier == id)
                    return true;
        }
    }
    // Shuffles are selected and queued by the same identifiers as plain outputs, so the two must
    // not share a number.
    if (kind == 0)
        for (const Shuffle& shuffle : handle.set.shuffles)
            if (shuffle.identifier == id)
                return true;
    return false;
}

// Starts at the handle's counter and steps past numbers in use: with outputs 1, 2 and 3 present
// and the counter at 1, it returns 4 and leaves 5. Zero is skipped because a node's boundInput of
// 0 means no binding. Both kinds draw from the same counter.
unsigned FreshIdentifier(LinkerHandle& handle, int kind)
{
    while (IdentifierUsed(handle, kind, handle.nextIdentifier) || handle.nextIdentifier == 0)
        ++handle.nextIdentifier;
    return handle.nextIdentifier++;
}

bool IsOutputKnown(const LinkedSet& set, unsigned id)
{
    for (const Graph& graph : set.graphs)
        for (const Output& output : graph.outputs)
            if (output.identifier == id)
                return true;
    for (const Shuffle& shuffle : set.shuffles)
        if (shuffle.identifier == id)
            return true;
    return false;
}
} // namespace

unsigned CreateLinkerContext(LinkerContext** out, unsigned apiVersion, unsigned platform)
{
    // Comes before the argument checks, here and in the other calls that use Enter, so a call with
    // bad arguments is still counted and a forced code wins over the argument error.
    if (const unsigned code = Enter(kCallCreateLinkerContext))
        return code;
    // Exactly one version number is accepted, and any platform other than 0. On failure *out is
    // left as it was.
    if (out == nullptr || apiVersion != 65537 || platform == 0)
        return kErrorInvalidArgument;
    *out = new LinkerContext();
    return kOk;
}

unsigned SetLinkerCallback(LinkerContext* context, int kind, LinkerCollisionCallback callback)
{
    if (const unsigned code = Enter(kCallSetLinkerCallback))
        return code;
    // Only callback kind 4 is supported. The callback itself may be null, which turns the
    // notifications off.
    if (context == nullptr || kind != 4)
        return kErrorInvalidArgument;
    context->callback = callback;
    return kOk;
}

unsigned CreateLinkerHandle(LinkerHandle** out, LinkerContext* context)
{
    if (const unsigned code = Enter(kCallCreateLinkerHandle))
        return code;
    if (out == nullptr || context == nullptr)
        return kErrorInvalidArgument;
    *out = new LinkerHandle{context, {}, {}, {}, 1};
    return kOk;
}

void ReleaseLinkerHandle(LinkerHandle* handle) { delete handle; }
void ReleaseLinkerContext(LinkerContext* context) { delete context; }

unsigned LinkerShuffleOutput(LinkerHandle* handle, unsigned* outIdentifier, int formatCode, int mipCount, int kind,
                             const ChannelDescription& description)
{
    if (const unsigned code = Enter(kCallShuffleOutput))
        return code;
    if (handle == nullptr || outIdentifier == nullptr || kind != 2 || mipCount < 0)
        return kErrorInvalidArgument;
    // Only uncompressed 8-bit RGBA is rendered; a compressed format is refused here, at link
    // time, instead of delivering pixels of the wrong layout.
    if (formatCode != 0)
        return kErrorUnsupportedFormat;
    for (const ChannelSource& channel : description.channels)
        if (!IsOutputKnown(handle->set, channel.sourceOutput) || channel.sourceChannel < 0 || channel.sourceChannel > 3)
            return kErrorUnknownIdentifier;
    // The identifier is taken after all checks, so a refused shuffle uses up no number and leaves
    // the handle unchanged.
    const unsigned id = FreshIdentifier(*handle, 0);
    handle->set.shuffles.push_back({id, formatCode, mipCount, description});
    *outIdentifier = id;
    return kOk;
}

// Not counted and not affected by the failure switches. The handle must not be null, and *out is
// written only when the identifier belongs to a shuffle.
bool LinkerShuffleDescription(const LinkerHandle* handle, unsigned identifier, ChannelDescription* out)
{
    for (const Shuffle& shuffle : handle->set.shuffles)
        if (shuffle.identifier == identifier)
        {
            *out = shuffle.description;
            return true;
        }
    return false;
}

unsigned LinkerSetConstantInput(LinkerHandle* handle, unsigned inputIdentifier, const int32_t values[4])
{
    if (const unsigned code = Enter(kCallSetConstantInput))
        return code;
    if (handle == nullptr || !IdentifierUsed(*handle, 1, inputIdentifier))
        return kErrorUnknownIdentifier;
    // Only remembered here; the graph keeps its default until the link. A second call for the same
    // input replaces the first. The identifier is the one in use after any renumbering.
    handle->constants[inputIdentifier] = {values[0], values[1], values[2], values[3]};
    return kOk;
}

} // namespace SubstanceKit

using namespace SubstanceKit;

unsigned substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, size_t count)
{
    if (const unsigned code = Enter(kCallPushAssemblyMemory))
        return code;
    if (handle == nullptr || (bytes == nullptr && count > 0))
        return kErrorInvalidArgument;
    std::vector<Graph> graphs;
    // The whole package is parsed into a local list first, so a damaged one leaves the handle
    // untouched.
    if (!ReadPackage(static_cast<const unsigned char*>(bytes), count, graphs))
        return kErrorDamagedData;
    for (Graph& graph : graphs)
    {
        // Renumber what collides with an earlier instance and tell the engine, outputs first.
        for (Output& output : graph.outputs)
            if (IdentifierUsed(*handle, 0, output.identifier))
            {
                const unsigned old = output.identifier;
                output.identifier = FreshIdentifier(*handle, 0);
                if (handle->context->callback != nullptr)
                    handle->context->callback(0, old, output.identifier);
            }
        for (Input& input : graph.inputs)
            if (IdentifierUsed(*handle, 1, input.identifier))
            {
                const unsigned old = input.identifier;
                input.identifier = FreshIdentifier(*handle, 1);
                // Nodes refer to their input by identifier, not by index, so the bindings have to
                // change along with the input's number.
                for (Node& node : graph.nodes)
                    if (node.boundInput == old)
                        node.boundInput = input.identifier;
                if (handle->context->callback != nullptr)
                    handle->context->callback(1, old, input.identifier);
            }
        // Added before the next graph is looked at, so graphs of the same package are also checked
        // against each other.
        handle->set.graphs.push_back(std::move(graph));
    }
    return kOk;
}

unsigned substanceLinkerHandleSelectOutputs(LinkerHandle* handle, int kind, unsigned identifier)
{
    if (const unsigned code = Enter(kCallSelectOutputs))
        return code;
    if (handle == nullptr)
        return kErrorInvalidArgument;
    // Clearing requires identifier 0. With another identifier this kind falls through to the
    // invalid-argument answer below.
    if (kind == Substance_Linker_Select_UnselectAll && identifier == 0)
    {
        handle->set.selected.clear();
        return kOk;
    }
    if (kind != Substance_Linker_Select_Select)
        return kErrorInvalidArgument;
    if (!IsOutputKnown(handle->set, identifier))
        return kErrorUnknownIdentifier;
    // Selecting an output twice succeeds and keeps one entry, in the place of the first selection.
    if (std::find(handle->set.selected.begin(), handle->set.selected.end(), identifier) == handle->set.selected.end())
        handle->set.selected.push_back(identifier);
    return kOk;
}

unsigned substanceLinkerHandleLink(LinkerHandle* handle, const unsigned char** outData, size_t* outSize)
{
    if (const unsigned code = Enter(kCallLink))
        return code;
    if (handle == nullptr || outData == nullptr || outSize == nullptr)
        return kErrorInvalidArgument;
    if (handle->set.selected.empty())
        return kErrorInvalidArgument;
    // Constants are applied to a copy, so the handle's graphs keep their defaults and the handle
    // can be extended and linked again.
    LinkedSet set = handle->set;
    for (Graph& graph : set.graphs)
        for (Input& input : graph.inputs)
        {
            const auto constant = handle->constants.find(input.identifier);
            if (constant != handle->constants.end())
            {
                input.constant = true;
                for (int c = 0; c < 4; ++c)
                    input.value[c] = static_cast<float>(constant->second[c]);
            }
        }
    // The caller gets pointers into the handle's own buffer. They hold until the next successful
    // link or until the handle is released, so a block needed longer must be copied.
    handle->linked = WriteLinked(set);
    *outData = handle->linked.data();
    *outSize = handle->linked.size();
    return kOk;
}

// ---------------------------------------------------------------- render handle

namespace SubstanceKit
{

struct Context
{
    ContextCallbacks callbacks;
};

// The context is borrowed and must outlive the handle. The set is parsed from the linked block, so
// the block itself need not be kept after substanceHandleInit returns.
struct Handle
{
    Context* context;
    LinkedSet set;
    // The inputs a caller sees, in order: every input of every graph that is not a constant.
    std::vector<std::pair<size_t, size_t>> visible; // graph, input
    // Has the same length and order as visible, so one checked index serves both.
    std::vector<ImageDesc> images;                  // per visible input (type 5)
    std::map<unsigned, std::vector<uint8_t>> imagePixels; // a copy of each pushed image's rows (tests)
    std::vector<unsigned> queued;
    // Counts hinted inputs and hinted outputs together since the last Compute.
    int hints = 0;
    bool hasResources = false;
    Resources resources{};
};

unsigned CreateContext(Context** out, const ContextCallbacks& callbacks)
{
    // Both memory callbacks are required because Compute allocates every picture through them. A
    // null outputReady is allowed; the picture is then released at once.
    if (out == nullptr || callbacks.allocate == nullptr || callbacks.release == nullptr)
        return kErrorInvalidArgument;
    *out = new Context{callbacks};
    return kOk;
}

void ReleaseContext(Context* context) { delete context; }

unsigned GetInputDesc(Handle* handle, unsigned index, InputDesc* out)
{
    if (const unsigned code = Enter(kCallGetInputDesc))
        return code;
    if (handle == nullptr || out == nullptr)
        return kErrorInvalidArgument;
    if (index >= handle->visible.size())
        return kErrorIndexOutOfRange;
    // The public index leads through visible to a graph and an input inside it. The value pointer
    // handed out refers to the handle's own storage, so it shows later pushes and ends with the
    // handle.
    const Input& input = handle->set.graphs[handle->visible[index].first].inputs[handle->visible[index].second];
    *out = {input.identifier, input.type, input.value.data()};
    return kOk;
}

unsigned PushInput(Handle* handle, unsigned flags, unsigned index, int type, const void* value, void* reserved)
{
    (void)reserved;
    if (const unsigned code = Enter(kCallPushInput))
        return code;
    if (handle == nullptr)
        return kErrorInvalidArgument;
    if (index >= handle->visible.size())
        return kErrorIndexOutOfRange;
    Input& input = handle->set.graphs[handle->visible[index].first].inputs[handle->visible[index].second];
    // The type must match the declared one exactly; an integer is not accepted for a float input.
    if (input.type != type)
        return kErrorWrongType;
    // A hint only raises the counter: no value is stored, and value may be null.
    if ((flags & kPushHint) != 0)
    {
        ++handle->hints;
        return kOk;
    }
    if (value == nullptr)
        return kErrorInvalidArgument;
    if (type == kInputImage)
    {
        ImageDesc& image = handle->images[index];
        std::memcpy(&image, value, sizeof(ImageDesc));
        const auto* rows = static_cast<const uint8_t*>(image.pixels);
        // The descriptor keeps the caller's pixel pointer, while the rows are copied: 256 bytes
        // per row and a height of 64 copy 16384 bytes. Null pixels leave an empty copy.
        handle->imagePixels[index].assign(rows, rows != nullptr ? rows + size_t(image.rowBytes) * image.height : rows);
    }
    else if (IsIntegerType(type))
    {
        int32_t ints[4];
        // Four integers are read whatever the number of components, so value must point to 16
        // bytes even for a single integer. The float branch below asks the same.
        std::memcpy(ints, value, sizeof(ints));
        for (int c = 0; c < 4; ++c)
            input.value[c] = static_cast<float>(ints[c]);
    }
    else if (type <= kInputFloat4)
        std::memcpy(input.value.data(), value, sizeof(float) * 4);
    else
        return kErrorWrongType;
    return kOk;
}

unsigned PushOutputs(Handle* handle, unsigned flags, const unsigned* identifiers, unsigned count, void* reserved)
{
    (void)reserved;
    if (const unsigned code = Enter(kCallPushOutputs))
        return code;
    if (handle == nullptr || (identifiers == nullptr && count > 0))
        return kErrorInvalidArgument;
    // All identifiers are checked before any is queued, so one unknown identifier means that
    // nothing from the call is added.
    for (unsigned i = 0; i < count; ++i)
        if (std::find(handle->set.selected.begin(), handle->set.selected.end(), identifiers[i]) == handle->set.selected.end())
            return kErrorUnknownIdentifier;
    if ((flags & kPushHint) != 0)
    {
        handle->hints += static_cast<int>(count);
        return kOk;
    }
    // Keeps the order and drops repeats: pushing 5, 5, 7 queues 5 and 7, and each is delivered
    // once.
    for (unsigned i = 0; i < count; ++i)
        if (std::find(handle->queued.begin(), handle->queued.end(), identifiers[i]) == handle->queued.end())
            handle->queued.push_back(identifiers[i]);
    return kOk;
}

// Compute does all its work before it returns and leaves nothing running, so there is nothing to
// stop; only a null handle is an error.
unsigned StopCompute(Handle* handle) { return handle == nullptr ? kErrorInvalidArgument : kOk; }

void ReleaseHandle(Handle* handle) { delete handle; }

unsigned SetResources(Handle* handle, int reserved, const Resources& resources, void* reserved2, int reserved3)
{
    (void)reserved, (void)reserved2, (void)reserved3;
    if (const unsigned code = Enter(kCallSetResources))
        return code;
    if (handle == nullptr)
        return kErrorInvalidArgument;
    // Kept only for LastResources to report; Compute does not read it.
    handle->resources = resources;
    handle->hasResources = true;
    return kOk;
}

bool LastResources(const Handle* handle, Resources* out)
{
    if (!handle->hasResources)
        return false;
    *out = handle->resources;
    return true;
}

int PushedHintCount(const Handle* handle) { return handle->hints; }

bool PushedImage(const Handle* handle, unsigned index, ImageDesc* desc, std::vector<uint8_t>* pixels)
{
    // An entry exists only after a full image push to that index, not after a hint. The descriptor
    // returned still carries the caller's pixel pointer, while pixels receives the handle's copy.
    const auto found = handle->imagePixels.find(index);
    if (found == handle->imagePixels.end())
        return false;
    *desc = handle->images[index];
    *pixels = found->second;
    return true;
}

// ---------------------------------------------------------------- evaluation

namespace
{
// A 4-channel float image.
struct Plane
{
    // Texels are stored row by row, four floats each. In a plane 8 wide, At(1, 2) points at
    // element (2 * 8 + 1) * 4 = 68. Coordinates are not checked, so callers wrap or limit them
    // first.
    int width = 0, height = 0;
    std::vector<float> texels;
    float* At(int x, int y) { return &texels[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* At(int x, int y) const { return &texels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Each step can be undone, so two different values never give the same result. Zero stays zero,
// which is why Hash first combines the seed with a constant.
uint32_t Mix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Each argument is folded in and mixed before the next, so swapping x and y changes the result.
// Nothing else enters, so the same seed and graph give the same picture again.
uint32_t Hash(uint32_t seed, uint32_t node, int x, int y, int octave)
{
    uint32_t h = Mix(seed ^ 0x9e3779b9u);
    h = Mix(h ^ node * 0x85ebca6bu);
    h = Mix(h ^ static_cast<uint32_t>(x) * 0xc2b2ae35u);
    h = Mix(h ^ static_cast<uint32_t>(y) * 0x27d4eb2fu);
    return Mix(h ^ static_cast<uint32_t>(octave) * 0x165667b1u);
}

// Keeps the upper 24 bits, which a float holds exactly, so the result runs from 0 to just below 1:
// 0x80000000 gives 0.5.
float Unit(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// The remainder of a negative number is negative in C++, so the period is added and the remainder
// taken again: -1 with period 4 gives 3. The period must not be 0.
int Wrap(int v, int period) { return ((v % period) + period) % period; }

// One tiling octave of lattice (gradient: false) or gradient noise at u, v in cells.
float NoiseOctave(bool gradient, uint32_t seed, uint32_t node, int octave, float u, float v, int period)
{
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
    float corner[4];
    for (int c = 0; c < 4; ++c)
    {
        // Bit 0 of c steps in x and bit 1 in y, which gives the corner order that the
        // interpolation at the end expects.
        const int cx = x0 + (c & 1), cy = y0 + (c >> 1);
        // Wrapping the corners makes the octave tile: with period 8, the right corner of cell 7 is
        // column 8, which hashes as column 0.
        const uint32_t h = Hash(seed, node, Wrap(cx, period), Wrap(cy, period), octave);
        if (!gradient)
            corner[c] = Unit(h);
        else
        {
            const float angle = Unit(h) * 6.28318530718f;
            const float dx = fx - static_cast<float>(c & 1), dy = fy - static_cast<float>(c >> 1);
            // The dot product of a unit direction with the offset from the corner, scaled and
            // moved to centre on 0.5. At the corner itself the offset is zero and the value is
            // exactly 0.5.
            corner[c] = 0.5f + 0.7f * (std::cos(angle) * dx + std::sin(angle) * dy);
        }
    }
    const float sx = Smooth(fx), sy = Smooth(fy);
    return Lerp(Lerp(corner[0], corner[1], sx), Lerp(corner[2], corner[3], sx), sy);
}

float WeaveAt(float u, float v, float width, bool checker)
{
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    // The checker pattern depends only on the parity of the cell, so the thread width plays no
    // part in it.
    if (checker)
        return ((i + j) & 1) != 0 ? 1.0f : 0.0f;
    const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
    // Over/under: in cells of even parity the horizontal thread lies on top.
    const bool horizontalOnTop = ((i + j) & 1) == 0;
    const float across = horizontalOnTop ? fv : fu;
    const float along = horizontalOnTop ? fu : fv;
    // The lower limit keeps the division below away from zero; the upper one lets a thread fill
    // its cell but not leave it.
    const float halfWidth = std::max(0.05f, std::min(0.5f, width * 0.5f));
    const float distance = std::fabs(across - 0.5f);
    if (distance > halfWidth)
        return 0.15f; // the gap shows the thread below
    // A round cross-section, 1 at the middle of the thread and 0 at its edge. With a half width of
    // 0.4, a distance of 0.2 gives about 0.87.
    const float profile = std::sqrt(1.0f - (distance / halfWidth) * (distance / halfWidth));
    return 0.3f + 0.7f * profile * (0.75f + 0.25f * std::sin(along * 3.14159265f));
}

void EvaluateNode(const Graph& graph, size_t index, const std::vector<Plane>& done, uint32_t seed, Plane& out)
{
    // A copy, because bound inputs overwrite parameters for this evaluation while the graph must
    // keep its own.
    Node node = graph.nodes[index];
    // Up to four components are written from boundParam on, stopping at the end of the array: 2
    // fills parameters 2 to 5, while 6 fills only 6 and 7. An identifier that matches no input
    // leaves the parameters as stored.
    if (node.boundInput != 0)
        for (const Input& input : graph.inputs)
            if (input.identifier == node.boundInput)
                for (int c = 0; c < 4 && node.boundParam + c < 8; ++c)
                    node.params[node.boundParam + c] = input.value[c];
    // The planes of the sources are finished already, since ReadGraph accepts only sources with a
    // smaller index. For the same reason neither can be the plane being written.
    const Plane* a = node.sourceA != kNoNode ? &done[node.sourceA] : nullptr;
    const Plane* b = node.sourceB != kNoNode ? &done[node.sourceB] : nullptr;
    const int w = out.width, h = out.height;
    // At least one cell, because the noise uses the count as the period that Wrap divides by.
    const int cells = std::max(1, static_cast<int>(node.params[0]));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float* texel = out.At(x, y);
            // Samples at the centre of the texel: in a picture 4 wide, x = 0 gives 0.125.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            float grey = 0.0f;
            switch (node.kind)
            {
            case kNodeValueNoise:
            case kNodeGradientNoise:
            {
                const int octaves = std::max(1, std::min(8, static_cast<int>(node.params[1])));
                float amplitude = 1.0f, total = 0.0f;
                for (int o = 0; o < octaves; ++o)
                {
                    // Each octave doubles the cells, so 4 cells give 4, 8 and 16. The period stays
                    // a whole number, so every octave tiles over the picture.
                    const int period = cells << o;
                    grey += amplitude * NoiseOctave(node.kind == kNodeGradientNoise, seed, static_cast<uint32_t>(index), o,
                                                    u * static_cast<float>(period), v * static_cast<float>(period), period);
                    total += amplitude;
                    amplitude *= 0.5f;
                }
                // Dividing by the sum of the amplitudes keeps the brightness independent of the
                // octave count; three octaves add up to 1.75.
                grey = Clamp01(grey / total);
                break;
            }
            case kNodeWeave:
                grey = WeaveAt(u * static_cast<float>(cells), v * static_cast<float>(cells), node.params[1], node.params[2] >= 0.5f);
                break;
            case kNodeBlend:
            {
                // A missing source counts as 1 in every channel. Parameter 0 is the strength, and
                // parameter 1 from 0.5 up multiplies instead of replacing. Values 0.8 and 0.5,
                // multiplied at strength 0.5, move from 0.8 halfway to 0.4 and give 0.6.
                const float* ta = a != nullptr ? a->At(x, y) : nullptr;
                const float* tb = b != nullptr ? b->At(x, y) : nullptr;
                for (int c = 0; c < 4; ++c)
                {
                    const float va = ta != nullptr ? ta[c] : 1.0f, vb = tb != nullptr ? tb[c] : 1.0f;
                    const float target = node.params[1] >= 0.5f ? va * vb : vb;
                    texel[c] = Lerp(va, target, Clamp01(node.params[0]));
                }
                // Goes on to the next texel, past the grey fill after the switch that would
                // overwrite the colour just written.
                continue;
            }
            case kNodeLevels:
            {
                const float g = a != nullptr ? a->At(x, y)[0] : 0.0f;
                // Parameters 0 and 1 are the grey levels mapped to the two colours in parameters 2
                // to 4 and 5 to 7: from 0.2 to 0.6, a grey of 0.4 lands halfway. A first level
                // above the second reverses the ramp, and equal levels give the first colour
                // instead of dividing by zero.
                const float range = node.params[1] - node.params[0];
                const float t = range != 0.0f ? Clamp01((g - node.params[0]) / range) : 0.0f;
                for (int c = 0; c < 3; ++c)
                    texel[c] = Clamp01(Lerp(node.params[2 + c], node.params[5 + c], t));
                texel[3] = 1.0f;
                continue;
            }
            // A kind without a case of its own keeps grey at 0 and comes out as opaque black.
            default:
                break;
            }
            texel[0] = texel[1] = texel[2] = grey;
            texel[3] = 1.0f;
        }
}

float InputComponent(const Graph& graph, const char* name, int component, float fallback)
{
    // The first input with that name wins; the fallback is used only when the graph has none.
    for (const Input& input : graph.inputs)
        if (input.name == name)
            return input.value[component];
    return fallback;
}

// The picture of one plain output of a graph, at the graph's "$outputsize".
Plane RenderOutput(const Graph& graph, const Output& output)
{
    // The size input holds powers of two: 9 gives 512, which is also what a graph without the
    // input gets. The limits keep each side between 1 and 4096.
    const int log2w = std::max(0, std::min(12, static_cast<int>(InputComponent(graph, "$outputsize", 0, 9.0f))));
    const int log2h = std::max(0, std::min(12, static_cast<int>(InputComponent(graph, "$outputsize", 1, 9.0f))));
    // Goes through a signed integer because converting a negative float straight to an unsigned
    // type is undefined.
    const uint32_t seed = static_cast<uint32_t>(static_cast<int32_t>(InputComponent(graph, "$randomseed", 0, 0.0f)));
    // Nodes after the output's own cannot feed it, so they are not evaluated. The vector has its
    // full size before the loop because EvaluateNode holds references into it.
    std::vector<Plane> planes(output.node + 1);
    for (size_t i = 0; i <= output.node; ++i)
    {
        planes[i].width = 1 << log2w;
        planes[i].height = 1 << log2h;
        planes[i].texels.assign(static_cast<size_t>(planes[i].width) * planes[i].height * 4, 0.0f);
        EvaluateNode(graph, i, planes, seed, planes[i]);
    }
    Plane result = std::move(planes[output.node]);
    if (output.kind == 1)
    {
        // A normal map from the grey as a height field (tiling differences).
        Plane normal = result;
        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x)
            {
                // The difference between the neighbours on both sides, wrapped at the borders so
                // that a tiling height field gives a tiling normal map. It reads result while
                // normal is written, so no changed texel is read back.
                const float dx = result.At(Wrap(x + 1, result.width), y)[0] - result.At(Wrap(x - 1, result.width), y)[0];
                const float dy = result.At(x, Wrap(y + 1, result.height))[0] - result.At(x, Wrap(y - 1, result.height))[0];
                // A flat area gives (0, 0, 1), stored as (0.5, 0.5, 1). The z of 1 also keeps the
                // length from ever being zero.
                float n[3] = {-dx * 2.0f, -dy * 2.0f, 1.0f};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                float* texel = normal.At(x, y);
                for (int c = 0; c < 3; ++c)
                    texel[c] = n[c] / length * 0.5f + 0.5f;
                texel[3] = 1.0f;
            }
        result = std::move(normal);
    }
    return result;
}

bool FindPlainOutput(const LinkedSet& set, unsigned id, const Graph** graph, const Output** output)
{
    // The pointers returned refer into the set and hold only as long as its graphs are not
    // changed.
    for (const Graph& g : set.graphs)
        for (const Output& o : g.outputs)
            if (o.identifier == id)
            {
                *graph = &g;
                *output = &o;
                return true;
            }
    return false;
}

int FullMipCount(int width, int height)
{
    // The longer side decides: 512 x 128 takes nine halvings to reach 1 x 1, which makes 10
    // levels.
    int count = 1;
    while (width > 1 || height > 1)
        width = std::max(1, width / 2), height = std::max(1, height / 2), ++count;
    return count;
}
} // namespace

unsigned Compute(Handle* handle, int flags)
{
    (void)flags;
    if (const unsigned code = Enter(kCallCompute))
        return code;
    if (handle == nullptr)
        return kErrorInvalidArgument;
    std::vector<unsigned> queue;
    // The queue is emptied before any work, so a failure part-way does not leave its entries for
    // the next call, and identifiers pushed from the callback wait for the next Compute.
    queue.swap(handle->queued);
    handle->hints = 0;
    // Plain outputs rendered in this call, so shuffles that share a source render it once. It is
    // dropped at the end, since inputs may change before the next call.
    std::map<unsigned, Plane> plain;
    auto planeOf = [&](unsigned id) -> const Plane* {
        const auto found = plain.find(id);
        if (found != plain.end())
            return &found->second;
        const Graph* graph = nullptr;
        const Output* output = nullptr;
        if (!FindPlainOutput(handle->set, id, &graph, &output))
            return nullptr;
        // The address stays valid while more planes are added, because a map does not move its
        // elements. The shuffle below relies on that when it holds four such pointers at once.
        return &plain.emplace(id, RenderOutput(*graph, *output)).first->second;
    };
    for (unsigned id : queue)
    {
        const Shuffle* shuffle = nullptr;
        for (const Shuffle& s : handle->set.shuffles)
            if (s.identifier == id)
                shuffle = &s;
        Plane picture;
        int mipCount = 1;
        if (shuffle != nullptr)
        {
            const Plane* sources[4];
            for (int c = 0; c < 4; ++c)
                if ((sources[c] = planeOf(shuffle->description.channels[c].sourceOutput)) == nullptr)
                    return kErrorUnknownIdentifier;
            // Gives the picture its size; all four channels are then overwritten.
            picture = *sources[0];
            for (int c = 0; c < 4; ++c)
            {
                const ChannelSource& channel = shuffle->description.channels[c];
                // Sources may come from graphs with different output sizes; no scaling is done, so
                // a mismatch ends the call.
                if (sources[c]->width != picture.width || sources[c]->height != picture.height)
                    return kErrorInvalidArgument;
                for (int y = 0; y < picture.height; ++y)
                    for (int x = 0; x < picture.width; ++x)
                    {
                        // With weights the value blends between two levels: 0.3 with weightA 1 and
                        // weightB 0 gives 0.7, an inversion. Without weights it is copied.
                        const float value = sources[c]->At(x, y)[channel.sourceChannel];
                        picture.At(x, y)[c] = shuffle->description.weights
                                                  ? channel.weightA * (1.0f - value) + channel.weightB * value
                                                  : value;
                    }
            }
            mipCount = shuffle->mipCount;
        }
        else if (const Plane* source = planeOf(id))
            picture = *source;
        else
            return kErrorUnknownIdentifier;

        const int levels = mipCount == 0 ? FullMipCount(picture.width, picture.height) : mipCount;
        size_t bytes = 0;
        // All levels share one allocation: 4 x 4 with three levels takes 64 + 16 + 4 = 84 bytes.
        for (int level = 0, w = picture.width, h = picture.height; level < levels; ++level)
            bytes += static_cast<size_t>(w) * h * 4, w = std::max(1, w / 2), h = std::max(1, h / 2);
        uint8_t* pixels = static_cast<uint8_t*>(handle->context->callbacks.allocate(bytes, 16));
        // Pictures delivered earlier in the same call stay delivered.
        if (pixels == nullptr)
            return kErrorOutOfMemory;
        for (size_t i = 0; i < static_cast<size_t>(picture.width) * picture.height * 4; ++i)
            pixels[i] = static_cast<uint8_t>(std::lround(Clamp01(picture.texels[i]) * 255.0f));
        // Each further level is a box filter of the one above.
        uint8_t* above = pixels;
        for (int level = 1, w = picture.width, h = picture.height; level < levels; ++level)
        {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            // Each level starts right behind the last byte of the one above, matching the sum used
            // for the allocation.
            uint8_t* below = above + static_cast<size_t>(w) * h * 4;
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        // Limits the second sample to the last column or row, so a side already
                        // down to 1 uses the same texel twice.
                        const int x1 = std::min(w - 1, x * 2 + 1), y1 = std::min(h - 1, y * 2 + 1);
                        const int sum = above[(static_cast<size_t>(y * 2) * w + x * 2) * 4 + c] +
                                        above[(static_cast<size_t>(y * 2) * w + x1) * 4 + c] +
                                        above[(static_cast<size_t>(y1) * w + x * 2) * 4 + c] +
                                        above[(static_cast<size_t>(y1) * w + x1) * 4 + c];
                        // Adding 2 rounds to nearest instead of down: a sum of 6 gives 2, not 1.
                        below[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                    }
            above = below, w = nw, h = nh;
        }
        const OutputImage image{pixels, static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height),
                                kPixelRGBA8, 0, static_cast<uint8_t>(mipCount)};
        // The callback receives the pixels and Compute does not free them afterwards; without a
        // callback they are released here.
        if (handle->context->callbacks.outputReady != nullptr)
            handle->context->callbacks.outputReady(handle, id, image);
        else
            handle->context->callbacks.release(pixels);
    }
    return kOk;
}

} // namespace SubstanceKit

unsigned substanceHandleInit(Handle** out, Context* context, const unsigned char* data, size_t size, void* reserved)
{
    (void)reserved;
    if (const unsigned code = Enter(kCallHandleInit))
        return code;
    if (out == nullptr || context == nullptr || data == nullptr)
        return kErrorInvalidArgument;
    // A block kept from an earlier link comes without its count: its header holds it.
    if (size == 0)
    {
        uint32_t stored = 0;
        // With a size of 0 the block must hold at least its first 8 bytes, since the size is read
        // from byte 4 before any check.
        std::memcpy(&stored, data + 4, 4);
        size = stored;
    }
    Handle* handle = new Handle();
    handle->context = context;
    // A block that does not parse frees the new handle and leaves *out as it was.
    if (!ReadLinked(data, size, handle->set))
    {
        delete handle;
        return kErrorDamagedData;
    }
    // This order defines the indices GetInputDesc and PushInput use: graph by graph, with
    // constants skipped, so making an input constant moves the later ones down by one.
    for (size_t g = 0; g < handle->set.graphs.size(); ++g)
        for (size_t i = 0; i < handle->set.graphs[g].inputs.size(); ++i)
            if (!handle->set.graphs[g].inputs[i].constant)
                handle->visible.emplace_back(g, i);
    handle->images.assign(handle->visible.size(), ImageDesc{});
    *out = handle;
    return kOk;
}
