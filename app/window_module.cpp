// The window front end as a module: office-boss opens it for a window and calls this.
#include "app/window_module.h"

#include "desktop/window.h"

extern "C" int officeBossRunWindow(driver::Session& session, const driver::Options& options) {
  return desktop::runWindow(session, options);
}
