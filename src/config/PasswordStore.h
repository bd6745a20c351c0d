#pragma once

#include <memory>
#include <optional>

#include <QString>

namespace quorvel {

class IniFile;

// Where remembered database passwords live: the operating system's credential store, never
// kqbpz.ini. Entries are named by the database's base name.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual bool available() = 0;
    virtual std::optional<QString> read(const QString &name) = 0;
    virtual bool write(const QString &name, const QString &secret) = 0;
    virtual bool remove(const QString &name) = 0;
};

// The system's store through QtKeychain; any error counts as "unavailable".
std::unique_ptr<CredentialStore> makeSystemCredentialStore();

// A store that holds nothing and refuses to remember.
std::unique_ptr<CredentialStore> makeUnavailableCredentialStore();

// The remembered password of a database: the kmima key of its base name says whether one is
// remembered (a marker, never the password), the credential store holds it.
class PasswordMemory
{
public:
    PasswordMemory(const IniFile &ini, CredentialStore &store);

    bool canRemember();

    // "" when none is remembered. A password still kept in clear by an older version is moved
    // into the credential store and replaced in the file by the marker.
    QString recall(const QString &baseName);

    // Remembers the password ("" forgets it: the key stays, with an empty value).
    void remember(const QString &baseName, const QString &password);

    static const QString &marker();

private:
    const IniFile &m_ini;
    CredentialStore &m_store;
};

} // namespace quorvel
