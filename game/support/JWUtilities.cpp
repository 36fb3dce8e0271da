// Layout and utility operations.
#include "game/support/JWUtilities.h"

#include <cstdio>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/render_texture.h"
#include "game/bridge/TRBridge.h"

using namespace engine;

namespace {

// The fit scale, and the layer's scaled size.
float pin(Node* layer, Size size, Size* scaled) {
    // For a 320 x 480 layer in a 640 x 1136 window the scale is 2 and the scaled size 640 x 960.
    const float s = JWUtilities::calculateFitScaleTimes(size);
    // With the anchor at the bottom left, the positions the callers set are those of that corner.
    layer->setAnchorPoint({0, 0});
    layer->setScale(s);
    *scaled = size * s;
    return s;
}

}  // namespace

Size JWUtilities::windowSize() { return Director::instance().winSize(); }

// A fixed 3, so the three checks below, which look for 4 or 5, all come out false.
int JWUtilities::platformKind() { return 3; }
bool JWUtilities::isIpad() { return platformKind() == 5; }
bool JWUtilities::isShowHighRetinaImages() { return platformKind() == 4 && windowSize().width > 320; }
bool JWUtilities::shouldShowHighRetinaImages() {
    if (platformKind() == 5) return true;
    return platformKind() == 4 && isShowHighRetinaImages();
}

// The smaller ratio keeps the whole of `size` inside the window: 320 x 480 in 640 x 1136 gives 2
// and about 2.37, so 2. Neither side of `size` may be zero.
float JWUtilities::calculateFitScaleTimes(Size size) {
    const Size w = windowSize();
    const float rx = w.width / size.width, ry = w.height / size.height;
    return rx == ry ? ry : std::min(rx, ry);
}

// The larger ratio leaves no part of the window uncovered: the same sizes give about 2.37, and the
// picture, some 757 wide, overhangs the 640 at the sides.
float JWUtilities::calculateFillScaleTimes(Size size) {
    const Size w = windowSize();
    const float rx = w.width / size.width, ry = w.height / size.height;
    return rx == ry ? ry : std::max(rx, ry);
}

void JWUtilities::scaleLayerToLeftbottom(Node* layer, Size size) {
    Size s;
    pin(layer, size, &s);
    layer->setPosition(0, 0);
}

void JWUtilities::scaleLayerToRightbottom(Node* layer, Size size) {
    Size s;
    pin(layer, size, &s);
    // The width left over goes to the left: a 320 x 480 layer in a 960 x 640 window is about 427
    // wide and starts near 533.
    layer->setPosition(windowSize().width - s.width, 0);
}

void JWUtilities::scaleLayerToLeftTop(Node* layer, Size size) {
    Size s;
    pin(layer, size, &s);
    layer->setPosition(0, windowSize().height - s.height);
}

void JWUtilities::scaleLayerToRightTop(Node* layer, Size size) {
    Size s;
    pin(layer, size, &s);
    layer->setPosition(windowSize().width - s.width, windowSize().height - s.height);
}

void JWUtilities::scaleLayerToMiddleTop(Node* layer, Size size) {
    Size s;
    pin(layer, size, &s);
    layer->setPosition(windowSize().width / 2 - s.width / 2, windowSize().height - s.height);
}

void JWUtilities::scaleLayerToMiddleBottom(Node* layer, Size size) {
    Size s;
    pin(layer, size, &s);
    layer->setPosition(windowSize().width / 2 - s.width / 2, 0);
}

void JWUtilities::changZOrderForNode(Node* node, int z) {
    if (!node || !node->parent()) return;
    // Removal drops the parent's reference, perhaps the last one; this keeps the node alive until
    // it is added again.
    const RefPtr<Node> keep(node);
    Node* parent = node->parent();
    node->removeFromParent(true);
    parent->addChild(keep, z);
}

std::string JWUtilities::convertIntToString(int n) {
    // Room for the longest 32-bit value, -2147483648, which takes 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

Vec2 JWUtilities::getLocationByTouchesInNode(const std::vector<Touch*>& touches, const Node* node) {
    if (touches.empty() || !node) return {};
    // Only the first touch counts; with no touch or no node the result is a default vector.
    return node->convertToNodeSpace(touches.front()->location());
}

bool JWUtilities::saveScreenToFile(const std::string& name, const std::vector<Node*>& nodes) {
    const Size w = windowSize();
    // Fractions of the window size are cut off, so 375.5 becomes 375.
    auto picture = RenderTexture::create(float(int(w.width)), float(int(w.height)));
    Renderer* renderer = Renderer::current();
    if (!picture || !renderer) {
        logError("screenshot \"%s\": no picture could be made", name.c_str());
        return false;
    }
    picture->setPosition(w.width / 2, w.height / 2);
    picture->beginWithClear({0, 0, 0, 1});
    for (Node* n : nodes) {
        // Drawing must stay between beginWithClear and end. Nodes are drawn in list order, later
        // ones over earlier ones, and the identity transform leaves out whatever their parents
        // would add.
        if (n) n->visit(*renderer, Affine::identity());
    }
    picture->end();
    const std::string path = (FileUtils::instance().writableFolder() / name).string();
    return picture->saveToPNG(path, false);
}

void JWUtilities::save(Node*) {
    // Picture number 7 gives "7.png" in the writable folder. Nothing is drawn here, so the file
    // has to be there already.
    const std::string path = (FileUtils::instance().writableFolder() / (convertIntToString(TRSharers::pictureNumber()) + ".png")).string();
    TRSharers::saveToAlbumWithFile(path);
}

void JWUtilities::mail(Node*) {
    TextureCache::instance().removeUnused();
    // Sends "screen.png" as it lies in the writable folder; it must have been saved before this
    // call.
    TRSharers::shareByEmailWithFile((FileUtils::instance().writableFolder() / "screen.png").string());
}
