#pragma once
// The holder of the user-authorization dialog: a hidden game object carrying the dialog's
// script component, made while a request is pending and destroyed once it is not. Nothing in
// this system raises a request, so the immediate-mode GUI's per-event question answers null.
//
// Threads: main thread.
// Failures: a dialog script that cannot be added is reported by the component utilities; the
// game object then exists without it and the answer is null.

#include "Runtime/Objects/GameObjects/GameObject.h"

#include <cstdint>

struct UserAuthorizationDialogRecord
{
    int32_t mode = 3;
    int32_t requested = 0;
    InstanceID dialog = 0; // the dialog's game object, 0 when there is none
};

UserAuthorizationDialogRecord& GetUserAuthorizationDialogRecord();
// The dialog's script component while a request is pending (made on the first ask), else null.
Component* UserAuthorizationDialogComponent(UserAuthorizationDialogRecord& record);
