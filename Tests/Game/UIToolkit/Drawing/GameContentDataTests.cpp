// The game's content as the data writer program writes it, read back from its data folder through
// the persistent manager: a level file's script components with their fields (label texts, the
// login button without a click target of its own), the build settings' scene list in ContentNames
// order with a level file for each further scene, the game-list line of the streaming-assets
// folder, and the sounds: every one a tone pattern of its own (never silence) whose samples sit in
// the resource file at the offsets the clips name; the text table's resource, loaded by the
// toolkit's text table, answers every row's own text in each language, and every fixed word a
// card table shows is one of its rows.
#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/ToolkitClasses.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Services/Files/AsyncReadManager.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/SettingsClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Tests/Game/UIToolkit/Drawing/WrittenData.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"
#include "Tools/DataWriter/ContentAssets.h"
#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace toolkit_test
{
namespace
{
namespace C = ContentNames;

// Scene files store buttons and text fields: their classes join the engine before it starts.
const bool s_ContentClassesPublished = (PublishToolkitClasses(), PublishTextClasses(), PublishSettingsClasses(), true);

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GameContentData : public PixelWorld
{
protected:
    void SetUp() override
    {
        PixelWorld::SetUp();
        RegisterTextInternalCalls();
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        DestroyLoadedDataObjects();
        DestroyPersistentManager();
        PixelWorld::TearDown();
    }

    // The objects of one class in a data file, loaded with what they refer to (a file's global
    // managers are not loaded beside the world's own).
    std::vector<Object*> LoadFile(const std::string& fileName, int classID)
    {
        LoadDataScripts(m_Loaded);
        const std::string& path = fileName;
        std::vector<int64_t> ids;
        std::vector<int> classes;
        GetPersistentManager().GetAllFileIDsAndClassIDs(path, ids, classes);
        std::vector<Object*> objects;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const InstanceID id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, ids[i]);
            m_Loaded.push_back(id);
            if (classes[i] != classID)
                continue;
            if (Object* object = PPtr<Object>(id))
                objects.push_back(object);
        }
        return objects;
    }

    // The managed instance of the script component of class T on the game object of that name.
    template <class T>
    static T* ScriptNamed(const std::vector<Object*>& objects, const char* objectName)
    {
        for (Object* object : objects)
            if (auto* behaviour = dynamic_cast<ScriptBehaviour*>(object))
                if (behaviour->GetGameObjectPtr() != nullptr &&
                    std::string(behaviour->GetGameObjectPtr()->GetObjectName()) == objectName)
                    if (T* instance = rt::As<T>(behaviour->Instance()))
                        return instance;
        return nullptr;
    }

    std::vector<InstanceID> m_Loaded;
    InDataFolder m_InData; // file names are read in the data folder
};

int SceneIndex(const char* scene)
{
    for (int i = 0; i < C::kSceneCount; ++i)
        if (std::string(C::kScenes[i]) == scene)
            return i;
    return -1;
}

TEST_F(GameContentData, ALevelFileHoldsScriptComponentsWithTheirFields)
{
    // The login scene is a level file of its own (the start-up scene lives in mainData).
    const int index = SceneIndex(C::kLoginScene);
    ASSERT_GE(index, 1);
    const std::vector<Object*> objects = LoadFile("level" + std::to_string(index - 1), kClassID_ScriptBehaviour);
    ASSERT_FALSE(objects.empty());

    UILabel* title = ScriptNamed<UILabel>(objects, C::kTitleLabel);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(U(title->GetText()), kLoginTitleText);

    // The login panel hooks the button itself when it starts: the data holds no click target.
    UIClickButton* button = ScriptNamed<UIClickButton>(objects, C::kLoginButton);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(!button->onClick || button->onClick->Count() == 0);

    UIInput* account = ScriptNamed<UIInput>(objects, C::kAccountInput);
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(account->label);
    EXPECT_EQ(U(account->label->GetText()), kAccountPlaceholderText);
    UIInput* password = ScriptNamed<UIInput>(objects, C::kPasswordInput);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->entryKind, UIInput::Password);
}

TEST_F(GameContentData, TheBuildSettingsListTheScenesInContentOrderEachWithItsFiles)
{
    BuildSettings* settings = nullptr;
    for (Object* object : LoadFile("mainData", kClassID_BuildSettings))
        settings = static_cast<BuildSettings*>(object);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->scenes.size(), size_t(C::kSceneCount));
    for (int i = 0; i < C::kSceneCount; ++i)
    {
        SCOPED_TRACE(C::kScenes[i]);
        EXPECT_EQ(settings->GetSceneName(i), C::kScenes[i]);
        if (i == 0)
            continue;
        EXPECT_TRUE(std::filesystem::is_regular_file(DataFolder() + "/level" + std::to_string(i - 1)));
        EXPECT_TRUE(std::filesystem::is_regular_file(DataFolder() + "/sharedassets" + std::to_string(i) + ".assets"));
    }
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/level" + std::to_string(C::kSceneCount - 1)))
        << "no level file beyond the last scene";
}

TEST(GameContentFiles, TheGameListIsOneLineNamingEveryGame)
{
    std::ifstream in(DataFolder() + "/" + C::kStreamingFolder + "/" + C::kGameListFile);
    std::string line, rest;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_FALSE(std::getline(in, rest) && !rest.empty()) << "one line of JSON";
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front(), '[');
    EXPECT_EQ(line.back(), ']');
    for (const char* id : {"10", "301", "333", "3001"})
        EXPECT_NE(line.find(std::string("\"") + C::kGameListGameId + "\":" + id + ","), std::string::npos) << id;
    // Every entry has its name to show; none is featured (the lobby has no page for one to open).
    size_t names = 0;
    for (size_t at = line.find(std::string("\"") + C::kGameListName + "\":\""); at != std::string::npos;
         at = line.find(std::string("\"") + C::kGameListName + "\":\"", at + 1))
        names += line.compare(at + std::strlen(C::kGameListName) + 4, 1, "\"") != 0 ? 1 : 0;
    EXPECT_EQ(names, 4u);
    EXPECT_EQ(line.find(std::string("\"") + C::kGameListFeatured + "\":true"), std::string::npos);
}

TEST(GameContentFiles, EverySoundIsTheTonePatternOfItsNameNeverSilence)
{
    const std::vector<GameSound> sounds = GameSounds();
    // 1 warning, 2 x 28 card voices, 2 x 12 operation voices, 1 table effect, the prop flight,
    // 12 phrase voices, the numbered sounds, the click and 2 music clips.
    EXPECT_EQ(sounds.size(), size_t(1 + 56 + 24 + 1 + 1 + 12 + C::kNumberedSoundCount + 1 + 2));
    std::set<std::string> names;
    for (const GameSound& sound : sounds)
    {
        SCOPED_TRACE(sound.name);
        EXPECT_TRUE(names.insert(sound.name).second) << "named twice";
        const std::vector<int16_t> samples = WavSamples(sound.wav);
        ASSERT_FALSE(samples.empty());
        EXPECT_NEAR(double(samples.size()) / kSoundFrequency, sound.seconds, 1e-3);
        int peak = 0;
        for (int16_t sample : samples)
            peak = std::max(peak, std::abs(int(sample)));
        EXPECT_GT(peak, 8000) << "audible";
        const bool music = sound.name == C::kLobbyMusic || sound.name == C::kSceneMusic;
        EXPECT_EQ(sound.wav, ToneWav(sound.name, music, nullptr)) << "the pattern of its name";
    }

    // The resource file holds them one after the other: the clips' offsets find each.
    const std::vector<uint8_t> resource = FileBytes(DataFolder() + "/" + kSoundResourceFile);
    size_t offset = 0;
    for (const GameSound& sound : sounds)
    {
        ASSERT_LE(offset + sound.wav.size(), resource.size()) << sound.name;
        EXPECT_TRUE(std::equal(sound.wav.begin(), sound.wav.end(), resource.begin() + offset)) << sound.name;
        offset += sound.wav.size();
    }
    EXPECT_EQ(offset, resource.size());
}

TEST(GameContentFiles, ATonesPitchAndCountComeFromItsName)
{
    struct Case
    {
        const char* name;
        bool music;
    };
    // Counting tone starts: a run of non-zero samples after silence.
    auto tones = [](const std::vector<int16_t>& samples) {
        int count = 0;
        size_t quiet = 1000;
        for (int16_t sample : samples)
        {
            if (sample == 0)
                ++quiet;
            else
            {
                if (quiet > 200)
                    ++count;
                quiet = 0;
            }
        }
        return count;
    };
    for (const Case& c : {Case{"a", false}, Case{"b", false}, Case{"card_m_13", false}, Case{"music_lobby", true}})
    {
        SCOPED_TRACE(c.name);
        float seconds = 0.0f;
        const std::vector<int16_t> samples = WavSamples(ToneWav(c.name, c.music, &seconds));
        if (c.music)
        {
            EXPECT_NEAR(seconds, 2.0f, 1e-3f) << "eight quarter-second notes";
            continue;
        }
        const int count = tones(samples);
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 4);
        // 90 ms per tone and 40 ms between them.
        EXPECT_EQ(samples.size(), size_t(count * 1984 + (count - 1) * 882));
    }
}
} // namespace
} // namespace toolkit_test

namespace toolkit_test
{
namespace
{
// Written in the other language of the game: a Latin word in a Chinese text, a Chinese character or
// a full-width sign in an English one.
bool OtherScript(const std::string& utf8, bool chinese)
{
    const std::u16string text = rt::Utf8ToUtf16(utf8);
    int letters = 0;
    for (char16_t c : text)
    {
        letters = ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) ? letters + 1 : 0;
        if (chinese ? letters >= 2 : (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    }
    return false;
}

class TextTableResource : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        Localization::Unload();
        Localization::loader = rt::MakeDelegate<rt::Ref<Localization::Bytes>(rt::Ref<rt::String>)>(
            [](rt::Ref<rt::String> name) -> rt::Ref<Localization::Bytes> {
                return U(name) == UIToolkitTexts::kTableResource ? Bytes(TextTableCsv()) : nullptr;
            });
    }
    void TearDown() override
    {
        Localization::Unload();
        Localization::loader = nullptr;
        ToolkitWorld::TearDown();
    }
};

TEST_F(TextTableResource, EveryRowAnswersItsOwnTextInEachLanguageAndChineseComesFirst)
{
    std::set<std::string> keys;
    for (const TextTable::Row& row : TextTable::kRows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(keys.insert(row.key).second) << "a key appears once";
        EXPECT_STRNE(row.chinese, "") << "an empty cell would read the first language's text";
        EXPECT_STRNE(row.english, "");
        EXPECT_FALSE(OtherScript(row.chinese, true)) << row.chinese;
        EXPECT_FALSE(OtherScript(row.english, false)) << row.english;
    }
    // No language chosen yet: the table's first, the system's own.
    EXPECT_EQ(U(Localization::get_CurrentLanguage()), TextTable::kDefaultLanguage);
    ASSERT_EQ(Localization::get_LanguageNames()->Length(), 2);
    for (int language = 0; language < 2; ++language)
    {
        Localization::set_CurrentLanguage(S(TextTable::kLanguages[language]));
        for (const TextTable::Row& row : TextTable::kRows)
            EXPECT_EQ(U(Localization::Get(S(row.key))), language == 0 ? row.chinese : row.english) << row.key;
    }
}

// Every fixed word a card table shows is a row of the text table, so it reads in the chosen
// language: the prefabs' captions and titles, the action plates' words, the result's texts and tags,
// the quick-chat and bugle phrases.
TEST(TableTexts, EveryWordATableShowsIsARowOfTheTextTable)
{
    std::set<std::string> keys;
    for (const TextTable::Row& row : TextTable::kRows)
        keys.insert(row.key);
    std::vector<std::string> words = {kPassCaption, kConfirmCaption, kOptionsTitle, kClaimTitle, kGroupsTitle,
                                      kDeclineCaption, kSendCaption, kTalkCaption, RoundResultPanel::kFlaggedText,
                                      RoundResultPanel::kNoWinnerText, RoundResultPanel::kWinnerTag,
                                      RoundResultPanel::kSecondTag, RoundResultPanel::kRoomButtonText};
    words.insert(words.end(), std::begin(kResultCaptions), std::end(kResultCaptions));
    words.insert(words.end(), std::begin(kBuglePhrases), std::end(kBuglePhrases));
    words.insert(words.end(), QuickChatPanel::kPhrasesA, QuickChatPanel::kPhrasesA + QuickChatPanel::kPhraseCount);
    words.insert(words.end(), QuickChatPanel::kPhrasesB, QuickChatPanel::kPhrasesB + QuickChatPanel::kPhraseCount);
    for (int32_t kind : UIAssetNames::kActionKinds)
    {
        ASSERT_NE(ContentNames::ActionWordKey(kind), nullptr) << "action kind " << kind << " has words";
        words.push_back(ContentNames::ActionWordKey(kind));
    }
    for (const std::string& word : words)
        EXPECT_EQ(keys.count(word), 1u) << word;
}
} // namespace
} // namespace toolkit_test
