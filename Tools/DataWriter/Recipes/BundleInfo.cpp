// "Info.plist": the interface orientations of the player settings' allowed ones, and the loading
// indicator's style, as an XML property list.
#include "Tools/DataWriter/Recipes/BundleInfo.h"

#include "Platform/Foundation/PropertyListXml.h"
#include "Tools/DataWriter/DataFileRecipes.h"

namespace
{
bool WriteBundleInfo(std::vector<uint8_t>* out, std::string* error)
{
    // With the present flags (false, false, true, true) this ends as two entries, LandscapeRight
    // then LandscapeLeft; with no flag set it would be an empty array.
    std::vector<PlistValue> orientations;
    const GameOrientations& o = kGameOrientations;
    if (o.portrait)
        orientations.push_back(PlistValue::MakeString("UIInterfaceOrientationPortrait"));
    if (o.portraitUpsideDown)
        orientations.push_back(PlistValue::MakeString("UIInterfaceOrientationPortraitUpsideDown"));
    // The names cross over: the engine's left is the interface's right. While both flags are true
    // a mix-up would not show, but with one alone the screen would stand upside down.
    if (o.landscapeLeft)
        orientations.push_back(PlistValue::MakeString("UIInterfaceOrientationLandscapeRight"));
    if (o.landscapeRight)
        orientations.push_back(PlistValue::MakeString("UIInterfaceOrientationLandscapeLeft"));
    PlistValue info = PlistValue::MakeDictionary();
    info.Set(PlistValue::MakeString("UISupportedInterfaceOrientations"), PlistValue::MakeArray(std::move(orientations)));
    info.Set(PlistValue::MakeString("Olvex_LoadingActivityIndicatorStyle"), PlistValue::MakeInteger(kLoadingIndicatorStyle));
    std::string text;
    // The text is built apart from `out`, so a failure leaves the caller's bytes untouched.
    if (!WritePropertyListXml(info, &text))
    {
        *error = "the information dictionary has a value a property list does not hold";
        return false;
    }
    out->assign(text.begin(), text.end());
    return true;
}

// The builder slot is null because this recipe yields raw bytes, not an object file.
const DataFileRecipeRegistration s_BundleInfo({"Info.plist", 15, false, false, nullptr, &WriteBundleInfo});
} // namespace
