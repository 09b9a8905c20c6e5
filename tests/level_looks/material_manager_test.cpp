// Theme choice by level band, applying a theme once, materials by value, ball materials and the
// themes file's validation.
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/render/render_components.h"
#include "game/level/level_builder.h"
#include "looks_fixture.h"

namespace {

// The theme index is level / 10 in whole numbers, modulo the four themes. Level 9 gives 0, level
// 39 gives 3, level 40 wraps to 0, and level 55 gives 5 % 4 = 1. The first band is one level
// short, as levels start at 1.
TEST(Themes, AlternativeSetTakesOneThemePerTenLevelsAndCycles) {
    ABTestFlags flags;
    flags.isQuorvexThemes = true;
    LooksWorld w(flags);
    ASSERT_EQ(w.mm->QuorvexThemes.size(), 4u) << "the band table below assumes the shipped four themes";
    struct Case {
        int level;
        size_t theme;
    } cases[] = {{1, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {39, 3}, {40, 0}, {55, 1}};
    // One world goes through all the cases, so each build also has to replace the colours left by
    // the theme before it.
    for (const Case& c : cases) {
        w.BuildLevel(c.level);
        // Taken by reference because the manager points into its own list: the check below
        // compares addresses, not contents.
        const GameTheme& expected = w.mm->QuorvexThemes[c.theme];
        EXPECT_EQ(w.mm->CurrentGameTheme, &expected) << "level " << c.level;
        EXPECT_TRUE(SameColor(w.mm->MazeCapSharedMaterial->GetColor("_Color"), expected.MazeCapColors.Color))
            << "level " << c.level;
        EXPECT_TRUE(SameColor(w.mm->MazePartSideSharedMaterial->GetColor("_SColor"), expected.MazePartSideColors.ShadowColor))
            << "level " << c.level;
    }
}

TEST(Themes, DefaultSetIsAppliedOnTheFirstBuildOnly) {
    LooksWorld w;
    // The fixture's world has no lights or sky, so the test makes them and hands them to the
    // manager before the first build applies the theme.
    engine::Node* light = w.world.CreateNode("Main Light", w.root);
    engine::Node* ballLight = w.world.CreateNode("Balls Light", w.root);
    w.mm->MainDirLight = light;
    w.mm->BallsDirLight = ballLight;
    auto* sky = w.world.CreateNode("Sky", w.root)->AddComponent<engine::MeshRenderer>();
    w.mm->SkyBoxMeshRenderer = sky;

    EXPECT_EQ(w.mm->CurrentGameTheme, nullptr);
    w.BuildLevel(1);
    const GameTheme& original = w.mm->OriginalTheme;
    ASSERT_EQ(w.mm->CurrentGameTheme, &original);
    const auto& front = original.MazePartFrontColors;
    EXPECT_TRUE(SameColor(w.mm->MazePartFrontSharedMaterial->GetColor("_Color"), front.Color));
    EXPECT_TRUE(SameColor(w.mm->MazePartFrontSharedMaterial->GetColor("_HColor"), front.HighlightColor));
    EXPECT_TRUE(SameColor(w.mm->MazePartFrontSharedMaterial->GetColor("_SColor"), front.ShadowColor));
    EXPECT_EQ(sky->SharedMaterial(), original.SkyBoxMaterial);
    // For unit quaternions a dot product of 1 means the same rotation, which avoids comparing
    // Euler angles that can be written in more than one way.
    EXPECT_NEAR(glm::dot(light->Rotation(), original.MainDirLightRotation), 1.0f, 1e-4f);

    // Anything changed after the first build must stay: later builds stop before applying.
    w.mm->MazeCapSharedMaterial->SetColor("_Color", {0, 0, 0});
    // Black and the zero rotation are markers: if a later build applied the theme again, the cap
    // colour and the light would go back to the theme's values.
    light->SetEuler({0, 0, 0});
    // These levels lie in different bands of ten, where the alternative set would change its
    // theme. The default set must not react to them.
    for (int level : {2, 10, 23, 40}) w.BuildLevel(level);
    EXPECT_EQ(w.mm->CurrentGameTheme, &original);
    EXPECT_TRUE(SameColor(w.mm->MazeCapSharedMaterial->GetColor("_Color"), {0, 0, 0}));
    EXPECT_NEAR(glm::dot(light->Rotation(), engine::Identity()), 1.0f, 1e-4f);
}

TEST(Themes, MaterialsByValueFallBackToTheFirstEntryOfTheActiveSet) {
    for (bool quorvex : {false, true}) {
        ABTestFlags flags;
        flags.isQuorvexThemes = quorvex;
        LooksWorld w(flags);
        w.BuildLevel(1);
        // `list` belongs to the active set and `other` to the inactive one. Both are read from the
        // same manager, so a lookup in the wrong list would show.
        const auto& list = quorvex ? w.mm->MultipricatorMaterialsQuorvex : w.mm->MultipricatorMaterials;
        const auto& other = quorvex ? w.mm->MultipricatorMaterials : w.mm->MultipricatorMaterialsQuorvex;
        // Plain search by value that gives a null pointer when there is no entry, so the checks do
        // not depend on the manager's own lookup.
        auto entry = [&](const std::vector<MultiplicatorMaterial>& l, int v) {
            for (auto& e : l)
                if (e.Value == v) return e.material;
            return engine::MaterialPtr();
        };
        // Both entries must exist: otherwise the comparisons further down could pass or fail on a
        // null pointer rather than on the lookup.
        ASSERT_TRUE(entry(list, 2) && entry(list, -1));
        // Data without an entry for a value (the shipped table runs to 20).
        constexpr int kNoEntry = 999;
        ASSERT_FALSE(entry(list, kNoEntry)) << kNoEntry << " must have no entry for the fallback case";
        // If value 2 were the first entry, a lookup that simply fell back to the front would look
        // like a hit.
        ASSERT_NE(list.front().material, entry(list, 2));
        EXPECT_EQ(w.mm->GetMultiplicatorMaterial(2), entry(list, 2)) << quorvex;
        EXPECT_EQ(w.mm->GetMultiplicatorMaterial(-1), entry(list, -1)) << quorvex;
        // An unknown value gives the first entry of the active list, not null, so the caller still
        // has something to draw with.
        EXPECT_EQ(w.mm->GetMultiplicatorMaterial(kNoEntry), list.front().material) << quorvex;
        EXPECT_NE(w.mm->GetMultiplicatorMaterial(2), entry(other, 2)) << quorvex;
    }
}

// Draws many ball materials and gives the set of what came out.
std::set<engine::Material*> Draws(MaterialManager& mm, int n = 200) {
    // Materials are told apart by address, not by colour, so two equal colours from different
    // lists still count as different.
    std::set<engine::Material*> seen;
    for (int i = 0; i < n; ++i) seen.insert(mm.GetBallMaterial().get());
    return seen;
}

// Brings a material list into the same form as Draws(), so that order and repeats do not matter
// when the two are compared.
std::set<engine::Material*> AsSet(const std::vector<engine::MaterialPtr>& list) {
    std::set<engine::Material*> s;
    for (auto& m : list) s.insert(m.get());
    return s;
}

TEST(BallMaterials, WhiteBallsOnlyForDefaultMaterialSkinsWithTheDefaultSet) {
    // These pointers live outside the loop and are shared with `ownSkin`, so the same addresses
    // are expected in each case's world.
    auto own = std::vector<engine::MaterialPtr>{engine::MakeMaterial(engine::ShaderKind::Lit, {1, 0, 0}),
                                                engine::MakeMaterial(engine::ShaderKind::Lit, {0, 1, 0})};
    // The last field marks a skin that uses the default materials. Such a skin takes its balls
    // from the manager's lists; one without the mark draws from its own list, whatever the flags
    // say.
    SkinBallItem defaultSkin{"Classic", {}, {}, {1, 1, 1}, true};
    SkinBallItem ownSkin{"Cherry", {}, own, {1, 1, 1}, false};

    struct Case {
        const char* what;
        bool quorvex, white;
        SkinBallItem* skin;
        int expected;  // 0 white only, 1 original list, 2 alternative list, 3 the skin's own list
    } cases[] = {
        {"white, default skin", false, true, &defaultSkin, 0},
        {"white, own skin", false, true, &ownSkin, 3},
        {"coloured, default skin", false, false, &defaultSkin, 1},
        {"alternative set ignores white", true, true, &defaultSkin, 2},
        {"alternative set, own skin", true, false, &ownSkin, 3},
    };
    for (const Case& c : cases) {
        ABTestFlags flags;
        flags.isQuorvexThemes = c.quorvex;
        flags.whiteBalls = c.white;
        LooksWorld w(flags);
        // A fixed seed makes the draws, and with them the result, the same each time the test
        // runs.
        w.world.GetRandom().Seed(7);
        w.gm->CurrentBallSkin = c.skin;
        // The build has to come before the draws: the manager works with its own copies of the
        // flags and takes them over in UpdateTheme().
        w.BuildLevel(1);
        std::set<engine::Material*> expected;
        switch (c.expected) {
            case 0: expected = {w.mm->WhiteBallMaterial.get()}; break;
            case 1: expected = AsSet(w.mm->OriginalBallMaterials); break;
            case 2: expected = AsSet(w.mm->QuorvexBallMaterials); break;
            default: expected = AsSet(own); break;
        }
        // 200 uniform draws over at most six entries reach every entry.
        EXPECT_EQ(Draws(*w.mm), expected) << c.what;
    }
}

TEST(BallMaterials, FlagsAreOnlyReadWhenTheThemeIsUpdated) {
    ABTestFlags flags;
    flags.whiteBalls = true;
    LooksWorld w(flags);
    SkinBallItem defaultSkin{"Classic", {}, {}, {1, 1, 1}, true};
    // The flag is already on when the world is made, yet it has no effect until the theme is
    // updated. The skin uses the default materials, so the white flag is the only thing that
    // decides between the two results.
    w.gm->CurrentBallSkin = &defaultSkin;
    // Before the first build the copies are still false: coloured balls.
    EXPECT_EQ(Draws(*w.mm), AsSet(w.mm->OriginalBallMaterials));
    // The same manager and skin now give white only, so the build alone made the difference.
    w.BuildLevel(1);
    EXPECT_EQ(Draws(*w.mm), std::set<engine::Material*>{w.mm->WhiteBallMaterial.get()});
}

TEST(Themes, LevelBuilderGetsTheSharedMazeMaterialsAndTheThemesStand) {
    engine::World world;
    engine::Node* root = world.CreateNode("Main");
    root->AddComponent<ABTestVariables>();
    // The lights have to exist before BuildLooks() runs, as it finds them by name below the root.
    world.CreateNode("Main Light", root);
    world.CreateNode("Balls Light", root);
    Looks looks = BuildLooks(world, root);
    ASSERT_TRUE(looks.materials && looks.skins);
    EXPECT_EQ(looks.materials->MainDirLight, root->FindDescendant("Main Light"));
    EXPECT_EQ(looks.materials->BallsDirLight, root->FindDescendant("Balls Light"));
    EXPECT_GE(looks.skins->Balls.size(), 12u);
    // The theme must be chosen before the materials for a level are collected, because the stand
    // comes from the current theme.
    looks.materials->UpdateTheme();
    LevelMaterials m = looks.materials->ForLevelBuild();
    // The level gets the shared materials themselves, not copies, so a colour set on them later
    // also shows on mazes that are already built.
    EXPECT_EQ(m.mazeCap, looks.materials->MazeCapSharedMaterial);
    EXPECT_EQ(m.mazeFront, looks.materials->MazePartFrontSharedMaterial);
    EXPECT_EQ(m.mazeSide, looks.materials->MazePartSideSharedMaterial);
    EXPECT_EQ(m.stand, looks.materials->OriginalTheme.StandMaterials.front());
    // `byValue` is a lookup to call, and it has to give the same material as the manager's own,
    // here for the gates' value -1.
    EXPECT_EQ(m.byValue(-1), looks.materials->GetMultiplicatorMaterial(-1));
}

TEST(Themes, UnusableAssetsLeaveWorkingFallbacks) {
    engine::World world;
    engine::Node* root = world.CreateNode("Main");
    // The root has no flags component and no lights here, and the asset directory does not exist.
    // The looks still have to offer a theme, a skin and materials that are not null.
    Looks looks = BuildLooks(world, root, "/nonexistent-asset-dir");
    ASSERT_TRUE(looks.materials && looks.skins);
    ASSERT_FALSE(looks.skins->Balls.empty());
    looks.materials->UpdateTheme();
    EXPECT_NE(looks.materials->CurrentGameTheme, nullptr);
    EXPECT_NE(looks.materials->GetMultiplicatorMaterial(3), nullptr);
    EXPECT_NE(looks.materials->GetBallMaterial(), nullptr);
}

// A valid themes file, edited per case by a JSON pointer.
TEST(ThemesFile, BrokenDataIsRejectedWithFileFieldAndReason) {
    // The shipped file is read once as text. Each case parses it again and changes one field, so
    // no case sees the change of another.
    std::string good;
    {
        std::ifstream in(std::string(BALLMAZE_ASSET_DIR) + "/themes.json");
        std::ostringstream ss;
        ss << in.rdbuf();
        good = ss.str();
    }
    struct Case {
        const char* pointer;  // field to replace ("" drops nothing), value JSON, expected message
        const char* value;
        const char* message;
    } cases[] = {
        {"/OriginalTheme/MazeCapColors/Color", "\"pink\"",
         "t.json: OriginalTheme.MazeCapColors.Color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"/QuorvexThemes/2/SkyBoxMaterial", "42",
         "t.json: QuorvexThemes[2].SkyBoxMaterial: expected a colour or an object with \"Color\""},
        {"/QuorvexThemes", "[]", "t.json: QuorvexThemes: expected a non-empty list"},
        {"/OriginalTheme/MainDirLightRotation", "[1, 2]",
         "t.json: OriginalTheme.MainDirLightRotation: expected three numbers (Euler angles in degrees)"},
        {"/OriginalBallMaterials/1", "\"#12345\"",
         "t.json: OriginalBallMaterials[1]: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"/MultipricatorMaterials", "[{\"Value\": 2, \"Color\": \"#FFFFFF\"}]",
         "t.json: MultipricatorMaterials: no entry with Value -1 (the gates' material)"},
        {"/MultipricatorMaterialsQuorvex",
         "[{\"Value\": -1, \"Color\": \"#FFFFFF\"}, {\"Value\": -1, \"Color\": \"#000000\"}]",
         "t.json: MultipricatorMaterialsQuorvex[1].Value: duplicate value -1"},
        {"/WhiteBallMaterial", "null", "t.json: WhiteBallMaterial: expected a colour or an object with \"Color\""},
    };
    for (const Case& c : cases) {
        auto doc = nlohmann::json::parse(good);
        // The pointer uses slashes ("/QuorvexThemes/2/SkyBoxMaterial"), while the message names
        // the same field with dots and brackets ("QuorvexThemes[2].SkyBoxMaterial").
        doc[nlohmann::json::json_pointer(c.pointer)] = nlohmann::json::parse(c.value);
        // The new world has already loaded the intact file, so there are materials in place that a
        // failed load could damage.
        LooksWorld w;
        engine::MaterialPtr before = w.mm->WhiteBallMaterial;
        std::string error;
        EXPECT_FALSE(w.mm->LoadFromText(doc.dump(), "t.json", &error)) << c.pointer;
        EXPECT_EQ(error, c.message);
        // WhiteBallMaterial stands for the rest: the address must be the old one, even when the
        // broken field comes after parts that were read without trouble.
        EXPECT_EQ(w.mm->WhiteBallMaterial, before) << "nothing is replaced on failure";
    }
    LooksWorld w;
    std::string error;
    auto doc = nlohmann::json::parse(good);
    // A field that is left out is reported as "missing", while one that is present but null, as in
    // the last case above, gets the message about its type.
    doc.erase("BallDivideMaterial");
    EXPECT_FALSE(w.mm->LoadFromText(doc.dump(), "t.json", &error));
    EXPECT_EQ(error, "t.json: BallDivideMaterial: missing");
    EXPECT_FALSE(w.mm->LoadFromText("{ not json", "t.json", &error));
    // No single field is to blame when the text cannot be parsed, so "(file)" takes the place of
    // the field name.
    EXPECT_EQ(error, "t.json: (file): not a JSON object");
    EXPECT_FALSE(w.mm->LoadFromFile("/nonexistent/themes.json", &error));
    // The message carries the bare file name without its directory, and `error` is overwritten by
    // each failed load rather than added to.
    EXPECT_EQ(error, "themes.json: cannot read the file");
}

} // namespace

namespace {

// With the white flag and a default-material skin there is only one material to draw, so the test
// needs no seed and can compare it directly.
TEST(BallMaterials, AFreshCloneWearsAColourOfTheCurrentSet) {
    ABTestFlags flags;
    flags.whiteBalls = true;
    LooksWorld w(flags);
    SkinBallItem classic{"Classic", MakeBallTemplate({}, {1, 1, 1}), {}, {1, 1, 1}, true};
    w.gm->CurrentBallSkin = &classic;
    // The clone gets its material when it is made. The skin and the theme update must therefore
    // come first, or the ball would take one of the coloured materials.
    w.BuildLevel(1);
    engine::Node* ball = classic.ItemTemplate(w.world, nullptr);
    // The material sits on the renderer of the "Skin" node inside the clone, not on the ball's own
    // node.
    auto* r = ball->FindDescendant("Skin")->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(r->SharedMaterial(), w.mm->WhiteBallMaterial);
}

} // namespace
