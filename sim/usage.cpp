/*
 * Builds the simulator's help text as one string and leaves printing it to the caller. Nearly all
 * of it is literal text; the firmware default and the fault names come from Constants::FW_VERSION
 * and fault_names(), so those two follow their sources by themselves. The rest has to be kept in
 * step by hand with the code that acts on the options.
 */
#include <string>

#include "base/constants.h"

#include "faults.h"
#include "options.h"

namespace sim {

std::string usage() {
    // The first piece is wrapped in std::string because two bare literals cannot be added with +.
    // Neighbouring literals without a + are joined at compile time, so each help line needs its
    // own newline. Descriptions start after 25 characters; an option too long for that has its
    // description on the next line. The step formulas in numbers, for overtone 3: a --mass-step of
    // -100 shifts it by 3 * -100 = -300 Hz, while a --liquid-step of -714 shifts it by sqrt(3) *
    // -714, about -1237 Hz, and widens it by about 2473 Hz.
    return std::string(
               "usage: velmora-sim [options]\n"
               "Simulated QCM instrument on a pseudo-terminal. Prints \"velmora-sim: DEVICE\"\n"
               "as its first line, then serves sweeps, TEC commands and F until SIGINT/SIGTERM.\n"
               "\n"
               "  --link PATH            symlink PATH to the device (parent folders created,\n"
               "                         an old link replaced, removed at exit)\n"
               "  --verbose              print every command received and every reply sent\n"
               "  --crystal 5|10         nominal crystal frequency in MHz (default 10)\n"
               "  --f0 HZ                fundamental resonance (default nominal - 100 ppm)\n"
               "  --q Q                  quality factor of the fundamental (default 8000)\n"
               "  --peak-db DB           fundamental peak above the baseline (default 5)\n"
               "  --anharmonic X         relative overtone offset per step (default 2e-4)\n"
               "  --tempco HZ            fundamental shift per K from 25 C (default 0)\n"
               "  --noise-db DB          magnitude noise, standard deviation (default 0.02)\n"
               "  --noise-deg DEG        phase noise, standard deviation (default 0.1)\n"
               "  --seed N               noise seed (default 1)\n"
               "  --firmware TEXT        answer to F (default ") +
           Constants::FW_VERSION +
           ")\n"
           "  --ambient C            room temperature at start (default 23)\n"
           "  --temp-drift K         room temperature drift per minute (default 0)\n"
           "  --mass-step DF@T[:TAU] fundamental shift DF Hz from scenario time T s, settling\n"
           "                         with TAU s; overtone n shifts n*DF (repeatable)\n"
           "  --diss-step DW@T[:TAU] fundamental bandwidth change DW Hz; overtone n changes\n"
           "                         sqrt(n)*DW (repeatable)\n"
           "  --liquid-step DF@T[:TAU]\n"
           "                         a Newtonian liquid arrives (Kanazawa-Gordon): overtone n\n"
           "                         shifts sqrt(n)*DF and its full width grows by\n"
           "                         -2*sqrt(n)*DF, its peak lowering as with --diss-step;\n"
           "                         water on 5 MHz: DF = -714 (repeatable)\n"
           "  --film DRHO,GRHO3,PHI@T[:TAU]\n"
           "                         a viscoelastic film (areal mass DRHO ug/cm2, |G*_3|rho\n"
           "                         GRHO3 Pa g/cm3, phase angle PHI 0..90 degrees, |G*_n|rho\n"
           "                         = GRHO3 (n/3)^(PHI/90)) grows linearly to DRHO from time T\n"
           "                         over TAU s (default 0: at once); overtone n shifts by\n"
           "                         Re df*_n and its full width grows by 2 Im df*_n of the\n"
           "                         small-load model, under --medium if given (one film)\n"
           "  --medium RHOETA        the sensor is under a Newtonian liquid of density times\n"
           "                         viscosity RHOETA kg2 m-4 s-1 from the start (water about\n"
           "                         1.0): every overtone shifts and widens as Kanazawa-Gordon\n"
           "                         says, its peak lowering with the width (default 0: air)\n"
           "  --branch-phase DEG     resonant branch rotated by DEG (-180..180) against the\n"
           "                         feed-through, z = 1 + A e^(j DEG)/(1 + jx): asymmetric\n"
           "                         peaks around an unchanged centre (default 0: symmetric)\n"
           "  --baseline-tilt DB_PER_MHZ\n"
           "                         a feed-through changed since the calibration: a slope of\n"
           "                         DB_PER_MHZ dB/MHz in the magnitude, zero at the overtone's\n"
           "                         centre, on measurement sweeps only (spans up to 1 MHz, one\n"
           "                         overtone's window). The calibration's 5 MHz sections never\n"
           "                         see it, so its baseline cannot remove it (default 0; 20\n"
           "                         tilts an 18 kHz window by 0.36 dB)\n"
           "  --truth FILE           append per measurement sweep the resonance it was answered\n"
           "                         with: CSV time_s,unix_time,overtone,f0_hz,width_hz,gamma_hz\n"
           "                         (scenario time, seconds since 1970 UTC, the overtone\n"
           "                         nearest the sweep's middle, its centre, full width and\n"
           "                         half of it); calibration sections are not logged\n"
           "  --sweep-clock S        scenario time advances S s per sweep instead of with\n"
           "                         the wall clock (reproducible runs)\n"
           "  --realistic-timing     stream replies at about 100 us per point\n"
           "  --point-time-us US     stream replies at US microseconds per point\n"
           "  --fault SPEC           misbehave on demand (repeatable). SPEC is NAME[=VALUE]\n"
           "                         [@N|@N+|@N-M]: the Nth sweep (F query for firmware\n"
           "                         faults) only, from the Nth on, or N to M; without @\n"
           "                         every one. NAME is one of\n"
           "    " +
           fault_names() +
           "\n"
           "  --help                 this text\n";
}

} // namespace sim
