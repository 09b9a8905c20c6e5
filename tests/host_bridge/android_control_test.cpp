// The host call bridge and its receiver: argument lists per request, off-Android answers, the
// callback slots under repeated, early, empty and re-entrant answers, and the receiver object.
#include <functional>

#include "bridge_fixture.h"

using engine::HostArg;
using engine::HostCall;
using engine::Platform;
using Cb = AndroidControl::Callback;
using Cb2 = AndroidControl::Callback2;

namespace {

// One request and the single host call it must lead to. The comparison covers the method name and
// the whole argument list, including argument types, so an int32_t where an int64_t is expected
// counts as a difference.
struct RequestCase {
    const char* name;
    std::function<void(AndroidControl&)> request;
    HostCall expected;
};

} // namespace

TEST_F(BridgeTest, EachRequestCallsItsHostMethodWithItsArgumentList) {
    StartRecording(Platform::Android);
    using V = std::vector<HostArg>;
    // Empty strings are the edge case to watch. For showMessageAd an empty id drops the whole
    // list, the two numbers included, and for UMOnEvent an empty value drops just the value.
    // CallGetMessage differs: it sends the empty position as an argument. GetAndroidId and
    // GetEdition drop their string even when it has text. The game time needs 64 bits, since
    // 1234567890123 does not fit into 32.
    const std::vector<RequestCase> cases = {
        {"banner", [](AndroidControl& a) { a.ShowBanner(); }, {"showBanner", {}}},
        {"hide banner", [](AndroidControl& a) { a.HideBanner("hideBanner"); }, {"hideBanner", {}}},
        {"event", [](AndroidControl& a) { a.CallUmengOnEvent("new01"); }, {"umengOnEvent", V{"new01"}}},
        {"event+label", [](AndroidControl& a) { a.CallUmengOnEvent("all01", "3"); }, {"umengOnEvent", V{"all01", "3"}}},
        {"ad size", [](AndroidControl& a) { a.CallAndroidFunc("setMessageAdSizeDP", 300, 250); },
         {"setMessageAdSizeDP", V{int32_t{300}, int32_t{250}}}},
        {"message ad", [](AndroidControl& a) { a.CallAndroidFunc("showMessageAd", "m1", 4, 5); },
         {"showMessageAd", V{"m1", int32_t{4}, int32_t{5}}}},
        {"message ad, empty id", [](AndroidControl& a) { a.CallAndroidFunc("showMessageAd", "", 4, 5); },
         {"showMessageAd", {}}},
        {"hide message ad", [](AndroidControl& a) { a.HideMessageAd("hideMessageAd"); }, {"hideMessageAd", {}}},
        {"interstitial", [](AndroidControl& a) { a.CallAndroidFunc("showIntAd", "game_sb", Cb{}, Cb{}); },
         {"showIntAd", V{"game_sb"}}},
        {"interstitial, empty id", [](AndroidControl& a) { a.CallAndroidFunc("showIntAd", "", Cb{}, Cb{}); },
         {"showIntAd", {}}},
        {"video", [](AndroidControl& a) { a.CallAndroidFunc("showRwAd", "video", Cb{}, Cb{}, Cb{}); },
         {"showRwAd", V{"video"}}},
        {"android id", [](AndroidControl& a) { a.CallAndroidFunc("GetAndroidId", "ignored", Cb2{}); },
         {"GetAndroidId", {}}},
        {"edition", [](AndroidControl& a) { a.CallAndroidEditionFunc("GetEdition", "ignored", Cb2{}); },
         {"GetEdition", {}}},
        {"ready", [](AndroidControl& a) { a.CallAndroidFunc("isReady", "video", Cb{}); }, {"isReady", V{"video"}}},
        {"vibrate", [](AndroidControl& a) { a.CallAndroidFunc("vibrate"); }, {"vibrate", {}}},
        {"UM event", [](AndroidControl& a) { a.CallAndroidOnEvent("UMOnEvent", "lv", ""); }, {"UMOnEvent", V{"lv"}}},
        {"UM event+value", [](AndroidControl& a) { a.CallAndroidOnEvent("UMOnEvent", "lv", "7"); },
         {"UMOnEvent", V{"lv", "7"}}},
        {"extra params", [](AndroidControl& a) { a.CallAndroidExtraParams("GetExtraParams", "game_slsp", Cb2{}); },
         {"GetExtraParams", V{"game_slsp"}}},
        {"extra params, empty", [](AndroidControl& a) { a.CallAndroidExtraParams("GetExtraParams", "", Cb2{}); },
         {"GetExtraParams", {}}},
        {"dynamic info", [](AndroidControl& a) { a.CallAndroidDynamicParams("GetDynamicInfo2", Cb2{}); },
         {"GetDynamicInfo2", {}}},
        {"config", [](AndroidControl& a) { a.CallAndroidConfigParams("GetDynamicConfig", Cb2{}); },
         {"GetDynamicConfig", {}}},
        {"config url", [](AndroidControl& a) { a.CallConfigUrlParams("GetDynamicUrl", Cb2{}, Cb{}); },
         {"GetDynamicUrl", {}}},
        {"server message, empty position sent",
         [](AndroidControl& a) { a.CallGetMessage("GetExtraParams", "", Cb{}, Cb{}); }, {"GetExtraParams", V{""}}},
        {"my event", [](AndroidControl& a) { a.CallMyOnEvent("12", 1, 30); },
         {"myOnEvent", V{"12", int32_t{1}, int32_t{30}}}},
        {"login", [](AndroidControl& a) { a.CallOnLogin(); }, {"myLogin", {}}},
        {"game time", [](AndroidControl& a) { a.CallRYTime(1234567890123); }, {"ryGameTime", V{int64_t{1234567890123}}}},
        {"mission start", [](AndroidControl& a) { a.CallAndroidStartMissionFunc("startLevel", "4"); },
         {"startLevel", V{"4"}}},
        {"mission end", [](AndroidControl& a) { a.CallAndroidEndMissionFunc("endLevel", "4", false, "fell"); },
         {"endLevel", V{"4", false, "fell"}}},
        {"tools", [](AndroidControl& a) { a.CallAndroidUseToolsFunc("useTool", "hammer"); }, {"useTool", V{"hammer"}}},
        {"shock", [](AndroidControl& a) { a.PlayShock(40); },
         {"StartShock", V{std::vector<int64_t>{0, 40}, int32_t{-1}}}},
    };
    for (const auto& c : cases) {
        // Without this the size check below would count the calls of earlier cases.
        host->Clear();
        c.request(AndroidControl::Instance(world));
        // Stops the test on a mismatch, because the next line reads the first element and must not
        // do so on an empty list.
        ASSERT_EQ(host->Calls().size(), 1u) << c.name;
        EXPECT_EQ(host->Calls()[0], c.expected) << c.name;
    }
}

namespace {
// Which callbacks fired, by name.
struct Fired {
    // Filled in the order the callbacks run, so comparing the list checks order and repetition as
    // well as which ones ran.
    std::vector<std::string> names;
    // The returned callback keeps a pointer to this Fired, which must therefore outlive any answer
    // that can still reach the callback.
    Cb Make(const std::string& n) {
        return [this, n] { names.push_back(n); };
    }
    // Joins the name and the delivered text with a colon, so an id answer "A" recorded under "id"
    // becomes "id:A".
    Cb2 Make2(const std::string& n) {
        return [this, n](const std::string& info) { names.push_back(n + ":" + info); };
    }
};

// The two platforms have separate expectations because they differ: Platform::Other completes ads
// on the spot, while iOS leaves them unanswered.
struct OffCase {
    const char* name;
    std::function<void(AndroidControl&, Fired&)> request;
    std::vector<std::string> onOther;
    std::vector<std::string> onIos;
};
} // namespace

TEST_F(BridgeTest, OffAndroidOnlyAFewRequestsAnswerAtOnceAndNothingReachesTheHost) {
    // On Platform::Other an ad request runs its complete callback and dynamic info gets the fixed
    // text "10:10:10". The config url request runs its fail callback on both platforms. The
    // remaining requests stay silent, so a caller that waits for one of them off Android gets no
    // callback.
    const std::vector<OffCase> cases = {
        {"interstitial",
         [](AndroidControl& a, Fired& f) { a.CallAndroidFunc("showIntAd", "game_sb", f.Make("complete"), f.Make("error")); },
         {"complete"}, {}},
        {"video",
         [](AndroidControl& a, Fired& f) {
             a.CallAndroidFunc("showRwAd", "video", f.Make("complete"), f.Make("close"), f.Make("error"));
         },
         {"complete"}, {}},
        {"dynamic info", [](AndroidControl& a, Fired& f) { a.CallAndroidDynamicParams("GetDynamicInfo", f.Make2("info")); },
         {"info:10:10:10"}, {}},
        {"config url",
         [](AndroidControl& a, Fired& f) { a.CallConfigUrlParams("GetDynamicUrl", f.Make2("config"), f.Make("fail")); },
         {"fail"}, {"fail"}},
        {"config", [](AndroidControl& a, Fired& f) { a.CallAndroidConfigParams("GetDynamicConfig", f.Make2("config")); },
         {}, {}},
        {"extra params",
         [](AndroidControl& a, Fired& f) { a.CallAndroidExtraParams("GetExtraParams", "game_slsp", f.Make2("extra")); },
         {}, {}},
        {"server message",
         [](AndroidControl& a, Fired& f) { a.CallGetMessage("GetExtraParams", "game_slsp", f.Make("ok"), f.Make("err")); },
         {}, {}},
        {"android id", [](AndroidControl& a, Fired& f) { a.CallAndroidFunc("GetAndroidId", "", f.Make2("id")); }, {}, {}},
        {"edition", [](AndroidControl& a, Fired& f) { a.CallAndroidEditionFunc("GetEdition", "", f.Make2("ed")); }, {}, {}},
        {"ready", [](AndroidControl& a, Fired& f) { a.CallAndroidFunc("isReady", "", f.Make("ready")); }, {}, {}},
        {"banner and events",
         [](AndroidControl& a, Fired&) {
             a.ShowBanner();
             a.CallUmengOnEvent("new01");
             a.CallAndroidOnEvent("UMOnEvent", "x", "y");
             a.CallRYTime(5);
         },
         {}, {}},
    };
    for (Platform p : {Platform::Other, Platform::IOS}) {
        engine::World w;
        auto* f = engine::HostFacility::Install(w, p);
        auto& rec = static_cast<engine::RecordingHost&>(f->SetHost(std::make_unique<engine::RecordingHost>()));
        for (const auto& c : cases) {
            // Discards the bridge of the previous case, so Instance starts with empty slots. The
            // callbacks stored earlier point into a Fired that no longer exists, and they must not
            // be carried over.
            AndroidControl::Depose(w);
            Fired fired;
            c.request(AndroidControl::Instance(w), fired);
            // Read straight after the request, with no frame run and no answer sent, so the names
            // listed can only come from callbacks run inside the request itself.
            EXPECT_EQ(fired.names, p == Platform::Other ? c.onOther : c.onIos) << c.name << " on " << PlatformName(p);
        }
        // The recording host is never cleared in this loop, so one check after the cases covers
        // them all.
        EXPECT_TRUE(rec.Calls().empty()) << PlatformName(p);
    }
}

// "complete" is recorded by the request itself, before any answer. The later AdCompleteCallback
// finds its slot empty; had the slot been kept, the list would hold "complete" twice and the
// player would be rewarded twice. The close slot is still filled, so the close answer runs it.
TEST_F(BridgeTest, OffAndroidVideoClearsItsCompleteSlotSoALateAnswerRewardsNothing) {
    StartRecording(Platform::Other);
    Fired f;
    AndroidControl::Instance(world).CallAndroidFunc("showRwAd", "video", f.Make("complete"), f.Make("close"), Cb{});
    Answer("AdCompleteCallback");
    Answer("AdCloseCallback");
    EXPECT_EQ(f.names, (std::vector<std::string>{"complete", "close"}));
}

// There is one complete slot and one error slot, not a queue per request. The second request
// overwrites both, so neither callback of "game_sb" ever runs, even though its host call was made.
TEST_F(BridgeTest, InterstitialSlotsFollowTheLatestRequestAndClearOnlyTheCompleteSlot) {
    StartRecording(Platform::Android);
    Fired f;
    auto& bridge = AndroidControl::Instance(world);
    bridge.CallAndroidFunc("showIntAd", "game_sb", f.Make("first complete"), f.Make("first error"));
    bridge.CallAndroidFunc("showIntAd", "game_sx", f.Make("second complete"), f.Make("second error"));
    Answer("AdIntCompleteCallback");
    Answer("AdIntCompleteCallback");  // the slot was cleared: nothing
    Answer("AdErrorCallback");        // the error slot stays after a successful end
    Answer("AdErrorCallback");
    // Of four answers three leave a trace: the first complete, then both errors. The second
    // complete is the one that finds an empty slot.
    EXPECT_EQ(f.names, (std::vector<std::string>{"second complete", "second error", "second error"}));
    EXPECT_TRUE(log.Has("AndroidControl call succ"));
    EXPECT_TRUE(log.Has("插屏+AndroidControl call Fail"));
    EXPECT_TRUE(log.Has("视频插屏播放失败--图片插屏"));
}

// The reward slot is emptied when it runs, so a repeated complete answer cannot pay out twice. The
// close slot is kept, so a close callback must tolerate being run more than once.
TEST_F(BridgeTest, VideoRewardsOnceButCloseRunsOnEveryCloseAnswer) {
    StartRecording(Platform::Android);
    Fired f;
    AndroidControl::Instance(world).CallAndroidFunc("showRwAd", "video", f.Make("reward"), f.Make("close"),
                                                    f.Make("error"));
    Answer("AdCompleteCallback");
    Answer("AdCompleteCallback");
    Answer("AdCloseCallback");
    Answer("AdCloseCallback");
    Answer("AdSkipCallback");  // no request stores a skip callback
    EXPECT_EQ(f.names, (std::vector<std::string>{"reward", "close", "close"}));
    EXPECT_TRUE(log.Has("AndroidControl call Fail"));
}

// Covers both outcomes on one bridge: an empty answer runs the error callback and leaves
// serverMessage unset, while text is stored and runs the success callback. Either one empties its
// slot, so a repeated answer has nothing left to run.
TEST_F(BridgeTest, ServerMessageAnswers) {
    StartRecording(Platform::Android);
    auto& bridge = AndroidControl::Instance(world);
    Fired f;
    // Empty answer: the error callback once, then the slot is empty.
    bridge.CallGetMessage("GetExtraParams", "game_slsp", f.Make("ok"), f.Make("error"));
    Answer("CallBackAdMessage", "");
    Answer("CallBackAdMessage", "");
    EXPECT_EQ(f.names, (std::vector<std::string>{"error"}));
    EXPECT_FALSE(bridge.serverMessage.has_value());
    EXPECT_TRUE(log.Has("没有取到数据 执行弹广告"));
    EXPECT_TRUE(log.Has("执行回调"));

    // A non-empty answer is stored and runs the success callback once.
    f.names.clear();
    bridge.CallGetMessage("GetExtraParams", "game_slsp", f.Make("ok"), f.Make("error"));
    // Sent under the other message name on purpose: IntAdExtraParamsCallback and CallBackAdMessage
    // both serve a pending server message request.
    Answer("IntAdExtraParamsCallback", "3#2");
    Answer("CallBackAdMessage", "9#9");  // no success callback stored: changes nothing
    EXPECT_EQ(f.names, (std::vector<std::string>{"ok"}));
    // An unset optional never equals a string, so this checks both that a value is present and
    // that "9#9" did not replace it.
    EXPECT_EQ(bridge.serverMessage, "3#2");
    EXPECT_TRUE(log.Has("回调执行完毕3#2"));
}

// Both requests call the same host method, so an answer cannot be matched to one of them and is
// offered to both. The extra params callback runs first, then the server message one.
TEST_F(BridgeTest, OneExtraParamsAnswerServesBothKindsOfRequest) {
    StartRecording(Platform::Android);
    auto& bridge = AndroidControl::Instance(world);
    std::vector<std::string> order;
    bridge.CallAndroidExtraParams("GetExtraParams", "game_slsp", [&](const std::string& s) { order.push_back("extra " + s); });
    // The callback takes no text and reads serverMessage instead, so the bridge has to store the
    // answer before running it. Storing it afterwards would dereference an unset optional here.
    bridge.CallGetMessage("GetExtraParams", "game_slsp", [&] { order.push_back("server " + *bridge.serverMessage); }, Cb{});
    Answer("IntAdExtraParamsCallback", "1#1");
    Answer("IntAdExtraParamsCallback", "2#2");  // the extra slot stays, the server slot was cleared
    EXPECT_EQ(order, (std::vector<std::string>{"extra 1#1", "server 1#1", "extra 2#2"}));
}

// These six slots are not emptied when they run, unlike the complete and server message slots. The
// callbacks must therefore stay valid after the first answer, and a repeated answer runs them
// again with its own text.
TEST_F(BridgeTest, KeptSlotsRunAgainOnRepeatedAnswers) {
    StartRecording(Platform::Android);
    auto& bridge = AndroidControl::Instance(world);
    Fired f;
    bridge.CallAndroidFunc("GetAndroidId", "", f.Make2("id"));
    bridge.CallAndroidEditionFunc("GetEdition", "", f.Make2("ed"));
    bridge.CallAndroidDynamicParams("GetDynamicInfo", f.Make2("dyn"));
    bridge.CallConfigUrlParams("GetDynamicUrl", f.Make2("cfg"), f.Make("nocfg"));
    bridge.CallAndroidFunc("isReady", "", f.Make("ready"));
    for (int i = 0; i < 2; ++i) {
        // Two messages share the name of their request; the other four have names of their own,
        // such as DynamicInfoCallback for GetDynamicInfo and AdReadyCallback for isReady.
        Answer("GetAndroidId", "A");
        Answer("GetEdition", "E");
        Answer("DynamicInfoCallback", "D");
        Answer("ConfigInfoCallback", "C");
        Answer("NoConfigCallback");
        Answer("AdReadyCallback");
    }
    const std::vector<std::string> once = {"id:A", "ed:E", "dyn:D", "cfg:C", "nocfg", "ready"};
    std::vector<std::string> twice = once;
    // The range comes from the separate list once because a vector must not insert a range of its
    // own elements into itself.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(f.names, twice);
}

// With no request made the slots are empty, and running an empty std::function would throw, so the
// bridge has to check each slot first. Both a text and an empty string are sent because server
// messages take different paths for the two.
TEST_F(BridgeTest, EveryMessageBeforeItsRequestDoesNothing) {
    StartRecording(Platform::Android);
    for (const char* m : {"AdCompleteCallback", "AdIntCompleteCallback", "IntAdExtraParamsCallback", "CallBackAdMessage",
                          "DynamicInfoCallback", "ConfigInfoCallback", "NoConfigCallback", "AdSkipCallback",
                          "AdCloseCallback", "AdErrorCallback", "AdReadyCallback", "AdIntCloseCallback",
                          "AdCompleteGameAwake", "GetEdition", "GetAndroidId"}) {
        Answer(m, "x");
        Answer(m, "");
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);  // every one is a known message
    // The non-empty "x" must not be stored either: without a waiting success callback a server
    // message is dropped.
    EXPECT_FALSE(AndroidControl::Instance(world).serverMessage.has_value());
    EXPECT_TRUE(host->Calls().empty());
}

// A slot has to be emptied before its callback runs. If it were emptied afterwards, the clearing
// would wipe out what the callback had just stored, and second would stay 0. The first answer runs
// the outer callback, which stores the inner one, and the second answer runs that.
TEST_F(BridgeTest, ACallbackThatRequestsAgainKeepsItsNewSlot) {
    StartRecording(Platform::Android);
    auto& bridge = AndroidControl::Instance(world);
    int second = 0;
    bridge.CallAndroidFunc("showIntAd", "game_sb", [&] { bridge.CallAndroidFunc("showIntAd", "game_sx", [&] { ++second; }, Cb{}); },
                           Cb{});
    Answer("AdIntCompleteCallback");
    Answer("AdIntCompleteCallback");
    EXPECT_EQ(second, 1);

    int again = 0;
    // The same rule for server messages: "1#1" runs the outer callback, which asks for "b", and
    // "2#2" then runs the inner one and replaces the stored text.
    bridge.CallGetMessage("GetExtraParams", "a", [&] { bridge.CallGetMessage("GetExtraParams", "b", [&] { ++again; }, Cb{}); },
                          Cb{});
    Answer("CallBackAdMessage", "1#1");
    Answer("CallBackAdMessage", "2#2");
    EXPECT_EQ(again, 1);
    EXPECT_EQ(bridge.serverMessage, "2#2");
}

// Three kinds of odd input: a message name the receiver does not have, a very long text, and a
// receiver name that does not exist. The first and last leave a log line and run no callback,
// while the long text is still delivered.
TEST_F(BridgeTest, BadHostInputIsLoggedAndDropped) {
    StartRecording(Platform::Android);
    auto& bridge = AndroidControl::Instance(world);
    std::string got;
    bridge.CallAndroidDynamicParams("GetDynamicInfo", [&](const std::string& s) { got = s; });
    const std::string huge(200000, 'x');
    Answer("NoSuchMessage", "boom");
    Answer("DynamicInfoCallback", huge);
    // Goes through the queue directly because the receiver name itself is wrong here. If "lost"
    // were delivered anyway, it would overwrite got and the comparison below would fail.
    facility->Queue().Send("SomeoneElse", "DynamicInfoCallback", "lost");
    facility->Queue().Deliver();
    EXPECT_EQ(got, huge);  // passed on unchanged
    EXPECT_TRUE(log.Has("has no method \"NoSuchMessage\""));
    EXPECT_TRUE(log.Has("no receiver object \"SomeoneElse\""));

    // Long server messages are stored whole but logged clipped.
    bridge.CallGetMessage("GetExtraParams", "game_slsp", [] {}, Cb{});
    Answer("CallBackAdMessage", huge);
    EXPECT_EQ(bridge.serverMessage, huge);
    // Checks the whole log, so it also covers the 200000 characters of dynamic info sent earlier.
    // The failure text is cut as well.
    for (const auto& l : log.lines) EXPECT_LT(l.text.size(), 1000u) << l.text.substr(0, 80);
}

// Host messages find their target by name, so one receiver has to stay in place across stage
// loads. A later AndroidHelper must not take over the registration, and the first must outlive the
// load.
TEST_F(BridgeTest, TheReceiverIsUniqueAndSurvivesStageLoads) {
    world.RegisterStage("Main", [](engine::World& w) { w.CreateNode("LevelRoot"); });
    StartRecording(Platform::Android);
    EXPECT_TRUE(helper->Registered());
    // The stage that placed it loads again and places another.
    auto* duplicate = world.CreateNode("AndroidHelper 2")->AddComponent<AndroidHelper>();
    EXPECT_FALSE(duplicate->Registered());
    world.LoadStageNow("Main");
    Frame();
    EXPECT_EQ(AndroidHelper::instance(world), helper);
    EXPECT_TRUE(receiverNode->SurvivesStageLoads());

    int rewards = 0;
    AndroidControl::Instance(world).CallAndroidFunc("showRwAd", "video", [&] { ++rewards; }, Cb{}, Cb{});
    // An end-to-end check after the load: 0 rewards would mean the receiver was lost, and 2 that
    // the answer had been handled twice.
    Answer("AdCompleteCallback");
    EXPECT_EQ(rewards, 1);
}

// Sending only queues a message; the callback runs when a frame delivers the queue. One request is
// enough for three answers because the dynamic info slot is kept after it runs.
TEST_F(BridgeTest, AnswersArriveBetweenFramesInTheOrderSent) {
    StartRecording(Platform::Android);
    std::vector<std::string> order;
    auto& bridge = AndroidControl::Instance(world);
    bridge.CallAndroidDynamicParams("GetDynamicInfo", [&](const std::string& s) { order.push_back(s); });
    for (const char* s : {"1", "2", "3"}) facility->Queue().Send(AndroidHelper::kReceiverName, "DynamicInfoCallback", s);
    EXPECT_TRUE(order.empty());
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
}
