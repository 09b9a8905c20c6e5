// The leader board: place and climb arithmetic on the real screen, the rows it makes, the
// timing of the hand-over, and the nickname source.
#include <cmath>
#include <fstream>
#include <set>

#include "complete_fixture.h"
#include "engine/render/text_raster.h"

namespace {
// Reads a row's place from its label, so "#15000" gives 15000. The "#" check doesn't stop the
// test, and a label without digits after its first character reads as 0.
int Place(const LeaderBoardItem* item) {
    const std::string& t = item->PositionText->GetText();
    EXPECT_EQ(t.substr(0, 1), "#");
    return std::atoi(t.c_str() + 1);
}
std::vector<int> Places(const std::vector<LeaderBoardItem*>& items) {
    std::vector<int> out;
    for (auto* i : items) out.push_back(Place(i));
    return out;
}
// The value is pushed before the end test, so equal ends give one entry and the result is never
// empty; a case without rows is written {} instead. Range(14999, 14997) counts down 14999, 14998,
// 14997.
std::vector<int> Range(int from, int to) {  // inclusive, either direction
    std::vector<int> out;
    for (int v = from;; v += from <= to ? 1 : -1) {
        out.push_back(v);
        if (v == to) break;
    }
    return out;
}
std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Each case checks the place arithmetic first, then completes a level with those scores and
// follows the board frame by frame: the rows as created, the places shown during the climb, and
// the settled layout after the hand-over.
TEST(LeaderBoard, PlaceAndClimbOnTheRealScreen) {
    struct Case {
        const char* name;
        int last;   // leader-board score before the level
        int gain;   // the level's ball total
        int fill;   // the level score the climb counts
        int start, n;
        std::vector<int> items1, items2;  // places as created
    };
    // 30 points are worth one place, counted up from place 15000 at score 0. Here 449850 / 30 =
    // 14995 places climbed, which leaves place 5.
    const int p5 = (15000 - 5) * 30;  // starts at place 5
    // The first list holds three rows below the player, then the rows to be overtaken; the second
    // holds up to three rows above the final place. For "ends at place 2", 90 / 30 = 3 places from
    // 5: rows 6 to 8 below, 4 to 2 overtaken, and only place 1 left above. "Gain past the top"
    // would be 600 / 30 = 20 places but stops after 4, at place 1.
    const std::vector<Case> cases = {
        {"gain below 30", 0, 29, 29, 15000, 0, Range(15001, 15003), Range(14999, 14997)},
        {"starts at place 1", 449970, 100, 100, 1, 0, Range(2, 4), {}},
        {"ends at place 2", p5, 90, 90, 5, 3, Concat(Range(6, 8), Range(4, 2)), {1}},
        {"ends at place 3", p5, 60, 60, 5, 2, Concat(Range(6, 8), Range(4, 3)), {2, 1}},
        {"gain past the top", p5, 600, 600, 5, 4, Concat(Range(6, 8), Range(4, 1)), {}},
        {"worked example", 0, 95, 95, 15000, 3, Concat(Range(15001, 15003), Range(14999, 14997)),
         Range(14996, 14994)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlagRun run(std::string("lb-") + c.name, false);
        EXPECT_EQ(LeaderBoardView::PlaceFor(c.last), c.start);
        EXPECT_EQ(LeaderBoardView::PlacesToClimb(c.start, c.last, c.last + c.gain), c.n);

        // The earlier score must be in place before the level completes, because the board takes
        // its start place and first shown score from it.
        run.gm().LeaderBoardScore = c.last;
        run.Complete(c.gain, c.fill, 1);
        LeaderBoardView& b = run.board();
        ASSERT_NE(b.playerItem, nullptr);
        EXPECT_EQ(b.startPosition, c.start);
        EXPECT_EQ(Place(b.playerItem), c.start);
        EXPECT_EQ(b.playerItem->Nickname->GetText(), "你");
        EXPECT_EQ(b.playerItem->Score->GetText(), std::to_string(c.last));
        EXPECT_EQ(Places(b.items1), c.items1);
        EXPECT_EQ(Places(b.items2), c.items2);
        // Rows below at -78, -156, -234; rows above at 78 per place above the player.
        for (size_t k = 0; k < b.items1.size(); ++k) {
            auto* rt = b.items1[k]->GetNode()->GetComponent<engine::RectTransform>();
            // k = 2 gives -234, the lowest row, and k = 3 gives 78, the first row above the
            // player. The k < 3 test also keeps the unsigned k - 2 from wrapping round.
            float want = k < 3 ? -78.0f * static_cast<float>(k + 1) : 78.0f * static_cast<float>(k - 2);
            EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, want) << "row " << k;
        }
        std::vector<LeaderBoardItem*> others = b.items1;
        others.insert(others.end(), b.items2.begin(), b.items2.end());
        for (auto* row : others) {
            EXPECT_EQ(row->Score->GetText(), "");
            EXPECT_FALSE(row->Nickname->GetText().empty());
        }

        engine::Node* next = run.screen().NextLevelBtn;
        int finalPlace = c.start - c.n;
        // Only a start at place 1 skips the climb. The case that gains 29 points moves 0 places
        // yet still takes the timed path below, where the score alone rises.
        if (c.start == 1) {
            // No climb: the buttons come at once and the score stays.
            EXPECT_TRUE(FlagRun::Visible(next));
            run.Seconds(3);
            EXPECT_EQ(b.playerItem->Score->GetText(), std::to_string(c.last));
            EXPECT_EQ(Place(b.playerItem), 1);
            continue;
        }
        // The hand-over comes 2.5 s + 0.03 s per place after the screen opened.
        int showFrame = static_cast<int>(std::ceil(LeaderBoardView::ClimbSeconds(c.n) * 60.0f - 1e-3f));
        int lo = c.start, hi = c.start;
        // Stops two frames short of the expected hand-over. With 3 places that is 2.59 s, or 155.4
        // frames, rounded up to 156, so the loop runs 154 and the buttons must still be hidden.
        for (int f = 1; f <= showFrame - 2; ++f) {
            run.Frames(1);
            int shown = Place(b.playerItem);
            lo = std::min(lo, shown);
            hi = std::max(hi, shown);
        }
        EXPECT_FALSE(FlagRun::Visible(next));
        // The best and worst places seen show that the climb never drops below its start or
        // overshoots its end, even for one frame.
        EXPECT_EQ(hi, c.start);
        EXPECT_GE(lo, finalPlace);
        // Four more frames reach two past the expected one, so the hand-over may be about two
        // frames early or late.
        run.Frames(4);
        EXPECT_TRUE(FlagRun::Visible(next));
        EXPECT_EQ(Place(b.playerItem), finalPlace);
        EXPECT_EQ(b.changedPosition, c.n);
        EXPECT_EQ(b.playerItem->Score->GetText(), std::to_string(c.last + c.fill));
        EXPECT_EQ(b.changedScore, c.fill);
        // Settled: the player back in the scrolled content, overtaken and lower rows one row down
        // and numbered one higher.
        EXPECT_EQ(b.playerItem->GetNode()->Parent(), b.Content1->GetNode());
        EXPECT_FLOAT_EQ(b.playerItem->GetNode()->LocalScale().x, 1.0f);
        // One row is 78 high, so a climb of 3 places leaves this content at -234, while the other
        // content moves down a single row.
        EXPECT_FLOAT_EQ(b.Content1->AnchoredPosition().y, -78.0f * static_cast<float>(c.n));
        EXPECT_FLOAT_EQ(b.Content2->AnchoredPosition().y, -78.0f);
        // Every number in the first list goes up by one: an overtaken 14999 must read 15000 at the
        // end.
        std::vector<int> raised;
        for (int p : c.items1) raised.push_back(p + 1);
        EXPECT_EQ(Places(b.items1), raised);
        for (auto* row : b.items1) EXPECT_EQ(row->GetNode()->Parent(), b.Content2->GetNode());
        EXPECT_EQ(Places(b.items2), c.items2);
    }
}

// The first 95 points reach 15000 - 3 = 14997. Another 40 make 135, which is 4 whole places from
// the bottom, so the second climb is one place and overtakes only 14996.
TEST(LeaderBoard, TheNextShowingStartsFromTheScoreReached) {
    FlagRun run("lb-next", false);
    run.Complete(95, 95, 1);
    // Outlasts the 2.59 s climb, so the next-level button is showing when it is clicked.
    run.Seconds(3);
    run.Click(run.screen().NextLevelBtn);
    run.Seconds(2);
    ASSERT_EQ(run.gm().CurrentLevel, 2);
    // The old rows are gone with the screen; the next completion starts at the place reached.
    run.Complete(40, 40, 2);
    LeaderBoardView& b = run.board();
    EXPECT_EQ(Place(b.playerItem), 14997);
    EXPECT_EQ(b.playerItem->Score->GetText(), "95");
    EXPECT_EQ(Places(b.items1), Concat(Range(14998, 15000), {14996}));
    run.Frames(1);
    // Counts live rows under both contents, leaving out nodes already marked for destruction. The
    // extra 1 is the player's row, which is in neither list.
    size_t rows = 0;
    for (auto* c : {b.Content1, b.Content2})
        for (auto* n : c->GetNode()->Children()) rows += !n->DestroyPending();
    EXPECT_EQ(rows, 1 + b.items1.size() + b.items2.size());
}

TEST(LeaderBoard, RewardTriplesTheGainAndClimbsOnFromWhereItStopped) {
    FlagRun run("lb-reward", false);
    run.Complete(95, 95, 1);
    run.Seconds(3);
    LeaderBoardView& b = run.board();
    ASSERT_EQ(Place(b.playerItem), 14997);
    b.Reward();
    EXPECT_EQ(run.gm().LeaderBoardScore, 95 * 3);
    // The tripled score must be in the stored keys as soon as the reward is given, not only in the
    // game manager.
    EXPECT_EQ(GameStorage::Keys().GetInt("leader_board_score"), 95 * 3);
    // Climbs again from place 14997 and score 95 by (285 - 95) / 30 = 6 places.
    EXPECT_EQ(Place(b.playerItem), 14997);
    EXPECT_EQ(b.playerItem->Score->GetText(), "95");
    // The rows are rebuilt for the second climb: three below the player and the six to overtake.
    EXPECT_EQ(b.items1.size(), 3u + 6u);
    run.Seconds(LeaderBoardView::ClimbSeconds(6) + 0.1);
    EXPECT_EQ(Place(b.playerItem), 14991);
    EXPECT_EQ(b.playerItem->Score->GetText(), std::to_string(95 + 190));
}

TEST(NickNames, TheShippedListIsLongEnoughAndEveryGlyphRenders) {
    // Binary mode keeps line endings as they are in the file, so the carriage return check below
    // can see them.
    std::ifstream in(std::string(BALLMAZE_ASSET_DIR) + "/TextFiles/names.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto names = NickFlagManager::SplitNames(text);
    EXPECT_GE(names.size(), 300u);
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    std::set<std::string> seen;
    for (const std::string& n : names) {
        // Since the split keeps a last empty entry after a closing newline, the names file must
        // end without one.
        EXPECT_FALSE(n.empty()) << "an empty line is an empty nickname";
        EXPECT_EQ(n.find('\r'), std::string::npos) << n;
        EXPECT_TRUE(seen.insert(n).second) << "twice: " << n;
        std::vector<uint32_t> missing;
        EXPECT_TRUE(engine::TextRaster::Covers(n, &missing)) << n;
    }
    engine::TextRaster::Shutdown();  // the cached font, for the leak checker
}

// Newlines only separate: blank lines and spaces are kept, and a closing newline yields one more
// empty entry.
TEST(NickNames, SplitKeepsEveryLine) {
    using V = std::vector<std::string>;
    EXPECT_EQ(NickFlagManager::SplitNames("a\n\n b \n"), (V{"a", "", " b ", ""}));
    EXPECT_EQ(NickFlagManager::SplitNames("one"), (V{"one"}));
}

TEST(NickNames, PicksDependOnTheOffsetOnlyAndReseedFromTheTickCount) {
    FlagRun run("nick-pick", false);
    NickFlagManager* m = NickFlagManager::instance(run.world);
    ASSERT_NE(m, nullptr);
    EXPECT_GE(m->m_namesList.size(), 300u);
    EXPECT_GE(m->flags.size(), 2u);
    std::string a = m->GetNick(1234);
    run.Seconds(0.5);
    // Moving the clock and reseeding the shared generator must both leave the pick for the same
    // offset unchanged.
    run.world.GetRandom().Seed(99);
    EXPECT_EQ(m->GetNick(1234), a);
    EXPECT_EQ(m->GetFlag(77), m->GetFlag(77));
    // Different offsets spread over the list.
    std::set<std::string> picks;
    for (int i = 0; i < 40; ++i) picks.insert(m->GetNick(i));
    // Some of the 40 offsets may land on the same name, so the test asks for more than 25
    // different ones rather than 40.
    EXPECT_GT(picks.size(), 25u);
    // Afterwards the shared generator runs from the tick count, not from the pick's seed.
    m->GetNick(5);
    // A fresh generator with the same seed must give the same first draw. Nothing that advances
    // the time may come between the pick and this line, or the seeds could differ.
    engine::Random fromTicks(static_cast<uint32_t>(run.world.GetTime().TickCount()));
    EXPECT_EQ(run.world.GetRandom().NextU32(), fromTicks.NextU32());
}

TEST(NickNames, AMissingOrEmptyFileLeavesOneFallbackEntryAndSaysWhich) {
    std::string dir = FlowTempDir("nick-missing");
    std::string empty = dir + "/empty.txt";
    std::ofstream(empty).close();
    for (std::string path : {dir + "/no-such-names.txt", empty}) {
        SCOPED_TRACE(path);
        // Declared outside the inner block, so it captures the whole life of the run and can still
        // be read once the run is gone.
        LogCapture log;
        {
            FlagRun run("nick-missing-run", false);
            NickFlagManager::SetNamesPath(run.world, path);
            NickFlagManager* m = NickFlagManager::instance(run.world);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->m_namesList.size(), 1u);
            // The size check would also pass with a single blank entry, so the pick itself must
            // have text.
            EXPECT_FALSE(m->GetNick(3).empty());
            // The board still fills its rows.
            run.Complete(95, 95, 1);
            for (auto* row : run.board().items1) EXPECT_EQ(row->Nickname->GetText(), m->m_namesList[0]);
            run.Seconds(3);
            EXPECT_TRUE(FlagRun::Visible(run.screen().NextLevelBtn));
        }
        EXPECT_TRUE(log.Has(path)) << "the error names the file";
    }
}

TEST(LeaderBoard, RowsShowWholeUnderTheTitleAndTheEnlargedRowStaysOnTheCard) {
    FlagRun run("lb-fit", false);
    run.Complete(95, 95, 2);
    LeaderBoardView& b = run.board();
    auto rectOf = [](engine::Node* n) { return n->GetComponent<engine::RectTransform>()->ScreenRect(); };
    engine::Node* card = b.GetNode();
    engine::UiRect window = rectOf(b.Content1->GetNode()->Parent());
    engine::UiRect title = rectOf(card->FindChild("LeaderBoardTitle"));
    // Screen y grows upward here: the window's top edge may not pass the title's bottom edge, give
    // or take half a unit.
    EXPECT_LE(window.Max().y, title.min.y + 0.5f) << "the window reaches under the title";
    // At rest, before and after the climb, a row is either wholly in the window or out of it.
    auto expectWholeRows = [&](const char* when) {
        int shown = 0;
        for (auto* c : {b.Content1, b.Content2})
            for (engine::Node* n : c->GetNode()->Children()) {
                if (n->DestroyPending()) continue;
                engine::UiRect r = rectOf(n);
                // Half a unit of slack at both edges makes a row that merely touches the window
                // count as outside instead of cut.
                bool overlaps = r.Max().y > window.min.y + 0.5f && r.min.y < window.Max().y - 0.5f;
                if (!overlaps) continue;
                ++shown;
                EXPECT_GE(r.min.y, window.min.y - 0.5f) << when << ": a row cut at the bottom";
                EXPECT_LE(r.Max().y, window.Max().y + 0.5f) << when << ": a row cut at the top";
            }
        // The fixed count keeps the check from passing when no row overlaps the window at all.
        EXPECT_EQ(shown, LeaderBoardView::kWindowRows) << when;
    };
    run.Frames(1);
    expectWholeRows("before the climb");
    run.Seconds(1.55);  // the player's row at its largest
    engine::UiRect cardRect = rectOf(card);
    engine::UiRect player = rectOf(b.playerItem->GetNode());
    // Confirms that the row really is at full zoom; otherwise the two edge checks that follow
    // could pass on a row of normal width.
    EXPECT_NEAR(b.playerItem->GetNode()->LocalScale().x, LeaderBoardView::kPlayerZoom, 1e-3f);
    EXPECT_GE(player.min.x, cardRect.min.x);
    EXPECT_LE(player.Max().x, cardRect.Max().x);
    run.Seconds(3);
    expectWholeRows("after the climb");
}
