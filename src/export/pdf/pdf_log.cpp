/*
 * Turns each message into one text of the form "name LEVEL: message" and passes it on. Fine
 * messages go to DeveloperLog, while the other three levels share LogSink, where only the level
 * word tells them apart.
 */
#include "export/pdf/pdf_log.h"

#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen::pdf {
namespace {

std::string line(const std::string& name, const char* level, std::string_view message) {
    std::string text = name;
    text += ' ';
    text += level;
    text += ": ";
    text += message;
    return text;
}

}  // namespace

void PdfLogger::fine(std::string_view message) const {
    DeveloperLog::trace(line(_name, "FINE", message));
}

void PdfLogger::info(std::string_view message) const {
    LogSink::write(line(_name, "INFO", message));
}

void PdfLogger::warning(std::string_view message) const {
    LogSink::write(line(_name, "WARNING", message));
}

void PdfLogger::severe(std::string_view message) const {
    LogSink::write(line(_name, "SEVERE", message));
}

}  // namespace morvalen::pdf
