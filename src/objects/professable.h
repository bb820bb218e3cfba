#pragma once

namespace morvalen {

// A school object whose teachers are edited as a list of its own: meetings and the three
// group-lecture classes.
class Professable {
public:
    virtual ~Professable() = default;
};

}  // namespace morvalen
