// The slider: values kept in range and in the allowed range, ValueChanged on each change only,
// a tap on the track and a drag of the thumb through real finger events, the progress shown
// up to the value, and priority against a swallowing layer.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/texture.h"
#include "engine/ui/control_slider.h"
#include "tests/engine/ui_stage_fixture.h"

using namespace engine;

namespace {

RefPtr<Sprite> blankSprite(Size size) {
    RefPtr<Sprite> s = Sprite::create();
    s->setContentSize(size);
    return s;
}

class SliderTest : public uitest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        below = uitest::CatchAll::make(10);
        scene->addChild(below);
        // A 200 x 40 track centred on (160, 240): x 60..260; the thumb is 20 x 60.
        slider = ControlSlider::create(blankSprite({200, 40}), blankSprite({200, 40}), blankSprite({20, 60}));
        ASSERT_TRUE(slider);
        slider->setPosition(160, 240);
        slider->addHandler(ControlEvent::ValueChanged, [this](Node*, ControlEvent) { values.push_back(slider->value()); });
        scene->addChild(slider);
        frame();
    }
    RefPtr<uitest::CatchAll> below;
    RefPtr<ControlSlider> slider;
    std::vector<float> values;
};

TEST_F(SliderTest, ValuesStayInRangeAndChangesAreAnnouncedOnce) {
    struct Case {
        float set, expected;
    };
    const Case cases[] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {2, 1}, {-1, 0}, {0.25f, 0.25f}};
    std::vector<float> expected;
    for (const Case& c : cases) {
        const float before = slider->value();
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
        if (c.expected != before) expected.push_back(c.expected);
    }
    EXPECT_EQ(values, expected);

    slider->setMinimumAllowedValue(0.3f);  // moves the value up with it
    EXPECT_FLOAT_EQ(slider->value(), 0.3f);
    slider->setMaximumAllowedValue(0.6f);
    slider->setValue(0.9f);
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    slider->setMaximumAllowedValue(std::nullopt);
    slider->setValue(0.9f);
    EXPECT_FLOAT_EQ(slider->value(), 0.9f);

    slider->setMinimumValue(2);  // the maximum follows
    EXPECT_FLOAT_EQ(slider->maximumValue(), 2);
    EXPECT_FLOAT_EQ(slider->value(), 2);
}

TEST_F(SliderTest, TappingTheTrackAndDraggingTheThumbSetTheValue) {
    tap({110, 240});
    EXPECT_EQ(values, (std::vector<float>{0.25f}));
    EXPECT_FLOAT_EQ(slider->thumbSprite()->position().x, 50);
    EXPECT_FLOAT_EQ(slider->progressSprite()->scaleX(), 0.25f);  // shown up to the value

    values.clear();
    // The thumb stands out above the track: it is grabbed there too.
    stroke({{110, 265}, {160, 300}, {210, 100}, {300, 100}});
    EXPECT_EQ(values, (std::vector<float>{0.5f, 0.75f, 1.0f}));
    EXPECT_FALSE(slider->isHighlighted());
    EXPECT_EQ(below->began, 0);

    values.clear();
    tap({160, 300});  // above track and thumb
    slider->setEnabled(false);
    tap({160, 240});
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(below->began, 2);
}

// A track thinner than a fingertip (20 points, with a small thumb) is touched within 44 points
// of height about it, and not beyond.
TEST_F(SliderTest, AThinTrackTakesTouchesAFingertipHigh) {
    slider->removeFromParent();
    auto thin = ControlSlider::create(blankSprite({200, 20}), blankSprite({200, 20}), blankSprite({10, 10}));
    ASSERT_TRUE(thin);
    thin->setPosition(160, 240);
    std::vector<float> got;
    thin->addHandler(ControlEvent::ValueChanged, [&](Node*, ControlEvent) { got.push_back(thin->value()); });
    scene->addChild(thin);
    frame();
    tap({110, 261});  // 21 above the middle, 11 above the track
    tap({210, 219});  // 21 below
    EXPECT_EQ(got, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(below->began, 0);
    tap({160, 264});  // 24 above: beyond the fingertip
    EXPECT_EQ(below->began, 1);
}

TEST_F(SliderTest, APictureProgressIsClippedNotSqueezed) {
    RefPtr<Texture> tex = Texture::createFromImage(Image::blank(400, 80, {255, 255, 255, 255}), 2);
    auto slider2 = ControlSlider::create(blankSprite({200, 40}), Sprite::createWithTexture(tex), blankSprite({20, 20}));
    ASSERT_TRUE(slider2);
    slider2->setValue(0.5f);
    EXPECT_EQ(slider2->progressSprite()->textureRect(), Rect(0, 0, 100, 40));
    EXPECT_FLOAT_EQ(slider2->progressSprite()->scaleX(), 1);
}

TEST_F(SliderTest, AtPriorityMinus128ItIsAskedBeforeAModalLayer) {
    auto modal = uitest::CatchAll::make(-128);
    scene->addChild(modal);
    frame();
    tap({210, 240});
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(modal->began, 1);

    // Registered after the modal layer at the same priority: asked first.
    slider->setTouchPriority(-128);
    tap({210, 240});
    EXPECT_EQ(values, (std::vector<float>{0.75f}));
    EXPECT_EQ(modal->began, 1);
}

}  // namespace
