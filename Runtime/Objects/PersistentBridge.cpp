/*
 * Forwards the reservation to whichever bridge is installed at the time of the call.
 */
#include "Runtime/Objects/PersistentBridge.h"

void ReserveLowInstanceIDsOfFiles()
{
    if (PersistentManagerBridge* bridge = GetPersistentManagerBridge())
        bridge->ReserveLowInstanceIDs();
    else
        ReserveRuntimeInstanceIDs();
}
