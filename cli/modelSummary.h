#pragma once

#include <QJsonObject>

#include <map>
#include <string>
#include <vector>

#include "data_report/modelSolutions.h"

namespace cli {

using model_solutions::ModelKind;
using model_solutions::ModelRow;

// The solutions of velmora-cli model over an interval, for --json: each quantity's mean and
// scatter over the rows that determine it, the mean of its propagated SD, and how many rows
// were solved, how many only as a thin film, and the notes seen.
class ModelSummary {
public:
    explicit ModelSummary(ModelKind kind);
    void add(const ModelRow& row);
    QJsonObject json() const;

private:
    ModelKind _kind;
    std::size_t _rows = 0, _solved = 0, _thin = 0;
    std::map<std::string, int> _notes;
    std::vector<std::vector<double>> _columns; // the finite values of each output column
};

} // namespace cli
