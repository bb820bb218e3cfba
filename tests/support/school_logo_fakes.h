#pragma once

// What the tests of the school's notes and logo share: an open-file picker that answers queued
// paths, and real pictures written for it to answer.

#include <cairo.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/open_file_picker.h"
#include "interfaces/task.h"
#include "support/picture_bytes.h"

namespace morvalen::testing {

// Answers the queued paths in turn ("" is a cancel; an empty queue cancels) and records each call.
class QueuedLogoPicker : public OpenFilePicker {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> extensions;

    Task<std::optional<std::string>> pickOpenPath(std::string title, std::string,
                                                  std::vector<std::string> offered) override {
        titles.push_back(std::move(title));
        extensions.push_back(std::move(offered));
        std::optional<std::string> answer = std::string();
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};

// Writes a PNG crest of the given size at path (folders made): a rounded shield in the colour on
// a light ground, so two colours give two different files.
inline std::filesystem::path writeCrestPicture(const std::filesystem::path& path, double red = 0.10,
                                               double green = 0.35, double blue = 0.70, int width = 240,
                                               int height = 120) {
    std::filesystem::create_directories(path.parent_path());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* context = cairo_create(surface);
    cairo_set_source_rgb(context, 0.96, 0.96, 0.94);
    cairo_paint(context);
    cairo_set_source_rgb(context, red, green, blue);
    cairo_arc(context, width / 2.0, height / 2.0, height * 0.42, 0, 2 * 3.14159265358979);
    cairo_fill(context);
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_rectangle(context, width / 2.0 - 6, height * 0.22, 12, height * 0.56);
    cairo_rectangle(context, width / 2.0 - height * 0.25, height / 2.0 - 6, height * 0.5, 12);
    cairo_fill(context);
    cairo_destroy(context);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return path;
}

}  // namespace morvalen::testing
