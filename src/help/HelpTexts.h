#pragma once

#include <QString>

namespace quorvel::help {

// The instructions window's text: a leading line break, six paragraphs indented by four
// spaces, an empty line between paragraphs, no line break after the last.
QString instructionsText();
// What the instructions window adds below that text about what came later (撤销 and 变更记录,
// 结账, the automatic backups, 考勤月报, 导出, the command line): an empty line, a heading, and
// paragraphs in the same form.
QString addedSinceText();

// What the About window shows; the author line and the links are build settings.
struct AboutTexts
{
    QString version; // "版本：" and the program's version
    QString author;
    QString contactCaption;
    QString contactUrl;
    QString homeCaption;
    QString homeUrl;
    // Empty, or for an installed program why it does not update itself.
    QString updates;
};

// The texts of this program, installed (by a package) or not.
AboutTexts aboutTexts();
AboutTexts aboutTexts(bool installedByPackage);

} // namespace quorvel::help
