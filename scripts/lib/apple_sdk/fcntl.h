// Stand-in: Linux's <fcntl.h> with Apple's F_FULLFSYNC (51 in Apple's <sys/fcntl.h>).
#pragma once
#include_next <fcntl.h>
#define F_FULLFSYNC 51
