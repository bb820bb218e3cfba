#pragma once

// The demo school placed by the built-in solver (tests/data/demo_school_placed.mvx, remade by
// tools/make_demo_fixture.cpp), shared by the export tests.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "objects/school.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"

namespace morvalen::testing {

inline std::shared_ptr<School> loadPlacedDemoSchool(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto document = parseDocumentText(text.str());
    return ApplicationFactory::createSchoolFromJson(document.at("school"));
}

}  // namespace morvalen::testing
