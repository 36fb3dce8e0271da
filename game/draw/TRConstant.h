// The drawing board's layout factor: every layout number of the board is multiplied by it.
#pragma once

namespace LiradoDraw {

struct TRConstant {
    static inline float s_scale = 1.0f;
};

}  // namespace LiradoDraw
