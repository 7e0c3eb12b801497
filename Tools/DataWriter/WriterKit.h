#pragma once
// The writer kit: builds scene objects and prefabs for a data file from game objects, native
// components and the game's script components with their fields, and the few toolkit pieces the
// screens are made of (frame, button, label, input box, grid row). Scenes of the client and the
// prefabs of the resources file use the same pieces, so a screen issue adds its panels with them.
//
// Objects are made live in this program but never woken: a game object is activated while it holds
// only its transform, and components join it afterwards without notification, so no script runs
// here. Everything made is handed to the builder by Finish (owned by it from then on); a kit that
// is not finished destroys what it made.
//
// Threads: main thread; the managed runtime must be started (EnsureToolkitScripting).
// Failures: the makers answer null when a class cannot be made; Finish answers false with `error`
// set when an object is not added.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptBehaviour.h"

#include <cstdint>
#include <string>
#include <vector>

class GameObject;
class Component;
class ObjectFileBuilder;
class UIFont;
class UISpriteAtlas;
class UILabel;
class UIAtlasSprite;
class UIWidgetBase;
class ScriptAsset;
class PreloadData;
namespace OlvexEngine
{
class GameObject;
}

// The script assets of the game's data live in the start-up scene's shared assets (kDataScriptsFile),
// a file that is never loaded as a scene, so they keep their identity for the whole run: its
// preload list (path 1) names them, so they are read before the start-up scene, and mainData's
// scripting manager lists them. A behaviour of any file names its script there.
// AddDataScripts adds those of every class the writer stores; DataScriptAsset answers the one of a
// class, adding it when it is missing; AddDataScriptObject adds a script behaviour (its fields
// kept) under its class's data script, naming the scripts' file as an external of `builder`.
// Null or false with `error` set when a file or mainData's scripting manager is missing; the
// builder owns the behaviour either way.
inline constexpr const char* kDataScriptsFile = "sharedassets0.assets";
bool AddDataScripts(std::string* error);
ScriptAsset* DataScriptAsset(ScriptClass klass, std::string* error);
bool AddDataScriptObject(ObjectFileBuilder& builder, ScriptBehaviour* behaviour, std::string* error);
// A scene's preload list at path 1 of its shared-assets file (add it first), and the data's
// scripts entered into it: loading a scene reads them before the scene's behaviours.
PreloadData* AddPreloadData(ObjectFileBuilder& builder, std::string* error);
bool ListDataScripts(ObjectFileBuilder& builder, PreloadData& preload, std::string* error);

// The toolkit's fonts and atlas the pieces draw with, found in the files that hold them.
// Labels draw with the dynamic engine fonts themselves (their own material), so a scene's labels
// need only the font files, not the toolkit fonts over them.
struct WriterKitAssets
{
    ::Object* latinFont = nullptr;   // DejaVu Sans
    ::Object* chineseFont = nullptr; // WenQuanYi Micro Hei
    UISpriteAtlas* commonAtlas = nullptr;
};

// Finds the fonts in "fonts.assets" and the common atlas in "mainData" (filling them when not yet
// made) and names both files as externals of `builder`, unless `builder` is mainData's own (then
// the atlas is found in it). False with `error` set when one is missing.
bool FindWriterKitAssets(ObjectFileBuilder& builder, WriterKitAssets* assets, std::string* error);

// Destroys a recipe's assets that did not reach a builder, the last made first, and empties the list.
void DestroyRecipeAssets(std::vector<Object*>& made);
// Hands a recipe's assets to the builder, which owns them from then on whether or not they were
// added; `added` says whether the recipe's objects were, and the result whether everything was
// (`error` names the first asset the builder refused, for `owner`).
bool GiveRecipeAssets(ObjectFileBuilder& builder, const std::vector<Object*>& assets, bool added, const char* owner,
                      std::string* error);

class WriterKit
{
public:
    WriterKit(ObjectFileBuilder& builder, const WriterKitAssets& assets);
    WriterKit(const WriterKit&) = delete;
    WriterKit& operator=(const WriterKit&) = delete;
    ~WriterKit();

    // A game object with its transform at (x, y) under `parent` (null: a root), on `layer`.
    // An inactive object is stored inactive, and so is everything under it.
    GameObject* Object(const std::string& name, GameObject* parent, float x = 0.0f, float y = 0.0f, bool active = true);
    // A native component of the class, reset to its defaults.
    Component* Native(GameObject* go, int classID);
    // A script component of the class; its managed instance, or null.
    rt::Object* Script(GameObject* go, ScriptClass klass);
    template <class T>
    T* Script(GameObject* go)
    {
        return static_cast<T*>(Script(go, T::StaticClass()));
    }
    // The managed instance of the first script component of that class made on `go`, or null.
    rt::Object* ScriptOn(GameObject* go, ScriptClass klass) const;
    template <class T>
    T* ScriptOn(GameObject* go) const
    {
        return static_cast<T*>(ScriptOn(go, T::StaticClass()));
    }
    // The managed game object of `go`, as a behaviour's field holds it (null for null).
    static rt::Ref<OlvexEngine::GameObject> ManagedObject(GameObject* go);
    // The label made on `go`, as a behaviour's field holds it (null when none).
    rt::Ref<::UILabel> LabelOn(GameObject* go) const;
    // A trigger box of the widget's size, so ray casts of the UI camera hit it.
    bool Collider(GameObject* go, float width, float height);

    // ---- Pieces ----
    // A label in the Latin font (or the Chinese one), centred on its object.
    UILabel* Label(GameObject* go, const std::string& text, int32_t size, int32_t width, int32_t height,
                   bool chinese = false);
    // A sprite of the common atlas, sliced when the sprite has borders.
    UIAtlasSprite* Sprite(GameObject* go, const char* spriteName, int32_t width, int32_t height, int32_t depth);
    // A frame: a sliced frame sprite.
    GameObject* Frame(GameObject* parent, const std::string& name, float x, float y, int32_t width, int32_t height,
                      int32_t depth);
    // A button: a sliced button sprite with a click button, its collider and a caption child
    // (stored inactive when not `active`) whose font is `captionSize` (0: half the height).
    GameObject* Button(GameObject* parent, const std::string& name, const std::string& caption, float x, float y,
                       int32_t width, int32_t height, int32_t depth, bool chinese = false, bool active = true,
                       int32_t captionSize = 0);
    // A label object.
    GameObject* LabelObject(GameObject* parent, const std::string& name, const std::string& text, float x, float y,
                            int32_t size, int32_t width, int32_t depth, bool chinese = false);
    // An input box: a frame sprite with a text field over its label child (the placeholder
    // shown) and a collider.
    GameObject* InputBox(GameObject* parent, const std::string& name, const std::string& placeholder, float x,
                         float y, int32_t width, int32_t height, int32_t depth, bool password = false);
    // A grid row: a horizontal grid of `cells` label children named cell prefix + index.
    GameObject* GridRow(GameObject* parent, const std::string& name, float x, float y, int32_t cells,
                        int32_t cellWidth, int32_t depth);

    // A frame with a collider of its size, so taps on it stop there.
    GameObject* TapFrame(GameObject* parent, const std::string& name, float x, float y, int32_t width, int32_t height,
                         int32_t depth);
    // A vertical list: an object whose grid lays out one cell of (width, height) per line.
    GameObject* ListGrid(GameObject* parent, const std::string& name, float x, float y, float cellWidth,
                         float cellHeight);

    // An asset the scene objects refer to (a mesh, a material, a shader, a manager of the scene):
    // handed to the builder after them, since the builder destroys in that order and a renderer
    // lets go of its mesh when it goes. The kit owns it from here on.
    void OwnAsset(::Object* asset);

    // Hands everything to the builder, game objects before their components and in the order
    // made, then the assets. False with `error` set when one was not added.
    bool Finish(std::string* error);

    // The fonts and atlas the pieces draw with.
    const WriterKitAssets& Assets() const { return m_Assets; }
    // The file the kit fills (to name other files it refers to).
    ObjectFileBuilder& Builder() { return m_Builder; }

private:
    ObjectFileBuilder& m_Builder;
    WriterKitAssets m_Assets;
    std::vector<::Object*> m_Made;
    std::vector<::Object*> m_OwnedAssets;
    bool m_Finished = false;
};
