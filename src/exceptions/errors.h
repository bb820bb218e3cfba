#pragma once

#include <stdexcept>
#include <string>

namespace morvalen {

// Base of the model's own exceptions; each carries its fixed English message.
class MvError : public std::runtime_error {
public:
    explicit MvError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// Misuse of an operation: a value outside what the operation accepts.
class ArgumentError : public MvError {
public:
    using MvError::MvError;
};

// An argument outside a numeric range ("Invalid day: 7 (must be 0-4)").
class RangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

// An index outside a list.
class IndexError : public RangeError {
public:
    using RangeError::RangeError;
};

// An operation called while the object is in a state that forbids it.
class StateError : public MvError {
public:
    using MvError::MvError;
};

// Text or data that does not have the expected form.
class FormatError : public MvError {
public:
    using MvError::MvError;
};

// A stored value of the wrong type (a text where a number belongs).
class TypeError : public MvError {
public:
    using MvError::MvError;
};

// Failure of a file-system operation; the message names what failed.
class FileSystemError : public MvError {
public:
    using MvError::MvError;
};

}  // namespace morvalen
