#pragma once

#include <QIcon>

namespace quorvel {

// Icons the style has none for, drawn here so that they look the same on every desktop.
QIcon printerIcon();
QIcon calculatorIcon();
QIcon rosterIcon();

} // namespace quorvel
