/*
 * The first component loads a stage by fixed name, then asks for the splash and sends a count; the
 * second subscribes once and loads its stage on the first callback, whatever readiness is
 * reported.
 */
#include "game/flow/loading_scene.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/host/ad_control.h"
#include "game/host/umeng_dis_mgr.h"
#include "game/publisher/publisher_kit.h"

void LoadingScene::Start() {
    GetWorld().LoadStage("Main");
    AdControl::Instance(GetWorld()).ShowSplash();
    UmengDisMgr::Instance(GetWorld()).CountOnPeoples("new01", std::nullopt);
}

void WaitForRemoteConfigReady::Awake() {
    if (subscribed_) return;
    subscribed_ = true;
    // Never unsubscribes; the weak token keeps a destroyed gate from being called.
    std::weak_ptr<void> life = Life();
    RemoteConfigHelper::Subscribe(GetWorld(), [this, life](bool ready) {
        if (!life.expired()) LoadMainGameScene(ready);
    });
}

void WaitForRemoteConfigReady::LoadMainGameScene(bool) {
    // LoadMainGameScene is public, so a direct call and the subscription could otherwise both load
    // the stage.
    if (isRemoteReadyEventTriggered) return;
    isRemoteReadyEventTriggered = true;
    engine::Log::Debug("WaitForRemoteConfigReady: 开始加载主场景 ", sceneName);
    GetWorld().LoadStage(sceneName);
}
