// The port through which the shell's rules keep what outlives a run (the
// recent files, the folder bar's settings): the rules need no Qt, and the
// platform layer implements it on QSettings (platform/QtSettingsStore),
// the tests on a map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::shell {

// The per-user store, laid out like a registry hive: keys by path, with
// number and text values.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // false when the key does not exist (and `create` is false) or cannot be had.
    virtual bool OpenKey(const std::string& keyPath, bool create) = 0;
    virtual std::optional<uint32_t> ReadNumber(const std::string& keyPath, const std::string& name) = 0;
    virtual std::optional<std::string> ReadText(const std::string& keyPath, const std::string& name) = 0;
    virtual bool WriteNumber(const std::string& keyPath, const std::string& name, uint32_t value) = 0;
    virtual bool WriteText(const std::string& keyPath, const std::string& name, const std::string& value) = 0;
    virtual void DeleteValue(const std::string& keyPath, const std::string& name) = 0;
};

// The program's key, under which every part keeps its own subkeys.
inline constexpr const char* kProgramKey = "Software\\Brindlecot\\Quillon";

}  // namespace quillon::shell
