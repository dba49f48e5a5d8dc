// The viewer's words in the user's language: Qt's translation system, with
// the English texts of the tables and windows as the source texts.
#pragma once

#include <QLocale>
#include <QString>
#include <string_view>

class QCoreApplication;

namespace quillon::shell {

// The contexts under which the text tables' entries are translated.
inline constexpr char kMenusContext[] = "Menus";
inline constexpr char kStringsContext[] = "Strings";

// Installs the translation for `locale` (the viewer's own and Qt's, for its
// standard buttons) in `app`. English needs none; false when no
// translation of the viewer was found for the locale's languages.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale);

// `text` of a table, as translated under `context` (the text itself when
// there is no translation).
QString Translated(const char* context, std::string_view text);

// The status-bar prompt and the tool tip of command `id`, translated: the
// string table's entry is translated whole, then split at its line break.
QString TranslatedPrompt(int id);
QString TranslatedToolTip(int id);

}  // namespace quillon::shell
