#pragma once
// The game frames' records of each controller's family (A and D share theirs, B and C have their
// own), for handlers written once over all four controllers, and the decoding every such handler
// starts with: the payload padded with zero bytes to the record's size, so a short frame reads its
// missing fields as zero. Also the text and liveness helpers the handlers share.
// Threads: main thread only.
#include <string>
#include <utility>

#include "Game/App/NetMessageRouter.h"
#include "Game/Net/TableRecordNames.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

namespace table_frames
{
template <class Names>
struct Family
{
    using Frame98 = typename Names::Frame98Record;
    using Frame99 = typename Names::Frame99Record;
    using Frame101 = typename Names::Frame101Record;
    using Frame103 = typename Names::Frame103Record;
    using Frame102 = typename Names::Frame102Record;
    using Frame104 = typename Names::Frame104Record;
    using Frame112 = typename Names::Frame112Record;
    using Frame124 = typename Names::Frame124Record;
    using Frame160 = typename Names::Frame160Record;
    using SnapshotIdle = typename Names::TableSnapshotIdle;
    using SnapshotOpening = typename Names::TableSnapshotOpening;
    using SnapshotPlay = typename Names::TableSnapshotPlay;
    using Frame106 = typename Names::Frame106Record;
};
struct NamesAD
{
    using Frame98Record = table_ad::Frame98Record;
    using Frame99Record = table_ad::Frame99Record;
    using Frame101Record = table_ad::Frame101Record;
    using Frame103Record = table_ad::Frame103Record;
    using Frame102Record = table_ad::Frame102Record;
    using Frame104Record = table_ad::Frame104Record;
    using Frame112Record = table_ad::Frame112Record;
    using Frame124Record = table_ad::Frame124Record;
    using Frame160Record = table_ad::Frame160Record;
    using TableSnapshotIdle = table_ad::TableSnapshotIdle;
    using TableSnapshotOpening = table_ad::TableSnapshotOpening;
    using TableSnapshotPlay = table_ad::TableSnapshotPlay;
    using Frame106Record = table_ad::Frame106Record;
};
struct NamesB
{
    using Frame98Record = table_b::Frame98Record;
    using Frame99Record = table_b::Frame99Record;
    using Frame101Record = table_b::Frame101Record;
    using Frame103Record = table_b::Frame103Record;
    using Frame102Record = table_b::Frame102Record;
    using Frame104Record = table_b::Frame104Record;
    using Frame112Record = table_b::Frame112Record;
    using Frame124Record = table_b::Frame124Record;
    using Frame160Record = table_b::Frame160Record;
    using TableSnapshotIdle = table_b::TableSnapshotIdle;
    using TableSnapshotOpening = table_b::TableSnapshotOpening;
    using TableSnapshotPlay = table_b::TableSnapshotPlay;
    using Frame106Record = table_b::Frame106Record;
};
struct NamesC
{
    using Frame98Record = table_c::Frame98Record;
    using Frame99Record = table_c::Frame99Record;
    using Frame101Record = table_c::Frame101Record;
    using Frame103Record = table_c::Frame103Record;
    using Frame102Record = table_c::Frame102Record;
    using Frame104Record = table_c::Frame104Record;
    using Frame112Record = table_c::Frame112Record;
    using Frame124Record = table_c::Frame124Record;
    using Frame160Record = table_c::Frame160Record;
    using TableSnapshotIdle = table_c::TableSnapshotIdle;
    using TableSnapshotOpening = table_c::TableSnapshotOpening;
    using TableSnapshotPlay = table_c::TableSnapshotPlay;
    using Frame106Record = table_c::Frame106Record;
};

inline rt::Ref<rt::String> FrameText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

// Engine equality with null: false for a null or destroyed object.
inline bool LiveObject(OlvexEngine::Object* object)
{
    return OlvexEngine::Object::op_Implicit(object);
}

// Runs `f` with the family of the controller letter ('B', 'C', else A and D's).
template <class F>
void WithFamily(char letter, F&& f)
{
    switch (letter)
    {
    case 'B': std::forward<F>(f)(Family<NamesB>{}); break;
    case 'C': std::forward<F>(f)(Family<NamesC>{}); break;
    default: std::forward<F>(f)(Family<NamesAD>{}); break;
    }
}

template <class R>
rt::Ref<R> Decode(rt::Ref<ByteArray> payload)
{
    rt::Ref<R> record = rt::New<R>();
    record->Deserialize(NetMessageRouter::PadBytes(payload, record->Size()));
    return record;
}
}  // namespace table_frames
