// Font switch for whole screens. The per-label lines go out at debug level: every screen calls
// this when it is built, and a line per label would bury the console.
#include "game/ui/change_front_manger.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/ui/font_resource.h"
#include "engine/ui/text.h"

ChangeFrontManger& ChangeFrontManger::Instance(engine::World& world) {
    return world.Context().Get<ChangeFrontManger>();
}

void ChangeFrontManger::FrontChange(engine::Node* thisT) {
    // Loaded on every call: the resource table may point the name elsewhere meanwhile.
    std::shared_ptr<engine::Font> font = engine::LoadFontResource("Font/FDZH_GBK");
    if (!font) {
        // A real fault (the screens keep the built-in font), so this one is not a debug line.
        engine::Log::Warning("当前字体为空");
        return;
    }
    if (!thisT) return;
    std::vector<engine::Text*> labels = thisT->GetComponentsInChildren<engine::Text>(true);
    engine::Log::Debug("pageButton", labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->SetFont(font);
        engine::Log::Debug("pageButton[i]", labels[i]->GetNode()->Name());
    }
}
