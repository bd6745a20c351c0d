#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "update/Manifest.h"

namespace quorvel {

// What the update server offers, as read from its answer. Complete before the update window
// opens; read-only afterwards.
struct UpdateOffer
{
    QString newestVersion;
    QStringList updateFiles; // in download order; the last one becomes the new executable
    QString updateNotes;     // "" when the answer has fewer than three fields
    QString autoStart;       // "" when the answer has fewer than four fields; "1" starts at once
    QString signature;       // base64 Ed25519 signature of the manifest; "" when the answer has none
    QByteArray manifest;     // the signed manifest's text; empty when the answer has none
    QString downloadFolderUrl;
    QString windowCaption;
};

namespace update {

inline constexpr char16_t windowCaption[] = u"Quorvel--自动更新";

// Why an offer is not taken.
inline constexpr char16_t failedUnsigned[] = u"更新失败：发布清单未签名";
inline constexpr char16_t failedManifestSignature[] = u"更新失败：发布清单签名无效";
inline constexpr char16_t failedManifestFormat[] = u"更新失败：发布清单格式错误";
inline constexpr char16_t failedAnswerMismatch[] = u"更新失败：服务器应答与发布清单不符";
inline constexpr char16_t failedUnsafeName[] = u"更新失败：文件名不安全";
inline constexpr char16_t failedNotNewer[] = u"更新失败：发布号不高于已安装的发布号";
inline constexpr char16_t failedExpired[] = u"更新失败：发布清单已过期";
inline constexpr char16_t failedRedirect[] = u"更新失败：服务器转向了其他地址";
inline constexpr char16_t failedAnswerTooLong[] = u"更新失败：服务器应答过长";
inline constexpr char16_t failedCheckDeadline[] = u"更新失败：服务器应答超时";

// An answer is one line of text; it is never read beyond this.
inline constexpr qint64 maxAnswerBytes = qint64{64} * 1024;

// The answer's fields: version|files|notes|flag|signature|manifest, the manifest in base64.
// The body counts up to its first zero byte, as GBK text split by characters; a trailing
// separator adds no field. Nothing when the body is empty, has fewer than two fields or lists
// no file. The offer is not checked yet: see checkOffer.
std::optional<UpdateOffer> parseAnswer(QByteArrayView body);

enum class Refusal {
    None,
    Unsigned,     // no signature or no manifest
    BadSignature, // not signed by the publisher's key, or changed since
    NotAManifest, // signed, but not a manifest's canonical text
    Mismatch,     // the answer's plain fields say something else than the manifest
    UnsafeName,   // a file name that would leave the run directory
    SameRelease,  // the installed release itself: nothing to do
    OlderRelease, // an older release than the installed one: a replay or a downgrade
    Expired,
};

const char16_t *refusalText(Refusal refusal);

struct OfferCheck
{
    Refusal refusal = Refusal::None;
    std::optional<ReleaseManifest> manifest; // only when the offer passed
};

// An offer is taken only when its manifest is signed by the key, is the canonical text, says
// what the answer's plain fields say, names plain files, has a higher release number than
// the installed one and has not expired at now.
[[nodiscard]] OfferCheck checkOffer(const UpdateOffer &offer, const QByteArray &publicKey, qint64 installedRelease,
                                    const QDateTime &now);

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
