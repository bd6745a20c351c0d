// The update server's answer and its release manifest: any body parses without crashing; what
// is after the first zero byte changes nothing; a separator never ends up inside a field; no
// offer passes the check without the publisher's signature; a text that reads as a manifest is
// that manifest's one canonical text.

#include <QDateTime>

#include "FuzzSupport.h"
#include "update/Manifest.h"
#include "update/Signature.h"
#include "update/UpdateAnswer.h"

using namespace quorvel;

namespace {

bool same(const std::optional<UpdateOffer> &a, const std::optional<UpdateOffer> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->newestVersion == b->newestVersion && a->updateFiles == b->updateFiles &&
           a->updateNotes == b->updateNotes && a->autoStart == b->autoStart && a->signature == b->signature &&
           a->manifest == b->manifest && a->downloadFolderUrl == b->downloadFolderUrl &&
           a->windowCaption == b->windowCaption;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);
    if (const auto manifest = update::parseManifest(body))
        FUZZ_CHECK(update::manifestText(*manifest) == body, QStringLiteral("a manifest with two spellings"));

    const std::optional<UpdateOffer> offer = update::parseAnswer(body);
    const QByteArray withTail = body + '\0' + QByteArrayLiteral("9.9.9|quorvel|notes|1|c2ln|bWFuaWZlc3Q=");
    FUZZ_CHECK(same(update::parseAnswer(withTail), offer), QStringLiteral("bytes after a zero byte count"));
    if (!offer)
        return 0;

    FUZZ_CHECK(!offer->updateFiles.isEmpty(), QStringLiteral("an offer without files"));
    for (const QString &field : {offer->newestVersion, offer->updateNotes, offer->autoStart})
        FUZZ_CHECK(!field.contains(u'|'), field);
    for (const QString &name : offer->updateFiles) {
        FUZZ_CHECK(!name.contains(u'|') && !name.contains(u','), name);
        update::isPlainFileName(name);
    }
    update::notesForDisplay(offer->updateNotes);

    // A public key whose secret nobody holds (it was made up, not generated), so nothing a
    // server sends can pass the check.
    const QByteArray publicKey(update::publicKeyBytes, '\x5a');
    const update::OfferCheck check =
        update::checkOffer(*offer, publicKey, 0, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    FUZZ_CHECK(check.refusal != update::Refusal::None, QStringLiteral("an unsigned offer passed"));
    return 0;
}
