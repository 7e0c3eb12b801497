/*
 * Creates sample objects, setting up the serialization runtime before producing one.
 */
#include "Tests/Runtime/Persistence/SampleObject.h"

#include "Runtime/Serialize/ConvertingRead.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

OLVEX_IMPLEMENT_SERIALIZE(SampleObject)

SampleObject* NewSample(int classID)
{
    EnsureSerializationRuntime();
    SampleObject* sample = static_cast<SampleObject*>(ProduceObject<SampleObject>(kMemBaseObject, kCreateObjectDefault));
    // ClassIDOfInstance returns this field, so it is set before the id is assigned.
    sample->classID = classID;
    Object::AssignNewInstanceID(sample);
    return sample;
}
