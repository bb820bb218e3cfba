// The C interface of libmvsolver.so. The timetable opens the library at run time and looks the
// four functions up by name; nothing else is exported.
#ifndef MVSOLVER_H
#define MVSOLVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MVSOLVER_BUILDING)
#define MVSOLVER_API __attribute__((visibility("default")))
#else
#define MVSOLVER_API
#endif

// A static NUL-terminated UTF-8 text naming the library and the solver it is built on; never freed.
MVSOLVER_API const char* mvsolver_version(void);

// Solves the serialized CpModelProto of modelLength bytes within timeLimitSeconds and answers a
// serialized CpSolverResponse whose length is written to *responseLength. `reserved` is always 0.
// solveId names the run for mvsolver_cancel. Blocks until the solve ends. The answer stays valid
// until it is handed to mvsolver_free; null only when no answer could be built at all.
MVSOLVER_API uint8_t* mvsolver_solve(const uint8_t* model, intptr_t modelLength, double timeLimitSeconds,
                                     int32_t reserved, int64_t solveId, intptr_t* responseLength);

// Asks the solve with this id to stop soon with the best solution found. Callable from any thread;
// a cancel that arrives before the solve has started is remembered for it.
MVSOLVER_API void mvsolver_cancel(int64_t solveId);

// Releases an answer of mvsolver_solve (null is ignored).
MVSOLVER_API void mvsolver_free(uint8_t* response);

#ifdef __cplusplus
}
#endif

#endif
