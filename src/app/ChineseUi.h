#pragma once

namespace quorvel {

// The program speaks Chinese whatever the system's locale: dates, calendars and numbers in Qt's
// controls follow the Chinese (China) locale, and Qt's own dialogs and buttons load their
// Chinese translations. Call once, after the application object exists.
void speakChinese();

} // namespace quorvel
