#include "shell/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <string>

#include "shell/StringTable.h"

namespace quillon::shell {

namespace {

// The tool tip keeps to the length the string table allows it.
constexpr qsizetype kToolTipLength = 79;

QString TranslatedString(int id) { return Translated(kStringsContext, StringFor(id)); }

// Loads `name`_LANGUAGE from `folder` into a translator owned by `app`.
bool Install(QCoreApplication& app, const QString& language, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(name + "_" + language, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

// English is the language of the source texts: a user who puts it before
// a language the viewer was translated to gets the texts as they are.
bool IsSourceLanguage(const QString& language) { return language == "C" || language.startsWith("en"); }

}  // namespace

bool InstallTranslations(QCoreApplication& app, const QLocale& locale) {
    // The user's languages, most wanted first ("de-AT", then "de" for
    // quillon_de). The viewer's translations are built into it; Qt's come
    // with Qt.
    for (QString language : locale.uiLanguages()) {
        language.replace('-', '_');
        if (IsSourceLanguage(language)) return false;
        if (Install(app, language, "quillon", ":/translations")) {
            Install(app, language, "qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            return true;
        }
    }
    return false;
}

QString Translated(const char* context, std::string_view text) {
    if (text.empty()) return {};
    // The tables' texts are literals, but a view need not end at a NUL.
    const std::string source(text);
    return QCoreApplication::translate(context, source.c_str());
}

QString TranslatedPrompt(int id) {
    const QString text = TranslatedString(id);
    return text.left(text.indexOf('\n'));
}

QString TranslatedToolTip(int id) {
    const QString text = TranslatedString(id);
    const qsizetype br = text.indexOf('\n');
    return br < 0 ? QString() : text.mid(br + 1, kToolTipLength);
}

}  // namespace quillon::shell
