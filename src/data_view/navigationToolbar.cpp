/*
 * Adds view history, pan, zoom and saving to a plot canvas. A view is a flat list of axis ranges;
 * _views holds the history, and _position marks the one shown. A finished pan or zoom calls
 * push_view, which drops the views ahead, while Back and Forward just move _position and apply the
 * entry there. The canvas must have its axis rects before the toolbar is built, because the first
 * view is taken at construction.
 */
#include "data_view/navigationToolbar.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyle>

#ifdef VELMORA_HAVE_SVG
#include <QSvgGenerator>
#endif

NavigationToolbar::NavigationToolbar(QCustomPlot* canvas, QWidget* parent)
    : QToolBar(parent), _canvas(canvas) {
    setObjectName(QStringLiteral("NavigationToolbar"));
    setIconSize(QSize(16, 16)); // three bars share one row above the plots
    QStyle* st = style();
    // The styles draw their home icon as a folder, so Home is a word like Pan and Zoom.
    action_home = addAction(tr("Home"), this, &NavigationToolbar::home);
    action_home->setToolTip(tr("Reset to the view of the last plot"));
    action_back = addAction(st->standardIcon(QStyle::SP_ArrowBack), tr("Back"), this,
                            &NavigationToolbar::back);
    action_forward = addAction(st->standardIcon(QStyle::SP_ArrowForward), tr("Forward"), this,
                               &NavigationToolbar::forward);
    addSeparator();
    action_pan = addAction(tr("Pan"));
    action_pan->setCheckable(true);
    action_pan->setToolTip(tr("Pan axes with the left mouse button"));
    connect(action_pan, &QAction::toggled, this, &NavigationToolbar::set_pan);
    action_zoom = addAction(tr("Zoom"));
    action_zoom->setCheckable(true);
    action_zoom->setToolTip(tr("Zoom to rectangle"));
    connect(action_zoom, &QAction::toggled, this, &NavigationToolbar::set_zoom);
    addSeparator();
    action_save = addAction(st->standardIcon(QStyle::SP_DialogSaveButton), tr("Save"), this,
                            &NavigationToolbar::save_dialog);
    action_save->setToolTip(tr("Save the figure"));

    _canvas->setSelectionRectMode(QCP::srmNone);
    connect(_canvas->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& rect, QMouseEvent*) { zoom_to(rect); });
    // Noted at the press, so a release after a zoom rectangle does not store a second view;
    // zoom_to stores its own.
    connect(_canvas, &QCustomPlot::mousePress, this,
            [this](QMouseEvent*) { _dragging = action_pan->isChecked(); });
    // A finished pan is a view of its own, unless the press moved nothing.
    connect(_canvas, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) {
        if (_dragging && current_view() != _views[_position])
            push_view();
        _dragging = false;
    });
    // From here on the history holds at least one view, which the uses of front() and
    // _views[_position] rely on.
    set_home();
}

bool NavigationToolbar::svg_supported() {
#ifdef VELMORA_HAVE_SVG
    return true;
#else
    return false;
#endif
}

NavigationToolbar::View NavigationToolbar::current_view() const {
    View view;
    for (QCPAxisRect* rect : _canvas->axisRects()) {
        view.push_back(rect->axis(QCPAxis::atBottom)->range());
        view.push_back(rect->axis(QCPAxis::atLeft)->range());
    }
    return view;
}

void NavigationToolbar::apply(const View& view) {
    const auto rects = _canvas->axisRects();
    // Rect r owns entries 2r and 2r + 1. A view of two rects has four entries, so a third rect,
    // needing entry 5, keeps its ranges.
    for (int r = 0; r < rects.size() && std::size_t(2 * r + 1) < view.size(); ++r) {
        rects[r]->axis(QCPAxis::atBottom)->setRange(view[2 * r]);
        rects[r]->axis(QCPAxis::atLeft)->setRange(view[2 * r + 1]);
    }
    _canvas->replot();
    update_actions();
}

void NavigationToolbar::set_home() {
    _views.assign(1, current_view());
    _position = 0;
    update_actions();
}

void NavigationToolbar::renew_home() {
    // A copy, because at position 0 the next line overwrites this very entry. The new Home must be
    // read before apply changes the axes.
    const View shown = _views[_position];
    _views.front() = current_view();
    apply(shown);
}

void NavigationToolbar::push_view() {
    // With five views and position 2, three are kept and the new one becomes the fourth, at
    // position 3.
    _views.resize(_position + 1);
    _views.push_back(current_view());
    _position = _views.size() - 1;
    update_actions();
}

void NavigationToolbar::home() {
    // At the first entry with nothing moved there is no step to record.
    if (current_view() == _views.front() && _position == 0)
        return;
    // Home is a step of its own, so Back returns to where the user was.
    _views.resize(_position + 1);
    // The vector may grow while it copies its own first element; push_back allows that.
    _views.push_back(_views.front());
    _position = _views.size() - 1;
    apply(_views[_position]);
}

void NavigationToolbar::back() {
    // Steps first, then applies the entry it lands on; forward does the same the other way.
    if (_position > 0)
        apply(_views[--_position]);
}

void NavigationToolbar::forward() {
    if (_position + 1 < _views.size())
        apply(_views[++_position]);
}

void NavigationToolbar::set_pan(bool on) {
    // Unchecking Zoom runs set_zoom(false), which ends the rectangle mode and leaves Pan alone, so
    // the two do not call each other in circles.
    if (on && action_zoom->isChecked())
        action_zoom->setChecked(false);
    // Silent when the button itself was toggled. A call from code changes the state here and comes
    // back once through the signal.
    action_pan->setChecked(on);
    _canvas->setInteraction(QCP::iRangeDrag, on);
}

void NavigationToolbar::set_zoom(bool on) {
    if (on && action_pan->isChecked())
        action_pan->setChecked(false);
    action_zoom->setChecked(on);
    // In custom mode the canvas reports the rectangle without zooming by itself, and zoom_to does
    // the work.
    _canvas->setSelectionRectMode(on ? QCP::srmCustom : QCP::srmNone);
}

void NavigationToolbar::zoom_to(const QRect& pixels) {
    // A rectangle may be dragged from any corner, so its sides are put in order first.
    const QRect rect = pixels.normalized();
    if (rect.width() < 3 || rect.height() < 3)
        return; // a click, not a rectangle
    // The centre decides which plot is zoomed when the rectangle spans two. Between plots there
    // may be none.
    QCPAxisRect* target = _canvas->axisRectAt(rect.center());
    if (!target)
        return;
    for (QCPAxis* axis : {target->axis(QCPAxis::atBottom), target->axis(QCPAxis::atLeft)}) {
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        // Pixel rows grow downwards, so the bottom edge is the low end of an ordinary vertical
        // axis. The min and max below also cover a reversed one.
        const double a = axis->pixelToCoord(horizontal ? rect.left() : rect.bottom());
        const double b = axis->pixelToCoord(horizontal ? rect.right() : rect.top());
        axis->setRange(QCPRange(std::min(a, b), std::max(a, b)));
    }
    _canvas->replot();
    push_view();
}

bool NavigationToolbar::save_figure(const QString& path) {
    // Lower case, so "Plot.PDF" is saved as PDF too.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return _canvas->savePdf(path);
#ifdef VELMORA_HAVE_SVG
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setFileName(path);
        // Size and view box agree, so one drawing unit is one canvas pixel.
        generator.setSize(_canvas->size());
        generator.setViewBox(QRect(QPoint(0, 0), _canvas->size()));
        generator.setTitle(window()->windowTitle());
        QCPPainter painter;
        if (!painter.begin(&generator))
            return false;
        _canvas->toPainter(&painter, _canvas->width(), _canvas->height());
        // end() finishes the writing, so the file's size means something only after it.
        return painter.end() && QFileInfo(path).size() > 0;
    }
#endif
    return _canvas->savePng(path);
}

void NavigationToolbar::save_dialog() {
    QString filters = tr("Portable Network Graphics (*.png);;Portable Document Format (*.pdf)");
    if (svg_supported())
        filters += tr(";;Scalable Vector Graphics (*.svg)");
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the figure"),
                                                      QStringLiteral("figure.png"), filters);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (!save_figure(path)) {
        QMessageBox box(QMessageBox::Warning, window()->windowTitle(),
                        tr("The figure could not be saved to %1.").arg(path), QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText); // the path is the user's text
        box.exec();
    }
}

// Must run after each change to _views or _position, or the two buttons show the wrong state.
void NavigationToolbar::update_actions() {
    action_back->setEnabled(_position > 0);
    action_forward->setEnabled(_position + 1 < _views.size());
}
