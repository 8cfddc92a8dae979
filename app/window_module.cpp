// The window front end as a module: office-boss opens it for a window and calls this.
#include "app/window_module.h"

#include "app/window_run.h"

extern "C" int officeBossRunWindow(driver::Session& session, const app::Options& options, std::istream* script) {
  return app::runWindow(session, options, script);
}
