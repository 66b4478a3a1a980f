#pragma once

// The thermo-electric temperature controller of the sensor (an MTD415T behind the board):
// set point, cycling time, PID shares and on/off, a first-order thermal response and the
// controller's status and error register.
namespace Sim {

class TecModel {
public:
    explicit TecModel(double ambient);

    // Set point in milli-degrees Celsius, as the T command carries it.
    void setPoint(long milliCelsius);
    void cyclingTime(long value);
    void pShare(long value) { _p = value; }
    void iShare(long value) { _i = value; }
    void dShare(long value) { _d = value; }
    void control(bool on) { _on = on; }

    // Lets dt seconds pass with the room at the given temperature.
    void advance(double dt, double ambient);

    double temperature() const { return _temperature; }
    double setPointCelsius() const { return _setPoint; }
    bool controlOn() const { return _on; }
    // 0 control off, 1 approaching the set point, 2 within the band around it.
    int status() const;
    // Bit 3 cycling time too small, bit 13 value out of range.
    int errorRegister() const;

    static constexpr double kInBand = 0.1;

private:
    double _temperature;
    double _setPoint = 25.0;
    long _cycling = 50;
    long _p = 500;
    long _i = 50;
    long _d = 300;
    bool _on = false;
    bool _outOfRange = false;
};

} // namespace Sim
