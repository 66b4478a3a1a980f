/*
 * Stores a run's settings as HDF5 attributes and rebuilds them from there. Two visiting templates
 * list the attribute names once, and either a Writer or a Reader is passed through them, so both
 * directions follow the same names and order. Reading first recognises the format, then takes the
 * root's attributes, then each overtone's group, and checks sizes and windows before a grid is
 * built from them. Writer gathers failures in a flag, while Reader keeps the first one in words;
 * both carry on after a failure, so the caller must look at the result.
 */
#include "archive/archiveSettings.h"

#include <limits>

#include "archive/archiveChecks.h"
#include "archive/archiveLayout.h"
#include "archive/hdf5Objects.h"
#include "base/numberText.h"
#include "base/sweepLimits.h"

namespace archive::settings {

namespace {

// The longest list a setting holds: the calibrated peaks, the baseline's coefficients.
constexpr hsize_t kMostListValues = 64;

// The root attributes the run's description holds as other types or derives; written from it,
// read back only to find them present.
struct Spelled {
    // Also used on reading, where it decides the run's source type.
    std::string source; // "multiscan" or "single"
    std::string overtone_name;
    int crystal_overtones = 0;
};

// Calls visit(name, field) for every attribute of the root, then of each overtone's group;
// the same list writes and reads them.
template <class Settings, class Names, class Visit>
void for_each_root_attribute(Settings& s, Names& spelled, Visit&& visit) {
    // The field's type picks the overload of the visitor, and with it the type of the attribute in
    // the file. A name added here becomes required on reading: an archive without it is refused.
    visit("source", spelled.source);
    visit("run_name", s.run_name);
    visit("overtone_name", spelled.overtone_name);
    visit("program_version", s.program_version);
    visit("firmware_version", s.run.firmware_version);
    visit("port", s.run.port);
    visit("start_time", s.start_time);
    visit("crystal_overtones", spelled.crystal_overtones);
    visit("nominal_frequency_hz", s.run.nominal_frequency_hz);
    visit("calibrated_peaks_hz", s.run.calibrated_peaks);
    visit("baseline_coefficients", s.baseline_coefficients);
    visit("peak_threshold_db", s.threshold_db);
    visit("savitzky_golay_order", s.sg_order);
    visit("warm_up_results", s.warm_up_results);
    visit("averaging_results", s.averaging_results);
    visit("averaging_savitzky_golay_window", s.averaging_sg_window);
    visit("averaging_savitzky_golay_order", s.averaging_sg_order);
    visit("points", s.points);
}

// `points`: the grid's length, which the file keeps instead of the grid.
template <class Plan, class Points, class Visit>
void for_each_overtone_attribute(Plan& o, Points& points, Visit&& visit) {
    // Counted from 0, while the group's name is the odd overtone: index 2 lies in group "5".
    visit("index", o.overtone);
    visit("name", o.name);
    visit("peak_hz", o.peak);
    visit("start_hz", o.start);
    visit("stop_hz", o.stop);
    visit("step_hz", o.step);
    visit("points", points);
    visit("savitzky_golay_window", o.sg_window);
    visit("spline_factor", o.spline_factor);
    visit("spline_points", o.spline_points);
}

// Visitor that writes each field as an attribute of `object`. The write stands before `&& ok`, so
// later attributes are still tried after a failure, and ok stays false once one has failed.
struct Writer {
    hid_t object;
    bool ok = true;
    void operator()(const char* name, const std::string& v) {
        ok = hdf5::write_attribute(object, name, v) && ok;
    }
    void operator()(const char* name, double v) {
        ok = hdf5::write_attribute(object, name, v) && ok;
    }
    void operator()(const char* name, int v) {
        // Integers are stored as 64 bits wide, the width Reader asks for before it narrows them.
        ok = hdf5::write_attribute(object, name, std::int64_t(v)) && ok;
    }
    void operator()(const char* name, const std::vector<double>& v) {
        ok = hdf5::write_attribute(object, name, v) && ok;
    }
};

// Visitor that fills each field from the attribute of the same name. Fields are only to be relied
// on while `problem` is empty.
struct Reader {
    hid_t object;
    std::string where;   // after the attribute's name: " of overtone 3"; empty on the root
    std::string problem; // the first attribute that could not be read, in words
    // A missing value leaves the field as it was and is noted as a problem; reading goes on with
    // the next attribute.
    template <class T> void take(const char* name, const std::optional<T>& value, T& field) {
        if (value)
            field = *value;
        else
            refuse(name, "is missing or holds no value of its kind");
    }
    // Later problems are dropped, so the message names the first attribute in visiting order.
    void refuse(const char* name, const std::string& why) {
        if (problem.empty())
            problem = "the attribute " + std::string(name) + where + " " + why;
    }
    void operator()(const char* name, std::string& v) {
        take(name, hdf5::read_text(object, name), v);
    }
    void operator()(const char* name, double& v) { take(name, hdf5::read_double(object, name), v); }
    void operator()(const char* name, int& v) {
        std::int64_t wide = 0;
        take(name, hdf5::read_integer(object, name), wide);
        // Tested before narrowing: 3000000000 would not fit an int, whose highest value is
        // 2147483647 where it has 32 bits. A missing attribute leaves `wide` at 0, which passes
        // here, but take() has already noted it.
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return refuse(name, "is " + std::to_string(wide) + ", more than any setting can be");
        v = int(wide);
    }
    void operator()(const char* name, std::vector<double>& v) {
        take(name, hdf5::read_doubles(object, name, kMostListValues), v);
    }
};

// Index 0 gives "1", 1 gives "3" and 4 gives "9".
std::string group_name(int index) {
    return std::to_string(2 * index + 1);
}

} // namespace

// Returns false if any attribute or group could not be written. What was written before the
// failure stays in the file.
bool write(hid_t file, const RunSettings& s) {
    Writer root{file};
    root("format", std::string(layout::kFormat));
    root.ok = hdf5::write_attribute(file, "format_version", layout::kFormatVersion) && root.ok;
    const Spelled spelled{s.run.multiscan() ? "multiscan" : "single", s.run.overtone_name(),
                          s.run.crystal_overtones()};
    for_each_root_attribute(s, spelled, root);
    // -1: a multiscan row for every result of the fundamental, as the acquisition's option.
    root("sampling_time_s", s.run.sampling_time.value_or(-1));
    // Analysis settings are kept as text under their own keys, so the list in setting_fields()
    // decides what is stored.
    for (const analysis::SettingField& field : analysis::setting_fields())
        root(field.key, field.text(s.run.analysis));
    const hdf5::Object group(
        H5Gcreate2(file, layout::kOvertones, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!group.valid())
        return false;
    for (const SweepPlan& o : s.run.sweeps) {
        const hdf5::Object one(H5Gcreate2(group.id(), group_name(o.overtone).c_str(), H5P_DEFAULT,
                                          H5P_DEFAULT, H5P_DEFAULT));
        Writer attributes{one.id()};
        // read() refuses an overtone whose count differs from the root's `points`, so each plan's
        // grid must be as long as the run's sweeps.
        const int points = int(o.grid.size());
        for_each_overtone_attribute(o, points, attributes);
        root.ok = one.valid() && attributes.ok && root.ok;
    }
    return root.ok;
}

Result<RunSettings> read(hid_t file) {
    // A missing attribute gives an empty optional, which equals no text, so a foreign HDF5 file
    // ends here too. The version test below works the same way.
    if (hdf5::read_text(file, "format") != std::string(layout::kFormat))
        return Result<RunSettings>::failure("it is no Velmora raw-sweep archive");
    if (hdf5::read_integer(file, "format_version") != layout::kFormatVersion)
        return Result<RunSettings>::failure("its format version is not " +
                                            std::to_string(layout::kFormatVersion));
    RunSettings s;
    Reader root{file, {}, {}};
    Spelled spelled;
    for_each_root_attribute(s, spelled, root);
    // Any text other than "multiscan" gives serial.
    s.run.source = spelled.source == "multiscan" ? SourceType::multiscan : SourceType::serial;
    int sampling = -1;
    root("sampling_time_s", sampling);
    // The -1 written for an unset time, like 0, leaves sampling_time unset.
    if (sampling > 0)
        s.run.sampling_time = sampling;
    // Unlike the root attributes above, these are optional: a missing one is passed over, and a
    // text its field cannot read is kept with its key in unknown_analysis instead of failing the
    // archive.
    for (const analysis::SettingField& field : analysis::setting_fields())
        if (const auto text = hdf5::read_text(file, field.key);
            text && !field.read(*text, s.run.analysis))
            s.unknown_analysis.emplace_back(field.key, *text);
    // Tested before the values are used, because a field that could not be read does not hold the
    // file's value.
    if (!root.problem.empty())
        return Result<RunSettings>::failure(root.problem);
    // Every buffer of a sweep is sized from `points`: it must be one the instrument makes.
    if (!sweep_limits::points_fit(s.points))
        return Result<RunSettings>::failure("the attribute points is " + std::to_string(s.points) +
                                            ", where a sweep has " +
                                            std::to_string(sweep_limits::kMinPoints) + " to " +
                                            std::to_string(sweep_limits::kMaxPoints) + " readings");
    // A frequency of 0 is let through without the range test.
    if (s.run.nominal_frequency_hz != 0 && !sweep_limits::nominal_fits(s.run.nominal_frequency_hz))
        return Result<RunSettings>::failure("the attribute nominal_frequency_hz is " +
                                            number_text::shortest(s.run.nominal_frequency_hz) +
                                            " Hz, no crystal this instrument drives");
    const hdf5::Object group(H5Gopen2(file, layout::kOvertones, H5P_DEFAULT));
    // Looks for the groups "1", "3", "5", "7" and "9" only. If the parent group cannot be opened
    // the loop does not run, and the archive is refused below for having no overtone settings.
    for (int index = 0; group.valid() && index < 5; ++index) {
        const std::string name = group_name(index);
        // Zero means there is no such link and a negative value an error; both pass over the
        // overtone.
        if (H5Lexists(group.id(), name.c_str(), H5P_DEFAULT) <= 0)
            continue;
        const hdf5::Object one(H5Gopen2(group.id(), name.c_str(), H5P_DEFAULT));
        SweepPlan o;
        int points = 0;
        Reader attributes{one.id(), " of overtone " + name, {}};
        for_each_overtone_attribute(o, points, attributes);
        if (!attributes.problem.empty())
            return Result<RunSettings>::failure(attributes.problem);
        const auto refuse = [&name](const std::string& attribute, const std::string& why) {
            return Result<RunSettings>::failure("the " + attribute + " of overtone " + name + " " +
                                                why);
        };
        // Records find their plan by this index, so it must agree with the group's name: group "3"
        // must hold 1.
        if (o.overtone != index)
            return refuse("attribute index",
                          "is " + std::to_string(o.overtone) + ", not " + std::to_string(index));
        // The grid is made from these: they must describe the archive's own sweeps.
        if (points != s.points)
            return refuse("attribute points", "is " + std::to_string(points) +
                                                  ", where the archive's sweeps have " +
                                                  std::to_string(s.points) + " readings");
        if (const auto window = checks::window_fault(o.start, o.step, o.stop, points))
            return refuse("attributes start_hz, step_hz and stop_hz", "make " + *window);
        // The grid itself is not in the file. It is rebuilt from start and step only after the
        // window has passed, with a count already within the instrument's limits.
        o.grid = sweep_grid(o.start, o.step, points);
        s.run.sweeps.push_back(std::move(o));
    }
    if (s.run.sweeps.empty())
        return Result<RunSettings>::failure("it holds no overtone settings");
    return s;
}

} // namespace archive::settings
