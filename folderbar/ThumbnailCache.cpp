/*
 * Keeps pictures of files as PNGs under one root folder and finds them again while the file still
 * matches the stamp they carry. Find and Store both turn away paths that Covers accepts, then take
 * a fresh stamp of the file. The path's URI gives both the PNG's name and the text that ReadEntry
 * compares. Store writes the keys into the image, makes the folders from the root down and hands
 * over to WriteAtomically; Find tries the size folders, then the failure folder. The object's one
 * field is root_, so the rest of its state lives on disk.
 */
#include "folderbar/ThumbnailCache.h"

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <QUrl>
#include <array>
#include <cstdio>

#include "document/PdfWriter.h"

namespace quillon::folderbar {

namespace {

// Must stay in ascending order: StandardBox takes the first that fits, and Find walks from small
// to large.
constexpr std::array<int, 3> kStandardBoxes = {128, 256, 512};

const char* const kUriKey = "Thumb::URI";
const char* const kMTimeKey = "Thumb::MTime";
const char* const kSizeKey = "Thumb::Size";
const char* const kPagesKey = "Thumb::Document::Pages";
const char* const kWidthKey = "Thumb::Image::Width";
const char* const kHeightKey = "Thumb::Image::Height";
const char* const kSoftwareKey = "Software";
// Keys of our own carry the X- prefix the standard sets aside for them.
const char* const kSummaryKey = "X-Quillon::Summary";
const char* const kFailureKey = "X-Quillon::Failure";

// The standard asks for folders only their owner can enter.
bool MakePrivateFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    // mkdir makes just the last level, so the parent must exist already. When it fails because the
    // folder is there, the stat below turns that into success.
    if (::mkdir(name.constData(), 0700) == 0) return true;
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing, malformed or non-positive number becomes 0, which an Entry reads as not said: "12"
// gives 12, "-3" and "abc" give 0.
int NumberKey(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? value : 0;
}

struct FileStamp {
    qint64 mtime = 0;
    qint64 size = 0;
};

// stat follows symbolic links, so a link is stamped with its target's time and size. Folders and
// devices get no stamp and thus no entry.
std::optional<FileStamp> StampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp{static_cast<qint64>(info.st_mtime), static_cast<qint64>(info.st_size)};
}

// With the version in the folder name, a file that one version could not draw is tried afresh by
// the next.
QString FailureFolderName() { return QStringLiteral("quillon-") + QString::fromLatin1(kQuillonVersion); }

}  // namespace

QString ThumbnailCache::DefaultRoot() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG base directories: a relative XDG_CACHE_HOME is to be ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.cache";
    return base + "/thumbnails";
}

ThumbnailCache::ThumbnailCache(QString root) : root_(std::move(root)) {}

int ThumbnailCache::StandardBox(int box) {
    for (int standard : kStandardBoxes) {
        // A box of 150 gives 256, and one of 600 falls through to 512.
        if (box <= standard) return standard;
    }
    return kStandardBoxes.back();
}

QString ThumbnailCache::SizeFolderName(int standardBox) {
    if (standardBox <= 128) return QStringLiteral("normal");
    if (standardBox <= 256) return QStringLiteral("large");
    return QStringLiteral("x-large");
}

QByteArray ThumbnailCache::UriFor(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QString ThumbnailCache::FileNameFor(const QString& path) {
    return QString::fromLatin1(QCryptographicHash::hash(UriFor(path), QCryptographicHash::Md5).toHex()) + ".png";
}

QString ThumbnailCache::PathFor(const QString& path, int box) const {
    return root_ + "/" + SizeFolderName(StandardBox(box)) + "/" + FileNameFor(path);
}

QString ThumbnailCache::FailurePathFor(const QString& path) const {
    return root_ + "/fail/" + FailureFolderName() + "/" + FileNameFor(path);
}

// Thumbnails of thumbnails would only feed on themselves.
bool ThumbnailCache::Covers(const QString& path) const {
    // This is how an empty root switches the cache off: Find and Store both give up on a covered
    // path.
    if (root_.isEmpty()) return true;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The added slash keeps a sibling such as thumbnails-old from counting as inside thumbnails.
    return absolute.startsWith(QDir::cleanPath(root_) + "/");
}

std::optional<ThumbnailCache::Entry> ThumbnailCache::ReadEntry(const QString& thumbnail, const QByteArray& uri,
                                                               qint64 mtime, qint64 size) const {
    QImageReader reader(thumbnail, "png");
    // Thumbnails of a few hundred pixels; anything larger is no thumbnail.
    const QSize dimensions = reader.size();
    // A missing or unreadable PNG has an invalid size of -1 by -1, so it ends here too, before any
    // pixels are decoded.
    if (dimensions.width() <= 0 || dimensions.height() <= 0 || dimensions.width() > 1024 ||
        dimensions.height() > 1024) {
        return std::nullopt;
    }
    // The keys are read from the image, not the reader: QImageReader::text
    // splits keys at their first colon, and every key here has two.
    QImage image;
    if (!reader.read(&image)) return std::nullopt;
    if (image.text(kUriKey).toUtf8() != uri) return std::nullopt;
    bool ok = false;
    // A missing key parses as 0, so ok is needed to tell it from a file whose time really is 0.
    if (image.text(kMTimeKey).toLongLong(&ok) != mtime || !ok) return std::nullopt;
    const QString sizeText = image.text(kSizeKey);
    if (!sizeText.isEmpty() && sizeText.toLongLong() != size) return std::nullopt;
    Entry entry;
    entry.pageCount = NumberKey(image.text(kPagesKey));
    entry.imageWidth = NumberKey(image.text(kWidthKey));
    entry.imageHeight = NumberKey(image.text(kHeightKey));
    entry.summary = image.text(kSummaryKey);
    entry.failure = image.text(kFailureKey);
    entry.failed = !entry.failure.isEmpty();
    // The single pixel of a failure entry is no picture, so picture stays null.
    if (!entry.failed) entry.picture = std::move(image);
    return entry;
}

std::optional<ThumbnailCache::Entry> ThumbnailCache::Find(const QString& path, int box) const {
    if (Covers(path)) return std::nullopt;
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) return std::nullopt;
    const QByteArray uri = UriFor(path);
    const QString name = FileNameFor(path);
    for (int standard : kStandardBoxes) {
        // For a box of 200 StandardBox gives 256, so normal is skipped and large, then x-large,
        // are tried.
        if (standard < StandardBox(box)) continue;
        const QString thumbnail = root_ + "/" + SizeFolderName(standard) + "/" + name;
        if (auto entry = ReadEntry(thumbnail, uri, stamp->mtime, stamp->size)) return entry;
    }
    // Looked at last, so a matching picture wins over a recorded failure.
    return ReadEntry(FailurePathFor(path), uri, stamp->mtime, stamp->size);
}

// A temporary file in the same folder, renamed over the old entry: a
// reader (another program among them) never sees half a thumbnail.
bool ThumbnailCache::WriteAtomically(const QString& folder, const QString& name, const QImage& image) const {
    QTemporaryFile file(folder + "/" + name + ".XXXXXX");
    // QTemporaryFile makes its file 0600, as the standard asks.
    if (!file.open()) return false;
    // Flushing before the rename brings out a write error, such as a full disk, while the old
    // entry is still in place.
    if (!image.save(&file, "png") || !file.flush()) return false;
    file.close();
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(folder + "/" + name);
    // std::rename replaces an existing entry, which QFile::rename refuses to do. On failure
    // auto-remove is still on and the temporary file is deleted.
    if (std::rename(from.constData(), to.constData()) != 0) return false;
    file.setAutoRemove(false);
    return true;
}

bool ThumbnailCache::Store(const QString& path, int box, const Entry& entry) const {
    if (Covers(path)) return false;
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) return false;
    if (!entry.failed && entry.picture.isNull()) return false;
    // A PNG needs at least one pixel, so a failure is a transparent dot that carries the keys.
    // Setting texts detaches the image, so the caller's entry keeps its own.
    QImage image = entry.failed ? QImage(1, 1, QImage::Format_ARGB32) : entry.picture;
    if (entry.failed) image.fill(Qt::transparent);
    image.setText(kUriKey, QString::fromUtf8(UriFor(path)));
    image.setText(kMTimeKey, QString::number(stamp->mtime));
    image.setText(kSizeKey, QString::number(stamp->size));
    image.setText(kSoftwareKey, FailureFolderName());
    if (entry.pageCount > 0) image.setText(kPagesKey, QString::number(entry.pageCount));
    if (entry.imageWidth > 0) image.setText(kWidthKey, QString::number(entry.imageWidth));
    if (entry.imageHeight > 0) image.setText(kHeightKey, QString::number(entry.imageHeight));
    if (!entry.summary.isEmpty()) image.setText(kSummaryKey, entry.summary);
    // ReadEntry knows a failure by this text being non-empty, so one without a reason still needs
    // some text.
    if (entry.failed) image.setText(kFailureKey, entry.failure.isEmpty() ? QStringLiteral("1") : entry.failure);
    // Makes the folders above the root with ordinary permissions. Its result can be ignored, since
    // making the root fails if they are missing.
    QDir().mkpath(QFileInfo(root_).absolutePath());
    if (!MakePrivateFolder(root_)) return false;
    QString folder;
    if (entry.failed) {
        if (!MakePrivateFolder(root_ + "/fail")) return false;
        folder = root_ + "/fail/" + FailureFolderName();
    } else {
        folder = root_ + "/" + SizeFolderName(StandardBox(box));
    }
    if (!MakePrivateFolder(folder)) return false;
    return WriteAtomically(folder, FileNameFor(path), image);
}

}  // namespace quillon::folderbar
