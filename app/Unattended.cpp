// An unattended start that cannot run ends at once; see Unattended.h.
#include "Unattended.h"

#include "vcl/SysUtils.h"
#include "win32.h"

bool LeftForItsUser(const std::vector<std::string>& arguments, bool windowStationVisible) {
    // The empty test must come first, since back() on an empty vector is undefined.
    if (!arguments.empty() && vcl::UpperCase(arguments.back()) == "-MIN")
        return false;
    return windowStationVisible;
}

bool WindowStationVisible() {
#ifdef _WIN32
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    // A null station is not queried; either failure answers true, so without a final -MIN the
    // window stays open.
    if (station == nullptr ||
        GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) == FALSE)
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
#else
    return true;
#endif
}
