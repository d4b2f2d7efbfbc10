// Stand-in: dyld's path of the running executable (dyld(3)): 0 and the path in buf, or -1
// and the size needed in *bufsize when buf is too small.
#pragma once
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
int _NSGetExecutablePath(char* buf, uint32_t* bufsize);
#ifdef __cplusplus
}
#endif
