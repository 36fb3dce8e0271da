// A menu that lets touches through to other handlers (the scroll view below it still drags),
// and forgets a touch in progress quietly when it leaves the stage.
#pragma once

#include <vector>

#include "engine/ui/menu.h"

class JWMenu : public engine::Menu {
public:
    static engine::RefPtr<JWMenu> createWithArray(const std::vector<engine::RefPtr<engine::MenuItem>>& items);
    void registerWithTouchDispatcher() override;
    void onExit() override;
};
