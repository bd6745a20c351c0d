/*
 * Formatting and summarising helpers for the benchmark's printed results: the median of timings,
 * fixed-decimal and millisecond text, a Table that aligns cells by display width, and printGrowth,
 * which compares per-record times of a small and a large run. Table::print first measures every
 * title and cell, then prints the titles, a dashed rule and the rows. allPass gives the overall
 * verdict.
 */
#include "Report.h"

#include <algorithm>
#include <cstdio>

namespace quorvel::bench {

namespace {

// Display columns of a UTF-8 text: every code point counts one, which holds for the texts used here.
size_t displayWidth(const std::string &text)
{
    // Every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a code point: "ms" counts
    // 2, a three-byte character counts 1.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(const std::string &text, size_t width, bool right)
{
    const size_t shown = displayWidth(text);
    // Text already at or beyond the width gets no fill and is never cut.
    const std::string fill(shown < width ? width - shown : 0, ' ');
    return right ? fill + text : text + fill;
}

} // namespace

// The vector is taken by value, so sorting leaves the caller's untouched. {3,1,2} gives 2;
// {4,1,3,2} gives (2+3)/2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::string fixed(double value, int decimals)
{
    char buffer[64];
    // The precision comes from decimals: fixed(0.5, 2) gives "0.50".
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string milliseconds(double seconds)
{
    // Below 10 ms, two decimals are kept: 0.00456 s gives "4.56 ms", and 0.1234 s gives "123.4
    // ms".
    return fixed(seconds * 1000.0, seconds < 0.01 ? 2 : 1) + " ms";
}

void Table::print() const
{
    const std::vector<std::string> &titles = m_titles;
    std::vector<size_t> widths;
    for (const std::string &title : titles)
        widths.push_back(displayWidth(title));
    for (const Row &row : m_rows) {
        // Only the first five columns are widened by cells. The result column keeps its title's
        // width, which "pass" and "FAIL" fit within for the default title.
        const std::string cells[] = {row.figure, row.program, row.baseline, row.ratio, row.target};
        for (size_t i = 0; i < std::size(cells); ++i)
            widths[i] = std::max(widths[i], displayWidth(cells[i]));
    }
    const auto line = [&](const std::vector<std::string> &cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            // Columns 1 to 3 hold measured values and are right-aligned; the rest are
            // left-aligned.
            const bool right = i >= 1 && i <= 3;
            if (i > 0)
                text += "  ";
            text += padded(cells[i], widths[i], right);
        }
        // Padding of a left-aligned last column is trimmed from the printed line.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        std::printf("%s\n", text.c_str());
    };
    line(titles);
    std::string rule;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i > 0)
            rule += "  ";
        rule += std::string(widths[i], '-');
    }
    std::printf("%s\n", rule.c_str());
    for (const Row &row : m_rows)
        line({row.figure, row.program, row.baseline, row.ratio, row.target, row.pass ? "pass" : "FAIL"});
    std::fflush(stdout);
}

bool Table::allPass() const
{
    return std::all_of(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.pass; });
}

bool printGrowth(const std::vector<Measurement> &small, const std::vector<Measurement> &large, double limit)
{
    Table table({"figure", "program, large / small run", "engine, large / small run", "program / engine growth",
                 "target", "result"});
    // Large-run figures without a small-run counterpart of the same key, or with a zero count or
    // zero time where checked, get no row and so cannot fail.
    for (const Measurement &big : large) {
        const auto found =
            std::find_if(small.begin(), small.end(), [&big](const Measurement &m) { return m.key == big.key; });
        if (found == small.end() || found->records <= 0 || big.records <= 0 || found->seconds <= 0.0 ||
            found->baselineSeconds <= 0.0 || big.baselineSeconds <= 0.0)
            continue;
        const auto perRecord = [](double seconds, long long records) { return seconds / double(records); };
        // Small 2 s over 100000 records is 20 us each, and large 5 s over 200000 is 25 us, so
        // growth is 1.25. The engine goes from 10 to 12 us, a growth of 1.2, so the figure's
        // growth is 1.25/1.2 ≈ 1.04.
        const double programGrowth = perRecord(big.seconds, big.records) / perRecord(found->seconds, found->records);
        const double engineGrowth =
            perRecord(big.baselineSeconds, big.records) / perRecord(found->baselineSeconds, found->records);
        // The engine's growth excuses the program's; where the engine got faster per record, the
        // program is held to the plain limit.
        const double growth = programGrowth / std::max(engineGrowth, 1.0);
        Row row;
        row.figure = big.key;
        // Seconds per record times 1e6 gives microseconds, shown large run first.
        row.program = fixed(perRecord(big.seconds, big.records) * 1e6, 3) + " / " +
                      fixed(perRecord(found->seconds, found->records) * 1e6, 3) + " us/record (" +
                      fixed(programGrowth, 2) + "x)";
        row.baseline = fixed(perRecord(big.baselineSeconds, big.records) * 1e6, 3) + " / " +
                       fixed(perRecord(found->baselineSeconds, found->records) * 1e6, 3) + " us/record (" +
                       fixed(engineGrowth, 2) + "x)";
        row.ratio = fixed(growth, 2);
        row.target = std::string("<= ") + fixed(limit, 1);
        row.pass = growth <= limit;
        table.add(row);
    }
    // An empty table still prints its titles and rule, and allPass is then true.
    table.print();
    return table.allPass();
}

} // namespace quorvel::bench
