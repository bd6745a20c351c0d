#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

namespace quorvel::wages {

struct WageTable;
struct WageRates;

// Slips on an A4 page unless fewer fit.
inline constexpr int defaultSlipsPerPage = 3;

// One slip per employee of the table, to cut apart: name, period, the six sums, the four amounts
// (under 按劳动法 the hours and pay of the three kinds of overtime too), the total in figures and in
// capital numerals, and the rates used. The slips lie slipsPerPage to a
// page (fewer when they would not fit), between dashed cut lines, and none is split across a page;
// the period's totals follow the last slip. False when the device cannot be painted on or the
// table has no rows.
bool printPayslips(const WageTable &table, const WageRates &rates, QPagedPaintDevice &device,
                   int slipsPerPage = defaultSlipsPerPage);

// The slips as an A4 PDF document; nothing when they cannot be made.
std::optional<QByteArray> payslipPdf(const WageTable &table, const WageRates &rates,
                                     int slipsPerPage = defaultSlipsPerPage);

// Writes the PDF to the path through a temporary file and a rename, so that a failure leaves no
// half-written document (and an older one as it was). False, with a one-line Chinese reason in
// *error, when it was not written.
bool savePayslipPdf(const QString &path, const WageTable &table, const WageRates &rates, QString *error = nullptr,
                    int slipsPerPage = defaultSlipsPerPage);

} // namespace quorvel::wages
