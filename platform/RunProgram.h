// Starting an outside program without a shell: the program is looked up
// on PATH and gets the arguments exactly as given, one by one.
#pragma once

#include <string>
#include <vector>

namespace quillon::platform {

// Runs arguments[0] with the arguments and waits for it to end. false
// when it could not be started or waited for; its exit status is not
// looked at.
bool RunProgram(const std::vector<std::string>& arguments);

}  // namespace quillon::platform
