// The generated leader board inside the complete level screen, its rows and the nickname source.
// There are no other players: the place follows from the accumulated score alone and the rows
// around the player are filled with nicknames.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "game/base/singleton.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}

// A small generated picture (rows top to bottom, straight alpha).
struct FlagPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// One row of the board.
class LeaderBoardItem : public engine::Component {
public:
    int Position = 0;
    engine::Text* PositionText = nullptr;
    engine::Text* Nickname = nullptr;
    engine::Text* Score = nullptr;
    engine::Image* Flag = nullptr;

    // First frame: the game's font, and the flag stays hidden.
    void Start() override;
};

// Nicknames from "TextFiles/names" and the flag pictures.
class NickFlagManager : public SingletonBehaviour<NickFlagManager> {
public:
    std::vector<FlagPicture> flags;
    std::vector<std::string> m_namesList;
    std::string m_textAsset;

    // A given offset always gives the same entry; the shared generator is re-seeded from the
    // tick count afterwards.
    std::string GetNick(int offset);
    const FlagPicture* GetFlag(int offset);

    // Where the world's names come from: the shipped file unless the world was pointed elsewhere.
    static std::string NamesPath(const engine::World& world);
    // Points the world at another names file (tests); its manager, if there is one, reads it now.
    static void SetNamesPath(engine::World& world, std::string path);
    // One line feed per entry, no trimming: every line counts, empty ones too.
    static std::vector<std::string> SplitNames(const std::string& text);
    // A few striped pictures; they are assigned to rows but never shown.
    static std::vector<FlagPicture> MakeFlags();

    void Awake() override;

private:
    void LoadNames();
    void Reseed();
};

class LeaderBoardView : public engine::Component {
public:
    static constexpr float kRowHeight = 78;
    // Rows the card's window shows whole (the player's in the middle), and their width: the
    // player's row grows by kPlayerZoom during the climb and must stay inside the 860-wide card.
    static constexpr int kWindowRows = 5;
    static constexpr float kRowWidth = 640;
    static constexpr float kPlayerZoom = 1.3f;
    static constexpr int kStartPlace = 15000;
    static constexpr int kPointsPerPlace = 30;

    engine::RectTransform* Content1 = nullptr;
    engine::RectTransform* Content2 = nullptr;
    // Builds one row under the given parent; the row's root carries a LeaderBoardItem and an
    // Image background.
    std::function<engine::Node*(engine::World&, engine::Node*)> ItemTemplate;

    std::vector<LeaderBoardItem*> items1;
    std::vector<LeaderBoardItem*> items2;
    int startPosition = 0;
    int changedPosition = 0;
    int changedScore = 0;
    LeaderBoardItem* playerItem = nullptr;
    engine::Sequence sequence;

    // Place before the level (at least 1) and places the gain climbs (never above place 1).
    static int PlaceFor(int lastScore);
    static int PlacesToClimb(int position, int lastScore, int currentScore);
    // From activation to the button stage, for a climb of n places.
    static float ClimbSeconds(int n) { return 2.5f + 0.03f * static_cast<float>(n); }

    // Triples the level's score gain and climbs again from where the last climb ended.
    void Reward();

    void OnEnable() override;
    void OnDisable() override;

private:
    void Create(int levelScore, int lastScore, int currentPosition, int currentScore);
    void Destroy();
    void ClearContainers();
    LeaderBoardItem* MakeRow(engine::RectTransform* content, float y, int place);
    void ShowNextBtnOnScreen();
};
