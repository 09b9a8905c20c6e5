// The skin catalogue: the shipped skins and the balls they build, lookups, the single-instance
// rule and the skins file's validation.
#include <set>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_components.h"
#include "game/level/skin_manager.h"
#include "gtest/gtest.h"

namespace {

// Every test makes its own World and gets a catalogue from Catalogue, which adds a SkinManager to
// a named node and fills it from skins.json in the asset directory. A failed load is recorded but
// does not stop the test, and the pointer comes back either way. The tests then read Balls and
// ShopPages, build balls through ItemTemplate or use the lookups. The single-instance tests check
// their result only after world.Frame has run. The last test feeds broken text to a catalogue that
// is already loaded, so it can see whether the old skins survive.
SkinManager* Catalogue(engine::World& world, const std::string& name = "SkinManager") {
    auto* s = world.CreateNode(name)->AddComponent<SkinManager>();
    std::string error;
    EXPECT_TRUE(s->LoadFromFile(std::string(BALLMAZE_ASSET_DIR) + "/skins.json", &error)) << error;
    return s;
}

TEST(SkinCatalogue, ShippedSkinsFillBothShopPagesAndStartWithTheDefault) {
    engine::World world;
    SkinManager* skins = Catalogue(world);
    ASSERT_GE(skins->Balls.size(), 12u);
    ASSERT_EQ(skins->ShopPages.size(), 2u);
    EXPECT_FALSE(skins->ShopPages[0].empty());
    EXPECT_FALSE(skins->ShopPages[1].empty());
    // The first tile of page 1 must be the first entry of Balls, the same entry that
    // GetBallOrDefault returns for an unknown name.
    EXPECT_EQ(skins->ShopPages[0].front(), skins->Balls.front().Name);
    EXPECT_TRUE(skins->Balls.front().isDefaultBallMaterials);
    std::set<std::string> tiles;
    for (auto& page : skins->ShopPages)
        for (auto& n : page) {
            EXPECT_NE(skins->GetBall(n), nullptr) << n;
            tiles.insert(n);
        }
    EXPECT_EQ(tiles.size(), skins->Balls.size()) << "every skin has exactly one tile";
}

TEST(SkinCatalogue, EverySkinBuildsABallOfItsOwnLook) {
    engine::World world;
    SkinManager* skins = Catalogue(world);
    for (const SkinBallItem& item : skins->Balls) {
        // The trace adds the skin's name to each failure below, which matters because a failed
        // ASSERT ends the whole loop, not just this skin.
        SCOPED_TRACE(item.Name);
        ASSERT_TRUE(item.ItemTemplate);
        engine::Node* ball = item.ItemTemplate(world, nullptr);
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->Tag(), "Ball");
        auto* rb = ball->GetComponent<engine::RigidBody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->Type(), engine::BodyType::Dynamic);
        EXPECT_EQ(rb->Detection(), engine::CollisionDetection::Continuous);
        // The collider sits on the ball node, so its world radius is its own radius times the
        // ball's scale: 0.5 at scale 0.2 would give 0.1.
        auto* circle = ball->GetComponent<engine::CircleCollider>();
        ASSERT_NE(circle, nullptr);
        // Medium ball: diameter 0.2 in the world.
        EXPECT_FLOAT_EQ(circle->Radius() * ball->LocalScale().x, 0.1f);
        engine::Node* skin = ball->FindDescendant("Skin");
        ASSERT_NE(skin, nullptr);
        EXPECT_NE(ball->FindDescendant("SkinRotator"), nullptr);
        // The item's scale belongs on the Skin node below the ball, so a stretched look leaves the
        // ball's collider alone.
        EXPECT_EQ(skin->LocalScale(), item.Scale);
        auto* r = skin->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->GetMesh(), nullptr);
        // A default skin is not tied to the item's own materials. For the others the list must
        // hold an entry before front() may be called.
        if (!item.isDefaultBallMaterials) {
            ASSERT_FALSE(item.materials.empty());
            EXPECT_EQ(r->SharedMaterial(), item.materials.front());
        }
        world.Destroy(ball);
    }
}

TEST(SkinCatalogue, LookupsByName) {
    engine::World world;
    SkinManager* skins = Catalogue(world);
    // This is a reference into Balls, so the address comparisons below prove that a lookup returns
    // the catalogue's own entry. It dangles once Balls is cleared and must not be used after that.
    const SkinBallItem& second = skins->Balls[1];
    EXPECT_EQ(skins->GetBall(second.Name), &second);
    EXPECT_EQ(skins->GetBall("NoSuchSkin"), nullptr);
    EXPECT_EQ(skins->GetBall(""), nullptr);
    EXPECT_EQ(skins->GetBallOrDefault(second.Name), &second);
    EXPECT_EQ(skins->GetBallOrDefault("NoSuchSkin"), &skins->Balls.front());
    skins->Balls.clear();
    // With no entries left there is no first skin to fall back on, so even the default lookup
    // returns null.
    EXPECT_EQ(skins->GetBallOrDefault("NoSuchSkin"), nullptr);
}

TEST(SkinCatalogue, ASecondCatalogueRemovesItsWholeObject) {
    engine::World world;
    SkinManager* first = Catalogue(world, "First");
    engine::Node* secondNode = world.CreateNode("Second");
    engine::Node* child = world.CreateNode("Child", secondNode);
    // The second node has a child, which lets the test tell the removal of the whole object from
    // the removal of just the component.
    secondNode->AddComponent<SkinManager>();
    world.Frame(1.0f / 60);
    EXPECT_EQ(SkinManager::instance(world), first);
    EXPECT_EQ(world.Find("Second"), nullptr);
    EXPECT_EQ(world.Find("Child"), nullptr);
    (void)child;
    EXPECT_NE(world.Find("First"), nullptr);
}

TEST(SkinCatalogue, ADestroyedCatalogueMakesRoomForTheNextOne) {
    engine::World world;
    SkinManager* first = Catalogue(world, "First");
    world.Destroy(first->GetNode());
    // The frame lets the destruction finish. The instance must be null before the next catalogue
    // is made, or that one would count as a second and be removed.
    world.Frame(1.0f / 60);
    EXPECT_EQ(SkinManager::instance(world), nullptr);
    SkinManager* next = Catalogue(world, "Next");
    EXPECT_EQ(SkinManager::instance(world), next);
}

TEST(SkinsFile, BrokenDataIsRejectedWithFileFieldAndReason) {
    // Each expected message is the source name, the path of the field and the reason. Indices
    // count from zero: a bad middle number in Scale [1, 0, 1] of the first skin is reported as
    // Skins[0].Scale[1].
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"[]", "s.json: (file): not a JSON object"},
        {"{}", "s.json: Skins: missing"},
        {R"({"Skins": []})", "s.json: Skins: expected a non-empty list"},
        {R"({"Skins": [{"ShopPage": 1, "DefaultBallMaterials": true}]})", "s.json: Skins[0].Name: expected a non-empty string"},
        {R"({"Skins": [{"Name": "A", "ShopPage": 2, "DefaultBallMaterials": true}]})",
         "s.json: Skins[0].ShopPage: the first skin is the first tile of page 1"},
        {R"({"Skins": [{"Name": "A", "ShopPage": 3, "DefaultBallMaterials": true}]})", "s.json: Skins[0].ShopPage: expected 1 or 2"},
        {R"({"Skins": [{"Name": "A", "ShopPage": 1, "DefaultBallMaterials": true},
                       {"Name": "A", "ShopPage": 2, "Materials": ["#FF0000"]}]})",
         "s.json: Skins[1].Name: duplicate skin name \"A\""},
        {R"({"Skins": [{"Name": "A", "ShopPage": 1}]})",
         "s.json: Skins[0].Materials: a skin without DefaultBallMaterials needs at least one colour"},
        {R"({"Skins": [{"Name": "A", "ShopPage": 1, "Materials": ["#FF0000", "red"]}]})",
         "s.json: Skins[0].Materials[1]: expected a colour \"#RRGGBB\""},
        {R"({"Skins": [{"Name": "A", "ShopPage": 1, "Materials": ["#FF0000"], "Scale": [1, 0, 1]}]})",
         "s.json: Skins[0].Scale[1]: expected a number above 0"},
        {R"({"Skins": [{"Name": "A", "ShopPage": 1, "Materials": ["#FF0000"], "Shape": "cone"}]})",
         "s.json: Skins[0].Shape: expected \"sphere\" or \"box\""},
    };
    engine::World world;
    SkinManager* skins = Catalogue(world);
    size_t before = skins->Balls.size();
    for (const Case& c : cases) {
        // The string is new for each case, so a message left by an earlier case cannot satisfy
        // this one.
        std::string error;
        EXPECT_FALSE(skins->LoadFromText(c.json, "s.json", &error)) << c.json;
        EXPECT_EQ(error, c.message);
        // The shipped list has at least 12 skins and the cases hold two at most, so a partial
        // replacement would change the count.
        EXPECT_EQ(skins->Balls.size(), before) << "nothing is replaced on failure";
    }
}

} // namespace
