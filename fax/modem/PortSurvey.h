// What the port chooser tells of a serial device: whether it can be had now (free, busy with the
// programs that hold it, no permission with the group to join), and what a modem there answers.
#pragma once

#include <string>

enum class PortState { Free, Busy, NoPermission, Missing };

struct PortStatus {
    PortState state = PortState::Free;
    // Busy: the programs holding the device, "minicom (pid 4711)", where /proc tells (only the
    // user's own processes can be seen); NoPermission: the device's group.
    std::string detail;
};

// Looks at the device at `path` without opening it: its permissions, and the open files of the
// processes under `proc` other than this one.
PortStatus SurveyPort(const std::string& path, const std::string& proc = "/proc");

// "free", "busy: held by minicom (pid 4711)", "no permission: join the group dialout", "missing".
std::string PortStatusText(const PortStatus& status);

struct PortTest {
    bool answered = false; // a modem answered "OK" to "AT"
    std::string text;      // "OK", or why not (as the serial port tells its failures)
};

// Opens the device at `path` at 19200 bit/s, sends "AT" and reads the answer, then closes it.
PortTest TestPort(const std::string& path);
