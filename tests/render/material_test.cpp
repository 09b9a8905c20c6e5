// Shared materials versus per-renderer instances, and the colour property map.
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"

using namespace engine;

TEST(Material, SharedRecoloursEveryUserInstanceOnlyItsOwner) {
    World world;
    auto shared = MakeMaterial(ShaderKind::Toon, Color(1, 0, 0), "maze");
    auto mesh = Mesh::Box();
    auto* a = world.CreateNode("a")->AddComponent<MeshRenderer>(mesh, shared);
    auto* b = world.CreateNode("b")->AddComponent<MeshRenderer>(mesh, shared);
    auto* c = world.CreateNode("c")->AddComponent<MeshRenderer>(mesh, shared);

    // Changing the shared material reaches every renderer.
    shared->SetColor("_Color", Color(0, 1, 0));
    EXPECT_EQ(a->SharedMaterial()->MainColor(), Color(0, 1, 0));
    EXPECT_EQ(b->SharedMaterial()->MainColor(), Color(0, 1, 0));

    // An instance is made once, copies the properties, and cuts the renderer loose.
    auto inst = c->Material();
    EXPECT_NE(inst, shared);
    EXPECT_EQ(c->Material(), inst);
    EXPECT_EQ(c->SharedMaterial(), inst);
    EXPECT_EQ(inst->Kind(), ShaderKind::Toon);
    EXPECT_EQ(inst->GetColor("_SColor"), shared->GetColor("_SColor"));
    inst->SetColor("_Color", Color(0, 0, 1));
    EXPECT_EQ(shared->MainColor(), Color(0, 1, 0));
    EXPECT_EQ(a->SharedMaterial()->MainColor(), Color(0, 1, 0));
    shared->SetColor("_Color", Color(1, 1, 0));
    EXPECT_EQ(c->SharedMaterial()->MainColor(), Color(0, 0, 1));

    // Assigning a shared material again drops the instance; the next Material() copies anew.
    c->SetSharedMaterial(shared);
    EXPECT_EQ(c->SharedMaterial(), shared);
    auto inst2 = c->Material();
    EXPECT_NE(inst2, inst);
    EXPECT_EQ(inst2->MainColor(), Color(1, 1, 0));
}

TEST(Material, PropertiesAndVersions) {
    Material m(ShaderKind::Lit);
    EXPECT_FALSE(m.HasColor("_HColor"));
    EXPECT_EQ(m.GetColor("_HColor"), Color(1, 1, 1));  // unset reads white
    EXPECT_EQ(m.GetFloat("_Glossiness", 0.5f), 0.5f);
    uint64_t v0 = m.Version();
    m.SetColor("_HColor", Color(0.2f, 0.3f, 0.4f, 0.5f));
    EXPECT_TRUE(m.HasColor("_HColor"));
    EXPECT_EQ(m.GetColor("_HColor"), Color(0.2f, 0.3f, 0.4f, 0.5f));
    uint64_t v1 = m.Version();
    EXPECT_NE(v1, v0);
    m.SetFloat("_Glossiness", 0.8f);
    EXPECT_EQ(m.GetFloat("_Glossiness"), 0.8f);
    EXPECT_NE(m.Version(), v1);
}

TEST(Material, SubmeshSlotsReuseTheLastMaterial) {
    World world;
    auto front = MakeMaterial(ShaderKind::Toon, Color(1, 0, 0));
    auto side = MakeMaterial(ShaderKind::Toon, Color(0, 0, 1));
    auto* r = world.CreateNode("piece")->AddComponent<MeshRenderer>(Mesh::Extrude({{0, 0}, {1, 0}, {0, 1}}, 1), front);
    EXPECT_EQ(r->SharedMaterial(2), front);
    r->SetSharedMaterial(1, side);
    EXPECT_EQ(r->SharedMaterial(0), front);
    EXPECT_EQ(r->SharedMaterial(1), side);
    EXPECT_EQ(r->SharedMaterial(2), side);
    // An instance of slot 2 copies the material it showed.
    EXPECT_EQ(r->Material(2)->MainColor(), Color(0, 0, 1));
    EXPECT_EQ(r->SharedMaterial(1), side);
}
