/*
 * Reads the server's pipe-separated answer into an UpdateOffer and decides whether to take it.
 * parseAnswer only splits and decodes. checkOffer then requires, in order, a signature, a valid
 * signature, a canonical manifest, plain fields equal to the manifest, plain file names, a newer
 * release and no expiry. It hands back the parsed manifest only when all of these pass.
 */
#include "update/UpdateAnswer.h"

#include "common/Gbk.h"
#include "update/Signature.h"

namespace quorvel::update {

QList<QByteArray> splitFields(QByteArrayView text, char separator)
{
    QList<QByteArray> fields = gbk::split(text, QByteArrayView(&separator, 1));
    // Only one empty trailing field is dropped: "a|b|" gives a and b, while "a||" gives a and one
    // empty field.
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

std::optional<UpdateOffer> parseAnswer(QByteArrayView body)
{
    // Bytes from the first zero byte on are ignored.
    const qsizetype zero = body.indexOf('\0');
    const QByteArrayView text = zero < 0 ? body : body.first(zero);
    if (text.isEmpty())
        return std::nullopt;

    const QList<QByteArray> fields = splitFields(text, '|');
    if (fields.size() < 2)
        return std::nullopt;

    UpdateOffer offer;
    offer.newestVersion = gbk::decode(fields[0]);
    for (const QByteArray &name : splitFields(fields[1], ','))
        offer.updateFiles.append(gbk::decode(name));
    if (offer.updateFiles.isEmpty())
        return std::nullopt;
    if (fields.size() >= 3)
        offer.updateNotes = gbk::decode(fields[2]);
    if (fields.size() >= 4)
        offer.autoStart = gbk::decode(fields[3]);
    if (fields.size() >= 5)
        offer.signature = QString::fromLatin1(fields[4]);
    if (fields.size() >= 6) {
        // A manifest that is not valid base64 leaves offer.manifest empty, which checkOffer then
        // refuses as Unsigned.
        auto manifest = QByteArray::fromBase64Encoding(fields[5], QByteArray::AbortOnBase64DecodingErrors);
        if (manifest)
            offer.manifest = manifest.decoded;
    }
    offer.windowCaption = QString::fromUtf16(windowCaption);
    return offer;
}

const char16_t *refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::Unsigned:
        return failedUnsigned;
    case Refusal::BadSignature:
        return failedManifestSignature;
    case Refusal::NotAManifest:
        return failedManifestFormat;
    case Refusal::Mismatch:
        return failedAnswerMismatch;
    case Refusal::UnsafeName:
        return failedUnsafeName;
    case Refusal::SameRelease:
    case Refusal::OlderRelease:
        return failedNotNewer;
    case Refusal::Expired:
        return failedExpired;
    case Refusal::None:
        break;
    }
    return u"";
}

OfferCheck checkOffer(const UpdateOffer &offer, const QByteArray &publicKey, qint64 installedRelease,
                      const QDateTime &now)
{
    // The signature is checked over the raw manifest bytes before they are parsed, so the parser
    // only ever sees signed text. The plain fields are compared afterwards, since only the
    // manifest is signed.
    if (offer.manifest.isEmpty() || !isSignatureText(offer.signature))
        return {Refusal::Unsigned, {}};
    if (!verifySignature(publicKey, offer.manifest, offer.signature))
        return {Refusal::BadSignature, {}};
    std::optional<ReleaseManifest> manifest = parseManifest(offer.manifest);
    if (!manifest)
        return {Refusal::NotAManifest, {}};
    if (offer.newestVersion != manifest->version || offer.updateFiles != manifest->fileNames() ||
        offer.updateNotes != manifest->notes || offer.autoStart != manifest->flag)
        return {Refusal::Mismatch, {}};
    for (const ManifestFile &file : manifest->files) {
        if (!isPlainFileName(file.name))
            return {Refusal::UnsafeName, {}};
    }
    // SameRelease is told apart from OlderRelease so that an up-to-date install can be taken as no
    // offer rather than a refusal.
    if (manifest->release == installedRelease)
        return {Refusal::SameRelease, {}};
    if (manifest->release < installedRelease)
        return {Refusal::OlderRelease, {}};
    // Expiry is checked last, and a manifest already counts as expired at the exact instant of
    // expires.
    if (now >= manifest->expires)
        return {Refusal::Expired, {}};
    return {Refusal::None, std::move(manifest)};
}

QString notesForDisplay(const QString &notes)
{
    QString shown = notes;
    // A backslash followed by n always becomes a break, since a literal one has no escape.
    return shown.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

bool isPlainFileName(const QString &name)
{
    // Any "..", even inside a name such as a..b, is refused, and a lone "." is refused last.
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
