// The guard around every program handler that message dispatch calls: an
// error that escapes the handler goes to the application's standard error
// box instead of unwinding through the dispatch (on Windows, through user32).
#pragma once

#include <functional>

namespace vcl {

void CallGuarded(const std::function<void()>& call);

} // namespace vcl
