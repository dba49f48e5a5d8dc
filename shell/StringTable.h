// The shell's string table: for a command, the prompt shown in the status
// bar while its menu item is highlighted, then after a line break its tool
// tip; and the few other strings the shell shows.
#pragma once

#include <string>
#include <string_view>

namespace quillon::shell {

// The whole string of `id`, or an empty view when there is none.
std::string_view StringFor(int id);

// The text before the line break (the status-bar prompt).
std::string PromptFor(int id);
// The text after the line break (the tool tip), at most 79 characters.
std::string ToolTipFor(int id);

}  // namespace quillon::shell
