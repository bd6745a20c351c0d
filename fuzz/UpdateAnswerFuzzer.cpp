// The update server's answer: any body parses without crashing; what is after the first zero
// byte changes nothing; a separator never ends up inside a field; an answer that announces the
// running version offers nothing.

#include "FuzzSupport.h"
#include "update/UpdateAnswer.h"

using namespace quorvel;

namespace {

bool same(const std::optional<UpdateOffer> &a, const std::optional<UpdateOffer> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->newestVersion == b->newestVersion && a->updateFiles == b->updateFiles &&
           a->updateNotes == b->updateNotes && a->autoStart == b->autoStart && a->signatures == b->signatures &&
           a->downloadFolderUrl == b->downloadFolderUrl && a->windowCaption == b->windowCaption;
}

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);
    const QString running = QStringLiteral("1.0.0");
    const std::optional<UpdateOffer> offer = update::parseAnswer(body, running);

    const QByteArray withTail = body + '\0' + QByteArrayLiteral("9.9.9|quorvel|notes|1|c2ln");
    FUZZ_CHECK(same(update::parseAnswer(withTail, running), offer), QStringLiteral("bytes after a zero byte count"));
    if (!offer)
        return 0;

    FUZZ_CHECK(!offer->updateFiles.isEmpty(), QStringLiteral("an offer without files"));
    for (const QString &field : {offer->newestVersion, offer->updateNotes, offer->autoStart})
        FUZZ_CHECK(!field.contains(u'|'), field);
    for (const QString &name : offer->updateFiles) {
        FUZZ_CHECK(!name.contains(u'|') && !name.contains(u','), name);
        update::isPlainFileName(name);
    }
    for (const QString &signature : offer->signatures)
        FUZZ_CHECK(!signature.contains(u','), signature);
    update::notesForDisplay(offer->updateNotes);

    // Offered to a program that already runs that version, it is no update.
    if (isPlainAscii(offer->newestVersion))
        FUZZ_CHECK(!update::parseAnswer(body, offer->newestVersion), offer->newestVersion);
    return 0;
}
