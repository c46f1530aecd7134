// A file system over SQLite's own that reports each change SQLite makes to any file (each write,
// sync, truncation, creation and deletion) before it happens, so that a helper program can die
// there as a killed process would.
#pragma once

#include <sqlite3.h>

#include <functional>

namespace tw::testhelp {

class FileStepKiller {
public:
    /// onChange runs before each change; it may end the process.
    explicit FileStepKiller(std::function<void()> onChange);
    ~FileStepKiller();
    FileStepKiller(const FileStepKiller&) = delete;
    FileStepKiller& operator=(const FileStepKiller&) = delete;

    /// Makes it SQLite's default file system; false when SQLite refuses it.
    [[nodiscard]] bool registerAsDefault();

    /// For the file system's C functions: the callback, and the file system it passes calls on to.
    void change() const { m_onChange(); }
    [[nodiscard]] sqlite3_vfs* under() const { return m_under; }

private:
    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_under = nullptr;
    std::function<void()> m_onChange;
    bool m_registered = false;
};

} // namespace tw::testhelp
