#pragma once

class QLineEdit;

namespace quorvel {

// Makes the box a password box: the typed text shows as "*", as the program always showed it.
void makePasswordBox(QLineEdit *box);

} // namespace quorvel
