// The publisher's services kit as the game sees it: rewarded videos, analytics, the remote
// configuration signal. The shipped kit is inactive; tests install a scripted one.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/component.h"

using EventValue = std::variant<int, std::string>;
using EventParams = std::map<std::string, EventValue>;

class PublisherKit {
public:
    virtual ~PublisherKit() = default;
    virtual bool IsReady() = 0;
    // The handler is called once after the video ends (true: reward earned), or never.
    virtual void Show(const std::string& location, std::function<void(bool)> onEnd) = 0;
    virtual void MissionStarted(int missionId, const EventParams& params) = 0;
    virtual void MissionCompleted(int missionId, const EventParams& params) = 0;
    virtual void MissionFailed(int missionId, const EventParams& params) = 0;
    virtual void LogCustomEvent(const std::string& name, const EventParams& params) = 0;
    // Whether the remote-configuration signal, raised once after start-up, says ready.
    virtual bool RemoteConfigReady() = 0;

    // Readiness subscribers; a kit raises RaiseReady whenever readiness changes.
    using ReadyHandler = std::function<void(bool)>;
    int AddReadyHandler(ReadyHandler h);
    void RemoveReadyHandler(int id);
    void RaiseReady(bool ready);
    size_t ReadyHandlerCount() const { return readyHandlers_.size(); }

    // The kit the world's game talks to (the inactive one unless replaced); without a world, the
    // running world's (tests).
    static PublisherKit& Current(engine::World& world);
    static PublisherKit& Current();
    static void Install(std::unique_ptr<PublisherKit> kit);  // null: back to the inactive kit

private:
    std::vector<std::pair<int, ReadyHandler>> readyHandlers_;
    int nextHandler_ = 1;
};

// As configured for this game: never ready, shows nothing, sends nothing, remote config ready.
class InactivePublisherKit : public PublisherKit {
public:
    bool IsReady() override { return false; }
    void Show(const std::string&, std::function<void(bool)>) override {}
    void MissionStarted(int, const EventParams&) override {}
    void MissionCompleted(int, const EventParams&) override {}
    void MissionFailed(int, const EventParams&) override {}
    void LogCustomEvent(const std::string&, const EventParams&) override {}
    bool RemoteConfigReady() override { return true; }
};

// For tests: readiness and rewards set by the test, every call recorded.
class ScriptedPublisherKit : public PublisherKit {
public:
    struct Event {
        std::string name;  // "MissionStarted", ..., or the custom event name
        int missionId = 0;
        EventParams params;
    };
    bool ready = false;
    bool reward = true;        // what a shown video reports
    bool answerShows = true;   // false: Show never calls back
    std::vector<Event> events;
    std::vector<std::string> shows;

    void SetReady(bool r) {
        ready = r;
        RaiseReady(r);
    }
    bool IsReady() override { return ready; }
    void Show(const std::string& location, std::function<void(bool)> onEnd) override {
        shows.push_back(location);
        if (answerShows && onEnd) onEnd(reward);
    }
    void MissionStarted(int id, const EventParams& p) override { events.push_back({"MissionStarted", id, p}); }
    void MissionCompleted(int id, const EventParams& p) override { events.push_back({"MissionCompleted", id, p}); }
    void MissionFailed(int id, const EventParams& p) override { events.push_back({"MissionFailed", id, p}); }
    void LogCustomEvent(const std::string& n, const EventParams& p) override { events.push_back({n, 0, p}); }
    bool RemoteConfigReady() override { return true; }
};

// The static faces the game calls, with the world it runs in (the forms without one ask the running
// world: tests).
struct KorvoRewardedAds {
    static bool IsReady(engine::World& w) { return PublisherKit::Current(w).IsReady(); }
    static void Show(engine::World& w, const std::string& location, std::function<void(bool)> onEnd) {
        PublisherKit::Current(w).Show(location, std::move(onEnd));
    }
    static int AddReadyHandler(engine::World& w, PublisherKit::ReadyHandler h) {
        return PublisherKit::Current(w).AddReadyHandler(std::move(h));
    }
    static void RemoveReadyHandler(engine::World& w, int id) { PublisherKit::Current(w).RemoveReadyHandler(id); }

    static bool IsReady() { return PublisherKit::Current().IsReady(); }
    static void Show(const std::string& location, std::function<void(bool)> onEnd) {
        PublisherKit::Current().Show(location, std::move(onEnd));
    }
    static int AddReadyHandler(PublisherKit::ReadyHandler h) { return PublisherKit::Current().AddReadyHandler(std::move(h)); }
    static void RemoveReadyHandler(int id) { PublisherKit::Current().RemoveReadyHandler(id); }
};

struct KorvoAnalyticsService {
    static void MissionStarted(engine::World& w, int id, const EventParams& p) {
        PublisherKit::Current(w).MissionStarted(id, p);
    }
    static void MissionCompleted(engine::World& w, int id, const EventParams& p) {
        PublisherKit::Current(w).MissionCompleted(id, p);
    }
    static void MissionFailed(engine::World& w, int id, const EventParams& p) {
        PublisherKit::Current(w).MissionFailed(id, p);
    }
    static void LogCustomEvent(engine::World& w, const std::string& n, const EventParams& p) {
        PublisherKit::Current(w).LogCustomEvent(n, p);
    }
    static void MissionStarted(int id, const EventParams& p) { PublisherKit::Current().MissionStarted(id, p); }
    static void MissionCompleted(int id, const EventParams& p) { PublisherKit::Current().MissionCompleted(id, p); }
    static void MissionFailed(int id, const EventParams& p) { PublisherKit::Current().MissionFailed(id, p); }
    static void LogCustomEvent(const std::string& n, const EventParams& p) { PublisherKit::Current().LogCustomEvent(n, p); }
};

// Remote-configuration readiness: raised once after the kit starts; late subscribers get nothing.
class RemoteConfigHelper : public engine::Component {
public:
    using Handler = std::function<void(bool)>;
    // In the world the subscriber runs in.
    static int Subscribe(engine::World& world, Handler h);
    static bool Raised(engine::World& world);
    // In the running world (tests).
    static int Subscribe(Handler h);
    static void Unsubscribe(int id);
    static bool Raised();
    void Start() override;  // the kit's service starts: raise the event once

private:
    static void Raise(engine::World& world, bool ready);
};
