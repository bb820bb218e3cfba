#pragma once

#include <string>

#include "exceptions/errors.h"

namespace morvalen {

// Thrown when a lecture distribution breaks its rules; what() is the message alone.
class ValidationException : public MvError {
public:
    using MvError::MvError;

    // "ValidationException: " followed by the message.
    std::string toString() const { return "ValidationException: " + message(); }
};

}  // namespace morvalen
