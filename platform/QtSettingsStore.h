// The per-user settings store on Qt: an INI file under $XDG_CONFIG_HOME
// (Brindlecot/Quillon.conf) whose groups follow the registry's key layout,
// so "Software\Brindlecot\Quillon\Recent Document List" is a group of that
// name.
#pragma once

#include <QSettings>
#include <memory>

#include "shell/SettingsStore.h"

namespace quillon::platform {

class QtSettingsStore : public shell::SettingsStore {
public:
    QtSettingsStore();
    // A store in a file of the caller's choosing (tests).
    explicit QtSettingsStore(const QString& iniPath);

    bool OpenKey(const std::string& keyPath, bool create) override;
    std::optional<uint32_t> ReadNumber(const std::string& keyPath, const std::string& name) override;
    std::optional<std::string> ReadText(const std::string& keyPath, const std::string& name) override;
    bool WriteNumber(const std::string& keyPath, const std::string& name, uint32_t value) override;
    bool WriteText(const std::string& keyPath, const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& keyPath, const std::string& name) override;

    QSettings& settings() { return *settings_; }

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace quillon::platform
