#pragma once

#include <QString>

namespace quorvel {

// The private-profile file "kqbpz.ini": GBK text, [section] lines, key=value lines.
// Every call goes to the file; nothing is cached. Section and key names are compared
// without regard to letter case; values are taken as written.
class IniFile
{
public:
    static constexpr qsizetype maxValueBytes = 10239;

    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // The stored value (at most maxValueBytes bytes of it), or the default when the file,
    // the section or the key is missing or the file cannot be read.
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;

    // Replaces the key's line or adds it, creating the section and the file when missing.
    // The file is replaced atomically. False when the value holds a line break or a NUL
    // (it would add keys to the file), a name is unusable, or the file cannot be written.
    bool write(const QString &section, const QString &key, const QString &value) const;

private:
    QString m_path;
};

} // namespace quorvel
