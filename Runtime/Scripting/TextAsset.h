#pragma once
// TextAsset (class 49): a block of text or raw bytes from the player's data, which scripts read
// through the managed TextAsset. The base of ScriptAsset and of the shader asset, which reuse its
// text and its three text operations.
// Threads: main thread (the loading thread while it reads the asset).
//
// Serialized form (after NamedObject's "m_Name"): "m_Script" then "m_PathName", both strings
// (the bytes may hold anything, NULs included).

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <string>

class TextAsset : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_TextAsset;
    TextAsset(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}

    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "TextAsset"; }
    OLVEX_DECLARE_SERIALIZE

    // Replaces the content; the flag is for subclasses. True.
    virtual bool SetScriptText(const std::string& text, int flag);
    // SetScriptText with flag 0 (the shader asset parses its text here).
    virtual bool SetScriptTextDefault(const std::string& text) { return SetScriptText(text, 0); }
    // The one process-wide empty text for a plain text asset; subclasses name themselves.
    virtual const std::string& DeclaredName() const;

    const std::string& GetScriptText() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        TransferText(transfer);
    }

protected:
    // The two strings without the NamedObject part (ScriptAsset stores no text).
    template <class TransferFunction>
    void TransferText(TransferFunction& transfer)
    {
        transfer.Transfer(m_Script, "m_Script", 1);
        transfer.Transfer(m_PathName, "m_PathName", 1);
    }
    void AssignScript(const std::string& text) { m_Script = text; }

    std::string m_Script;
    std::string m_PathName;
};

// Publishes the text and script asset factories (classes 49 and 115).
void PublishTextAssetClasses();
