// The menus, toolbar buttons and accelerators of the main window, as data:
// the frame builds its Qt menus and bars from these tables.
#pragma once

#include <string_view>
#include <vector>

#include "shell/TextMarks.h"

namespace quillon::shell {

// An item of a menu: a command (id and text, "\t" before its shortcut), a
// separator (id 0, no text), or the recent-files popup (id -1).
struct MenuItem {
    int id;
    std::string_view text;
};
inline constexpr int kSeparator = 0;
inline constexpr int kRecentFilesPopup = -1;

struct Menu {
    std::string_view title;
    std::vector<MenuItem> items;
};

// Menu 128, the menu bar.
const std::vector<Menu>& MainMenus();
// The popup of menu 222, the page view's context menu.
const Menu& PageViewContextMenu();
// The text of the recent-files popup and of its empty entry.
inline constexpr std::string_view kRecentFilesTitle = QT_TRANSLATE_NOOP("Menus", "Recent &Files");
inline constexpr std::string_view kRecentFilesEmpty = QT_TRANSLATE_NOOP("Menus", "(empty)");

// The main toolbar, left to right; 0 is a separator.
const std::vector<int>& MainToolbarButtons();
// The print preview's toolbar; 0 is a separator, kPreviewPageField the
// "Page x of n" field.
inline constexpr int kPreviewPageField = -1;
const std::vector<int>& PreviewToolbarButtons();

// Accelerator table 128: key text as Qt writes it ("Ctrl+O") and command.
struct Accelerator {
    std::string_view keys;
    int id;
};
const std::vector<Accelerator>& Accelerators();

}  // namespace quillon::shell
