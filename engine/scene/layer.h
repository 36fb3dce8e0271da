// Scenes and layers: full-stage containers placed by their bottom-left corner.
#pragma once

#include "engine/scene/node.h"

namespace engine {

// The size of the stage in points (the design frame), set by the director.
Size stageSize();
void setStageSize(Size size);

class Layer : public Node {
public:
    static RefPtr<Layer> create();
    bool init() override;

protected:
    Layer();
};

class Scene : public Node {
public:
    static RefPtr<Scene> create();
    bool init() override;

protected:
    Scene();
};

}  // namespace engine
