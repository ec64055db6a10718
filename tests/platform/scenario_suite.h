// Runs every scenario file of a folder against a set of forms, each file
// reported under its own name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scenario.h"

namespace qdx::test {

inline void expectScenarios(const std::filesystem::path& dir, const ScenarioForms& forms) {
    const auto files = scenarioFiles(dir);
    ASSERT_FALSE(files.empty()) << dir;
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        ScenarioResult r = runScenario(Scenario::load(p.string()), forms);
        EXPECT_TRUE(r.ok()) << r.report();
    }
}

}  // namespace qdx::test
