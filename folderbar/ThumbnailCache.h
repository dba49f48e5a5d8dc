// The freedesktop.org thumbnail cache (Thumbnail Managing Standard 0.9):
// $XDG_CACHE_HOME/thumbnails/{normal,large,x-large}/<md5 of URI>.png,
// each PNG carrying Thumb::URI and Thumb::MTime so that any program can
// tell whether it still shows the file. File managers write and read the
// same files, so a folder browsed in one is quick in the other.
//
// A file that cannot be drawn gets an entry under fail/quillon-<version>/
// instead, so that it is not opened again on every visit until it changes.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace quillon::folderbar {

class ThumbnailCache {
public:
    // The standard's folder: $XDG_CACHE_HOME/thumbnails, ~/.cache/thumbnails
    // when that is unset.
    static QString DefaultRoot();

    // An empty root is a cache that holds nothing and stores nothing.
    explicit ThumbnailCache(QString root = DefaultRoot());

    // The size folder for pictures whose longer side is `box` pixels: the
    // smallest of normal (128), large (256) and x-large (512) that needs no
    // enlarging, x-large beyond it.
    static int StandardBox(int box);
    static QString SizeFolderName(int standardBox);

    // What the cache knows about a file, as of its modification time.
    struct Entry {
        QImage picture;       // the grey thumbnail; null for a failure
        bool failed = false;  // an entry of ours saying the file cannot be drawn
        QString failure;      // why, as we wrote it
        int pageCount = 0;    // Thumb::Document::Pages, 0 when not said
        int imageWidth = 0;   // Thumb::Image::Width and Height, 0 when not said
        int imageHeight = 0;
        QString summary;  // our own item summary, empty from others
    };

    // The entry for `path` at size `box` (or a larger size folder, whose
    // pictures reduce as well), when its Thumb::URI names the file and its
    // Thumb::MTime (and Thumb::Size, when given) match the file as it is now.
    std::optional<Entry> Find(const QString& path, int box) const;

    // Writes `entry.picture` for `path` into the size folder of `box`, or a
    // failure entry when `entry.failed`; false when it could not be written.
    // Files inside the cache itself are never stored.
    bool Store(const QString& path, int box, const Entry& entry) const;

    // The name the standard gives the thumbnail of `path`: the MD5 of its
    // file URI in lower-case hex, and ".png".
    static QString FileNameFor(const QString& path);
    static QByteArray UriFor(const QString& path);
    QString PathFor(const QString& path, int box) const;
    QString FailurePathFor(const QString& path) const;
    bool Covers(const QString& path) const;

private:
    std::optional<Entry> ReadEntry(const QString& thumbnail, const QByteArray& uri, qint64 mtime, qint64 size) const;
    bool WriteAtomically(const QString& folder, const QString& name, const QImage& image) const;

    QString root_;
};

}  // namespace quillon::folderbar
