// Layout helpers every screen uses (the art kind in use, fit and fill factors, pinning a layer
// to a corner or an edge of the window) and small utilities (touch location, z-order change,
// screenshots, the album and mail).
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/input/touch.h"
#include "engine/scene/node.h"

class JWUtilities {
public:
    // The kind of device: 3 here (a phone-class device); 4 a high-resolution phone, 5 a tablet.
    static int platformKind();
    static bool isIpad();
    static bool isShowHighRetinaImages();
    static bool shouldShowHighRetinaImages();

    static float calculateFitScaleTimes(engine::Size size);
    static float calculateFillScaleTimes(engine::Size size);

    // Each sets the layer's anchor to (0, 0), scales it by the fit factor of `size` and pins it.
    static void scaleLayerToLeftbottom(engine::Node* layer, engine::Size size);
    static void scaleLayerToRightbottom(engine::Node* layer, engine::Size size);
    static void scaleLayerToLeftTop(engine::Node* layer, engine::Size size);
    static void scaleLayerToRightTop(engine::Node* layer, engine::Size size);
    static void scaleLayerToMiddleTop(engine::Node* layer, engine::Size size);
    static void scaleLayerToMiddleBottom(engine::Node* layer, engine::Size size);

    // Re-adds the node to its parent at z-order `z` (its running actions stop).
    static void changZOrderForNode(engine::Node* node, int z);
    static std::string convertIntToString(int n);
    // Any one of the touches, in `node`'s space.
    static engine::Vec2 getLocationByTouchesInNode(const std::vector<engine::Touch*>& touches, const engine::Node* node);
    // Draws the nodes, in order, into a window-sized picture and writes it as a PNG without alpha
    // to the writable folder under `name`. False (with a log line) when it could not be written.
    static bool saveScreenToFile(const std::string& name, const std::vector<engine::Node*>& nodes);
    // Sends the next album picture ("<counter>.png" in the writable folder) to the album.
    static void save(engine::Node* sender);
    // Mails "screen.png" from the writable folder.
    static void mail(engine::Node* sender);
    static bool isGlVersionCorrect() { return true; }

    // The window size in design units.
    static engine::Size windowSize();
};
