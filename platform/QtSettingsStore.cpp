/*
 * Keeps numbers and texts in a QSettings INI file, addressed by registry-style key path and value
 * name. KeyName turns each such pair into one slash-separated QSettings key, so reads, writes and
 * deletions of a value meet at the same entry. Writes and deletions are synced at once, and a
 * write reports the store's status after that. A missing value reads as nullopt.
 */
#include "platform/QtSettingsStore.h"

namespace quillon::platform {

namespace {

// Registry key paths use "\"; QSettings groups use "/".
QString KeyName(const std::string& keyPath, const std::string& name) {
    // Only the path's separators are changed: "A\B" with name "C" gives "A/B/C", and an empty name
    // gives the group "A/B" itself.
    QString key = QString::fromStdString(keyPath);
    key.replace('\\', '/');
    return name.empty() ? key : key + '/' + QString::fromStdString(name);
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Brindlecot", "Quillon")) {}

QtSettingsStore::QtSettingsStore(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

bool QtSettingsStore::OpenKey(const std::string& keyPath, bool create) {
    // Nothing is created here: a QSettings group comes into being with its first value, so only
    // writability can be told.
    if (create) return settings_->isWritable();
    settings_->beginGroup(KeyName(keyPath, ""));
    // allKeys also lists keys in subgroups, so a group holding nothing but subgroups with values
    // exists. The endGroup must follow, or later keys would be taken relative to this group.
    const bool exists = !settings_->allKeys().isEmpty();
    settings_->endGroup();
    return exists;
}

std::optional<uint32_t> QtSettingsStore::ReadNumber(const std::string& keyPath, const std::string& name) {
    const QVariant v = settings_->value(KeyName(keyPath, name));
    bool ok = false;
    const uint value = v.toUInt(&ok);
    // Text that is no unsigned number, such as "abc", counts as missing rather than as 0.
    if (!v.isValid() || !ok) return std::nullopt;
    return value;
}

std::optional<std::string> QtSettingsStore::ReadText(const std::string& keyPath, const std::string& name) {
    const QVariant v = settings_->value(KeyName(keyPath, name));
    if (!v.isValid()) return std::nullopt;
    // The counterpart of WriteText's byte branch: the bytes go back unconverted.
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().toStdString();
    return v.toString().toStdString();
}

bool QtSettingsStore::WriteNumber(const std::string& keyPath, const std::string& name, uint32_t value) {
    settings_->setValue(KeyName(keyPath, name), value);
    // The sync comes before the status, so that a failure to write the file shows in the result.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool QtSettingsStore::WriteText(const std::string& keyPath, const std::string& name, const std::string& value) {
    // Text that is not UTF-8 (a file name is any bytes) is kept as bytes;
    // as a string it would come back with replacement characters.
    const QByteArray bytes = QByteArray::fromStdString(value);
    if (QUtf8StringView(bytes).isValidUtf8()) {
        settings_->setValue(KeyName(keyPath, name), QString::fromUtf8(bytes));
    } else {
        settings_->setValue(KeyName(keyPath, name), bytes);
    }
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

void QtSettingsStore::DeleteValue(const std::string& keyPath, const std::string& name) {
    // QSettings removes a key together with everything below it, so an empty name would delete the
    // whole group.
    settings_->remove(KeyName(keyPath, name));
    settings_->sync();
}

}  // namespace quillon::platform
