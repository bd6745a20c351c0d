#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace quorvel {

// What the update server offers, as read from its answer. Complete before the update window
// opens; read-only afterwards.
struct UpdateOffer
{
    QString newestVersion;
    QStringList updateFiles; // in download order; the last one becomes the new executable
    QString updateNotes;     // "" when the answer has fewer than three fields
    QString autoStart;       // "" when the answer has fewer than four fields; "1" starts at once
    QStringList signatures;  // base64, one per file in file order; empty when the answer has none
    QString downloadFolderUrl;
    QString windowCaption;
};

namespace update {

inline constexpr char16_t windowCaption[] = u"Quorvel--自动更新";

// The answer's fields: version|files|notes|flag|signatures. The body counts up to its first
// zero byte, as GBK text split by characters; a trailing separator adds no field.
// Nothing when the body is empty, has fewer than two fields, announces the running version
// (compared byte by byte, so any other text is an update) or lists no file.
std::optional<UpdateOffer> parseAnswer(QByteArrayView body, const QString &currentVersion);

// The fields of GBK text split on one separator: every separator ends a field, the text after
// the last one is a field only when it is not empty.
QList<QByteArray> splitFields(QByteArrayView text, char separator);

// The notes as shown: every backslash-"n" pair becomes a line break.
QString notesForDisplay(const QString &notes);

// A name that stays inside the folder it is put in: not empty, no path separator, no "..",
// no drive letter or other colon, no control character.
bool isPlainFileName(const QString &name);

} // namespace update
} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::UpdateOffer)
