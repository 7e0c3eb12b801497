#pragma once
// The picture that stands for the player. `AvatarUploadPanel` (a popup over the user information
// panel; the first to wake is the instance) sends one of the built-in faces (twelve buttons, the
// first six and the last six standing for faces 1 to 6; the page of the own gender shows) as a
// modify-individual request and makes it the user information panel's pending face, or opens the
// shell's photo picker; the shell's photo message (Game/App/BridgeReceiver) leaves the photo in
// the avatar cache's folder and `CropPickedPhoto` hands that file to the lobby's crop (the crop
// panel opens on it and the popup goes); `UploadPickedPhoto`, the outside upload entry's, copies
// it to the lobby's avatar file, hands it to the lobby's upload and closes the popup.
//
// `AvatarCropPanel` (a panel) shows a photo file fitted to 800 (or 1000) units with a square crop
// frame over it, which a press on the frame drags (each axis clamped to the photo on its own) and a
// press on the handle at its upper-right corner resizes (the lower-left corner stays; the square
// never leaves the photo). Its capture reads exactly the framed screen pixels after the frame is
// drawn without the handle, encodes them as a JPEG of quality 75, writes them to the lobby's
// avatar file and uploads what it reads back. `OpenForPhoto` is the lobby's hand-off of a photo
// file: the avatar popup goes, the crop panel opens and shows the photo.
//
// Failures: a face button with a name outside the twelve sends nothing (the waiting indicator
// then runs out); no user information panel, no face request. A missing photo file or a closed
// lobby ends an upload or a crop with nothing sent or opened and the popup open. A missing photo file raises the file
// error from LoadPhoto and changes nothing; a closed lobby ends the capture after encoding with
// nothing written and the panel open (its handle hidden). The photo is read through a file
// address, so its size and the frame come a frame or more after LoadPhoto.
// Threads: main thread only.

#include "Platform/Ravlet/Enumerator.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UITextureWidget;
class UIWidgetBase;

class AvatarUploadPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AvatarUploadPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<rt::Array<rt::Ref<GameObject>>> faceButtons; // 12
    rt::Ref<GameObject> facePageFirst;  // the faces of gender 1
    rt::Ref<GameObject> facePageSecond; // the faces of gender 0
    rt::Ref<GameObject> photoPage;
    rt::Ref<GameObject> firstTab;
    rt::Ref<GameObject> secondTab;
    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> photoButton;
    rt::Ref<GameObject> faceTabButton;
    rt::Ref<GameObject> photoTabButton;

    static inline rt::Ref<AvatarUploadPanel> Instance;
    static rt::Ref<AvatarUploadPanel> get_Instance();

    void Awake();
    void Start();
    // Every face button's picture: the face it chooses, from the built-in faces.
    void ShowFaces();
    void OnFaceClick(rt::Ref<GameObject> clicked);
    void OpenPhotoPicker(rt::Ref<GameObject> clicked);
    void ShowFacePage(rt::Ref<GameObject> clicked);
    void ShowPhotoPage(rt::Ref<GameObject> clicked);
    void Close(rt::Ref<GameObject> clicked);
    // True when the photo went to the lobby's upload (and the popup closed).
    bool UploadPickedPhoto();
    // True when the photo went to the lobby's crop.
    bool CropPickedPhoto();

    // The face a button name stands for (1 to 6), 0 for a name outside the twelve.
    static int32_t FaceOfButton(const std::string& name);
    static constexpr float kWaitSeconds = 10.0f;
};

class AvatarCropPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AvatarCropPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<rt::String> dataPath;
    rt::Ref<UITextureWidget> photoWidget;
    rt::Ref<GameObject> captureButton;
    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> cropFrame;
    rt::Ref<GameObject> resizeHandle;
    rt::Ref<GameObject> pointerFollower;
    rt::Ref<GameObject> secondFollower;
    bool pressed;
    bool dragging;
    bool resizing;
    float dragOffsetX, dragOffsetY;
    float pressX, pressY;
    int32_t pressWidth, pressHeight;
    // Set while the capture runs: the JPEG it made (for the log and the tests).
    rt::Ref<rt::Array<uint8_t>> capturedJpeg;

    static inline rt::Ref<AvatarCropPanel> Instance;
    static rt::Ref<AvatarCropPanel> get_Instance();

    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    void LoadPhoto(rt::Ref<rt::String> path);
    void FitFrame();
    void MoveFrame(float x, float y);
    void Capture(rt::Ref<GameObject> clicked);
    void Close(rt::Ref<GameObject> clicked);
    rt::Enumerator CaptureRoutine();

    // The shown size of a w x h photo (both at most 800: the longer side 800; both at most 1000:
    // as it is; else the longer side 1000; quotients truncated).
    static void PhotoSize(int32_t w, int32_t h, int32_t* width, int32_t* height);
    // The lobby's hand-off of a photo file: closes the avatar popup, opens this panel and shows
    // the photo in it.
    static void OpenForPhoto(rt::Ref<rt::String> path);

    static constexpr int32_t kJpegQuality = 75;

private:
    rt::Enumerator ShowPhotoRoutine(rt::Ref<rt::String> url);
    OlvexEngine::Vector3 PointerWorld();
    rt::Ref<UIWidgetBase> FrameWidget();
    void PlaceHandle();
};
