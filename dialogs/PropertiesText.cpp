/*
 * Turns a file path and raw page values into the strings of the properties sheet, one Make...Texts
 * function for each tab. The file texts come from querying the file system at the time of the
 * call, the page and fax texts from PropertiesValues alone. Small helpers each format one field,
 * and words go through translation under the "PropertiesSheet" context. No state is kept between
 * calls.
 */
#include "dialogs/PropertiesText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "codec/BilevelPage.h"

namespace quillon::dialogs {

namespace {

// The sheet's words; empty stays empty.
QString Tr(const char* text) { return *text == 0 ? QString() : QCoreApplication::translate("PropertiesSheet", text); }

// Holds untranslated literals; Tr looks them up only when a text is put together.
struct UnitSuffixes {
    const char* size;
    const char* resolution;
};

// QT_TRANSLATE_NOOP merely marks a literal for the translation tools and returns it unchanged, so
// the suffixes still have to pass through Tr.
UnitSuffixes SuffixesFor(uint8_t resolutionUnit) {
    switch (resolutionUnit) {
        case 1: return {QT_TRANSLATE_NOOP("PropertiesSheet", "  pixel"), ""};
        case 2:
            return {QT_TRANSLATE_NOOP("PropertiesSheet", " inch"),
                    QT_TRANSLATE_NOOP("PropertiesSheet", " dpi (dots per inch)")};
        case 3:
            return {QT_TRANSLATE_NOOP("PropertiesSheet", " cm"),
                    QT_TRANSLATE_NOOP("PropertiesSheet", " dpc (dots per cm)")};
        default: return {"", ""};
    }
}

// Where no birth time is kept, the last write stands in for it.
QDateTime CreatedTime(const QFileInfo& file) {
    const QDateTime born = file.birthTime();
    return born.isValid() ? born : file.lastModified();
}

}  // namespace

QString FileSizeText(uint64_t bytes) {
    const auto low = static_cast<uint32_t>(bytes);
    // The division rounds down: 2047 gives 1 and 2048 gives 2, while 0 stays 0. The largest
    // quotient is 4194303, so the cast to int below cannot overflow.
    const uint32_t kilobytes = low > 0 && low < 1024 ? 1 : low / 1024;
    return QString::asprintf("%i KB", static_cast<int>(kilobytes));
}

FileAttributes AttributesOf(const QFileInfo& file) {
    FileAttributes attributes;
    attributes.readOnly = !file.isWritable();
    // Looks at the last path component only: "/a/.b/c.tif" does not count as hidden, "/a/b/.c.tif"
    // does.
    attributes.hidden = file.fileName().startsWith('.');
    return attributes;
}

QString AttributesText(const FileAttributes& attributes) {
    QString text;
    if (attributes.archive) text += QCoreApplication::translate("PropertiesSheet", "Archive, ");
    if (attributes.readOnly) text += QCoreApplication::translate("PropertiesSheet", "Read-only, ");
    if (attributes.hidden) text += QCoreApplication::translate("PropertiesSheet", "Hidden, ");
    if (attributes.system) text += QCoreApplication::translate("PropertiesSheet", "System");
    // Each word but the last brings its own separator. Read-only and hidden give "Read-only,
    // Hidden, ", which is cut to "Read-only, Hidden". A translation has to keep the closing ", "
    // or nothing is cut.
    if (text.endsWith(", ")) text.chop(2);
    return text;
}

// The date picture is itself a translated string. Its quoted commas and colons are literal text,
// and AP switches hh to the 12-hour clock, so 15:04:05 reads 03:04:05 with the PM mark.
QString DateTimeText(const QDateTime& when, const QLocale& locale) {
    // Each language writes a date in its own order.
    return locale.toString(when.toUTC(),
                           QCoreApplication::translate("PropertiesSheet", "dddd, MMMM dd',' yyyy',' hh':'mm':'ss AP"));
}

FileInfoTexts MakeFileInfoTexts(const std::string& path, const QLocale& locale) {
    // The five values fill FileInfoTexts in the order its fields are declared; reordering the
    // struct would mix them up.
    if (path.empty())
        return {QCoreApplication::translate("PropertiesSheet", "(Clipboard)"),
                QCoreApplication::translate("PropertiesSheet", "N/A"),
                QCoreApplication::translate("PropertiesSheet", "N/A"),
                QCoreApplication::translate("PropertiesSheet", "N/A"),
                QCoreApplication::translate("PropertiesSheet", "N/A")};
    FileInfoTexts texts;
    texts.location = QString::fromStdString(path);
    const QFileInfo file(texts.location);
    // Leaves the other four texts empty, so the page shows blank fields next to the location.
    if (!file.exists()) return texts;
    // A folder (the title names one after browsing) has no size of its own.
    texts.size = FileSizeText(file.isFile() ? static_cast<uint64_t>(file.size()) : 0);
    texts.attributes = AttributesText(AttributesOf(file));
    texts.created = DateTimeText(CreatedTime(file), locale);
    texts.modified = DateTimeText(file.lastModified(), locale);
    return texts;
}

// Pixels divided by pixels per unit give the printed size: 1728 pixels at 204 per inch are 8.4706,
// shown as "8.47 inch". A resolution of 0 skips the division and the pixel count itself is
// formatted.
PageTexts MakePageTexts(const PropertiesValues& values) {
    const double width = values.xResolution != 0 ? static_cast<double>(values.width) / values.xResolution
                                                 : static_cast<double>(values.width);
    // The height is rounded to single precision first; next to a half
    // hundredth that can change the last digit shown.
    const auto pixelHeight = static_cast<float>(values.height);
    const float height = values.yResolution != 0 ? pixelHeight / static_cast<float>(values.yResolution) : pixelHeight;
    const UnitSuffixes suffixes = SuffixesFor(values.resolutionUnit);
    PageTexts texts;
    texts.width = QString::asprintf("%3.2f", width) + Tr(suffixes.size);
    texts.height = QString::asprintf("%3.2f", static_cast<double>(height)) + Tr(suffixes.size);
    texts.colorDepth = QString::number(values.bitsPerPixel);
    texts.xResolution = QString::number(values.xResolution) + Tr(suffixes.resolution);
    texts.yResolution = QString::number(values.yResolution) + Tr(suffixes.resolution);
    return texts;
}

FaxTexts MakeFaxTexts(const PropertiesValues& values) {
    const std::string_view coding = PageCodingName(values.coding);
    FaxTexts texts;
    texts.width = QString::number(values.width);
    texts.height = QString::number(values.height);
    // A string_view need not end in a null character, so its length is passed along.
    texts.coding = QString::fromUtf8(coding.data(), static_cast<qsizetype>(coding.size()));
    // Every value other than kMsbFirst reads as least bit first, including the default 0 if that
    // is not kMsbFirst.
    texts.bitOrder = values.bitOrder == kMsbFirst ? QCoreApplication::translate("PropertiesSheet", "Highest bit first")
                                                  : QCoreApplication::translate("PropertiesSheet", "Least bit first");
    return texts;
}

}  // namespace quillon::dialogs
