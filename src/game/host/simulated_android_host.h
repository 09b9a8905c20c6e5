// A stand-in for the Android host activity (--platform android off a phone): records and logs
// every call, answers with the protocol's messages through the MessageQueue, and keeps a small
// observable state for windowed runs (banner strip, placeholder interstitial and rewarded video,
// splash, privacy and terms pages) that the UI draws. Tests script its answers per method.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/host.h"

namespace engine {
class MessageQueue;
}

// What the simulated host answers and how long its placeholders stay.
struct SimulatedAndroidHostSettings {
    // GetExtraParams: position -> configuration string; unknown positions answer "".
    std::map<std::string, std::string> extraParams{{"game_slsp", "3#2"}};
    // Which message answers GetExtraParams ("IntAdExtraParamsCallback" serves both kinds of
    // request; "CallBackAdMessage" only the server-message one).
    std::string extraParamsMessage = "IntAdExtraParamsCallback";
    std::string dynamicInfo = "10:10:10";
    std::string dynamicConfig;
    std::optional<std::string> configUrl;  // GetDynamicUrl: ConfigInfoCallback with it, or NoConfigCallback
    std::string androidId = "sim-android-0001";
    std::string edition = "ballmaze-simulated";
    double interstitialSeconds = 2.0;  // closes itself after this long
    double videoCountdown = 3.0;       // then the close button appears
    double videoAutoClose = -1.0;      // seconds after the countdown; negative: waits for Close()
    double splashSeconds = 1.0;
    bool emulateFocus = true;  // full-screen ads and pages take focus from the game while shown
    bool quitEndsRun = true;   // "quit" asks the world to quit
};

class SimulatedAndroidHost : public engine::RecordingHost {
public:
    // One answer message to the game's receiver object.
    struct Reply {
        std::string method;
        std::string arg;
        bool operator==(const Reply&) const = default;
    };

    using Settings = SimulatedAndroidHostSettings;

    enum class Overlay { None, Splash, Interstitial, RewardedVideo, PrivacyPage, TermsPage };

    explicit SimulatedAndroidHost(Settings settings = {}, engine::MessageQueue* queue = nullptr);

    // Installs a simulated host as the world's host (adding the Android host facility when the
    // world has none) and the system that advances it every frame. Returns the host (owned by the
    // facility).
    static SimulatedAndroidHost* Install(engine::World& world, Settings settings = {});

    void Call(const std::string& method, const std::vector<engine::HostArg>& args) override;

    // Advances its clock by dt game seconds: sends answers that are due, closes what closes itself,
    // reports focus changes to the world's components. The installed system calls it each frame.
    void Update(engine::World* world, double dt);
    double Now() const { return now_; }

    Settings& GetSettings() { return settings_; }
    void SetExtraParams(const std::string& position, const std::string& answer) { settings_.extraParams[position] = answer; }

    // Scripts (per method, until cleared). A timing script replaces the method's own behaviour: its
    // answers go out at once (delivered with the next messages), after the given game seconds, or
    // never, and nothing is shown. AnswerWith replaces the text of the method's answers;
    // AnswerWithMessages replaces the answers themselves (also for methods the host does not know).
    void AnswerNow(const std::string& method);
    void AnswerAfter(const std::string& method, double seconds);
    void AnswerNever(const std::string& method);
    void AnswerWith(const std::string& method, std::string text);
    void AnswerWithMessages(const std::string& method, std::vector<Reply> replies);
    void ClearScript(const std::string& method) { scripts_.erase(method); }
    void ClearScripts() { scripts_.clear(); }

    // Observable state.
    bool BannerVisible() const { return banner_; }
    Overlay Showing() const { return overlay_; }
    const std::string& ShowingPosition() const { return overlayPosition_; }
    double ShowingFor() const { return overlay_ == Overlay::None ? 0.0 : now_ - overlaySince_; }
    // Interstitial: until it closes itself; rewarded video: the countdown; otherwise 0.
    double SecondsLeft() const;
    bool CanClose() const;
    // Closes what is showing when it may be closed, sending its answers. False otherwise.
    bool Close();
    // A click on the placeholder: closes an interstitial (or a page); nothing on a video.
    bool Click();

    // Calls of methods the host does not have, or with argument lists it does not accept.
    const std::vector<std::string>& Problems() const { return problems_; }
    // Answers not yet sent (scheduled for later).
    size_t PendingAnswers() const { return scheduled_.size(); }

    static const char* OverlayName(Overlay overlay);

private:
    enum class Timing { Default, Now, After, Never };
    struct Script {
        Timing timing = Timing::Default;
        double delay = 0;
        std::optional<std::string> text;
        std::optional<std::vector<Reply>> replies;
    };
    struct Scheduled {
        double due;
        Reply reply;
    };

    bool Accepts(const std::string& method, const std::vector<engine::HostArg>& args, bool& known) const;
    std::vector<Reply> NaturalReplies(const std::string& method, const std::vector<engine::HostArg>& args) const;
    bool OpenOverlay(Overlay kind, const std::string& position, std::vector<Reply> onClose);
    void CloseOverlay();
    void Send(const Reply& reply);
    void SetFocus(bool focused);

    Settings settings_;
    engine::MessageQueue* queue_;
    std::map<std::string, Script> scripts_;
    std::vector<Scheduled> scheduled_;
    std::vector<std::string> problems_;
    double now_ = 0;
    bool banner_ = false;
    Overlay overlay_ = Overlay::None;
    std::string overlayPosition_;
    double overlaySince_ = 0;
    std::vector<Reply> overlayReplies_;
    std::vector<bool> focusChanges_;  // reported at the next Update
    bool quitPending_ = false;
};

// Advances the world's simulated host once per frame (after timers, before tweens finish).
class SimulatedHostDriver : public engine::System {
public:
    void LateFrame(engine::World& world, float dt) override;
};
