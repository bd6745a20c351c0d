#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

// The release manifest: everything about a release that its one signature covers.
//
// Its text is UTF-8, one "key value" line per item, each line ending in a line feed, in this
// order and nothing else:
//
//   quorvel-release 1
//   version 1.2.0
//   release 7
//   expires 2025-12-31T00:00:00Z
//   flag 0
//   notes 修复了工资计算\n启动更快
//   file 48213 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08 extra.zip
//   file 1730541 2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae quorvel
//
// release is a whole number from 1 without leading zeros; expires is a UTC time to the second;
// flag is 0 or 1; notes may be empty ("notes " then the line feed) and mark line breaks with the
// two characters backslash and n; each file line gives the size in bytes, the SHA-256 in lower-case
// hex and the name, in download order (the last file is the new program). No value holds a
// control character or "|"; no name holds ",". A text that is not exactly in this form is not a
// manifest: there is one text per manifest, so what is signed is what is read.
namespace quorvel::update {

struct ManifestFile
{
    QString name;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes

    bool operator==(const ManifestFile &) const = default;
};

struct ReleaseManifest
{
    QString version;
    qint64 release = 0;
    QDateTime expires; // UTC
    QString flag;      // "0" or "1": "1" starts the download without waiting for the user
    QString notes;
    QList<ManifestFile> files;

    QStringList fileNames() const;
    bool operator==(const ReleaseManifest &) const = default;
};

inline constexpr char manifestFirstLine[] = "quorvel-release 1";

// The manifest's canonical text.
QByteArray manifestText(const ReleaseManifest &manifest);

// The manifest in the text; nothing when the text is not a manifest's canonical text.
[[nodiscard]] std::optional<ReleaseManifest> parseManifest(QByteArrayView text);

} // namespace quorvel::update
