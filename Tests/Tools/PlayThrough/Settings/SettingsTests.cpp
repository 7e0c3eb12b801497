// A play-through of the settings' switches in two lives of the client against one world, on the
// landscape screen: in the first, a finger on the music switch turns the music off, and the frame
// after the tap shows the switch in its new state (its sprite; its knob slides to the other end),
// which matches the reference capture; the client then quits. Started anew, the client opens the
// settings with the music switch still off, as the preferences kept it.
// The language: the first life reads the lobby and the settings in English (as the kit chooses it),
// then a finger on the language button turns the game to Chinese, and the settings opened anew
// read Chinese only (a capture compared with its reference); the second life starts in Chinese, as
// the preferences kept it. No visible text is in the other language (the world's names aside).
#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

rt::Ref<OnOffSwitch> MusicSwitch()
{
    rt::Ref<OlvexEngine::GameObject> go = NamedObject(C::kMusicSwitch);
    return go ? go->GetComponent<OnOffSwitch>() : nullptr;
}

// The switch as a person sees it: its state sprite and which end its knob stands at.
std::string Shown()
{
    rt::Ref<OnOffSwitch> music = MusicSwitch();
    if (!music)
        return "(no switch)";
    rt::Ref<UIAtlasSprite> sprite = music->spriteObject->GetComponent<UIAtlasSprite>();
    const float x = music->knob->get_transform()->get_localPosition().x;
    return rt::StringToUtf8(sprite->GetSpriteName().get()) + (x > 1.0f ? " knob right" : x < -1.0f ? " knob left" : " knob centre");
}

void Put(ClientRun& run, const std::string& key, const std::string& value)
{
    run.report += key + "=" + value + "\n";
}

void ThenOpenSettings(ClientRun& run)
{
    ThenLogOnToLobby(run);
    run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 5.0);
    run.ThenTap(C::kLobbyButtons[8]);
    run.ThenWaitForObject(C::kMusicSwitch, 5.0);
    // The switches come to rest.
    run.Then("the settings settle", [](ClientRun& r) {
        static double from = -1;
        if (from < 0)
            from = r.Now();
        return r.Now() - from >= 0.5;
    });
}

// What the screen shows of the languages: the current one and the texts written in the other.
void ThenReadLanguage(ClientRun& run, const std::string& field)
{
    run.Then("read the language for " + field, [field](ClientRun& r) {
        const std::string language = rt::StringToUtf8(Localization::get_CurrentLanguage().get());
        std::string faults;
        for (const std::string& fault :
             LanguageFaults(language == TextTable::kLanguages[0], WorldNames(olvex::gameserver::DefaultScriptConfig())))
            faults += (faults.empty() ? "" : " | ") + fault;
        Put(r, field + "-language", language);
        Put(r, field + "-faults", faults);
        return true;
    });
}

void ThenSettle(ClientRun& run, const std::string& what)
{
    auto from = std::make_shared<double>(-1.0);
    run.Then(what, [from](ClientRun& r) {
        if (*from < 0)
            *from = r.Now();
        return r.Now() - *from >= 0.5;
    });
}

void Life(int index, ClientRun& run)
{
    run.screen = kLandscapeScreen;
    ThenOpenSettings(run);
    run.Then("the switch before", [index](ClientRun& r) {
        Put(r, "opened", Shown());
        Put(r, "state", std::to_string(MusicSwitch()->get_State()));
        return true;
    });
    if (index != 0)
    {
        ThenReadLanguage(run, "restart");
        return;
    }
    run.ThenTap(C::kMusicSwitch);
    // The frame the tap reaches the switch in: its state and its sprite change together.
    run.Then("the switch at once", [](ClientRun& r) {
        static int frames = 0;
        ++frames;
        if (MusicSwitch()->get_State() == 0)
            return false;
        Put(r, "frames", std::to_string(frames));
        Put(r, "tapped", Shown());
        Put(r, "stored", std::to_string(OlvexEngine::PlayerPrefs::GetInt(rt::NewStringUtf8(C::kPrefMusic), 0)));
        return true;
    }, 1.0);
    run.Then("the knob slides", [](ClientRun& r) {
        static double from = -1;
        if (from < 0)
            from = r.Now();
        return r.Now() - from >= 0.5;
    });
    run.ThenCheckLayout("the settings with the music off");
    run.Then("the settings with the music off", [](ClientRun& r) {
        Put(r, "settled", Shown());
        Capture capture;
        if (!ReadCapture(r, &capture))
            return false;
        const int worst = toolkit_test::DifferenceFromReference(
            capture.frame, OLVEX_TEST_FIXTURES "/PlayThrough/settings_music_off.png", "OLVEX_WRITE_SETTINGS_SWITCH_CAPTURE",
            capture.width, capture.height, 0, capture.height);
        Put(r, "worst", std::to_string(worst));
        return true;
    });
    ThenReadLanguage(run, "first");
    // Chinese, by the settings' own button; the next screen shows it.
    run.ThenTap(C::kLanguageButton);
    run.Then("the language turns", [](ClientRun&) {
        return rt::StringToUtf8(Localization::get_CurrentLanguage().get()) == TextTable::kLanguages[0];
    }, 2.0);
    run.ThenTap(C::kBoxCloseButton);
    run.Then("the settings close", [](ClientRun&) { return !NamedObject(C::kMusicSwitch); }, 3.0);
    run.ThenTap(C::kLobbyButtons[8]);
    run.ThenWaitForObject(C::kMusicSwitch, 5.0);
    ThenSettle(run, "the settings in Chinese settle");
    run.ThenCheckLayout("the settings in Chinese");
    ThenReadLanguage(run, "chinese");
    run.Then("the settings in Chinese", [](ClientRun& r) {
        Capture capture;
        if (!ReadCapture(r, &capture))
            return false;
        Put(r, "chinese-worst",
            std::to_string(toolkit_test::DifferenceFromReference(
                capture.frame, OLVEX_TEST_FIXTURES "/PlayThrough/settings_chinese.png",
                "OLVEX_WRITE_SETTINGS_CHINESE_CAPTURE", capture.width, capture.height, 0, capture.height)));
        return true;
    });
}

::testing::Environment* const s_LifeInChild = AddLivesInChildren(Life, 300.0);

std::map<std::string, std::string> Fields(const std::string& report)
{
    std::map<std::string, std::string> out;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

struct Lives
{
    std::string error;
    LifeResult lives[2];
    std::map<std::string, std::string> seen[2];
};
Lives s_Lives;

class SettingsSwitches : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ClientLives lives;
        lives.screen = kLandscapeScreen;
        if (!lives.Start({}, &s_Lives.error))
            return;
        for (int life = 0; life < 2; ++life)
        {
            s_Lives.lives[life] = lives.Run(life);
            s_Lives.seen[life] = Fields(s_Lives.lives[life].report);
        }
    }
    void SetUp() override { ASSERT_EQ(s_Lives.error, ""); }
};

TEST_F(SettingsSwitches, BothLivesRanTheirSteps)
{
    for (int life = 0; life < 2; ++life)
    {
        SCOPED_TRACE("life " + std::to_string(life));
        EXPECT_EQ(s_Lives.lives[life].error, "");
        EXPECT_EQ(s_Lives.lives[life].exitCode, 0);
        for (const std::string& failure : s_Lives.lives[life].failures)
            ADD_FAILURE() << failure;
    }
}

TEST_F(SettingsSwitches, ATappedSwitchShowsItsNewStateInTheNextFrame)
{
    const std::string on = std::string("switch_0"), off = std::string("switch_1");
    EXPECT_EQ(s_Lives.seen[0]["opened"], on + " knob right") << "music is on at first";
    EXPECT_EQ(s_Lives.seen[0]["frames"], "2") << "the tap reaches the switch in the frame after the finger's";
    EXPECT_EQ(s_Lives.seen[0]["tapped"].substr(0, off.size()), off) << "the sprite follows the tap at once";
    EXPECT_EQ(s_Lives.seen[0]["stored"], std::to_string(GameSoundPlayer::kOff));
    EXPECT_EQ(s_Lives.seen[0]["settled"], off + " knob left");
    ASSERT_NE(s_Lives.seen[0]["worst"], "-1") << "no reference image";
    EXPECT_LE(std::stoi(s_Lives.seen[0].count("worst") ? s_Lives.seen[0]["worst"] : "999"), 8);
}

TEST_F(SettingsSwitches, EachLanguageShowsNoTextOfTheOther)
{
    EXPECT_EQ(s_Lives.seen[0]["first-language"], TextTable::kLanguages[1]) << "the kit's walks read English";
    EXPECT_EQ(s_Lives.seen[0]["first-faults"], "") << "the lobby and the settings in English";
    EXPECT_EQ(s_Lives.seen[0]["chinese-language"], TextTable::kLanguages[0]) << "the language button turns it";
    EXPECT_EQ(s_Lives.seen[0]["chinese-faults"], "") << "the settings opened anew in Chinese";
    ASSERT_NE(s_Lives.seen[0]["chinese-worst"], "-1") << "no reference image";
    EXPECT_LE(std::stoi(s_Lives.seen[0].count("chinese-worst") ? s_Lives.seen[0]["chinese-worst"] : "999"), 8);
    EXPECT_EQ(s_Lives.seen[1]["restart-language"], TextTable::kLanguages[0]) << "the choice survives a restart";
    EXPECT_EQ(s_Lives.seen[1]["restart-faults"], "") << "the lobby and the settings after the restart";
}

TEST_F(SettingsSwitches, TheSwitchsStateSurvivesARestart)
{
    EXPECT_EQ(s_Lives.seen[1]["state"], "1");
    EXPECT_EQ(s_Lives.seen[1]["opened"], "switch_1 knob left");
}
} // namespace
} // namespace playthrough
