// The texts the properties sheet shows, made without any window so that
// they can be checked on their own.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>

#include "dialogs/PropertiesSheet.h"

class QFileInfo;

namespace quillon::dialogs {

// "%i KB" of the size's low 32 bits; 1 to 1023 bytes count as 1 KB.
QString FileSizeText(uint64_t bytes);

struct FileAttributes {
    bool archive = false;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
};

// Linux keeps neither an archive nor a system flag, so a file never has
// those two; read-only is a file this user may not write, hidden a name
// that starts with a dot.
FileAttributes AttributesOf(const QFileInfo& file);

// "Archive, Read-only, Hidden, System", each only when the file has it.
QString AttributesText(const FileAttributes& attributes);

// `when` in universal time, in the date picture "dddd, MMMM dd, yyyy, "
// and the time picture "hh:mm:ss" with AM or PM, with the day and month
// names and the AM/PM marks of `locale`.
QString DateTimeText(const QDateTime& when, const QLocale& locale);

struct FileInfoTexts {
    QString location;
    QString size;
    QString attributes;
    QString created;
    QString modified;
};

// The first page's fields for `path`: "(Clipboard)" and "N/A" for no
// path; the location alone for a path that names no file.
FileInfoTexts MakeFileInfoTexts(const std::string& path, const QLocale& locale);

struct PageTexts {
    QString width;
    QString height;
    QString colorDepth;
    QString xResolution;
    QString yResolution;
};

// The page's size in its resolution unit and its resolutions, suffixed
// for TIFF units 1 (pixel), 2 (inch) and 3 (cm).
PageTexts MakePageTexts(const PropertiesValues& values);

struct FaxTexts {
    QString width;
    QString height;
    QString coding;
    QString bitOrder;
};

// Codings past the known ones read "Unknown".
FaxTexts MakeFaxTexts(const PropertiesValues& values);

}  // namespace quillon::dialogs
