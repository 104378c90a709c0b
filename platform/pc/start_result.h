// How the start of a child program went, as DOS reports it: started, or why not. The face that
// runs the child gives it; the child's own exit status is never reported.
#pragma once

namespace plat {

enum class StartResult { Started, NotFound, NoMemory, NotProgram, Other };

}  // namespace plat
