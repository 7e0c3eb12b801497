#include "Runtime/Objects/AwakeAfterLoadQueue.h"

void AwakeAfterLoadQueue::AwakeAll(int awakeMode)
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (Object* object = FindLoadedObject(m_Objects[i]))
            object->AwakeAfterLoad(awakeMode);
}
