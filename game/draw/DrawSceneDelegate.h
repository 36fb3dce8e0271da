// What the drawing board asks of the screen that opens it: a picture to draw on, the drawing of
// an earlier visit, and where to hand both back when the child leaves.
#pragma once

#include "engine/scene/node.h"

namespace LiradoDraw {

class DrawSceneDelegate {
public:
    virtual ~DrawSceneDelegate() = default;
    // The node to show under the drawing, given up by the delegate: the board takes it out of
    // its parent and adds it to `layer`, the board's layer. May be null.
    virtual engine::Node* backgroundNode(engine::Node* layer) = 0;
    // The drawing made in an earlier visit, copied into the new canvas; null on the first visit.
    virtual engine::Node* coverDoodleNode(engine::Node* layer) = 0;
    // Once, when the child leaves the board: the node backgroundNode gave (or null), and the
    // snapshot of the drawing, a render texture the size of the screen (or null).
    virtual void didDoodleFinish(engine::Node* background, engine::Node* doodle) = 0;
};

}  // namespace LiradoDraw
