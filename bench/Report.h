#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorvel::bench {

double median(std::vector<double> values);

// One line of the printed table.
struct Row
{
    std::string figure;
    std::string program;
    std::string baseline;
    std::string ratio;
    std::string target;
    bool pass = true;
};

class Table
{
public:
    // Six titles: the figure, three value columns, the target and the result.
    explicit Table(std::vector<std::string> titles = {"figure", "program (median)", "baseline (median)", "ratio",
                                                      "target", "result"})
        : m_titles(std::move(titles))
    {
    }
    void add(Row row) { m_rows.push_back(std::move(row)); }
    void print() const;
    bool allPass() const;

private:
    std::vector<std::string> m_titles;
    std::vector<Row> m_rows;
};

// The program's median time of one figure at one size, for the growth comparison.
struct Measurement
{
    std::string key;
    int employees = 0;
    long long records = 0;
    double seconds = 0.0;
    double baselineSeconds = 0.0; // the engine's own time for the same work
};

// Time per record of each figure in the large run against the small one, for the program and
// for the engine doing the same work; a figure passes when the program's growth stays within the
// limit times the engine's own where that grows (as the file outgrows the caches), and within the
// limit otherwise. True when every figure passes.
// figure stays within the limit.
bool printGrowth(const std::vector<Measurement> &small, const std::vector<Measurement> &large, double limit);

std::string milliseconds(double seconds);
std::string fixed(double value, int decimals);

} // namespace quorvel::bench
