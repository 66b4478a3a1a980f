#pragma once

// The thermo-electric temperature controller of the sensor (an MTD415T behind the board):
// set point, cycling time, PID shares and on/off, a first-order thermal response and the
// controller's status and error register.
namespace sim {

class TecModel {
public:
    explicit TecModel(double ambient);

    // Set point in milli-degrees Celsius, as the T command carries it.
    void set_point(long milli_celsius);
    void cycling_time(long value);
    void p_share(long value) { _p = value; }
    void i_share(long value) { _i = value; }
    void d_share(long value) { _d = value; }
    void control(bool on) { _on = on; }

    // Lets dt seconds pass with the room at the given temperature.
    void advance(double dt, double ambient);

    double temperature() const { return _temperature; }
    bool control_on() const { return _on; }
    // 0 control off, 1 approaching the set point, 2 within the band around it.
    int status() const;
    // Bit 3 cycling time too small, bit 13 value out of range.
    int error_register() const;

    static constexpr double kInBand = 0.1;

private:
    double _temperature;
    double _set_point = 25.0;
    long _cycling = 50;
    long _p = 500;
    long _i = 50;
    long _d = 300;
    bool _on = false;
    bool _out_of_range = false;
};

} // namespace sim
