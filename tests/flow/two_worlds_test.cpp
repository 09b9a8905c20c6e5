// Two whole games side by side in one process: each world owns its generator, tweens, sound,
// haptics, host, storage, levels, publisher kit, game singletons, banner, skin catalogue and
// leader board names, and a change in one is invisible in the other.
#include <string>
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/haptics/haptics.h"
#include "engine/host/host_facility.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"
#include "flow_fixture.h"
#include "game/base/ab_test_variables.h"
#include "game/host/android_helper.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"
#include "game/level/skin_manager.h"
#include "game/screens/leader_board.h"
#include "game/ui/background_controller.h"
#include "game/ui/change_front_manger.h"

namespace {
// Runs fn inside one frame of the world, as the game's own code runs (timers phase).
// The test's own directories: ctest runs the tests of this fixture side by side.
std::string TestDir(const char* which) {
    // The path is made from the running test's name and `which`, as in
    // two-worlds-EachBootsItsOwnGameAndSingletons-a. It needs a current test, so call it only from
    // a fixture or a test body: outside of one current_test_info() is null.
    return FlowTempDir(std::string("two-worlds-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + which);
}

// Queues fn as a timer with no delay and steps one frame, so fn has run by the time this returns
// and may capture the caller's locals by reference. GameStorage::Keys() and UMCheck take no world
// argument; calling them in here is how the tests reach one game's own data. Each call also moves
// that world on by 1/60 s.
void InWorld(engine::World& w, std::function<void()> fn) {
    w.GetTimers().After(0, std::move(fn));
    w.Frame(1.0f / 60.0f);
}
} // namespace

// Members are built in the order written and destroyed in reverse, so game a is alive for the
// whole life of game b. That overlap is what the tests need: state kept once per process would be
// seen by both.
class TwoWorlds : public ::testing::Test {
protected:
    // The second boots while the first is alive; on android it has the simulated host.
    GameRun a{TestDir("a") + "/progress.db", false, {}, {}, nullptr, 5};
    GameRun b{TestDir("b") + "/progress.db", true, {}, {}, nullptr, 6};
};

// Looks each singleton up through both worlds and compares addresses, so a single shared object
// fails even if its contents would suit both games.
TEST_F(TwoWorlds, EachBootsItsOwnGameAndSingletons) {
    GameManager* ga = GameManager::instance(a.world);
    GameManager* gb = GameManager::instance(b.world);
    ASSERT_NE(ga, nullptr);
    ASSERT_NE(gb, nullptr) << "the second game's manager is no duplicate of the first's";
    EXPECT_NE(ga, gb);
    EXPECT_NE(LevelManager::instance(a.world), LevelManager::instance(b.world));
    // The helper is there in both games, although only b runs on the simulated android host.
    EXPECT_NE(AndroidHelper::instance(a.world), nullptr);
    EXPECT_NE(AndroidHelper::instance(b.world), nullptr);
    EXPECT_NE(ABTestVariables::instance(a.world), ABTestVariables::instance(b.world));

    // A component reaches its own world's services, and a plain singleton keeps its world.
    EXPECT_EQ(GameManager::instance(ga->GetWorld()), ga);
    EXPECT_EQ(GameManager::instance(gb->GetWorld()), gb);
    EXPECT_NE(&AdControl::Instance(a.world), &AdControl::Instance(b.world));
    // The same world must give the same object twice. Without this check the next line would also
    // pass for an Instance() that made a new object on each call.
    EXPECT_EQ(&UmengDisMgr::Instance(a.world), &UmengDisMgr::Instance(a.world));
    EXPECT_NE(&UmengDisMgr::Instance(a.world), &UmengDisMgr::Instance(b.world));
    EXPECT_NE(&LevelLibrary::Get(), nullptr);
}

// Writes a key, a people record and a log entry in a, then looks for each of them in b.
TEST_F(TwoWorlds, ProgressStatisticsAndHostStayInTheirWorld) {
    InWorld(a.world, [&] {
        GameStorage::Keys().SetInt("only_in_a", 1);
        UmengDisMgr::Instance(a.world).CountOnPeoples("a_only");
        UMCheck::SaveUmeng("all01");
    });
    // The flags start at the failing value, so the test passes only if the lambda really ran in b
    // and found nothing.
    bool keyInB = true, recordInB = true, logInB = true;
    engine::Platform platformA{}, platformB{};
    // The reads are made in a frame of b because Keys() and Store() are not told which world is
    // meant.
    InWorld(b.world, [&] {
        keyInB = GameStorage::Keys().HasKey("only_in_a");
        recordInB = UmengDisMgr::Instance(b.world).OnPeople().Contains("a_only");
        logInB = UMCheck::Store().umengKey.Contains("all01");
        platformB = AndroidControl::RunningPlatform(b.world);
    });
    InWorld(a.world, [&] { platformA = AndroidControl::RunningPlatform(a.world); });
    // Proves that the write landed in a's storage. Without it, the missing key in b would say
    // nothing.
    EXPECT_TRUE(a.storage.Keys().HasKey("only_in_a"));
    EXPECT_FALSE(keyInB);
    EXPECT_FALSE(b.storage.Keys().HasKey("only_in_a"));
    EXPECT_FALSE(recordInB);
    EXPECT_FALSE(logInB);
    EXPECT_EQ(platformA, engine::Platform::Other);
    EXPECT_EQ(platformB, engine::Platform::Android);
    EXPECT_EQ(engine::HostFacility::Of(b.world)->GetPlatform(), engine::Platform::Android);

    // Each kit hears its own game only.
    const size_t eventsB = b.kit->events.size();
    // LogCustomEvent names no world either: the frame it runs in decides which kit gets the event.
    // Hence a counts one and b's list keeps its length, whatever it held before.
    InWorld(a.world, [] { KorvoAnalyticsService::LogCustomEvent("a_only", {}); });
    EXPECT_EQ(b.kit->events.size(), eventsB);
    EXPECT_EQ(a.Count("a_only"), 1);
}

TEST_F(TwoWorlds, GeneratorTweensSoundHapticsAndScreenAreTheirWorldsOwn) {
    // Seeded per world: draws in one leave the other's sequence where it was.
    a.world.GetRandom().Seed(11);
    // Both generators get the same seed, and a then draws five numbers. A shared generator would
    // hand b the sixth number of the sequence; its own must give the first, the same as a fresh
    // Random(11).
    b.world.GetRandom().Seed(11);
    for (int i = 0; i < 5; ++i) a.world.GetRandom().NextU32();
    engine::Random eleven(11);
    EXPECT_EQ(b.world.GetRandom().NextU32(), eleven.NextU32());

    engine::Node* na = a.world.CreateNode("mover");
    // The tween lasts 1 s and b runs for 2 s, long enough to finish it if b's frames drove it. The
    // node has to stay at x = 0.
    engine::tween::Move(na, {5, 0, 0}, 1.0f);
    b.Seconds(2);
    EXPECT_EQ(na->Position().x, 0.0f) << "the other world's frames do not move it";
    EXPECT_EQ(engine::TweenManager::Of(b.world).Kill(na), 0) << "the other world's manager does not hold it";
    engine::tween::KillAll(b.world);
    // 1.1 s is just past the tween's length, so the node must stand at its target of 5 despite the
    // KillAll in b.
    a.Seconds(1.1);
    EXPECT_FLOAT_EQ(na->Position().x, 5.0f) << "nor does killing the other world's tweens stop it";

    auto* ra = engine::AudioSystem::Of(a.world)->Recorder();
    auto* rb = engine::AudioSystem::Of(b.world)->Recorder();
    ASSERT_TRUE(ra && rb);
    const size_t playsB = rb->Plays().size();
    auto* source = a.world.CreateNode("speaker")->AddComponent<engine::AudioSource>();
    // The start of the sound is asserted, so an unchanged count in b cannot come from a clip that
    // never played.
    ASSERT_TRUE(source->PlayOneShot(engine::AudioSystem::Of(a.world)->Clips().Find("ButtonClickClip")));
    EXPECT_EQ(rb->Plays().size(), playsB);

    const int pulsesB = engine::Haptics::Of(b.world)->Total();
    engine::Haptics::Of(a.world)->Pulse(engine::HapticPulse::Heavy);
    EXPECT_EQ(engine::Haptics::Of(b.world)->Total(), pulsesB);

    // Only a is resized; b must still report 1080 by 1920.
    engine::Camera::SetScreenSize(a.world, 540, 960);
    EXPECT_EQ(engine::Camera::ScreenSize(a.world), engine::Vec2(540, 960));
    EXPECT_EQ(engine::Camera::ScreenSize(b.world), engine::Vec2(1080, 1920));
    EXPECT_NE(engine::Camera::Main(a.world), engine::Camera::Main(b.world));
}

TEST_F(TwoWorlds, AMaterialSourceThemesOnlyItsWorldsLevels) {
    auto red = engine::MakeMaterial(engine::ShaderKind::Toon, {1, 0, 0}, "red");
    // The source captures a copy of the material handle, so it does not depend on this scope's
    // variable. It fills in mazeFront alone and leaves the other materials at their defaults.
    SetLevelMaterialSource(a.world, [=] {
        LevelMaterials m;
        m.mazeFront = red;
        return m;
    });
    // One template is built into both worlds, so a difference between the two levels comes from
    // their worlds and not from the level data.
    const LevelTemplate* t = LevelLibrary::Get().Find("level_01");
    ASSERT_NE(t, nullptr);
    // Builds a level in w and returns the material of its first maze renderer. at(0) throws on a
    // level without renderers, so an empty build fails the test instead of reading past the end.
    auto front = [&](engine::World& w) {
        Level* level = BuildLevelFromTemplate(w, *t, nullptr);
        return level->GetNode()->GetComponent<LevelLayout>()->mazeRenderers.at(0)->SharedMaterial(0);
    };
    EXPECT_EQ(front(a.world), red);
    EXPECT_NE(front(b.world), red);
}

TEST_F(TwoWorlds, BannerSkinsNamesAndFontSwitchAreTheirWorldsOwn) {
    // Each game built its own banner holder; on android the banner is up from the start.
    BackgroundController* bannerA = BackgroundController::Instance(a.world);
    BackgroundController* bannerB = BackgroundController::Instance(b.world);
    ASSERT_TRUE(bannerA && bannerB);
    EXPECT_NE(bannerA, bannerB);
    EXPECT_FALSE(BackgroundController::BannerShown(a.world));
    EXPECT_TRUE(BackgroundController::BannerShown(b.world));
    // The two switches go opposite ways, a from hidden to shown and b from shown to hidden. A
    // single shared flag would end as hidden and fail the check on a.
    BackgroundController::SetBannerShown(a.world, true);
    BackgroundController::SetBannerShown(b.world, false);
    EXPECT_TRUE(bannerA->backgroundImage->ActiveSelf());
    EXPECT_FALSE(bannerB->backgroundImage->ActiveSelf());
    EXPECT_EQ(BackgroundController::BottomInset(a.world), BackgroundController::kStripHeight);
    EXPECT_EQ(BackgroundController::BottomInset(b.world), 0.0f);
    // The last height stays 0 even while the strip is up; BottomInset is the value that follows
    // the banner.
    EXPECT_EQ(BackgroundController::backgroundLastHeight(a.world), 0);

    SkinManager* skinsA = SkinManager::instance(a.world);
    SkinManager* skinsB = SkinManager::instance(b.world);
    ASSERT_TRUE(skinsA && skinsB);
    EXPECT_NE(skinsA, skinsB);
    // Compares the address inside the game's own catalogue, so an equal skin from the other
    // catalogue would not pass.
    EXPECT_EQ(a.gm().CurrentBallSkin, &skinsA->Balls.front()) << "each game wears a skin of its own catalogue";
    EXPECT_EQ(b.gm().CurrentBallSkin, &skinsB->Balls.front());

    // One world's names file and names list are not the other's.
    const std::string shipped = NickFlagManager::NamesPath(b.world);
    NickFlagManager* namesA = NickFlagManager::instance(a.world);
    NickFlagManager* namesB = NickFlagManager::instance(b.world);
    ASSERT_TRUE(namesA && namesB);
    const size_t shippedNames = namesB->m_namesList.size();
    // The shipped list must have more than one entry, or it could not be told from the one-entry
    // fallback below.
    ASSERT_GT(shippedNames, 1u);
    // No frame runs between this call and the checks, so the list has to be reloaded within
    // SetNamesPath itself.
    NickFlagManager::SetNamesPath(a.world, TestDir("a") + "/no-such-names.txt");
    EXPECT_EQ(namesA->m_namesList.size(), 1u) << "the missing file leaves the fallback entry";
    EXPECT_EQ(namesB->m_namesList.size(), shippedNames);
    EXPECT_EQ(NickFlagManager::NamesPath(b.world), shipped);

    EXPECT_NE(&ChangeFrontManger::Instance(a.world), &ChangeFrontManger::Instance(b.world));
}

// Runs two games one after the other over the same file. The first is destroyed at the end of its
// block, so what the second could still see of the log or the callback would have been left behind
// in the process or the file.
TEST(OneWorldAfterAnother, AFreshWorldStartsWithoutTheLastOnesState) {
    const std::string db = FlowTempDir("two-worlds-fresh") + "/progress.db";
    {
        GameRun first(db, true);
        InWorld(first.world, [&] {
            UMCheck::SaveUmeng("all01");
            // Leaves a callback that answers 42 on the first game's object, a value the second run
            // can recognise.
            AdControl::Instance(first.world).currentLevel = [] { return std::optional<int>(42); };
        });
    }
    GameRun second(db, true);
    bool logged = true;
    int level = 0;
    InWorld(second.world, [&] {
        logged = UMCheck::Store().umengKey.Contains("all01");
        auto& ad = AdControl::Instance(second.world);
        // Both an unset callback and one that returns no value are read as -1, so neither is
        // mistaken for the leftover 42.
        level = ad.currentLevel ? ad.currentLevel().value_or(-1) : -1;
    });
    EXPECT_FALSE(logged) << "this run's log starts empty";
    EXPECT_NE(level, 42) << "the bridge was made anew";
}
