// Platform names, host call formatting, the recording host and the host facility of a world.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/host/host_facility.h"

using namespace engine;

namespace {
// Collects log lines of level Info and above while it is in scope. The sink captures this, so the
// object must stay where it was built, and the destructor has to remove the sink before the
// captured pointer goes stale.
struct LogLines {
    LogLines() {
        Log::SetSink([this](LogLevel l, std::string_view t) {
            // The text arrives as a view, so it is copied into an owned string. The comparison
            // relies on the levels being ordered by severity.
            if (l >= LogLevel::Info) lines.emplace_back(t);
        });
    }
    ~LogLines() { Log::SetSink(nullptr); }
    std::vector<std::string> lines;
};
} // namespace

TEST(PlatformTest, NamesRoundTripAndOnlyExactNamesParse) {
    // ParsePlatform returns an optional, and an empty one never equals p, so a name that fails to
    // parse fails the check too.
    for (Platform p : {Platform::Android, Platform::IOS, Platform::Other}) EXPECT_EQ(ParsePlatform(PlatformName(p)), p);
    EXPECT_STREQ(PlatformName(Platform::Android), "android");
    EXPECT_STREQ(PlatformName(Platform::IOS), "ios");
    EXPECT_STREQ(PlatformName(Platform::Other), "other");
    // Wrong case, a space on either side and the empty string are all refused: nothing is trimmed
    // or folded.
    for (const char* bad : {"", "Android", "IOS", " ios", "android ", "desktop", "windows"})
        EXPECT_FALSE(ParsePlatform(bad).has_value()) << bad;
}

TEST(HostArgTest, FormatShowsEachType) {
    struct Case {
        HostArg arg;
        const char* text;
    };
    // Each value names its type because the type decides the text: an int64_t gets the suffix L,
    // an int32_t does not. A bare string literal could also convert to bool instead of
    // std::string.
    const Case cases[] = {
        {std::string("game_sb"), "\"game_sb\""},
        {std::string(), "\"\""},
        {int32_t{-3}, "-3"},
        {int64_t{1700000000000}, "1700000000000L"},
        {true, "true"},
        {false, "false"},
        {std::vector<int64_t>{}, "[]"},
        {std::vector<int64_t>{1, -2}, "[1L, -2L]"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatHostArg(c.arg), c.text);
    EXPECT_EQ(FormatHostCall("showBanner", {}), "showBanner()");
    EXPECT_EQ(FormatHostCall("umengOnEvent", {std::string("all02"), std::string("3")}),
              "umengOnEvent(\"all02\", \"3\")");
}

TEST(RecordingHostTest, RecordsCallsInOrderAndLogsOnRequest) {
    RecordingHost host;
    LogLines log;
    host.Call("showBanner", {});
    // Logging covers only the calls made while it is on. All four calls are recorded, but just the
    // second and third reach the log.
    host.SetLogCalls(true);
    host.Call("showInterstitial", {std::string("game_sltp"), int32_t{2}});
    host.Call("showBanner", {true});
    host.SetLogCalls(false);
    host.Call("hideBanner", {});

    ASSERT_EQ(host.Calls().size(), 4u);
    EXPECT_EQ(host.Calls()[1], (HostCall{"showInterstitial", {std::string("game_sltp"), int32_t{2}}}));
    // Same value, other type: a 32-bit 2 is not a 64-bit 2.
    EXPECT_FALSE(host.Calls()[1] == (HostCall{"showInterstitial", {std::string("game_sltp"), int64_t{2}}}));
    // CallsOf picks the first and third calls and keeps their order, which the argument checks
    // rely on.
    auto banners = host.CallsOf("showBanner");
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_TRUE(banners[0].args.empty());
    EXPECT_EQ(banners[1].args, std::vector<HostArg>{true});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"host call: showInterstitial(\"game_sltp\", 2)",
                                                   "host call: showBanner(true)"}));
    host.Clear();
    EXPECT_TRUE(host.Calls().empty());
}

TEST(RecordingHostTest, HookSeesEachCallAndMayCallAgain) {
    RecordingHost host;
    std::vector<std::string> seen;
    host.SetOnCall([&](const HostCall& c) {
        seen.push_back(c.method);
        // Only "first" triggers a nested call, so the hook run for "second" ends the recursion.
        if (c.method == "first") host.Call("second", {int64_t{1}});  // grows the record while in the hook
    });
    host.Call("first", {std::string("x")});
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(host.Calls().size(), 2u);
    // The outer call is recorded before its hook runs; otherwise "second" would stand at index 0.
    EXPECT_EQ(host.Calls()[0].method, "first");
}

TEST(HostFacilityTest, InstalledFacilityIsReachableAndForwardsCalls) {
    World world;
    EXPECT_EQ(HostFacility::Of(world), nullptr);
    HostFacility* f = HostFacility::Install(world, Platform::Android);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(HostFacility::Of(world), f);
    EXPECT_TRUE(f->IsAndroid());
    // Install has added a MessageQueue to a world that had none.
    EXPECT_EQ(&f->Queue(), world.GetSystem<MessageQueue>());
    EXPECT_NE(dynamic_cast<NullHost*>(&f->GetHost()), nullptr);
    f->Call("showBanner");  // the null host takes it silently

    // The facility takes ownership and returns the new host by reference. The cast holds because
    // that host was created as a RecordingHost on this line, and rec is used only until the next
    // SetHost.
    auto* rec = static_cast<RecordingHost*>(&f->SetHost(std::make_unique<RecordingHost>()));
    f->Call("showVideo", {std::string("video")});
    ASSERT_EQ(rec->Calls().size(), 1u);
    EXPECT_EQ(rec->Calls()[0].method, "showVideo");

    // Null selects a NullHost instead of leaving the facility without a host, so GetHost still has
    // an object to refer to.
    f->SetHost(nullptr);
    EXPECT_NE(dynamic_cast<NullHost*>(&f->GetHost()), nullptr);
}

TEST(HostFacilityTest, InstallUsesAQueueTheWorldAlreadyHas) {
    World world;
    auto* queue = world.AddSystem<MessageQueue>();
    HostFacility* f = HostFacility::Install(world, Platform::Other, std::make_unique<RecordingHost>());
    // The same queue object is kept, so receivers registered before Install are not stranded on a
    // second queue.
    EXPECT_EQ(&f->Queue(), queue);
    EXPECT_FALSE(f->IsAndroid());
    EXPECT_EQ(f->GetPlatform(), Platform::Other);
    EXPECT_NE(dynamic_cast<RecordingHost*>(&f->GetHost()), nullptr);
}
