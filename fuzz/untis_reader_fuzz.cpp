// The Untis GPU importer: the texts of an export folder's files, decoded, parsed and built, as a
// conversion does. The input holds the files one after another, each ended by a NUL byte, in the
// order GPU003 (classes), GPU004 (teachers), GPU005 (rooms), GPU006 (subjects), GPU002 (lessons),
// GPU001 (timetable), GPU010 (students); an empty or missing part is a file the folder lacks.
#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "services/untis_gpu_converter_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvalen;
    const std::string bytes = fuzz::bytesOf(data, size);
    std::array<std::optional<std::string>, 7> parts;
    std::size_t begin = 0;
    for (auto& part : parts) {
        if (begin >= bytes.size()) break;
        std::size_t end = bytes.find('\0', begin);
        if (end == std::string::npos) end = bytes.size();
        if (end > begin) part = UntisGpuConverterService::_decode(std::string_view(bytes).substr(begin, end - begin));
        begin = end + 1;
    }
    UntisGpuFolder folder;
    folder.folder = "fuzz";
    folder.texts.classes = parts[0];
    folder.texts.teachers = parts[1];
    folder.texts.rooms = parts[2];
    folder.texts.subjects = parts[3];
    folder.texts.lessons = parts[4];
    folder.texts.timetable = parts[5];
    folder.texts.students = parts[6];
    fuzz::refusedOrRead([&] {
        nlohmann::ordered_json envelope;
        (void)UntisGpuConverterService::convertFolder(folder, envelope);
    });
    return 0;
}
