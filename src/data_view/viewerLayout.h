#pragma once

#include <QtWidgets>

#include "data_view/plotCanvasWidget.h"
#include "data_view/viewChoices.h"

namespace data_view {

// The viewer's widget tree: controls and view choices above, the frequency, dissipation and
// temperature canvases below. No behaviour; members are named as the widgets' object names.
class ViewerLayout {
public:
    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QPushButton* getFile_btn = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* process_btn = nullptr;
    QLabel* label = nullptr;
    QTextEdit* textEdit = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* time_initial_label = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* time_initial = nullptr;
    QDoubleSpinBox* time_initial_stop = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* time_final_label = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* time_final = nullptr;
    QDoubleSpinBox* time_final_stop = nullptr;
    ::PlotCanvasWidget* PlotCanvasWidget = nullptr;
    ::PlotCanvasWidget* PlotCanvasWidget_D = nullptr;
    ::PlotCanvasWidget* PlotCanvasWidget_T = nullptr;
    ::ViewChoices* view_choices = nullptr;
    QStatusBar* statusbar = nullptr;

    void setupUi(QMainWindow* MainWindow);
    void retranslateUi(QMainWindow* MainWindow);
};

} // namespace data_view
