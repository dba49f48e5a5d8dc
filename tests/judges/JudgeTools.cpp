#include "tests/judges/JudgeTools.h"

#include <cstdlib>

namespace quillon::testing {

bool HaveTool(const std::string& name) {
    return RunCommand("command -v '" + name + "' >/dev/null 2>&1");
}

bool JudgesRequired() {
#ifdef QUILLON_REQUIRE_JUDGES
    return true;
#else
    return false;
#endif
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace quillon::testing
