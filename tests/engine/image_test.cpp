// Pictures in memory: pasting one into another, clipped at the edges.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/image.h"

using namespace engine;

namespace {

constexpr Color4B kBack{10, 20, 30, 255}, kInk{200, 100, 50, 128};

// What a 6 x 4 picture filled with kBack holds after a 3 x 2 picture of kInk is pasted at (x, y):
// one letter a pixel, 'i' for ink, '.' for the back, rows top to bottom.
std::string afterPaste(int x, int y) {
    Image picture = Image::blank(6, 4, kBack);
    picture.paste(Image::blank(3, 2, kInk), x, y);
    std::string rows;
    for (int row = 0; row < picture.height; ++row) {
        for (int col = 0; col < picture.width; ++col) {
            const Color4B c = picture.pixel(col, row);
            rows += c.r == kInk.r && c.a == kInk.a ? 'i' : '.';
        }
        rows += '/';
    }
    return rows;
}

}  // namespace

TEST(ImageTest, APasteLandsWithItsTopLeftAtThePointAndIsClippedAtTheEdges) {
    struct Case {
        const char* name;
        int x, y;
        const char* rows;
    };
    const Case cases[] = {
        {"inside", 1, 1, "....../.iii../.iii../....../"},
        {"the top-left corner", 0, 0, "iii.../iii.../....../....../"},
        {"over the left and top edges", -2, -1, "i...../....../....../....../"},
        {"over the right and bottom edges", 4, 3, "....../....../....../....ii/"},
        {"wholly outside", 6, 0, "....../....../....../....../"},
        {"wholly above", 0, -2, "....../....../....../....../"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(afterPaste(c.x, c.y), c.rows);
    }
}
