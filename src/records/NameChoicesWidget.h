#pragma once

class QComboBox;
class QLineEdit;

namespace quorvel {

struct AppContext;

namespace records {

// The name box of a record window offers the names to choose from: with a roster the roster's
// current workers first (filtered by any part of the name as one types), then the sheet's other
// names; without one the sheet's names, as before.
void offerNameChoices(AppContext &ctx, QComboBox *box);
// A line edit offers the roster's current workers (nothing without a roster).
void offerNameChoices(AppContext &ctx, QLineEdit *box);

} // namespace records
} // namespace quorvel
