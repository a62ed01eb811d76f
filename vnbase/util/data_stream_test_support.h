// Test support for the data streams: the message of the DataStreamIO a call throws.
#pragma once

#include "vnbase/util/exception.h"
#include "vnbase/util/string.h"

/// Runs the call and returns the message of the DataStreamIO it throws, or "nothing thrown".
template <class F>
String ThrownMessage(F&& call) {
    try {
        call();
    } catch (const Util::Exception::DataStreamIO& e) {
        return e.GetMessage();
    }
    return String("nothing thrown");
}
