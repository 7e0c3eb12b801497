#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A run's adds are appends while they do not go below the run's last id. Whatever reordered or
// emptied the bucket in between (a pass by id that sorted it, a pass in execution order, a
// clear), the next pass by id still wakes the bucket by ascending id, growing or not.
TEST(AwakeAfterLoadQueueRuns, AddsAfterABucketWasReorderedOrClearedStillWakeByAscendingId)
{
    EnsureObjectModel();
    // Six objects of the class, named '1' to '6' by ascending id.
    auto makeSix = [](int classID) {
        std::vector<RecordingComponent*> made;
        for (int i = 0; i < 6; ++i)
            made.push_back(NewRecordingComponent(classID, ""));
        std::sort(made.begin(), made.end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        for (int i = 0; i < 6; ++i)
            made[i]->tag = std::string(1, static_cast<char>('1' + i));
        return made;
    };
    const std::vector<RecordingComponent*> renderers = makeSix(kClassID_MeshRenderer);
    const std::vector<RecordingComponent*> scripts = makeSix(kClassID_ScriptBehaviour);

    constexpr int kScene = AwakeAfterLoadQueue::kSceneObjectBucket;
    constexpr int kScripts = AwakeAfterLoadQueue::kScriptBehaviourBucket;
    // A digit adds that object, '|' runs the pass by id (and checks it), '!' the pass in
    // execution order, '-' clears the bucket.
    const struct
    {
        const char* what;
        const char* steps;
        int bucket;
    } cases[] = {
        {"a pass sorted the run, then an add with room below its last id", "412|3|", kScene},
        {"a pass found the run in order, then an add below its last", "13|2|", kScene},
        {"sorted twice while growing", "4231|56|1|", kScene},
        {"cleared, then adds below what was there", "56-12|", kScene},
        {"woken in add order, then an add between", "31!2|", kScene},
        {"script behaviours woken in execution order, then adds", "135!246|", kScripts},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<RecordingComponent*>& made =
            c.bucket == kScripts ? scripts : renderers;
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        std::string queued;
        for (const char* step = c.steps; *step != '\0'; ++step)
        {
            if (*step == '|')
            {
                Journal().clear();
                queue.AwakeAllSortedByID();
                std::string woken;
                for (const std::string& line : Journal())
                    woken += line.substr(0, line.find(':'));
                std::string ascending = queued;
                std::sort(ascending.begin(), ascending.end());
                EXPECT_EQ(woken, ascending) << "at step " << step - c.steps;
            }
            else if (*step == '!')
                queue.AwakeAll(kAwakeActivated);
            else if (*step == '-')
            {
                queue.ClearBucket(c.bucket);
                queued.clear();
            }
            else
            {
                Object* object = made[*step - '1'];
                queue.Add(object, object->GetInstanceID(), object->GetClassID());
                queued += *step;
            }
        }
        EXPECT_EQ(queue.GetBucket(c.bucket).size(), queued.size());
    }
    for (const std::vector<RecordingComponent*>* made : {&renderers, &scripts})
        for (RecordingComponent* object : *made)
            DestroyObjectNow(object);
}
