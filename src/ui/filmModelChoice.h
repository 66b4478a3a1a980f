#pragma once

#include <QWidget>

#include <vector>

#include "control/liveShifts.h"

class QComboBox;

// The Shifts view's film choice: which solution n1:n2,n3 (Δf at n1 and n2, ΔΓ at n3) or the
// fit over every overtone gives the film, and the medium on it. Both are remembered between
// sessions, under "shifts/film" and "shifts/medium".
class FilmModelChoice : public QWidget {
    Q_OBJECT
public:
    explicit FilmModelChoice(QWidget* parent = nullptr);

    // Data: the solution's name ("3:5,3", "fit"); the medium's name ("air", "water").
    QComboBox* model_box() const { return _model; }
    QComboBox* medium_box() const { return _medium; }
    LiveShifts::FilmModel model() const;
    films::Medium medium() const;

    // Lists the solutions these overtones (numbers) allow, of the 3rd to the 9th, and the fit.
    // The choice in use stays listed, so that a run without its overtones says why it has
    // no film instead of forgetting what the user chose. Nothing changes for the same overtones.
    void offer(const std::vector<int>& overtones);

signals:
    void changed();

private:
    void list(const std::vector<int>& overtones);
    void save() const;

    QComboBox* _model;
    QComboBox* _medium;
    std::vector<int> _offered;
};
