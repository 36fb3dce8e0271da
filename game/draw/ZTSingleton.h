// One lazily built instance of a type for the whole program, destroyed at exit.
#pragma once

namespace LiradoDraw {

template <class T>
class ZTSingleton {
public:
    // Built on the first call; the language makes that first call safe and the exit tidy.
    static T& instance() {
        static T theInstance;
        return theInstance;
    }

    ZTSingleton() = delete;
};

}  // namespace LiradoDraw
