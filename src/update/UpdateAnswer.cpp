#include "update/UpdateAnswer.h"

#include "common/Gbk.h"

namespace quorvel::update {

QList<QByteArray> splitFields(QByteArrayView text, char separator)
{
    QList<QByteArray> fields = gbk::split(text, QByteArrayView(&separator, 1));
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

std::optional<UpdateOffer> parseAnswer(QByteArrayView body, const QString &currentVersion)
{
    const qsizetype zero = body.indexOf('\0');
    const QByteArrayView text = zero < 0 ? body : body.first(zero);
    if (text.isEmpty())
        return std::nullopt;

    const QList<QByteArray> fields = splitFields(text, '|');
    if (fields.size() < 2)
        return std::nullopt;
    if (fields[0] == gbk::encode(currentVersion))
        return std::nullopt;

    UpdateOffer offer;
    offer.newestVersion = gbk::decode(fields[0]);
    for (const QByteArray &name : splitFields(fields[1], ','))
        offer.updateFiles.append(gbk::decode(name));
    if (offer.updateFiles.isEmpty())
        return std::nullopt;
    if (fields.size() >= 4)
        offer.autoStart = gbk::decode(fields[3]);
    if (fields.size() >= 3)
        offer.updateNotes = gbk::decode(fields[2]);
    if (fields.size() >= 5) {
        for (const QByteArray &signature : splitFields(fields[4], ','))
            offer.signatures.append(QString::fromLatin1(signature));
    }
    offer.windowCaption = QString::fromUtf16(windowCaption);
    return offer;
}

QString notesForDisplay(const QString &notes)
{
    QString shown = notes;
    return shown.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control ||
            c == QChar::ReplacementCharacter)
            return false;
    }
    return name != QStringLiteral(".");
}

} // namespace quorvel::update
