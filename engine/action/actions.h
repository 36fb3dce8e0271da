// Every action, for code that builds animations.
#pragma once

#include "engine/action/action.h"
#include "engine/action/composite_actions.h"
#include "engine/action/ease_actions.h"
#include "engine/action/instant_actions.h"
#include "engine/action/interval_actions.h"
