#pragma once

#include <string>
#include <string_view>

namespace morvalen::pdf {

// A named logger of the PDF export with four levels. FINE lines are developer trace (dropped
// unless a writer is installed); the others go to the diagnostic output. Nothing reaches the user.
class PdfLogger {
public:
    explicit PdfLogger(std::string name) : _name(std::move(name)) {}

    void fine(std::string_view message) const;
    void info(std::string_view message) const;
    void warning(std::string_view message) const;
    void severe(std::string_view message) const;

private:
    std::string _name;
};

}  // namespace morvalen::pdf
