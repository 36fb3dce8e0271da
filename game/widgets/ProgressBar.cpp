// The progress bar.
#include "game/widgets/ProgressBar.h"

using namespace engine;

RefPtr<ProgressBar> ProgressBar::spriteWithFileName(std::string_view file) {
    RefPtr<ProgressBar> bar(new ProgressBar());
    return bar->initWithFile(file) && bar->initSprite() ? bar : nullptr;
}

bool ProgressBar::initSprite() {
    progressPercent_ = 0;
    return true;
}

void ProgressBar::setProgressPercent(float percent) {
    progressPercent_ = percent;
    if (!texture()) return;
    const Size whole = texture()->size();
    // Texture rows count from the top, so the lowest fraction starts (1 - p) of the way down.
    setTextureRect(Rect{0, (1 - percent) * whole.height, whole.width, whole.height * percent});
}
