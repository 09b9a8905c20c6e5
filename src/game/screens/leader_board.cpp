/*
 * Shows the player climbing a board of invented rivals after a level, then lets the complete level
 * screen offer its next button. NickFlagManager loads the nicknames, draws the flags and picks
 * both by offset. LeaderBoardView takes the old and new scores from the game manager when enabled,
 * turns them into places, builds the rows and plays the climb as one tween sequence. While it
 * runs, changedPosition and changedScore record how far the display has come, so that Reward can
 * rebuild the board from there and climb further. Disabling the view stops the sequence and
 * removes the rows.
 */
#include "game/screens/leader_board.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/asset_dir.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/flow/strings.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/screens/complete_level_screen.h"
#include "game/ui/change_front_manger.h"

// ---- LeaderBoardItem ----

void LeaderBoardItem::Start() {
    ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode());
    if (Flag) Flag->GetNode()->SetActive(false);
}

// ---- NickFlagManager ----

namespace {
// Used when the names file is missing or empty, so the board still fills its rows.
const char* kFallbackNick = "Player";

struct NamesPathSlot {
    std::string path;  // empty: the shipped file
};
} // namespace

// The path is kept per world. Looking it up does not create the slot, so an unset path and an
// empty one both lead to the shipped file.
std::string NickFlagManager::NamesPath(const engine::World& world) {
    const NamesPathSlot* s = world.Context().Find<NamesPathSlot>();
    if (s && !s->path.empty()) return s->path;
    return engine::AssetDir(BALLMAZE_ASSET_DIR) + "/TextFiles/names.txt";
}

void NickFlagManager::SetNamesPath(engine::World& world, std::string path) {
    world.Context().Get<NamesPathSlot>().path = std::move(path);
    // A manager that is already awake reloads at once; otherwise its Awake reads the new path.
    if (NickFlagManager* m = instance(world)) m->LoadNames();
}

// Cuts at each line feed and adds whatever follows the last one, so there is always at least one
// entry. Empty text gives a single empty name, which is why LoadNames tests for it first.
std::vector<std::string> NickFlagManager::SplitNames(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t lf = text.find('\n', from);
        if (lf == std::string::npos) {
            out.push_back(text.substr(from));
            return out;
        }
        out.push_back(text.substr(from, lf - from));
        from = lf + 1;
    }
}

std::vector<FlagPicture> NickFlagManager::MakeFlags() {
    struct Stripes {
        bool vertical;
        uint32_t c[3];
    };
    const Stripes designs[] = {
        {false, {0xE8413C, 0xFFFFFF, 0x2D5BD6}}, {true, {0x2D9E4B, 0xFFFFFF, 0xE8413C}},
        {false, {0x222222, 0xE8413C, 0xF4C430}}, {true, {0x2D5BD6, 0xF4C430, 0x2D5BD6}},
        {false, {0xFFFFFF, 0xE8413C, 0xFFFFFF}}, {true, {0xF08A24, 0xFFFFFF, 0x2D9E4B}},
    };
    const int w = 24, h = 16;
    std::vector<FlagPicture> out;
    for (const Stripes& s : designs) {
        FlagPicture f;
        f.width = w;
        f.height = h;
        f.rgba.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Integer division cuts the picture into three bands. Across 24 columns they are 8
                // wide each; down 16 rows they are 6, 5 and 5 high.
                int band = s.vertical ? x * 3 / w : y * 3 / h;
                uint32_t c = s.c[band];
                uint8_t* p = &f.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
                // The colour is packed as red, green, blue from the high byte down: 0xE8413C
                // becomes E8, 41, 3C.
                p[0] = static_cast<uint8_t>(c >> 16);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c);
                p[3] = 255;
            }
        out.push_back(std::move(f));
    }
    return out;
}

void NickFlagManager::Awake() {
    SingletonBehaviour<NickFlagManager>::Awake();
    // Only the instance registered for this world loads anything; a duplicate stops here.
    if (instance(GetWorld()) != this) return;
    // Flags set beforehand are kept.
    if (flags.empty()) flags = MakeFlags();
    LoadNames();
}

void NickFlagManager::LoadNames() {
    std::string path = NamesPath(GetWorld());
    std::ifstream in(path, std::ios::binary);
    // Cleared before reading, so a failed reload falls back to the single nickname and does not
    // keep names from the earlier file.
    m_textAsset.clear();
    if (in) {
        std::ostringstream s;
        s << in.rdbuf();
        m_textAsset = s.str();
    }
    if (m_textAsset.empty()) {
        engine::Log::Error("NickFlagManager: the names resource ", path, in ? " is empty" : " cannot be read",
                           "; the board uses \"", kFallbackNick, "\" for every row");
        m_namesList = {kFallbackNick};
        return;
    }
    m_namesList = SplitNames(m_textAsset);
}

void NickFlagManager::Reseed() {
    // GetNick and GetFlag set a fixed seed on the world's shared generator. Seeding from the clock
    // afterwards keeps later draws elsewhere from repeating the same series.
    GetWorld().GetRandom().Seed(static_cast<uint32_t>(GetWorld().GetTime().TickCount()));
}

// Seeding from the offset makes the pick repeatable: the same offset gives the same name as long
// as the list is unchanged.
std::string NickFlagManager::GetNick(int offset) {
    if (m_namesList.empty()) return kFallbackNick;
    GetWorld().GetRandom().Seed(static_cast<uint32_t>(offset + 3141));
    int i = GetWorld().GetRandom().Range(0, static_cast<int>(m_namesList.size()));
    std::string nick = m_namesList[static_cast<size_t>(i)];
    Reseed();
    return nick;
}

// Picks like GetNick, from the same seed. The pointer leads into flags, so it holds only while
// that vector is not changed.
const FlagPicture* NickFlagManager::GetFlag(int offset) {
    if (flags.empty()) return nullptr;
    GetWorld().GetRandom().Seed(static_cast<uint32_t>(offset + 3141));
    int i = GetWorld().GetRandom().Range(0, static_cast<int>(flags.size()));
    Reseed();
    return &flags[static_cast<size_t>(i)];
}

// ---- LeaderBoardView ----

int LeaderBoardView::PlaceFor(int lastScore) {
    // Integer division: points short of a full step do not move the player. If a place cost 10
    // points, a score of 19 would count as one place.
    int position = kStartPlace - lastScore / kPointsPerPlace;
    return position <= 1 ? 1 : position;
}

int LeaderBoardView::PlacesToClimb(int position, int lastScore, int currentScore) {
    int n = (currentScore - lastScore) / kPointsPerPlace;
    // The climb stops at place 1: from place 3 a gain worth 5 places is cut to 2.
    if (position - n < 1) n = position - 1;
    return n;
}

void LeaderBoardView::ShowNextBtnOnScreen() {
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->completeLevelScreen) gm->completeLevelScreen->ShowNextBtn();
}

void LeaderBoardView::ClearContainers() {
    for (engine::RectTransform* c : {Content1, Content2}) {
        if (!c) continue;
        // Destroyed nodes can stay listed as children for a while, and OnEnable and Create both
        // clear in the same call, so nodes already marked are skipped.
        for (engine::Node* child : c->GetNode()->Children())
            if (!child->DestroyPending()) GetWorld().Destroy(child);
        // The climb scrolls the containers; new rows are laid out from zero.
        c->SetAnchoredPosition({0, 0});
    }
}

void LeaderBoardView::OnEnable() {
    sequence.Kill(false);
    items1.clear();
    items2.clear();
    ClearContainers();
    GameManager* gm = GameManager::instance(GetWorld());
    Level* lv = LevelManager::instance(GetWorld()) ? LevelManager::instance(GetWorld())->CurrentLevel : nullptr;
    int last = gm ? gm->LastLeaderBoardScore : 0;
    int current = gm ? gm->LeaderBoardScore : 0;
    int position = PlaceFor(last);
    startPosition = position;
    // Both records start from zero for a new showing, before Create starts the tweens that write
    // them.
    changedPosition = 0;
    changedScore = 0;
    Create(lv ? lv->TotalFillCount : 0, last, position, current);
}

void LeaderBoardView::OnDisable() {
    // A climb left running would call the button stage of a screen that is gone.
    sequence.Kill(false);
    Destroy();
}

// Builds one row at height y and labels it with its place. Returns null when there is no template
// or container, or when the template's node lacks a LeaderBoardItem; that node is destroyed so it
// doesn't stay in the list.
LeaderBoardItem* LeaderBoardView::MakeRow(engine::RectTransform* content, float y, int place) {
    if (!ItemTemplate || !content) return nullptr;
    engine::Node* n = ItemTemplate(GetWorld(), content->GetNode());
    LeaderBoardItem* item = n ? n->GetComponent<LeaderBoardItem>() : nullptr;
    if (!item) {
        engine::Log::Error("LeaderBoardView: the row template makes no LeaderBoardItem");
        if (n) GetWorld().Destroy(n);
        return nullptr;
    }
    if (auto* rt = n->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition({0, y});
    n->SetLocalRotation(engine::Quat(1, 0, 0, 0));
    n->SetLocalScale({1, 1, 1});
    item->Position = place;
    if (item->PositionText) item->PositionText->SetText("#" + std::to_string(place));
    if (item->Score) item->Score->SetText("");
    return item;
}

void LeaderBoardView::Create(int levelScore, int lastScore, int currentPosition, int currentScore) {
    sequence.Kill(false);
    items1.clear();
    items2.clear();
    ClearContainers();
    // During the climb the player's row hangs outside the containers, where ClearContainers
    // doesn't reach it. When it is inside, it has just been marked, hence the check.
    if (playerItem && !playerItem->GetNode()->DestroyPending()) GetWorld().Destroy(playerItem->GetNode());
    playerItem = nullptr;

    int n = PlacesToClimb(currentPosition, lastScore, currentScore);

    LeaderBoardItem* player = MakeRow(Content1, 0, currentPosition);
    if (!player) return;
    playerItem = player;
    if (auto* bg = player->GetNode()->GetComponent<engine::Image>()) bg->SetColor({1, 1, 1, 1});
    if (player->Nickname) player->Nickname->SetText(Tr(GetWorld(), "board.you"));
    if (player->Score) player->Score->SetText(std::to_string(lastScore));
    if (player->Flag) player->Flag->SetColor({1, 1, 1, 0});
    // Dark type on the bright row, the place in deep gold.
    for (engine::Text* t : {player->PositionText, player->Nickname, player->Score})
        if (t) {
            t->ClearOutline();
            t->SetColor({0.12f, 0.07f, 0.22f, 1});
        }
    if (player->PositionText) player->PositionText->SetColor({0.72f, 0.45f, 0.0f, 1});

    NickFlagManager* nicks = NickFlagManager::instance(GetWorld());
    auto fill = [&](LeaderBoardItem* row, int offset) {
        if (!row) return;
        if (row->Nickname) row->Nickname->SetText(nicks ? nicks->GetNick(offset) : std::string("Player"));
        const FlagPicture* f = nicks ? nicks->GetFlag(offset) : nullptr;
        if (row->Flag && f) row->Flag->SetPixels(f->width, f->height, f->rgba);
    };

    // One random base per board varies the rivals, while consecutive offsets give each row its own
    // seed. With base 100 at place 50 the rows below use 150 to 152 and those above start at 153.
    int base = GetWorld().GetRandom().Range(1, 10000);
    for (int g = 0; g < 3; ++g) {
        LeaderBoardItem* row = MakeRow(Content1, -kRowHeight * static_cast<float>(g + 1), currentPosition + g + 1);
        fill(row, base + g + currentPosition);
        if (row) items1.push_back(row);
    }

    // Nothing is left to climb at the top, so the button comes at once and no sequence is made.
    if (currentPosition == 1) {
        ShowNextBtnOnScreen();
        return;
    }

    // Every overtaken place, then up to three above the final place, never above place 1.
    for (int i = 0;; ++i) {
        // From place 10 with a climb of 4, rows 9 to 3 are made. Places 9 to 6 are overtaken and
        // go to items1; 5 to 3 stay ahead and go to items2.
        int place = currentPosition - 1 - i;
        if (place < 1 || i >= n + 3) break;
        LeaderBoardItem* row = MakeRow(Content1, kRowHeight * static_cast<float>(i + 1), place);
        fill(row, base + 3 + i + currentPosition);
        if (!row) continue;
        (i < n ? items1 : items2).push_back(row);
    }

    engine::Node* rowNode = player->GetNode();
    engine::RectTransform* content1 = Content1;
    engine::RectTransform* content2 = Content2;
    // Longer climbs take a little longer: 10 places last 0.8 seconds.
    float d = 0.5f + 0.03f * static_cast<float>(n);
    auto& tm = engine::TweenManager::Of(GetWorld());
    sequence = tm.NewSequence();
    sequence.AppendInterval(1.0f);
    sequence.AppendCallback([rowNode, content1] {
        // Stays still over the window while the content scrolls under it.
        engine::Node* holder = content1->GetNode()->Parent() ? content1->GetNode()->Parent()->Parent() : nullptr;
        if (holder) rowNode->SetParent(holder, true);
    });
    sequence.Append(engine::tween::Scale(rowNode, kPlayerZoom, 0.5f));
    // Scrolling down by n rows brings the final place level with the player's row. The place and
    // score counts are joined to it with the same duration, so all three end together.
    sequence.Append(tm.To([content1] { return content1->AnchoredPosition(); },
                          [content1](const engine::Vec2& v) { content1->SetAnchoredPosition(v); },
                          engine::Vec2(0, -kRowHeight * static_cast<float>(n)), d));
    sequence.Join(tm.To([currentPosition] { return currentPosition; },
                        [this, player](const int& v) {
                            if (player->PositionText) player->PositionText->SetText("#" + std::to_string(v));
                            changedPosition = startPosition - v;
                        },
                        currentPosition - n, d));
    sequence.Join(tm.To([lastScore] { return lastScore; },
                        [this, player, lastScore](const int& v) {
                            if (player->Score) player->Score->SetText(std::to_string(v));
                            changedScore = v - lastScore;
                        },
                        lastScore + levelScore, d));
    sequence.AppendCallback([this, content2] {
        for (LeaderBoardItem* row : items1) {
            row->GetNode()->SetParent(content2->GetNode(), true);
            if (!row->PositionText) continue;
            const std::string& t = row->PositionText->GetText();
            // The number is read back from the text after its leading sign: "#46" becomes "#47",
            // as the player now holds 46.
            int shown = std::atoi(t.size() > 1 ? t.c_str() + 1 : "0");
            row->PositionText->SetText("#" + std::to_string(shown + 1));
        }
    });
    sequence.Append(engine::tween::Scale(rowNode, 1.0f, 0.5f));
    // Moves the second container, with the rows just handed to it, down one row to open a gap for
    // the player.
    sequence.Join(tm.To([content2] { return content2->AnchoredPosition(); },
                        [content2](const engine::Vec2& v) { content2->SetAnchoredPosition(v); },
                        engine::Vec2(0, -kRowHeight), 0.5f));
    // The player's row rejoins the list only after it has shrunk back, and the button appears
    // last.
    sequence.AppendCallback([this, rowNode, content1] {
        rowNode->SetParent(content1->GetNode(), true);
        ShowNextBtnOnScreen();
    });
    sequence.SetTarget(this);
}

void LeaderBoardView::Destroy() {
    items1.clear();
    items2.clear();
    ClearContainers();
    if (playerItem && !playerItem->GetNode()->DestroyPending()) GetWorld().Destroy(playerItem->GetNode());
    playerItem = nullptr;
}

void LeaderBoardView::Reward() {
    GameManager* gm = GameManager::instance(GetWorld());
    if (!gm) return;
    // The gain is tripled before saving and before Create reads the score, so both see the new
    // total.
    gm->TripleLeaderBoardGain();
    gm->SaveData(gm->CurrentLevel + 1);
    // Stopped without completing, so the old climb's last step does not bring up the next button
    // before the new climb.
    sequence.Kill(false);
    Destroy();
    Level* lv = LevelManager::instance(GetWorld()) ? LevelManager::instance(GetWorld())->CurrentLevel : nullptr;
    // Starts from the place shown at this moment, not from the old one, so the board doesn't jump
    // back.
    int position = kStartPlace - gm->LastLeaderBoardScore / kPointsPerPlace - changedPosition;
    if (position < 1) position = 1;
    // The first climb has already counted one share, so two more make three. With a last score of
    // 100 and a level score of 30 it ended at 130, and this one runs on to 190.
    Create(2 * (lv ? lv->TotalFillCount : 0), gm->LastLeaderBoardScore + changedScore, position, gm->LeaderBoardScore);
}
