#pragma once

#include <QToolBar>

#include <vector>

#include <qcustomplot.h>

class QAction;

// The figure toolbar of the viewer and the sweep tool: Home, Back and Forward through the
// views seen, Pan (drag with the left button), Zoom (drag a rectangle) and Save (PNG, PDF,
// SVG). A view is the axis ranges of every axis rect of the figure; each finished pan or
// zoom is a new view, and going back then on to a new view drops the views ahead.
class NavigationToolbar : public QToolBar {
    Q_OBJECT
public:
    NavigationToolbar(QCustomPlot* canvas, QWidget* parent = nullptr);

    // The view just drawn becomes Home and the only view of the history.
    void set_home();
    // The view just drawn becomes Home; the view the user had returns, with its history.
    void renew_home();
    void home();
    void back();
    void forward();
    void set_pan(bool on);
    void set_zoom(bool on);
    // Zooms the axis rect under `pixels` to that rectangle of the canvas, as a dragged one.
    void zoom_to(const QRect& pixels);
    // The file's extension picks the format: .png, .pdf or .svg (others are saved as PNG
    // with that name). False when the file cannot be written.
    bool save_figure(const QString& path);
    // Asks for a file name, then saves.
    void save_dialog();

    // Whether the figure shows its Home view, as no zoom or pan has changed it.
    bool at_home() const { return current_view() == _views.front(); }
    std::size_t view_count() const { return _views.size(); }

    QAction* action_home = nullptr;
    QAction* action_back = nullptr;
    QAction* action_forward = nullptr;
    QAction* action_pan = nullptr;
    QAction* action_zoom = nullptr;
    QAction* action_save = nullptr;

    // Whether this build can write SVG.
    static bool svg_supported();

private:
    using View = std::vector<QCPRange>; // key then value range of every axis rect in order
    View current_view() const;
    void apply(const View& view);
    void push_view();
    void update_actions();

    QCustomPlot* _canvas;
    std::vector<View> _views;
    std::size_t _position = 0;
    bool _dragging = false;
};
