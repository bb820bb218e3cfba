/*
 * Gives the abstract lecture base its out-of-line constructor and destructor.
 */
#include "objects/lecture.h"

namespace morvalen {

Lecture::Lecture(std::string name) : MVObject(std::move(name)) {}

Lecture::~Lecture() = default;

}  // namespace morvalen
