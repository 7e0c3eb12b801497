/*
 * Builds live game objects and components, fills in their fields and passes them to a data file's
 * builder. WriterKit keeps what it makes in creation order, and that list drives lookup, clean-up
 * and the final hand-over. Script behaviours take a longer way than native objects: on hand-over
 * they are tied to a shared script asset, which is created and registered on first need. The files
 * involved are obtained through FilledDataFile, so asking for a script or an atlas can cause
 * another file to be filled.
 */
#include "Tools/DataWriter/WriterKit.h"

#include "Game/Content/ContentNames.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Game/App/ServicesHolder.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/ScriptObjectAssets.h"
#include "Tools/DataWriter/ToolkitAssets.h"

namespace
{
// Goes from a stored native object to the managed instance behind it. A null object comes out as
// null, so the result of a failed search can be passed straight in.
template <class T>
T* InstanceOf(::Object* object)
{
    auto* behaviour = dynamic_cast<ScriptBehaviour*>(object);
    return behaviour != nullptr ? rt::CastObject<T>(behaviour->Instance()) : nullptr;
}
} // namespace

namespace
{
constexpr const char* kMainData = "mainData";

// ForEachObject has no early exit here, so the null test on `found` is what keeps the first match.
ScriptAsset* ScriptOfClassIn(const ObjectFileBuilder& builder, ScriptClass klass)
{
    ScriptAsset* found = nullptr;
    builder.ForEachObject([&](::Object& object) {
        auto* script = dynamic_cast<ScriptAsset*>(&object);
        if (found == nullptr && script != nullptr && script->ScriptClass() == klass)
            found = script;
    });
    return found;
}
} // namespace

PreloadData* AddPreloadData(ObjectFileBuilder& builder, std::string* error)
{
    auto* preload = static_cast<PreloadData*>(CreateObjectOfClass(kClassID_PreloadData, 0, kMemBaseObject, kCreateObjectDefault));
    // The path is requested and then checked, because readers expect the list at path 1. Call this
    // before anything else is added to the file, or that path may already be taken.
    if (preload == nullptr || builder.AddOwnedObject(preload, 1) != 1)
    {
        *error = "the preload list does not take path 1 of its file";
        return nullptr;
    }
    return preload;
}

// Copies the scripts present at the time of the call. DataScriptAsset later enters a new script
// into the list of the scripts' own file and not into this one, so add the needed scripts first.
// Nothing filters duplicates: a second call on the same list enters every script again.
bool ListDataScripts(ObjectFileBuilder& builder, PreloadData& preload, std::string* error)
{
    ObjectFileBuilder* home = FilledDataFile(kDataScriptsFile, error);
    if (home == nullptr)
        return false;
    if (home != &builder)
        builder.ReferToFile(kDataScriptsFile, *home);
    home->ForEachObject([&](::Object& object) {
        if (object.GetClassID() == kClassID_ScriptAsset)
            preload.m_Assets.push_back(PPtr<::Object>(&object));
    });
    return true;
}

// Finds or creates the script asset of a class. A new one has to be entered in three places: the
// scripts' file that owns it, mainData's scripting manager, and the preload list of the scripts'
// file. Since a known script is returned at once, repeated calls for a class do not add further
// entries.
ScriptAsset* DataScriptAsset(ScriptClass klass, std::string* error)
{
    ObjectFileBuilder* home = FilledDataFile(kDataScriptsFile, error);
    ObjectFileBuilder* mainData = home != nullptr ? FilledDataFile(kMainData, error) : nullptr;
    if (mainData == nullptr)
        return nullptr;
    if (ScriptAsset* known = ScriptOfClassIn(*home, klass))
        return known;
    // Both lists are looked up before the script is created, so when one is missing the error
    // return leaves no script behind.
    auto* manager = dynamic_cast<ScriptingManager*>(mainData->FindObjectOfClass(kClassID_ScriptAssemblyManager));
    auto* preload = dynamic_cast<PreloadData*>(home->FindObjectOfClass(kClassID_PreloadData));
    if (manager == nullptr || preload == nullptr)
    {
        *error = "the data's scripts need mainData's scripting manager and a preload list in their file";
        return nullptr;
    }
    ScriptAsset* script = ScriptAsset::CreateForClass(klass);
    if (script == nullptr || home->AddOwnedObject(script) == 0)
    {
        *error = std::string("a data script was not added to ") + kDataScriptsFile;
        return nullptr;
    }
    // mainData has to name the scripts' file as an external, since its manager now refers to an
    // object stored there.
    mainData->ReferToFile(kDataScriptsFile, *home);
    manager->AddScript(script);
    preload->m_Assets.push_back(PPtr<::Object>(script));
    return script;
}

bool AddDataScripts(std::string* error)
{
    if (!EnsureToolkitScripting(error))
        return false;
    // A class stored by the writer but not named here still gets its script through
    // AddDataScriptObject, only later, when its first behaviour is added.
    const ScriptClass classes[] = {
        UISpriteAtlas::StaticClass(), UIFont::StaticClass(),        UIRootScaler::StaticClass(),
        UIPanel::StaticClass(),       UICamera::StaticClass(),      UIAtlasSprite::StaticClass(),
        UILabel::StaticClass(),       UIClickButton::StaticClass(), UIInput::StaticClass(),
        UIProgressMeter::StaticClass(), UIGridLayout::StaticClass(), ServicesHolder::StaticClass(),
    };
    for (ScriptClass klass : classes)
        if (DataScriptAsset(klass, error) == nullptr)
            return false;
    return true;
}

// Takes over the behaviour whatever the result, so the caller must not destroy it after a false
// return. When no script or file can be had, it is destroyed here because no builder has received
// it.
bool AddDataScriptObject(ObjectFileBuilder& builder, ScriptBehaviour* behaviour, std::string* error)
{
    ScriptAsset* script = DataScriptAsset(behaviour->GetScriptClass(), error);
    ObjectFileBuilder* home = script != nullptr ? FilledDataFile(kDataScriptsFile, error) : nullptr;
    if (home == nullptr)
    {
        DestroyObjectNow(behaviour);
        return false;
    }
    // Within the scripts' own file the reference is local, so no external is named.
    if (home != &builder)
        builder.ReferToFile(kDataScriptsFile, *home);
    // The behaviour names the data's script of its class, its fields kept.
    behaviour->SetScript(script->GetInstanceID(), behaviour->Instance(), script);
    if (builder.AddOwnedScriptObject(behaviour, script->GetInstanceID()) == 0)
    {
        *error = std::string("the script object ") + behaviour->GetObjectName() + " was not added";
        return false;
    }
    return true;
}

// The reverse order lets an asset go before the earlier ones it may refer to. Clearing the list
// afterwards makes a second call harmless.
void DestroyRecipeAssets(std::vector<Object*>& made)
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyObjectNow(*it);
    made.clear();
}

bool GiveRecipeAssets(ObjectFileBuilder& builder, const std::vector<Object*>& assets, bool added, const char* owner,
                      std::string* error)
{
    // The loop goes on after a refusal, because every asset must reach the builder that owns it
    // from then on. `added` also guards the message: if the recipe's objects had already failed,
    // the earlier text in `error` is kept.
    for (Object* asset : assets)
        if (builder.AddOwnedObject(asset) == 0 && added)
        {
            *error = std::string("the ") + owner + " " + asset->GetObjectName() + " was not added";
            added = false;
        }
    return added;
}

bool FindWriterKitAssets(ObjectFileBuilder& builder, WriterKitAssets* assets, std::string* error)
{
    if (!EnsureToolkitScripting(error))
        return false;
    ObjectFileBuilder* fonts = FilledDataFile("fonts.assets", error);
    if (fonts == nullptr)
        return false;
    builder.ReferToFile("fonts.assets", *fonts);
    assets->latinFont = fonts->FindObjectNamed("DejaVu Sans", kClassID_Font);
    assets->chineseFont = fonts->FindObjectNamed("WenQuanYi Micro Hei", kClassID_Font);
    // mainData's own scene finds the atlas in the file it is made in.
    ObjectFileBuilder* atlasFile = &builder;
    // The test is whether the atlas is present, not which file this is. While mainData is being
    // filled, its atlas must therefore be added before this call; otherwise the search turns to
    // FilledDataFile for the very file in progress.
    if (builder.FindObjectNamed(UIAssetNames::kCommonAtlas, kClassID_ScriptBehaviour) == nullptr)
    {
        atlasFile = FilledDataFile("mainData", error);
        if (atlasFile == nullptr)
            return false;
        builder.ReferToFile("mainData", *atlasFile);
    }
    assets->commonAtlas =
        InstanceOf<UISpriteAtlas>(atlasFile->FindObjectNamed(UIAssetNames::kCommonAtlas, kClassID_ScriptBehaviour));
    if (assets->latinFont == nullptr || assets->chineseFont == nullptr || assets->commonAtlas == nullptr)
    {
        *error = "the writer kit needs the toolkit fonts and the common atlas";
        return false;
    }
    return true;
}

WriterKit::WriterKit(ObjectFileBuilder& builder, const WriterKitAssets& assets) : m_Builder(builder), m_Assets(assets)
{
}

// After Finish the builder owns the objects, even those it refused, so destroying them here would
// free them twice. Without Finish, going backwards through m_Made removes components before the
// game objects they sit on, and the assets go last because components may still refer to them.
WriterKit::~WriterKit()
{
    if (m_Finished)
        return;
    // Components before their game objects, then what they refer to.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        DestroyObjectNow(*it);
    for (::Object* asset : m_OwnedAssets)
        DestroyObjectNow(asset);
}

void WriterKit::OwnAsset(::Object* asset)
{
    if (asset != nullptr)
        m_OwnedAssets.push_back(asset);
}

// Creates the pair of game object and transform that the other pieces start from. The game object
// enters m_Made before its transform, and later components follow, which gives Finish the order it
// promises.
GameObject* WriterKit::Object(const std::string& name, GameObject* parent, float x, float y, bool active)
{
    auto* go = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    auto* transform =
        static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    if (go == nullptr || transform == nullptr)
        return nullptr;
    go->ResetToDefaults();
    transform->ResetToDefaults();
    go->SetObjectName(name.c_str());
    go->AppendComponentNoNotify(transform);
    m_Made.push_back(go);
    m_Made.push_back(transform);
    if (parent != nullptr)
        transform->SetParent(static_cast<Transform*>(parent->FindTransform()), kSetParentNoNotify);
    // Set after the parent is joined, so that (x, y) is the offset from the parent.
    transform->SetLocalPosition(Vector3f(x, y, 0.0f));
    // Activated while the transform is its only component: nothing of a script wakes here.
    if (active)
        go->Activate();
    return go;
}

Component* WriterKit::Native(GameObject* go, int classID)
{
    // Native and Script answer null for a null object, which lets the pieces below chain several
    // makers and test the results once at the end.
    if (go == nullptr)
        return nullptr;
    auto* component = static_cast<Component*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
        return nullptr;
    component->ResetToDefaults();
    go->AppendComponentNoNotify(component);
    m_Made.push_back(component);
    return component;
}

rt::Object* WriterKit::Script(GameObject* go, ScriptClass klass)
{
    if (go == nullptr)
        return nullptr;
    std::string ignored;
    // The reason for a failure is dropped here; callers learn of it through the null result alone.
    ScriptBehaviour* behaviour = NewScriptBehaviour(klass, nullptr, &ignored);
    if (behaviour == nullptr)
        return nullptr;
    go->AppendComponentNoNotify(behaviour);
    m_Made.push_back(behaviour);
    return behaviour->Instance();
}

// Searches the objects still held by the kit. Finish empties that list, so look up components
// before calling it; afterwards the answer is null for every object.
rt::Object* WriterKit::ScriptOn(GameObject* go, ScriptClass klass) const
{
    for (::Object* object : m_Made)
        if (auto* behaviour = dynamic_cast<ScriptBehaviour*>(object))
            if (behaviour->GetGameObjectPtr() == go && behaviour->GetScriptClass() == klass)
                return behaviour->Instance();
    return nullptr;
}

bool WriterKit::Collider(GameObject* go, float width, float height)
{
    auto* box = static_cast<BoxCollider*>(Native(go, kClassID_BoxCollider));
    if (box == nullptr)
        return false;
    box->SetIsTrigger(true);
    box->SetSize(Vector3f(width, height, 1.0f));
    return true;
}

// Leaves the depth untouched, so a caller that stacks the label over a sprite sets it on the
// result. A text too long for the box is shrunk rather than cut, through the overflow method
// chosen here.
UILabel* WriterKit::Label(GameObject* go, const std::string& text, int32_t size, int32_t width, int32_t height,
                          bool chinese)
{
    UILabel* label = Script<UILabel>(go);
    if (label == nullptr)
        return nullptr;
    label->engineFontValue =
        rt::Ref<OlvexEngine::Font>(rt::CastObject<OlvexEngine::Font>(ManagedWrapperOf(chinese ? m_Assets.chineseFont : m_Assets.latinFont)));
    label->textValue = rt::NewStringUtf8(text);
    label->fontSize = size;
    label->alignment = UILabel::Center;
    label->overflowMethod = UILabel::ShrinkContent;
    label->widthValue = width;
    label->heightValue = height;
    return label;
}

UIAtlasSprite* WriterKit::Sprite(GameObject* go, const char* spriteName, int32_t width, int32_t height, int32_t depth)
{
    UIAtlasSprite* sprite = Script<UIAtlasSprite>(go);
    if (sprite == nullptr)
        return nullptr;
    sprite->atlas = rt::Ref<UISpriteAtlas>(m_Assets.commonAtlas);
    sprite->spriteName = rt::NewStringUtf8(spriteName);
    sprite->widthValue = width;
    sprite->heightValue = height;
    sprite->depth = depth;
    // The atlas's drawing list tells whether the sprite has a border. A name that is not in the
    // list raises no error: the sprite keeps its default type and is not sliced.
    for (const ToolkitSpriteDrawing& drawn : ToolkitAtlasSprites(UIAssetNames::kCommonAtlas))
        if (drawn.name == spriteName && drawn.border > 0)
            sprite->spriteType = UISpriteBase::SpriteType::Sliced;
    return sprite;
}

GameObject* WriterKit::Frame(GameObject* parent, const std::string& name, float x, float y, int32_t width,
                             int32_t height, int32_t depth)
{
    GameObject* go = Object(name, parent, x, y);
    return Sprite(go, UIAssetNames::kFrame, width, height, depth) != nullptr ? go : nullptr;
}

// Puts sprite, click button and collider on one object and the caption on a child one depth
// higher, so the text draws over the face. On a null result the parts already made stay in the
// kit, and a later Finish would still store them.
GameObject* WriterKit::Button(GameObject* parent, const std::string& name, const std::string& caption, float x,
                              float y, int32_t width, int32_t height, int32_t depth, bool chinese, bool active,
                              int32_t captionSize)
{
    GameObject* go = Object(name, parent, x, y, active);
    UIAtlasSprite* face = Sprite(go, UIAssetNames::kButton, width, height, depth);
    UIClickButton* button = Script<UIClickButton>(go);
    if (face == nullptr || button == nullptr || !Collider(go, float(width), float(height)))
        return nullptr;
    face->fitColliderToRect = true;
    button->atlasSprite = rt::Ref<UIAtlasSprite>(face);
    button->normalSprite = rt::NewStringUtf8(UIAssetNames::kButton);
    GameObject* text = Object(ContentNames::kCaptionChild, go);
    // The caption keeps a margin of 4 on each side. A button of 200 x 40 with captionSize 0 gets a
    // font of 20 and a label of 192 x 32.
    UILabel* label = Label(text, caption, captionSize > 0 ? captionSize : height / 2, width - 8, height - 8, chinese);
    if (label == nullptr)
        return nullptr;
    label->depth = depth + 1;
    return go;
}

GameObject* WriterKit::LabelObject(GameObject* parent, const std::string& name, const std::string& text, float x,
                                   float y, int32_t size, int32_t width, int32_t depth, bool chinese)
{
    GameObject* go = Object(name, parent, x, y);
    // The box is 4 higher than the font: size 20 gives a height of 24.
    UILabel* label = Label(go, text, size, width, size + 4, chinese);
    if (label == nullptr)
        return nullptr;
    label->depth = depth;
    return go;
}

// Built like a button, but the text field needs a reference to its label child, which exists only
// after the child is made; that is why the field is filled in last. A box of 300 x 40 gets a label
// of 288 x 32 with font size 20, aligned left so that typing starts at the edge.
GameObject* WriterKit::InputBox(GameObject* parent, const std::string& name, const std::string& placeholder, float x,
                                float y, int32_t width, int32_t height, int32_t depth, bool password)
{
    GameObject* go = Object(name, parent, x, y);
    UIAtlasSprite* box = Sprite(go, UIAssetNames::kFrame, width, height, depth);
    UIInput* input = Script<UIInput>(go);
    if (box == nullptr || input == nullptr || !Collider(go, float(width), float(height)))
        return nullptr;
    box->fitColliderToRect = true;
    GameObject* text = Object(ContentNames::kCaptionChild, go);
    UILabel* label = Label(text, placeholder, height / 2, width - 12, height - 8);
    if (label == nullptr)
        return nullptr;
    label->depth = depth + 1;
    label->alignment = UILabel::Left;
    input->label = rt::Ref<UILabel>(label);
    input->entryKind = password ? UIInput::Password : UIInput::Plain;
    return go;
}

// The cells are placed by hand at the same spacing the grid is given, so they sit correctly
// without any layout script having run. With three cells of width 100 they stand at x 0, 100 and
// 200, and their labels are 96 wide, which leaves a gap of 4. A count of zero gives an empty grid.
GameObject* WriterKit::GridRow(GameObject* parent, const std::string& name, float x, float y, int32_t cells,
                               int32_t cellWidth, int32_t depth)
{
    GameObject* go = Object(name, parent, x, y);
    UIGridLayout* grid = Script<UIGridLayout>(go);
    if (grid == nullptr)
        return nullptr;
    grid->cellSizeX = float(cellWidth);
    grid->cellSizeY = 32.0f;
    for (int32_t i = 0; i < cells; ++i)
        if (LabelObject(go, ContentNames::kCellPrefix + std::to_string(i), std::string(), float(i * cellWidth), 0.0f,
                        20, cellWidth - 4, depth) == nullptr)
            return nullptr;
    return go;
}

GameObject* WriterKit::TapFrame(GameObject* parent, const std::string& name, float x, float y, int32_t width,
                                int32_t height, int32_t depth)
{
    GameObject* frame = Frame(parent, name, x, y, width, height, depth);
    // A refused collider gives null although the frame exists; it stays in the kit's list.
    return frame != nullptr && Collider(frame, float(width), float(height)) ? frame : nullptr;
}

GameObject* WriterKit::ListGrid(GameObject* parent, const std::string& name, float x, float y, float cellWidth,
                                float cellHeight)
{
    GameObject* go = Object(name, parent, x, y);
    UIGridLayout* grid = go != nullptr ? Script<UIGridLayout>(go) : nullptr;
    if (grid == nullptr)
        return nullptr;
    grid->flow = UIGridLayout::Rows;
    // One cell per line is what makes the grid a vertical list. Its cells are left to the caller.
    grid->lineLength = 1;
    grid->cellSizeX = cellWidth;
    grid->cellSizeY = cellHeight;
    return go;
}

bool WriterKit::Finish(std::string* error)
{
    // Set before the first hand-over, so the destructor leaves alone what the builder has taken,
    // even when a later object fails.
    m_Finished = true;
    bool added = true;
    for (::Object* object : m_Made)
    {
        if (auto* behaviour = dynamic_cast<ScriptBehaviour*>(object))
        {
            // The call stands before `&& added` on purpose. In the other order a first failure
            // would skip the call for the remaining behaviours, which would then be neither owned
            // by the builder nor destroyed, since the list is cleared below.
            added = AddDataScriptObject(m_Builder, behaviour, error) && added;
            continue;
        }
        if (m_Builder.AddOwnedObject(object) == 0 && added)
        {
            *error = std::string("the object ") + object->GetObjectName() + " was not added";
            added = false;
        }
    }
    m_Made.clear();
    // The assets follow the scene objects because the builder destroys in the order of adding, and
    // a component must let go of its asset first.
    for (::Object* asset : m_OwnedAssets)
        if (m_Builder.AddOwnedObject(asset) == 0 && added)
        {
            *error = std::string("the asset ") + asset->GetObjectName() + " was not added";
            added = false;
        }
    m_OwnedAssets.clear();
    return added;
}

// Static, since it needs nothing from the kit: it wraps any native game object, including one made
// elsewhere.
rt::Ref<OlvexEngine::GameObject> WriterKit::ManagedObject(GameObject* go)
{
    if (go == nullptr)
        return nullptr;
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// Works through ScriptOn, so it has to be called before Finish too.
rt::Ref<UILabel> WriterKit::LabelOn(GameObject* go) const
{
    return go != nullptr ? rt::Ref<UILabel>(ScriptOn<UILabel>(go)) : nullptr;
}
