#pragma once

#include <QObject>
#include <QSet>

#include <utility>
#include <vector>

#include <qcustomplot.h>

// Whether each plot follows its data. A drag or a wheel zoom that moves a plot's view holds
// it, so the next tick does not undo it; a double-click in the plot makes it follow again.
// Plots whose axes are linked hold and follow together.
class ViewFollow : public QObject {
public:
    explicit ViewFollow(QObject* parent = nullptr) : QObject(parent) {}

    // Watches the user's gestures on the axis rects `area` has now.
    void watch(QCustomPlot* area);
    // `a` and `b` hold and follow as one.
    void group(QCPAxisRect* a, QCPAxisRect* b);

    bool follows(const QCPAxisRect* rect) const { return !_held.contains(rect); }
    void hold(QCPAxisRect* rect);
    // Follows again and fits the axes of the rect and its partner to their data at once.
    void follow(QCPAxisRect* rect);
    void follow_all();

    // Range changes the program makes while a Quiet lives are never taken for the user's.
    class Quiet {
    public:
        explicit Quiet(ViewFollow& f) : _f(f) { ++_f._quiet; }
        ~Quiet() { --_f._quiet; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        ViewFollow& _f;
    };

private:
    QCPAxisRect* partner(const QCPAxisRect* rect) const;

    QSet<const QCPAxisRect*> _held;
    std::vector<std::pair<QCPAxisRect*, QCPAxisRect*>> _groups;
    bool _pressed = false;
    bool _wheel = false;
    int _quiet = 0;
};
