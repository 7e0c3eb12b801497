/*
 * Lets the player take a built-in face or a photo, and cuts a square out of the photo for the
 * lobby to upload. A face click sends the face's number to the server, while a picked photo goes
 * from the avatar cache to the lobby link. OpenForPhoto swaps the avatar popup for the crop panel
 * and loads the photo; Update then moves or resizes the frame inside it, and Capture reads the
 * framed pixels off the screen. The frame's lower-left corner, its size and the handle at its
 * upper-right corner are what these crop steps share.
 */
#include "Game/Screens/Lobby/AvatarPanels.h"

#include "Classes/Bridges/ProjectBridges.h"
#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Lobby/AccountBridge.h"
#include "Game/Screens/Lobby/AccountSupport.h"
#include "Game/Screens/Lobby/UserInfoPanel.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
namespace C = ContentNames;
using OlvexEngine::Vector3;

void SetActiveIf(const rt::Ref<OlvexEngine::GameObject>& go, bool active)
{
    if (Alive(go.get()))
        go->SetActive(active);
}

rt::Ref<rt::String> InFolder(const rt::Ref<rt::String>& folder, const char* file)
{
    return ScreenText(account::Plain(folder) + "/" + file);
}
} // namespace

// ---- [Avatar picture] ----

OLX_REGISTER(AvatarUploadPanel, "", rt::kGameImageName)
{
    c.field("faceButtons", &AvatarUploadPanel::faceButtons, rt::Public);
    c.field("facePageFirst", &AvatarUploadPanel::facePageFirst, rt::Public);
    c.field("facePageSecond", &AvatarUploadPanel::facePageSecond, rt::Public);
    c.field("photoPage", &AvatarUploadPanel::photoPage, rt::Public);
    c.field("firstTab", &AvatarUploadPanel::firstTab, rt::Public);
    c.field("secondTab", &AvatarUploadPanel::secondTab, rt::Public);
    c.field("closeButton", &AvatarUploadPanel::closeButton, rt::Public);
    c.field("photoButton", &AvatarUploadPanel::photoButton, rt::Public);
    c.field("faceTabButton", &AvatarUploadPanel::faceTabButton, rt::Public);
    c.field("photoTabButton", &AvatarUploadPanel::photoTabButton, rt::Public);
    c.method("Awake", &AvatarUploadPanel::Awake);
    c.method("Start", &AvatarUploadPanel::Start);
}

rt::Ref<AvatarUploadPanel> AvatarUploadPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void AvatarUploadPanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
    // The shell's photo message reaches the open panel through the account part of the bridge.
    InstallAccountBridge();
    // The outside payment results' receiver has an upload entry too: it uploads on the open panel.
    PayResultReceiver::uploadPhotoHook = [] {
        // Looked up at each call instead of captured, so the hook may outlive this panel; with no
        // panel open it does nothing.
        rt::Ref<AvatarUploadPanel> panel = AvatarUploadPanel::get_Instance();
        try
        {
            if (panel)
                panel->UploadPickedPhoto();
        }
        catch (rt::ManagedThrow& error)
        {
            rt::Ref<rt::String> message = error.get()->get_Message();
            LogLine("picked photo upload: " + (message ? rt::StringToUtf8(message.get()) : std::string()));
        }
    };
}

void AvatarUploadPanel::Start()
{
    // ShowFacePage makes the same test; the two must agree, or returning from the photo tab would
    // show the other page.
    const bool first = GameState::Self()->Gender() != 0;
    SetActiveIf(facePageFirst, first);
    SetActiveIf(facePageSecond, !first);
    if (faceButtons)
        for (int32_t i = 0; i < faceButtons->Length(); ++i)
            account::Hook((*faceButtons)[i], this, &AvatarUploadPanel::OnFaceClick);
    ShowFaces();
    account::Hook(closeButton, this, &AvatarUploadPanel::Close);
    account::Hook(photoButton, this, &AvatarUploadPanel::OpenPhotoPicker);
    account::Hook(faceTabButton, this, &AvatarUploadPanel::ShowFacePage);
    account::Hook(photoTabButton, this, &AvatarUploadPanel::ShowPhotoPage);
    // The panel waits without a connection; OnFaceClick opens it again before it sends.
    account::Disconnect();
}

void AvatarUploadPanel::ShowFaces()
{
    // Buttons 0 to 5 show faces 1 to 6 of one set and 6 to 11 the same numbers of the other:
    // button 7 loads FacePath(0, 2). The picture follows the array's order but the number sent
    // follows the button's name, so the array must keep the order of kFaceButtonNames.
    for (int32_t i = 0; faceButtons && i < std::min<int32_t>(faceButtons->Length(), 12); ++i)
    {
        rt::Ref<GameObject> button = (*faceButtons)[i];
        rt::Ref<OlvexEngine::Transform> child =
            Alive(button.get()) ? button->get_transform()->Find(ScreenText(C::kFacePictureName)) : nullptr;
        rt::Ref<UITextureWidget> picture = child ? child->GetComponent<UITextureWidget>() : nullptr;
        if (!Alive(picture.get()))
            continue;
        picture->SetMainTexture(
            OlvexEngine::Resources::Load<OlvexEngine::Texture>(ScreenText(C::FacePath(i < 6 ? 1 : 0, i % 6 + 1))));
    }
}

int32_t AvatarUploadPanel::FaceOfButton(const std::string& name)
{
    // Name 8 of the table gives face 3, and so does name 2: the number does not tell the two sets
    // apart. 0 means the name is not in the table, and OnFaceClick then sends nothing.
    for (int32_t i = 0; i < 12; ++i)
        if (name == C::kFaceButtonNames[i])
            return i % 6 + 1;
    return 0;
}

void AvatarUploadPanel::OnFaceClick(rt::Ref<GameObject> clicked)
{
    account::Connect();
    rt::Ref<UserInfoPanel> info = UserInfoPanel::get_Instance();
    if (!info)
        return;
    UserInfoPanel::ShowWaiting();
    const int32_t face = FaceOfButton(Alive(clicked.get()) ? account::Plain(clicked->get_name()) : std::string());
    if (face == 0)
        return;
    NetProtocol::SendModifyIndividual(face);
    // The choice is only noted on the user information panel; no picture changes here.
    info->pendingFaceId = face;
}

void AvatarUploadPanel::OpenPhotoPicker(rt::Ref<GameObject>)
{
    IOSOpenPhotoPicker();
}

void AvatarUploadPanel::ShowFacePage(rt::Ref<GameObject>)
{
    const bool first = GameState::Self()->Gender() != 0;
    // Only one page needs showing: the other was hidden by Start or by ShowPhotoPage.
    SetActiveIf(first ? facePageFirst : facePageSecond, true);
    SetActiveIf(photoPage, false);
    SetActiveIf(secondTab, false);
    SetActiveIf(firstTab, true);
}

void AvatarUploadPanel::ShowPhotoPage(rt::Ref<GameObject>)
{
    SetActiveIf(facePageFirst, false);
    SetActiveIf(facePageSecond, false);
    SetActiveIf(photoPage, true);
    SetActiveIf(firstTab, false);
    SetActiveIf(secondTab, true);
}

namespace
{
// The photo the shell's message left, null when there is none.
rt::Ref<rt::String> PickedPhotoFile()
{
    rt::Ref<AvatarCache> cache = AvatarCache::get_Instance();
    rt::Ref<rt::String> photo = Alive(cache.get()) ? cache->PickedPhotoPath() : nullptr;
    // The cache gives only a path, so the file itself is looked for before anyone reads it.
    return photo && sys::File::Exists(photo) ? photo : nullptr;
}
} // namespace

bool AvatarUploadPanel::CropPickedPhoto()
{
    rt::Ref<rt::String> photo = PickedPhotoFile();
    // The lobby is asked only when there is a photo. True means that the lobby's crop function was
    // called, not that a picture was uploaded.
    if (!photo || !CropInLobby(photo))
    {
        LogLine("picked photo not cropped: no photo file or no lobby");
        return false;
    }
    return true;
}

bool AvatarUploadPanel::UploadPickedPhoto()
{
    rt::Ref<rt::String> photo = PickedPhotoFile();
    rt::Ref<rt::String> lobbyFile = LobbyAvatarFilePath();
    // Both paths are settled before any file is touched, so a refusal leaves the lobby's avatar
    // file as it was.
    if (!photo || !lobbyFile)
    {
        LogLine("picked photo not uploaded: no photo file or no lobby");
        return false;
    }
    rt::Ref<rt::Array<uint8_t>> bytes = sys::File::ReadAllBytes(photo);
    // This way takes the photo whole, without the crop: the same bytes become the lobby's avatar
    // file and go to its upload.
    sys::File::WriteAllBytes(lobbyFile, bytes);
    UploadToLobby(bytes);
    Close(nullptr);
    return true;
}

void AvatarUploadPanel::Close(rt::Ref<GameObject>)
{
    // A popup over the user information panel: that panel stays open.
    account::Panels()->ClosePopupPanel(get_gameObject());
}

// ---- [Crop] ----

OLX_REGISTER(AvatarCropPanel, "", rt::kGameImageName)
{
    c.field("photoWidget", &AvatarCropPanel::photoWidget, rt::Public);
    c.field("captureButton", &AvatarCropPanel::captureButton, rt::Public);
    c.field("closeButton", &AvatarCropPanel::closeButton, rt::Public);
    c.field("cropFrame", &AvatarCropPanel::cropFrame, rt::Public);
    c.field("resizeHandle", &AvatarCropPanel::resizeHandle, rt::Public);
    c.field("pointerFollower", &AvatarCropPanel::pointerFollower, rt::Public);
    c.field("secondFollower", &AvatarCropPanel::secondFollower, rt::Public);
    c.method("Awake", &AvatarCropPanel::Awake);
    c.method("Start", &AvatarCropPanel::Start);
    c.method("Update", &AvatarCropPanel::Update);
    c.method("OnDestroy", &AvatarCropPanel::OnDestroy);
}

rt::Ref<AvatarCropPanel> AvatarCropPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void AvatarCropPanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
}

void AvatarCropPanel::OnDestroy()
{
    // Only the panel that holds the place clears it; the end of a second copy leaves the first one
    // reachable.
    if (Instance.get() == this)
        Instance = nullptr;
}

void AvatarCropPanel::Start()
{
    dataPath = OlvexEngine::Application::get_persistentDataPath();
    account::Hook(captureButton, this, &AvatarCropPanel::Capture);
    account::Hook(closeButton, this, &AvatarCropPanel::Close);
}

void AvatarCropPanel::PhotoSize(int32_t w, int32_t h, int32_t* width, int32_t* height)
{
    // Sets the longer side and scales the other in whole numbers, rounded down. Equal sides take
    // the second branch. The divisor is the longer side, so it is zero only when both are, and the
    // tests then give 0 instead of dividing.
    const auto longerSide = [&](int32_t side) {
        if (h > w)
        {
            *height = side;
            *width = h != 0 ? w * side / h : 0;
        }
        else
        {
            *width = side;
            *height = w != 0 ? h * side / w : 0;
        }
    };
    // Small photos grow to 800 on the longer side, middle ones stay and large ones shrink to 1000:
    // 400 x 300 becomes 800 x 600, 900 x 500 is kept, and 600 x 1200 becomes 500 x 1000.
    if (w <= 800 && h <= 800)
        longerSide(800);
    else if (w <= 1000 && h <= 1000)
        *width = w, *height = h;
    else
        longerSide(1000);
}

void AvatarCropPanel::LoadPhoto(rt::Ref<rt::String> path)
{
    // OpenForPhoto calls this right after opening the panel, when Start may not have set the path
    // yet.
    if (!dataPath)
        dataPath = OlvexEngine::Application::get_persistentDataPath();
    // The copy in the data folder is what the panel shows; the original may go meanwhile.
    rt::Ref<rt::Array<uint8_t>> bytes = sys::File::ReadAllBytes(path);
    // The name is fixed, so each photo replaces the last one. The file must be complete before the
    // routine below asks for it by its URL.
    sys::File::WriteAllBytes(InFolder(dataPath, C::kCropPhotoFile), bytes);
    StartCoroutine(ShowPhotoRoutine(ScreenText(std::string(C::kFileUrlPrefix) + account::Plain(dataPath) + "/" +
                                               C::kCropPhotoFile)));
}

rt::Enumerator AvatarCropPanel::ShowPhotoRoutine(rt::Ref<rt::String> url)
{
    rt::Ref<OlvexEngine::WWW> request = rt::New<OlvexEngine::WWW>(url);
    // The routine goes on only after the request, so the photo widget is tested after this point
    // and not before it.
    co_yield request.get();
    rt::Ref<OlvexEngine::Texture2D> texture = request->get_texture();
    // The texture has to be taken out first: the request is not used after Dispose.
    request->Dispose();
    if (!Alive(photoWidget.get()) || !Alive(texture.get()))
        co_return;
    photoWidget->SetMainTexture(rt::Ref<OlvexEngine::Texture>(texture.get()));
    int32_t width = 0, height = 0;
    PhotoSize(texture->get_width(), texture->get_height(), &width, &height);
    photoWidget->SetWidth(width);
    photoWidget->SetHeight(height);
    // Comes after the new width and height, because the frame is measured from the widget's size.
    FitFrame();
}

rt::Ref<UIWidgetBase> AvatarCropPanel::FrameWidget()
{
    return Alive(cropFrame.get()) ? cropFrame->GetComponent<UIWidgetBase>() : nullptr;
}

// To be called after every change of the frame's size: Capture measures the picture by the
// handle's place, and presses are hit-tested against the collider.
void AvatarCropPanel::PlaceHandle()
{
    rt::Ref<UIWidgetBase> frame = FrameWidget();
    if (!frame || !Alive(resizeHandle.get()))
        return;
    // The handle is the frame's child: it follows the frame's position and stands at its
    // upper-right corner. The frame's collider keeps to its new size.
    resizeHandle->get_transform()->set_localPosition(Vector3(float(frame->GetWidth()), float(frame->GetHeight()), 0));
    UITools::FitWidgetCollider(cropFrame);
}

void AvatarCropPanel::FitFrame()
{
    rt::Ref<UIWidgetBase> frame = FrameWidget();
    if (!frame || !Alive(photoWidget.get()))
        return;
    // The largest square that fits, set at the photo's lower-left corner: a photo of 800 x 600
    // gives a side of 600 with the corner at (-400, -300). The photo is taken as centred on the
    // local origin, which the limits in Update and MoveFrame rely on too.
    const int32_t side = std::min(photoWidget->GetWidth(), photoWidget->GetHeight());
    frame->SetWidth(side);
    frame->SetHeight(side);
    cropFrame->get_transform()->set_localPosition(
        Vector3(float(photoWidget->GetWidth() / -2), float(photoWidget->GetHeight() / -2), 0));
    PlaceHandle();
}

Vector3 AvatarCropPanel::PointerWorld()
{
    // The event system's current camera comes first and its main one is the fallback; with
    // neither, the pointer counts as being at the origin.
    rt::Ref<OlvexEngine::Camera> camera = UICamera::eventCamera;
    if (!Alive(camera.get()))
        camera = UICamera::GetMainEventCamera();
    if (!Alive(camera.get()))
        return Vector3(0, 0, 0);
    Vector3 world = camera->ScreenToWorldPoint(OlvexEngine::Input::get_mousePosition());
    // The depth is dropped, as the frame is moved in the plane only.
    world.z = 0;
    return world;
}

void AvatarCropPanel::Update()
{
    rt::Ref<UIWidgetBase> frame = FrameWidget();
    if (!frame || !Alive(photoWidget.get()) || !Alive(pointerFollower.get()))
        return;
    rt::Ref<OlvexEngine::Transform> follower = pointerFollower->get_transform();
    if (OlvexEngine::Input::GetMouseButtonDown(0))
    {
        pressed = true;
        // The follower serves as a converter: it is set in world units and read back in local
        // ones, the units of the widget sizes. The press point and the frame's size are kept, so a
        // resize is always measured from the press and not from the previous frame.
        follower->set_position(PointerWorld());
        const Vector3 local = follower->get_localPosition();
        pressX = local.x;
        pressY = local.y;
        pressWidth = frame->GetWidth();
        pressHeight = frame->GetHeight();
        // The event system's hit for this very press, whichever of the two updates runs first.
        UICamera::RaycastAt(OlvexEngine::Input::get_mousePosition());
        // A press on anything but the frame or its handle starts neither a move nor a resize.
        rt::Ref<GameObject> under = UICamera::rayHitObject;
        if (Alive(under.get()) && under.get() == cropFrame.get())
        {
            dragging = true;
            const Vector3 pointer = PointerWorld();
            const Vector3 at = cropFrame->get_transform()->get_position();
            // The distance from the frame's corner to the pointer is kept, so the frame does not
            // jump to the pointer when a drag begins.
            dragOffsetX = pointer.x - at.x;
            dragOffsetY = pointer.y - at.y;
        }
        else if (Alive(under.get()) && under.get() == resizeHandle.get())
            resizing = true;
    }
    // Must run before the resize branch, which reads the follower's local position for this frame.
    if (pressed)
        follower->set_position(PointerWorld());
    if (dragging)
    {
        const Vector3 pointer = PointerWorld();
        MoveFrame(pointer.x - dragOffsetX, pointer.y - dragOffsetY);
    }
    else if (resizing)
    {
        const Vector3 local = follower->get_localPosition();
        // One growth for both sides keeps the frame square, and the larger movement wins: 40 to
        // the right and 10 up turn a side of 300 into 340. It is negative, and the frame shrinks,
        // only when the pointer went both left and down.
        const int32_t d = int32_t(std::max(local.x - pressX, local.y - pressY));
        const int32_t halfW = photoWidget->GetWidth() / 2, halfH = photoWidget->GetHeight() / 2;
        const Vector3 corner = cropFrame->get_transform()->get_localPosition();
        // The lower-left corner stays put while resizing, so the new size fits as long as corner
        // plus side stays within the photo's right and upper edges.
        if (float(halfW) >= float(pressWidth + d) + corner.x && float(halfH) >= float(pressHeight + d) + corner.y)
        {
            frame->SetWidth(pressWidth + d);
            frame->SetHeight(pressHeight + d);
        }
        else
        {
            // Otherwise the side becomes the smaller room left. In a photo of 800 x 600 with the
            // corner at (-100, -50) there is 500 to the right and 350 above, so the side stops at
            // 350.
            const int32_t side = int32_t(std::min(float(halfW) - corner.x, float(halfH) - corner.y));
            frame->SetWidth(side);
            frame->SetHeight(side);
        }
        PlaceHandle();
    }
    // Tested last, so the frame in which the button goes up still applies the final pointer
    // position.
    if (OlvexEngine::Input::GetMouseButtonUp(0))
        pressed = dragging = resizing = false;
}

void AvatarCropPanel::MoveFrame(float x, float y)
{
    rt::Ref<UIWidgetBase> frame = FrameWidget();
    if (!frame || !Alive(secondFollower.get()))
        return;
    rt::Ref<OlvexEngine::Transform> probe = secondFollower->get_transform();
    rt::Ref<OlvexEngine::Transform> at = cropFrame->get_transform();
    // The probe tries the wanted place first and gives it in local units, so the frame itself
    // never leaves the photo. This holds only while the probe and the frame have the same parent
    // space.
    probe->set_position(Vector3(x, y, 0));
    const Vector3 local = probe->get_localPosition();

    const float lowX = float(-(photoWidget->GetWidth() / 2)), highX = float(photoWidget->GetWidth() / 2);
    const float width = float(frame->GetWidth());
    // Each axis is limited on its own, so a frame held at one edge still slides along it. With a
    // photo width of 800 and a frame of 300, x may run from -400 to 100, and a wanted 150 stops at
    // 100.
    if (local.x >= lowX && local.x + width <= highX)
        at->set_position(Vector3(x, at->get_position().y, 0));
    else
        at->set_localPosition(Vector3(local.x < lowX ? lowX : highX - width, at->get_localPosition().y, 0));

    const float lowY = float(-(photoWidget->GetHeight() / 2)), highY = float(photoWidget->GetHeight() / 2);
    const float height = float(frame->GetHeight());
    // The same for the height; the x written back here is the one just settled above.
    if (local.y >= lowY && local.y + height <= highY)
        at->set_position(Vector3(at->get_position().x, y, 0));
    else
        at->set_localPosition(Vector3(at->get_localPosition().x, local.y < lowY ? lowY : highY - height, 0));
}

void AvatarCropPanel::Capture(rt::Ref<GameObject>)
{
    // A coroutine, because the picture can be read only once a frame has been drawn.
    StartCoroutine(CaptureRoutine());
}

rt::Enumerator AvatarCropPanel::CaptureRoutine()
{
    rt::Ref<OlvexEngine::Camera> camera = UICamera::eventCamera;
    if (!Alive(camera.get()))
        camera = UICamera::GetMainEventCamera();
    if (!Alive(camera.get()) || !Alive(cropFrame.get()) || !Alive(resizeHandle.get()))
        co_return;
    // The frame's position is its lower-left corner and the handle marks the upper-right one, so
    // their distance on the screen is the size of the cut: (200, 100) and (600, 500) give 400 x
    // 400 pixels. The picture's size thus follows the screen, not the photo file.
    const Vector3 corner = camera->WorldToScreenPoint(cropFrame->get_transform()->get_position());
    const Vector3 handle = camera->WorldToScreenPoint(resizeHandle->get_transform()->get_position());
    const float x = corner.x, y = corner.y, width = handle.x - corner.x, height = handle.y - corner.y;
    // Hidden after its position was read and before the frame is drawn, so that it does not show
    // in the picture.
    resizeHandle->SetActive(false);
    rt::Ref<OlvexEngine::Texture2D> texture = rt::New<OlvexEngine::Texture2D>(int32_t(width), int32_t(height), 3, false);
    // ReadPixels takes what is on the screen, so it has to wait until this frame, now without the
    // handle, is fully drawn.
    co_yield rt::Ref<rt::Object>(rt::New<OlvexEngine::WaitForEndOfFrame>());

    texture->ReadPixels(OlvexEngine::Rect(x, y, width, height), 0, 0);
    texture->Apply();
    capturedJpeg = texture->EncodeToJPG(kJpegQuality);
    LogLine("avatar capture " + std::to_string(int32_t(width)) + " x " + std::to_string(int32_t(height)) + ", " +
            std::to_string(capturedJpeg->Length()) + " bytes");
    // Asked after the wait, as the lobby may have closed meanwhile; then nothing is written or
    // sent.
    rt::Ref<rt::String> lobbyFile = LobbyAvatarFilePath();
    if (!lobbyFile)
    {
        LogLine("avatar capture not uploaded: no lobby");
        co_return;
    }
    sys::File::WriteAllBytes(lobbyFile, capturedJpeg);
    // The bytes are read back from the file, so the upload sends just what the lobby's avatar file
    // holds.
    UploadToLobby(sys::File::ReadAllBytes(lobbyFile));
    account::Panels()->ClosePanel(get_gameObject());
}

void AvatarCropPanel::Close(rt::Ref<GameObject>)
{
    account::Panels()->ClosePanel(get_gameObject());
}

void AvatarCropPanel::OpenForPhoto(rt::Ref<rt::String> path)
{
    rt::Ref<PanelManager> panels = account::Panels();
    // The avatar popup may be gone already; the crop panel opens either way.
    if (rt::Ref<AvatarUploadPanel> avatar = AvatarUploadPanel::get_Instance())
        panels->ClosePopupPanel(avatar->get_gameObject());
    panels->OpenPanel(ScreenText(C::kAvatarCropPrefab));
    // The instance is set in the crop panel's Awake, so the photo is loaded only if OpenPanel has
    // woken the panel by the time it returns.
    if (rt::Ref<AvatarCropPanel> crop = get_Instance())
        crop->LoadPhoto(path);
}
