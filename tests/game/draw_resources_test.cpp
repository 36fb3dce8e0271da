// The drawing board's tables: the stamp names, the colour pairs, the pen colour lists and the
// colour pen's never-twice-the-same colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "game/draw/ResourcesLoader.h"

using namespace engine;
using namespace LiradoDraw;

TEST(DrawResourcesTest, TheStampsAreNumberedOneToTwentyFour) {
    const auto& stamps = ZTSingleton<ResourcesLoader>::instance().getStampFiles();
    // A fatal check, because front(), back() and index 9 below are undefined on a list that is too
    // short.
    ASSERT_EQ(stamps.size(), 24u);
    EXPECT_EQ(stamps.front().fileName, "stamp_1.png");
    // Index 9 holds number 10: names count from one, without zero padding.
    EXPECT_EQ(stamps[9].fileName, "stamp_10.png");
    EXPECT_EQ(stamps.back().fileName, "stamp_24.png");
}

TEST(DrawResourcesTest, ThePenListsFollowTheColourTables) {
    const ResourcesLoader& r = ZTSingleton<ResourcesLoader>::instance();
    ASSERT_EQ(r.getUsedColors().size(), 24u);
    // Both sizes are asserted before index 21 and the loop to 23 read these tables.
    ASSERT_EQ(r.getDoubleColors().size(), 24u);
    EXPECT_EQ(r.getRandomColors().size(), 21u);
    EXPECT_EQ(r.getDoubleColors()[21], (ColorPair{{0, 0, 0}, {255, 222, 0}}));
    EXPECT_EQ(r.getUsedColors()[3], (Color3B{196, 0, 0}));
    // Position is the link between the lists: entry i of each pen list must carry the colour, or
    // both colours of the pair, at i in its table.
    for (size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.getNormalPenFiles()[i].color, r.getUsedColors()[i]);
        EXPECT_EQ(r.getLightPenFiles()[i].color, r.getUsedColors()[i]);
        EXPECT_EQ(r.getChalkPenFiles()[i].color, r.getUsedColors()[i]);
        EXPECT_EQ(r.getDoubleColorPenFiles()[i].firstColor, r.getDoubleColors()[i].first);
        EXPECT_EQ(r.getDoubleColorPenFiles()[i].secondColor, r.getDoubleColors()[i].second);
    }
}

TEST(DrawResourcesTest, TheColourPenNeverGivesTheSameColourTwiceInARow) {
    ResourcesLoader& r = ZTSingleton<ResourcesLoader>::instance();
    const auto& palette = r.getRandomColors();
    // A colour outside the palette gives palette.size(), here 21, which the ASSERT_LT in the loop
    // rejects.
    auto indexOf = [&](Color3B c) { return std::find(palette.begin(), palette.end(), c) - palette.begin(); };
    srand48(5);
    std::set<long> seen;
    // This first draw only seeds the comparison; it is not counted in seen.
    long previous = indexOf(r.randomColor());
    for (int i = 0; i < 5000; ++i) {
        const long now = indexOf(r.randomColor());
        ASSERT_LT(now, long(palette.size()));
        ASSERT_NE(now, previous) << "call " << i;
        seen.insert(now);
        previous = now;
    }
    // find stops at the first match, so a colour listed twice would leave its later index unseen
    // and fail here too.
    EXPECT_EQ(seen.size(), palette.size()) << "every colour comes up";
}
