/*
 * Checks axis label text first, by calling the DateAxis and NonScientificAxis tickers directly,
 * then what configure_plots builds, read through the PlotSet it returns. PlotSetupTest looks at
 * structure (titles, axes, curves, linked ranges, legends) and needs no visible window.
 * ViewFollowTest shows its widgets, because its wheel and double-click events must hit real plot
 * rectangles, and it tracks which plots stop following after a gesture. The last test looks for
 * the same set-up inside a MainWindow.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/mainWindow.h"
#include "ui/plotAxes.h"
#include "ui/plotSetup.h"

namespace {

constexpr double kDay = 86400e6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DateAxis, LabelsTheTimeOfDayOfLocalEpochMicroseconds) {
    // 45296 s is 12 h (43200) + 34 min (2040) + 56 s, so 19000 whole days on top still read
    // 12:34:56. A negative time counts back from midnight.
    const struct {
        double value;
        const char* label;
    } cases[] = {
        {0.0, "00:00:00"},
        {3661e6, "01:01:01"},
        {kDay - 1e6, "23:59:59"},
        {kDay, "00:00:00"},
        {19000 * kDay + 45296e6, "12:34:56"}, // the date part is ignored
        {-1e6, "23:59:59"},                   // before 1970: the previous day
        {59999999.4, "00:00:59"},             // fractions of a second are dropped
        {59999999.6, "00:01:00"},             // ... after rounding to whole microseconds
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateAxis::labels({c.value}), QVector<QString>{c.label}) << c.value;

    EXPECT_EQ(DateAxis::labels({0.0, 3600e6, 7200e6}),
              (QVector<QString>{"00:00:00", "01:00:00", "02:00:00"}));
}

// A value that cannot become a time spoils the whole call: the 0.0 and 3600e6 beside it come back
// empty too. The list still keeps one entry for each tick, so labels and ticks stay paired by
// index. 1e30 counts as unconvertible because it is far beyond a 64-bit integer (about 9.2e18).
TEST(DateAxis, OneUnconvertibleValueBlanksEveryLabel) {
    for (double bad : {kNaN, std::numeric_limits<double>::infinity(), 1e30, -1e30}) {
        const QVector<QString> labels = DateAxis::labels({0.0, bad, 3600e6});
        ASSERT_EQ(labels.size(), 3) << bad;
        for (const QString& label : labels)
            EXPECT_TRUE(label.isEmpty()) << bad;
    }
}

// Neither floor nor rounding would pass: floor turns -2.5 into -3, and rounding turns 12.7 into
// 13. -0.5 must also lose its minus sign.
TEST(NonScientificAxis, TruncatesTowardZeroInPlainDigits) {
    const struct {
        double value;
        const char* label;
    } cases[] = {
        {12.7, "12"},
        {-2.5, "-2"},
        {0.0, "0"},
        {-0.5, "0"},
        {10.0, "10"},
        {10000000.9, "10000000"},
        {1e15, "1000000000000000"},
        {-4999999.99, "-4999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NonScientificAxis::label(c.value), QString(c.label)) << c.value;
}

// Titles are expected in row 0 of an area's grid. The cast gives null for any other kind of
// element, so a misplaced title shows up as a failed comparison and not as a crash.
QString title(QCustomPlot* area, int column) {
    auto* element = qobject_cast<QCPTextElement*>(area->plotLayout()->element(0, column));
    return element ? element->text() : QString("<no title>");
}

class PlotSetupTest : public ::testing::Test {
protected:
    // Must stay declared before plots: members are built in order, and the three areas take host
    // as their parent, which later deletes them.
    QWidget host;
    PlotSet plots =
        configure_plots(new QCustomPlot(&host), new QCustomPlot(&host), new QCustomPlot(&host));
};

TEST_F(PlotSetupTest, TitlesSitAboveTheirPlots) {
    QCustomPlot* plt = plots.sweep->parentPlot();
    EXPECT_EQ(title(plt, 0), "Real-Time Plot: Amplitude / Phase");
    EXPECT_EQ(title(plt, 1), "Real-Time Plot: Temperature");
    EXPECT_EQ(plt->plotLayout()->element(1, 0), plots.sweep);
    EXPECT_EQ(plt->plotLayout()->element(1, 1), plots.temperature);
    EXPECT_EQ(title(plots.frequency->parentPlot(), 0), "Real-Time Plot: Resonance Frequency ");
    EXPECT_EQ(title(plots.dissipation->parentPlot(), 0), "Real-Time Plot: Dissipation");
    EXPECT_EQ(plots.frequency->parentPlot()->plotLayout()->element(1, 0), plots.frequency);
    EXPECT_EQ(plots.dissipation->parentPlot()->plotLayout()->element(1, 0), plots.dissipation);
}

TEST_F(PlotSetupTest, AxesCarryLabelsUnitsAndFormatters) {
    struct Row {
        QCPAxis* axis;
        const char* label;
        bool dateTicks;
        bool plainTicks;
    };
    const Row rows[] = {
        {plots.sweep->axis(QCPAxis::atBottom), "Frequency (Hz)", false, true},
        {plots.sweep->axis(QCPAxis::atLeft), "Amplitude (dB)", false, false},
        {plots.phaseAxis, "Phase (deg)", false, false},
        {plots.temperature->axis(QCPAxis::atBottom), "Time (s)", true, false},
        {plots.temperature->axis(QCPAxis::atLeft), "Temperature (\u00b0C)", false, false},
        {plots.frequency->axis(QCPAxis::atBottom), "Time (s)", true, false},
        {plots.frequency->axis(QCPAxis::atLeft), "Resonance Frequency (Hz)", false, true},
        {plots.dissipation->axis(QCPAxis::atBottom), "Time (s)", true, false},
        {plots.dissipation->axis(QCPAxis::atLeft), "Dissipation", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.axis->label(), QString::fromUtf8(row.label));
        EXPECT_TRUE(row.axis->visible());
        // The ticker is held through a base-class pointer, so its real type needs a dynamic cast.
        // Comparing with the flag also catches a special ticker on an axis that should not have
        // one.
        EXPECT_EQ(dynamic_cast<DateAxis*>(row.axis->ticker().data()) != nullptr, row.dateTicks);
        EXPECT_EQ(dynamic_cast<NonScientificAxis*>(row.axis->ticker().data()) != nullptr,
                  row.plainTicks);
        if (row.axis->orientation() == Qt::Vertical) {
            EXPECT_EQ(row.axis->labelFont().pointSize(), 10);
        }
    }
}

TEST_F(PlotSetupTest, FrequencyTicksStayPlainAroundTenMegahertz) {
    QCPAxis* axis = plots.frequency->axis(QCPAxis::atLeft);
    QVector<double> ticks;
    QVector<QString> labels;
    // Format 'g' with 6 digits would normally print 10000000 as 1e+07, so the labels stay plain
    // only if the ticker does its own formatting. The null argument skips the sub-ticks. Ticks and
    // labels share their indexes, which the loop below relies on.
    axis->ticker()->generate(QCPRange(9999990.0, 10000010.0), QLocale::c(), 'g', 6, ticks, nullptr,
                             &labels);
    ASSERT_FALSE(labels.isEmpty());
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_FALSE(labels[i].contains('e')) << labels[i].toStdString();
        EXPECT_EQ(labels[i], NonScientificAxis::label(ticks[i]));
    }
}

TEST_F(PlotSetupTest, FixedCurvesUseTheirAxesAndColours) {
    EXPECT_EQ(plots.amplitude->keyAxis(), plots.sweep->axis(QCPAxis::atBottom));
    EXPECT_EQ(plots.amplitude->valueAxis(), plots.sweep->axis(QCPAxis::atLeft));
    // The phase shares the sweep plot's frequency axis and uses the right axis.
    EXPECT_EQ(plots.phase->keyAxis(), plots.sweep->axis(QCPAxis::atBottom));
    EXPECT_EQ(plots.phase->valueAxis(), plots.phaseAxis);
    EXPECT_EQ(plots.phaseAxis, plots.sweep->axis(QCPAxis::atRight));
    EXPECT_EQ(plots.temperatureCurve->keyAxis(), plots.temperature->axis(QCPAxis::atBottom));
    EXPECT_EQ(plots.amplitude->pen().color(), QColor("#ff0000"));
    EXPECT_EQ(plots.phase->pen().color(), QColor("#0072bd"));
    EXPECT_EQ(plots.temperatureCurve->pen().color(), QColor("#000000"));
    for (QCPGraph* graph : {plots.amplitude, plots.phase, plots.temperatureCurve})
        EXPECT_EQ(graph->dataCount(), 0);
}

TEST_F(PlotSetupTest, DissipationAndFrequencyTimeAxesMoveTogether) {
    QCPAxis* frequencyX = plots.frequency->axis(QCPAxis::atBottom);
    QCPAxis* dissipationX = plots.dissipation->axis(QCPAxis::atBottom);
    // The link must work in both directions. The second range differs from this one, so the second
    // check cannot pass on a value left over from the first.
    frequencyX->setRange(1e12, 2e12);
    EXPECT_EQ(dissipationX->range(), QCPRange(1e12, 2e12));
    dissipationX->setRange(3e12, 5e12);
    EXPECT_EQ(frequencyX->range(), QCPRange(3e12, 5e12));
    // The temperature time axis is not part of the link.
    EXPECT_NE(plots.temperature->axis(QCPAxis::atBottom)->range(), QCPRange(3e12, 5e12));
}

TEST_F(PlotSetupTest, LegendsShowOnlyWhileTheyHaveEntries) {
    QCustomPlot* area = plots.frequency->parentPlot();
    ASSERT_EQ(plots.legendF, area->legend);
    ASSERT_EQ(plots.legendD, plots.dissipation->parentPlot()->legend);
    area->replot();
    EXPECT_FALSE(plots.legendF->visible());
    QCPGraph* curve = area->addGraph(plots.frequency->axis(QCPAxis::atBottom),
                                     plots.frequency->axis(QCPAxis::atLeft));
    curve->setName("3rd");
    area->replot();
    EXPECT_TRUE(plots.legendF->visible());
    EXPECT_EQ(plots.legendF->itemCount(), 1);
    // This deletes the curve along with its legend entry, so the pointer must not be used
    // afterwards.
    area->removeGraph(curve);
    area->replot();
    EXPECT_FALSE(plots.legendF->visible());
    // Sweep and temperature curves never enter a legend.
    EXPECT_EQ(plots.sweep->parentPlot()->legend->itemCount(), 0);
}

// The three areas laid out and drawn, so that gestures land on real plot rectangles.
class ViewFollowTest : public ::testing::Test {
protected:
    // The order matters: the layout gives the areas their parent, configure_plots fills them, and
    // only after the resize, show and replot do the plot rectangles have the positions that the
    // mouse events aim at. The ranges set here come from code, so they must not hold any plot.
    ViewFollowTest() {
        auto* column = new QVBoxLayout(&host);
        for (QCustomPlot* area : {plt, pltB, pltD})
            column->addWidget(area);
        plots = configure_plots(plt, pltB, pltD);
        for (QCPAxisRect* rect :
             {plots.sweep, plots.temperature, plots.frequency, plots.dissipation})
            rect->axis(QCPAxis::atBottom)->setRange(0, 100);
        host.resize(1000, 900);
        host.show();
        for (QCustomPlot* area : {plt, pltB, pltD})
            area->replot();
    }
    // Collects the plots that no longer follow, in the fixed order sweep, temperature, frequency,
    // dissipation. Vectors compare element by element, so the expected lists must keep this order.
    std::vector<QCPAxisRect*> held() const {
        std::vector<QCPAxisRect*> out;
        for (QCPAxisRect* rect :
             {plots.sweep, plots.temperature, plots.frequency, plots.dissipation})
            if (!plots.follow->follows(rect))
                out.push_back(rect);
        return out;
    }
    // Turns the wheel by two notches (240, at 120 a notch) over the middle of the plot. sendEvent
    // delivers before it returns, so callers can check the effect at once.
    static void wheel(QCustomPlot* area, QCPAxisRect* rect) {
        const QPoint at = rect->rect().center();
        QWheelEvent event(at, area->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &event);
    }

    QWidget host;
    QCustomPlot* plt = new QCustomPlot;
    QCustomPlot* pltB = new QCustomPlot;
    QCustomPlot* pltD = new QCustomPlot;
    PlotSet plots;
};

// A gesture holds the plot it moved and, for the linked time plots, its partner; never the
// other plot of the same area, and never a range the program sets.
TEST_F(ViewFollowTest, AGestureHoldsThePlotsItMovedUntilADoubleClick) {
    // This range also reaches the dissipation axis through the link, and that indirect change must
    // not hold a plot either.
    plots.frequency->axis(QCPAxis::atBottom)->setRange(5, 50);
    plots.sweep->axis(QCPAxis::atLeft)->setRange(-3, 3);
    EXPECT_TRUE(held().empty()) << "set by the program";

    const struct {
        const char* what;
        QCustomPlot* area;
        QCPAxisRect* rect;
        std::vector<QCPAxisRect*> held;
    } gestures[] = {
        {"sweep", plt, plots.sweep, {plots.sweep}},
        {"temperature", plt, plots.temperature, {plots.temperature}},
        {"frequency", pltB, plots.frequency, {plots.frequency, plots.dissipation}},
        {"dissipation", pltD, plots.dissipation, {plots.frequency, plots.dissipation}},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.what);
        {
            // While quiet lives, a range change must not count as a gesture. The inner braces end
            // it before the second wheel, which is the same event and must hold the plots.
            const ViewFollow::Quiet quiet(*plots.follow);
            wheel(g.area, g.rect); // stands for a tick's own ranges set during a gesture
        }
        EXPECT_TRUE(held().empty());
        wheel(g.area, g.rect);
        EXPECT_EQ(held(), g.held);
        // One double-click must release the linked partner as well. It also restores the starting
        // state that the next row depends on.
        QTest::mouseDClick(g.area, Qt::LeftButton, Qt::NoModifier, g.rect->rect().center());
        EXPECT_TRUE(held().empty());
    }
}

TEST(MainWindowPlots, TheWindowsAreasAreConfigured) {
    MainWindow window;
    MainWindowLayout& ui = window.ui;
    for (QCustomPlot* area : {static_cast<QCustomPlot*>(ui.plt), static_cast<QCustomPlot*>(ui.pltB),
                              static_cast<QCustomPlot*>(ui.pltD)}) {
        SCOPED_TRACE(area->objectName().toStdString());
        // toPixmap draws off screen, so the window need not be shown. Pixel (1, 1) lies at the
        // corner, where the background colour shows.
        EXPECT_EQ(area->toPixmap(200, 150).toImage().pixelColor(1, 1), QColor(Qt::white));
        EXPECT_TRUE(area->antialiasedElements().testFlag(QCP::aePlottables));
        EXPECT_EQ(area->plotLayout()->rowCount(), 2);
    }
    EXPECT_EQ(ui.plt->plotLayout()->columnCount(), 2);
    EXPECT_EQ(title(ui.pltB, 0), "Real-Time Plot: Resonance Frequency ");
}

} // namespace
