#include "config/Config.h"

namespace quorvel::config {

namespace {

QString text(const char16_t *characters)
{
    return QString::fromUtf16(characters);
}

} // namespace

QString read(const IniFile &ini, const Key &key)
{
    return ini.read(text(key.section), text(key.name), text(key.defaultValue));
}

QString read(const IniFile &ini, const Key &key, const QString &defaultValue)
{
    return ini.read(text(key.section), text(key.name), defaultValue);
}

bool write(const IniFile &ini, const Key &key, const QString &value)
{
    return ini.write(text(key.section), text(key.name), value);
}

QString readPasswordEntry(const IniFile &ini, const QString &baseName)
{
    return ini.read(text(sectionPasswords), baseName, QString());
}

bool writePasswordEntry(const IniFile &ini, const QString &baseName, const QString &value)
{
    return ini.write(text(sectionPasswords), baseName, value);
}

} // namespace quorvel::config
