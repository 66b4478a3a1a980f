/*
 * Gathers solved model rows and reduces them to a JSON object of counts, means and scatter. The
 * constructor, add and json rely on one column order, that of model_quantities for the kind given.
 */
#include "modelSummary.h"

#include <cmath>

namespace cli {

using namespace model_solutions;

namespace {

QJsonValue number(double v) {
    // JSON has no NaN or infinity, so a mean over no values, which is NAN, becomes null.
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? NAN : sum / double(values.size());
}

// Population SD, as the interval statistics of the other commands give it.
double scatter(const std::vector<double>& values) {
    const double m = mean(values);
    double sum = 0;
    for (double v : values)
        sum += (v - m) * (v - m);
    return values.empty() ? NAN : std::sqrt(sum / double(values.size()));
}

} // namespace

// A quantity with an SD takes two neighbouring columns, value then SD: three quantities, two of
// them with an SD, need five.
ModelSummary::ModelSummary(ModelKind kind) : _kind(kind) {
    std::size_t columns = 0;
    for (const ModelQuantity& q : model_quantities(kind))
        columns += q.sd_name ? 2 : 1;
    _columns.resize(columns);
}

void ModelSummary::add(const ModelRow& row) {
    ++_rows;
    _solved += row.ok;
    _thin += row.thin;
    if (!row.note.empty())
        ++_notes[row.note];
    // The row needs at least as many values as there are columns. Values that are not finite are
    // skipped, so columns may differ in length.
    for (std::size_t c = 0; c < _columns.size(); ++c)
        if (std::isfinite(row.values[c]))
            _columns[c].push_back(row.values[c]);
}

QJsonObject ModelSummary::json() const {
    QJsonObject doc{{"rows", double(_rows)}, {"solved", double(_solved)}, {"thin", double(_thin)}};
    QJsonObject notes;
    for (const auto& [note, rows] : _notes)
        notes.insert(QString::fromStdString(note), rows);
    doc.insert("notes", notes);
    std::size_t c = 0;
    for (const ModelQuantity& q : model_quantities(_kind)) {
        const std::vector<double>& values = _columns[c++];
        QJsonObject quantity{{"mean", number(mean(values))},
                             {"sd", number(scatter(values))},
                             {"rows", double(values.size())}};
        // The index passes an SD column only where one exists, which keeps later quantities
        // aligned.
        if (q.sd_name)
            quantity.insert("propagated_sd", number(mean(_columns[c++])));
        doc.insert(q.name, quantity);
    }
    return doc;
}

} // namespace cli
