#pragma once
#include <functional>

#include "platform/fault.h"

// The error number that f raises, 0 when it raises none.
inline int faultOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeFault& e) {
        return e.error();
    }
    return 0;
}
