/*
 * Keeps one record for the whole process and brings the dialog object into line with it: each ask
 * finds the object by its id, then creates, returns or destroys it.
 */
#include "Runtime/Persistence/UserAuthorizationDialog.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"

UserAuthorizationDialogRecord& GetUserAuthorizationDialogRecord()
{
    static UserAuthorizationDialogRecord record;
    return record;
}

Component* UserAuthorizationDialogComponent(UserAuthorizationDialogRecord& record)
{
    // A dialog destroyed elsewhere is found as null, so a request still pending builds a new one.
    GameObject* dialog = static_cast<GameObject*>(FindLoadedObject(record.dialog));
    if (dialog == nullptr)
        record.dialog = 0;
    if (record.requested == 0)
    {
        if (dialog != nullptr)
        {
            // The id goes first, so code run by the destruction finds no dialog recorded.
            record.dialog = 0;
            DestroyObjectImmediateChecked(dialog, kDestroyNoFlags);
        }
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = &CreateGameObjectWithComponents("", "Transform", "UserAuthorizationDialog", nullptr);
        record.dialog = dialog->GetInstanceID();
        dialog->ApplyHideFlags(1);
    }
    return dialog->FindComponentExact(kClassID_ScriptBehaviour);
}
