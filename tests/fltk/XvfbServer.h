// A private X server for one test: Xvfb on a display number it picks
// itself (so parallel tests never collide), stopped when the object goes.
#pragma once

#include <string>
#include <sys/types.h>

namespace fltktest {

class XvfbServer {
  public:
    // Starts the server; throws std::runtime_error when it cannot.
    explicit XvfbServer(int width = 1024, int height = 768);
    ~XvfbServer();
    // Ends the server now, as a display that goes away under its clients.
    void Stop();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N"
    const std::string& Display() const { return FDisplay; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

  private:
    pid_t FPid = -1;
    std::string FDisplay;
    int FWidth, FHeight;
};

} // namespace fltktest
