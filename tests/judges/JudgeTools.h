// Running the independent reference tools (Ghostscript, libtiff's tools,
// netpbm) from tests, in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/encoder/FaxEncoder.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace quillon::testing {

bool HaveTool(const std::string& name);

// Skips the test when a tool is missing, or fails it when the build asks
// for every judge to run (QUILLON_REQUIRE_JUDGES, as CI does).
#define QUILLON_REQUIRE_TOOL(name)                                                    \
    do {                                                                              \
        if (!::quillon::testing::HaveTool(name)) {                                    \
            if (::quillon::testing::JudgesRequired()) FAIL() << "missing tool " << name; \
            GTEST_SKIP() << "missing tool " << name;                                  \
        }                                                                             \
    } while (0)

bool JudgesRequired();

// Runs a shell command line built by the test from its own paths; true
// when it exits with 0.
bool RunCommand(const std::string& command);

}  // namespace quillon::testing
