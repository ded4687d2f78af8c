#pragma once

#include <stdexcept>

namespace brintle {

// A provider answered, but not with what was asked: a refused sign-in, a status other than
// 200, or a body that cannot be read. what() is a finished sentence the user may see.
class ProviderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace brintle
