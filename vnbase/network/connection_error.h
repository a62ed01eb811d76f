#pragma once

// The exception of the HTTP client: an Exception::Base whose description is the base's, unchanged.

#include "vnbase/util/exception.h"

namespace Network::Exception {

class ConnectionError : public ::Exception::Base {
public:
    using ::Exception::Base::Base;
};

}  // namespace Network::Exception
