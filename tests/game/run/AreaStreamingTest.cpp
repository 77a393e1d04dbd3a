// Area streaming and the bend: pieces chained by their measured length, the start
// marker, a pickup chance on every third streamed piece, and a new bend per piece
// that glides from wherever the previous one had reached.
#include <gtest/gtest.h>

#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/world/PlatformMoving.h"
#include "tests/game/run/RunFixture.h"

namespace runtest {
namespace {

// Checks how track pieces are laid one behind the other and what each newly streamed piece sets
// off. The start of a run lays five pieces; after that, a notification or streamOnePiece adds one
// at the far end, placed by the last piece's position and length. The counter touchDestroy goes up
// with each streamed piece and returns to 0 at the third, which is the chance for a pickup. Each
// streamed piece also starts a new 15-second glide of the curve values shared by the track and
// prop materials.
class Streaming : public RunFixture {
protected:
    std::vector<float> zs() const {
        std::vector<float> out;
        for (auto* p : pieces()) out.push_back(p->transform().position().z);
        return out;
    }
};

TEST_F(Streaming, StartPiecesChainFromTheOriginByTheirLength) {
    for (int area = 0; area < 3; ++area) {
        SCOPED_TRACE(area);
        storeLoadout(0, area);
        // Clears the lines of the previous area, so the counts of 5 below belong to this run
        // alone.
        log.clear();
        startRun();
        const float L = kPieceLength[area];
        // For a length of 40 this gives 0, 40, 80, 120 and 160.
        const std::vector<float> expected = {0, L, 2 * L, 3 * L, 4 * L};
        EXPECT_EQ(zs(), expected);
        EXPECT_EQ(gm->lastBondSize, L);
        EXPECT_EQ(gm->lastPosition.get(), pieces().back());
        const char* lengthText[] = {"40", "30", "25"};
        EXPECT_EQ(log.count(std::string("LAST BOUND SIZE = ") + lengthText[area]), 5u);
        EXPECT_EQ(log.count("AREA NAME = " + gm->areaName), 5u);
        // The start pieces neither count towards a pickup nor bend the world.
        EXPECT_EQ(gm->touchDestroy, 0);
        // Gives a bend that was wrongly started time to show before the curve is read.
        seconds(1);
        EXPECT_EQ(trackMaterial->getFloat("_Curve_Z"), 0.0f);
        EXPECT_EQ(trackMaterial->getFloat("_Curve_X"), 0.0f);
    }
}

TEST_F(Streaming, AStreamedPieceFollowsTheLastOneWhereverTheTrackHasMoved) {
    storeLoadout(0, 0);
    startRun();
    beginRunning();
    seconds(1.5);
    const float lastZ = gm->lastPosition->transform().position().z;
    // The last start piece was laid at 160. If the track had not moved, a piece placed at a fixed
    // 200 would pass as well.
    ASSERT_LT(lastZ, 160.0f);  // the track has moved towards the character

    sb::GameObject* piece = streamOnePiece();
    ASSERT_NE(piece, nullptr);
    const auto z = zs();
    ASSERT_EQ(z.size(), 6u);
    // Compares neighbours rather than absolute positions: with the last piece at 150, the new one
    // belongs at 190.
    EXPECT_NEAR(z[5] - z[4], 40.0f, 1e-3);
    EXPECT_EQ(gm->touchDestroy, 1);
}

TEST_F(Streaming, TwoNotificationsAtOnceLayTwoPiecesEachAfterTheOther) {
    storeLoadout(0, 1);
    startRun();
    // Both are posted before a frame runs. If the second were dropped, or both used the same last
    // piece, there would be six pieces or two at 150.
    for (int i = 0; i < 2; ++i)
        game::ReNotificationExtensions::PostNotification(nullptr, game::ReMessageCenter::MG_DESTROYANDSPAWN);
    ASSERT_TRUE(runUntil([&] { return pieces().size() == 7u; }));
    // Exact comparison works because beginRunning was not called, so the track stands still.
    const std::vector<float> expected = {0, 30, 60, 90, 120, 150, 180};
    EXPECT_EQ(zs(), expected);
    EXPECT_EQ(gm->touchDestroy, 2);
}

TEST_F(Streaming, TheStartMarkerDependsOnTheEraAndTheCharacter) {
    struct Case {
        int area, character, marker;
    };
    // Marker 1 belongs to area 2 with character 0 or 1. The other pairs listed get marker 0.
    const Case cases[] = {{2, 0, 1}, {2, 1, 1}, {2, 2, 0}, {2, 5, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "area " << c.area << " character " << c.character);
        storeLoadout(c.character, c.area);
        startRun();
        const auto all = pieces();
        ASSERT_EQ(all.size(), 5u);
        // Of the ten markers on the five pieces, exactly one may be active, and it must be on the
        // first piece.
        for (size_t p = 0; p < all.size(); ++p) {
            const auto& markers = all[p]->getComponent<game::PlatformMoving>()->startingPoint;
            ASSERT_EQ(markers.size(), 2u);
            for (int m = 0; m < 2; ++m)
                EXPECT_EQ(markers[m]->activeSelf(), p == 0 && m == c.marker) << "piece " << p << " marker " << m;
        }
    }
}

TEST_F(Streaming, EveryThirdStreamedPieceGetsAPickupOnlyWhileNoGadgetActs) {
    struct Case {
        const char* name;
        std::vector<int> loadout;
        std::vector<bool> gadgetActsAt;   // per streamed piece, whether a gadget acts when it is laid
        std::vector<bool> pickupExpected;
    };
    // A chance that falls while a gadget acts is lost, not postponed: in the second case the third
    // piece stays empty and the next pickup comes at the sixth. A gadget acting at the second or
    // fourth piece changes nothing.
    const Case cases[] = {
        {"no gadget acting", {5}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"a gadget acts at the third", {5}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 1}},
        {"a gadget acts between chances", {5}, {0, 1, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 1}},
        {"empty loadout", {}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeLoadout(0, 0, c.loadout);
        startRun();
        log.clear();
        for (size_t i = 0; i < c.gadgetActsAt.size(); ++i) {
            // Set before the piece is streamed, because the state at the moment of laying decides.
            tools->onUseTools = c.gadgetActsAt[i];
            sb::GameObject* piece = streamOnePiece();
            ASSERT_NE(piece, nullptr);
            const auto& placed = piece->getComponent<PickupProbe>()->gadgets;
            // With a single gadget in the loadout the random choice has one outcome, so the exact
            // list can be compared.
            EXPECT_EQ(placed, c.pickupExpected[i] ? std::vector<int>{5} : std::vector<int>{}) << "piece " << i + 1;
            // The counter runs 1, 2, 0 whether or not a pickup was placed.
            EXPECT_EQ(gm->touchDestroy, static_cast<int>((i + 1) % 3));
        }
        size_t chances = 0;
        for (bool b : c.pickupExpected) chances += b;
        // The line is logged just for pickups really placed, so a lost chance must leave no trace.
        EXPECT_EQ(log.count("LOAD TOOLS ID = 5"), chances);
    }
}

TEST_F(Streaming, APickupIsOneOfTheLoadoutsGadgets) {
    storeLoadout(0, 0, {3, 5});
    startRun();
    std::vector<int> seen;
    for (int i = 0; i < 30; ++i) {
        sb::GameObject* piece = streamOnePiece();
        ASSERT_NE(piece, nullptr);
        for (int g : piece->getComponent<PickupProbe>()->gadgets) seen.push_back(g);
    }
    // 30 pieces with a chance at every third make 10 pickups. With an even choice, all ten being
    // the same gadget would happen in about 2 of 1024 runs.
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 3), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 5), seen.end());
    for (int g : seen) EXPECT_TRUE(g == 3 || g == 5) << g;
}

TEST_F(Streaming, EachPieceBendsTheWorldAnewFromWhereThePreviousBendHadReached) {
    storeLoadout(0, 0);
    startRun();
    beginRunning();
    ASSERT_NE(streamOnePiece(), nullptr);

    // Halfway through the first bend; both materials bend alike.
    seconds(7.5);
    // 7.5 s is half of the 15 s glide.
    const float midZ = trackMaterial->getFloat("_Curve_Z"), midX = trackMaterial->getFloat("_Curve_X");
    // A flat bend would satisfy the halfway comparison below without proving anything.
    EXPECT_NE(midZ, 0.0f);
    EXPECT_EQ(propMaterial->getFloat("_Curve_Z"), midZ);
    seconds(7.5);
    const float firstZ = trackMaterial->getFloat("_Curve_Z"), firstX = trackMaterial->getFloat("_Curve_X");
    EXPECT_NEAR(midZ, firstZ / 2, 2e-5);  // a linear glide from 0
    EXPECT_NEAR(midX, firstX / 2, 2e-5);
    // The target is random, so only its limits can be checked, with a little room for rounding.
    EXPECT_LE(std::abs(firstZ), 0.0012f);
    EXPECT_LE(std::abs(firstX), 0.0007f);

    // A new bend in the middle of the next one: it cancels that one (and every other
    // tween, the health bar's too) and glides on from where it was.
    ASSERT_NE(streamOnePiece(), nullptr);
    seconds(5);
    const float z5 = trackMaterial->getFloat("_Curve_Z");
    EXPECT_NE(z5, firstZ);
    ui->UpdateHealthPoint(nullptr, game::CharacterHP{100, 100});  // a 2 s fill
    // Stops well inside the 2 s fill. The bar has to be partly filled, or its standing still later
    // would mean nothing.
    frames(10);
    const float bar = ui->_healtpoint->getValue();
    ASSERT_GT(bar, 0.0f);
    ASSERT_LT(bar, 1.0f);

    const float before = trackMaterial->getFloat("_Curve_Z");
    ASSERT_GT(std::abs(before), 5e-5f) << "with this seed the bend is nearly flat here: a restart from 0 would pass";
    ASSERT_NE(streamOnePiece(), nullptr);
    frames(2);  // the new glide has begun
    // A glide restarted from 0 would read almost 0 here, while two frames of a proper one hardly
    // move the value.
    EXPECT_NEAR(trackMaterial->getFloat("_Curve_Z"), before, 2e-5);  // no jump
    // Longer than the rest of the fill, so a bar tween that had survived would have reached its
    // end by now.
    seconds(3);
    EXPECT_EQ(ui->_healtpoint->getValue(), bar);  // stopped where it was
    // Together with the 3 s above this passes the 15 s of the glide.
    seconds(12.1);
    const float thirdZ = trackMaterial->getFloat("_Curve_Z");
    EXPECT_NE(thirdZ, z5);
    seconds(2);
    // Two more seconds without change show that the value has settled and is not merely moving
    // slowly.
    EXPECT_EQ(trackMaterial->getFloat("_Curve_Z"), thirdZ);  // the glide has ended
    EXPECT_EQ(propMaterial->getFloat("_Curve_Z"), thirdZ);
}

}  // namespace
}  // namespace runtest
