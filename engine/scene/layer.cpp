// Scene and layer defaults: they fill the stage and ignore their anchor for positioning.
#include "engine/scene/layer.h"

namespace engine {
namespace {
Size gStageSize{320, 480};
}  // namespace

Size stageSize() { return gStageSize; }
void setStageSize(Size size) { gStageSize = size; }

Layer::Layer() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

RefPtr<Layer> Layer::create() {
    RefPtr<Layer> l(new Layer());
    return l->init() ? l : nullptr;
}

bool Layer::init() {
    setContentSize(stageSize());
    return true;
}

Scene::Scene() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

RefPtr<Scene> Scene::create() {
    RefPtr<Scene> s(new Scene());
    return s->init() ? s : nullptr;
}

bool Scene::init() {
    setContentSize(stageSize());
    return true;
}

}  // namespace engine
